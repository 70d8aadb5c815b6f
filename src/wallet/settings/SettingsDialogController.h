#pragma once
// SettingsDialogController: the settings dialog every scene can open.
//
// When shown it comes to the front and sets its five switches (music, sound,
// vibration, game chat, game emoji) from the preferences. Music on stores ENABLE and
// starts the background music; music off stops the music first and then stores
// DISABLE (the audio manager ignores music calls while music is off). The other
// switches only store their state. The three link buttons open the addresses of the
// contact record read when the dialog was shown (empty links when none is stored).
// Logout and change-password are account actions of the login screens; they reach
// them through Hooks. Logout is offered only where there is a saved login to forget, and
// not inside a game on the device (against the computer or pass-and-play). Every listener
// is removed when the dialog hides.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/models/ContactModel.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Toggle;
class TypeRegistry;
}

namespace pellino::wallet {

class SettingsDialogController : public engine::Node {
public:
    struct Hooks {
        // Opens an address in the system browser (the device's link opener).
        std::function<void(const std::string&)> OpenLink;
        // Logout: empty = clear the saved login and load the login scene.
        std::function<void()> Logout;
        // The change-password dialog of the account screens, opened with its first argument 0.
        std::function<void(int)> ChangePassword;
    };

    explicit SettingsDialogController(std::string name = "SettingsDialog");
    std::string_view TypeName() const override { return "SettingsDialogController"; }

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    void InitDialog();
    void HideDialog();

    engine::Toggle& MusicToggle() const { return *ToggleMusic; }
    engine::Toggle& SoundToggle() const { return *ToggleSound; }
    engine::Toggle& VibrationToggle() const { return *ToggleVibration; }
    engine::Toggle& ChatToggle() const { return *ToggleChat; }
    engine::Toggle& EmojiToggle() const { return *ToggleEmoji; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void RemoveListeners();
    static bool OffersLogout();
    void FitPanel(bool withLogout);
    void Open(const app::NullableString& link);

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Toggle* ToggleMusic = nullptr;
    engine::Toggle* ToggleSound = nullptr;
    engine::Toggle* ToggleVibration = nullptr;
    engine::Toggle* ToggleChat = nullptr;
    engine::Toggle* ToggleEmoji = nullptr;
    engine::Button* BtnPrivacyPolicy = nullptr;
    engine::Button* BtnTermsAndServices = nullptr;
    engine::Button* BtnContactUs = nullptr;
    engine::Button* BtnLogout = nullptr;
    engine::Button* BtnChangePassword = nullptr;
    engine::Node* Panel = nullptr;
    engine::Vec2 panelSize_;
    std::vector<engine::Vec2> panelLayout_;  // the panel's children as laid out
    float logoutRow_ = 0;                    // height of the Logout row
    app::ContactModel contact_;
    Hooks hooks_;
    std::uint64_t backKey_ = 0;  // the back key while shown
};

// Registers SettingsDialogController with a scene's type registry.
void RegisterSettingsTypes(engine::TypeRegistry& registry);

}  // namespace pellino::wallet
