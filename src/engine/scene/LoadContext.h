#pragma once
// LoadContext and Bind: how screen controllers find their parts by name.
//
// While a layout file is being built, a LoadContext naming the file is
// current. A controller (a Node subclass used as a layout "type") binds its
// parts in OnLayoutLoaded, when all children exist:
//
//   void LoginController::OnLayoutLoaded(const nlohmann::json&) {
//       btnLogin_ = &Bind<Button>(*this, "BtnLogin");
//       inputMobile_ = &Bind<InputField>(*this, "InputFieldMobileNo");
//   }
//
// Bind searches the subtree (a name with '/' is a relative path). A missing
// part, or one of another class, is recorded as "<file>: <part>" and the load
// of that file fails with the list of such errors; Bind then returns a
// detached stand-in so the controller's code needs no null checks while the
// failed load is thrown away. Outside a load, a miss is logged and counted.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Node.h"

namespace pellino::engine {

class LoadContext {
public:
    explicit LoadContext(std::string file);  // becomes Current()
    ~LoadContext();                          // restores the previous one
    LoadContext(const LoadContext&) = delete;
    LoadContext& operator=(const LoadContext&) = delete;

    static LoadContext* Current();

    const std::string& File() const { return file_; }
    // Records "<file>: <what>" (also in every enclosing context, so a broken
    // template makes the screen that instantiates it fail too).
    void AddError(std::string_view what);
    const std::vector<std::string>& Errors() const { return errors_; }
    bool Ok() const { return errors_.empty(); }

    // Keeps a stand-in node alive as long as the context.
    Node& Keep(std::unique_ptr<Node> node);

private:
    void AddFormatted(const std::string& line);
    std::string file_;
    std::vector<std::string> errors_;
    std::vector<std::unique_ptr<Node>> kept_;
    LoadContext* previous_ = nullptr;
};

namespace detail {
// Records a bind miss in the current context, or logs it outside a load.
void ReportBindMiss(const Node& root, std::string_view part, bool wrongType);
// Keeps a stand-in alive: in the current context, else until exit.
Node& KeepStandIn(std::unique_ptr<Node> node);
Node* FindPart(const Node& root, std::string_view part);
}  // namespace detail

// The part, or nullptr; records nothing.
template <class T>
T* TryBind(const Node& root, std::string_view part) {
    return dynamic_cast<T*>(detail::FindPart(root, part));
}

template <class T>
T& Bind(const Node& root, std::string_view part) {
    static_assert(std::is_base_of_v<Node, T>, "Bind binds screen objects");
    Node* found = detail::FindPart(root, part);
    if (auto* typed = dynamic_cast<T*>(found)) return *typed;
    detail::ReportBindMiss(root, part, found != nullptr);
    auto standIn = std::make_unique<T>();
    standIn->SetName(std::string(part));
    T& ref = *standIn;
    detail::KeepStandIn(std::move(standIn));
    return ref;
}

}  // namespace pellino::engine
