#pragma once
// ChangePasswordDialogController: the change-password dialog ("Dialogs/ChangePasswordDialog"),
// opened by the lobby when the password must change and from the settings when the user wants
// to. A mandatory dialog hides its close button and ignores its background (and the back key):
// only a successful change closes it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class InputField;
}  // namespace pellino::engine

namespace pellino::account {

class ChangePasswordDialogController : public engine::Node {
public:
    static constexpr std::string_view PrefabPath = "Dialogs/ChangePasswordDialog";

    explicit ChangePasswordDialogController(std::string name = "ChangePasswordDialog");
    std::string_view TypeName() const override { return "ChangePasswordDialogController"; }

    void InitDialog(bool IsMandatory);
    void HideDialog();
    void ChangePin();
    void OnResponseChangePassword(const net::ChangePinResModel& reply);

    bool IsMandatory() const { return isMandatory_; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnBtnOk();
    void RemoveHandlers();
    void ClearFields();

    engine::InputField* InputFieldCurrentPin = nullptr;
    engine::InputField* InputFieldNewPin = nullptr;
    engine::InputField* InputFieldReenterNewPin = nullptr;
    engine::Button* BtnOk = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Button* BtnOff = nullptr;
    bool isMandatory_ = false;
    std::uint64_t backKey_ = 0;  // the back-key listener while shown
};

}  // namespace pellino::account
