#pragma once
// ApplicationUpdateDialogController: "a new version is available". Update opens the
// store or download address through the link hook the start-up screens give; the close
// button is hidden for a forced update; closing hides the dialog and calls the cancel
// action. The dialog moves in front when shown and drops its handlers when hidden.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Text;
}

namespace pellino::app {

// What the update dialog needs from the version record of the start-up check.
struct UpdateDialogData {
    std::string AppLink;            // store page or download address of this platform
    std::string UpdatedVersion;     // shown in the message when not empty
    bool IsForcefulUpdate = false;  // no way to go on without updating
};

class ApplicationUpdateDialogController : public engine::Node {
public:
    explicit ApplicationUpdateDialogController(std::string name = "ApplicationUpdateDialog");
    std::string_view TypeName() const override { return "ApplicationUpdateDialogController"; }

    void Show(const UpdateDialogData& data, std::function<void()> OnCancelUpdate);
    void Hide();
    // How "Update" opens the address (the device's link opener); set by the start-up screens.
    void SetOpenLink(std::function<void(const std::string&)> openLink) { openLink_ = std::move(openLink); }

    engine::Button& UpdateButton() const { return *BtnUpdate; }
    engine::Button& CloseButton() const { return *BtnClose; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Button* BtnUpdate = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Text* TxtMessage = nullptr;
    std::function<void(const std::string&)> openLink_;
};

}  // namespace pellino::app
