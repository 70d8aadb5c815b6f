#pragma once
// TypeRegistry: maps the "type" names of layout files to node classes.
//
//   registry.Register<Button>("Button");
//
// Register<T> needs T to be default-constructible. When T has
//   void ReadProperties(const nlohmann::json& props)
// it is called after the common node properties (name, pos, size, anchors,
// ...) and before the children are built; when T has
//   void OnLayoutLoaded(const nlohmann::json& props)
// it is called after all children exist (to bind child parts by name).
// A controller is simply a Node subclass registered under its class name
// ("SplashController") and used as a layout node's "type".
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {

class TypeRegistry {
public:
    struct Entry {
        std::function<std::unique_ptr<Node>()> create;
        std::function<void(Node&, const nlohmann::json&)> readProperties;  // may be empty
        std::function<void(Node&, const nlohmann::json&)> afterChildren;   // may be empty
    };

    // Node, Image and Text are always registered.
    TypeRegistry();

    void Register(std::string type, Entry entry) { entries_[std::move(type)] = std::move(entry); }

    template <class T>
    void Register(std::string type) {
        Entry e;
        e.create = [] { return std::make_unique<T>(); };
        if constexpr (requires(T& t, const nlohmann::json& j) { t.ReadProperties(j); })
            e.readProperties = [](Node& n, const nlohmann::json& j) { static_cast<T&>(n).ReadProperties(j); };
        if constexpr (requires(T& t, const nlohmann::json& j) { t.OnLayoutLoaded(j); })
            e.afterChildren = [](Node& n, const nlohmann::json& j) { static_cast<T&>(n).OnLayoutLoaded(j); };
        Register(std::move(type), std::move(e));
    }

    const Entry* Find(std::string_view type) const;
    bool Has(std::string_view type) const { return Find(type) != nullptr; }
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace pellino::engine
