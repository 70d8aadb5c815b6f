/*
 * Shows the settings dialog, mirrors the stored preferences in its switches and writes changes
 * back. OnLayoutLoaded has to run first: it binds the controls and records the panel's original
 * geometry, which FitPanel later works from. InitDialog then sets the switches, decides on the
 * Logout row and attaches the listeners, and OnDisable takes the listeners off again. Links and
 * account actions go out through hooks_, which the owner supplies.
 */
#include "wallet/settings/SettingsDialogController.h"

#include <nlohmann/json.hpp>

#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/audio/AudioManager.h"
#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Toggle.h"

namespace pellino::wallet {

using namespace engine;
using app::EnableStatus;
using app::PreferenceManager;

namespace {
EnableStatus Status(bool on) { return on ? EnableStatus::ENABLE : EnableStatus::DISABLE; }
}  // namespace

SettingsDialogController::SettingsDialogController(std::string name) : Node(std::move(name)) {}

// Sizes and positions are recorded here, before FitPanel has changed anything, so they describe
// the layout with the Logout row.
void SettingsDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    ToggleMusic = &Bind<Toggle>(*this, "ToggleMusic");
    ToggleSound = &Bind<Toggle>(*this, "ToggleSound");
    ToggleVibration = &Bind<Toggle>(*this, "ToggleVibration");
    ToggleChat = &Bind<Toggle>(*this, "ToggleChat");
    ToggleEmoji = &Bind<Toggle>(*this, "ToggleEmoji");
    BtnPrivacyPolicy = &Bind<Button>(*this, "BtnPrivacyPolicy");
    BtnTermsAndServices = &Bind<Button>(*this, "BtnTermsAndServices");
    BtnContactUs = &Bind<Button>(*this, "BtnContactUs");
    BtnLogout = &Bind<Button>(*this, "BtnLogout");
    BtnChangePassword = &Bind<Button>(*this, "BtnChangePassword");
    Panel = &Bind<Node>(*this, "Panel");
    panelSize_ = Panel->Size();
    panelLayout_.clear();
    for (const auto& child : Panel->Children()) panelLayout_.push_back(child->Position());
    // The distance between the two buttons serves as the height of one row.
    logoutRow_ = BtnLogout->Position().y - BtnChangePassword->Position().y;
}

// Passes on the name and the node state and assigns none of this class's own fields; the bound
// controls come from OnLayoutLoaded.
std::unique_ptr<Node> SettingsDialogController::CloneSelf() const {
    auto copy = std::make_unique<SettingsDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void SettingsDialogController::InitDialog() {
    SetActive(true);
    SetAsLastSibling();
    // Calling InitDialog on a dialog that is already shown would otherwise attach each listener
    // twice.
    RemoveListeners();

    // Without a preference manager every switch shows off, the contact record is empty and Logout
    // is not offered.
    const bool prefs = PreferenceManager::HasInstance();
    // The switches are set quietly and before their listeners are attached, so showing the dialog
    // writes nothing back.
    ToggleMusic->SetIsOnWithoutNotify(prefs && PreferenceManager::GetBgMusicStatus());
    ToggleSound->SetIsOnWithoutNotify(prefs && PreferenceManager::GetAudioStatus());
    ToggleVibration->SetIsOnWithoutNotify(prefs && PreferenceManager::GetVibrationStatus());
    ToggleChat->SetIsOnWithoutNotify(prefs && PreferenceManager::GetChatStatus());
    ToggleEmoji->SetIsOnWithoutNotify(prefs && PreferenceManager::GetEmojiStatus());
    contact_ = prefs ? PreferenceManager::GetContactUsData() : app::ContactModel{};
    const bool logout = OffersLogout();
    BtnLogout->SetActive(logout);
    FitPanel(logout);

    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    backKey_ = app::BackKey::Add(*this, *BtnClose);
    ToggleMusic->OnValueChanged.AddListener([](bool on) {
        auto* audio = app::AudioManager::TryInstance();
        if (on) {
            // Music calls are ignored while the switch is off: store first, then play.
            PreferenceManager::SetBgMusicStatus(EnableStatus::ENABLE);
            if (audio) audio->PlayBgMusic();
        } else {
            if (audio) audio->StopBgMusic();
            PreferenceManager::SetBgMusicStatus(EnableStatus::DISABLE);
        }
    });
    ToggleSound->OnValueChanged.AddListener([](bool on) { PreferenceManager::SetAudioStatus(Status(on)); });
    ToggleVibration->OnValueChanged.AddListener([](bool on) { PreferenceManager::SetVibrationStatus(Status(on)); });
    ToggleChat->OnValueChanged.AddListener([](bool on) { PreferenceManager::SetChatStatus(Status(on)); });
    ToggleEmoji->OnValueChanged.AddListener([](bool on) { PreferenceManager::SetEmojiStatus(Status(on)); });
    BtnPrivacyPolicy->OnClick.AddListener([this] { Open(contact_.PrivacyPolicyUrl); });
    BtnTermsAndServices->OnClick.AddListener([this] { Open(contact_.TermsUrl); });
    BtnContactUs->OnClick.AddListener([this] { Open(contact_.SupportContact); });
    BtnLogout->OnClick.AddListener([this] {
        // The hook is looked up at the click, so one set after InitDialog still counts. When
        // present it replaces the default logout entirely.
        if (hooks_.Logout) {
            hooks_.Logout();
            return;
        }
        // The saved login is cleared before the login scene loads, so that scene cannot find it.
        PreferenceManager::SaveLoginCred(std::nullopt);
        if (auto* scenes = SceneManager::TryInstance()) scenes->LoadScene(std::string(app::Constant::SCENE_LOGIN));
    });
    BtnChangePassword->OnClick.AddListener([this] {
        if (hooks_.ChangePassword) hooks_.ChangePassword(0);
    });
}

void SettingsDialogController::FitPanel(bool withLogout) {
    // Without the Logout row the panel ends below the last button row with the same margin.
    const float shrink = withLogout ? 0.0f : logoutRow_;
    // The size and positions come from the recorded layout, not the current one, so repeated calls
    // do not add up. With a height of 900 and a row of 80, the panel becomes 820 high and each
    // child is shifted by 40; with Logout both return to the original.
    Panel->SetSize({panelSize_.x, panelSize_.y - shrink});
    const auto& children = Panel->Children();
    // The second bound protects against children added after the layout was recorded; those are
    // left where they are.
    for (size_t i = 0; i < children.size() && i < panelLayout_.size(); ++i)
        children[i]->SetPosition({panelLayout_[i].x, panelLayout_[i].y + shrink / 2});
}

bool SettingsDialogController::OffersLogout() {
    // Without a saved login there is nothing to forget, whatever the scene.
    if (!PreferenceManager::HasInstance() || !PreferenceManager::GetLoginCred()) return false;
    // A game against the computer or pass-and-play runs on the device alone: nothing to log out of.
    auto* scenes = SceneManager::TryInstance();
    if (!scenes || scenes->ActiveSceneName() != app::Constant::SCENE_GAME) return true;
    const auto table = PreferenceManager::GetTableInfo();
    // A game scene without table information still offers Logout; only the two on-device game
    // types withhold it.
    return !table || (table->gameType != app::GameType::COMPUTER && table->gameType != app::GameType::LOCAL);
}

void SettingsDialogController::Open(const app::NullableString& link) {
    // A missing link is passed on as an empty string, so the hook has to cope with one.
    if (hooks_.OpenLink) hooks_.OpenLink(link.value_or(std::string()));
}

void SettingsDialogController::HideDialog() { SetActive(false); }

void SettingsDialogController::RemoveListeners() {
    // This runs on each show and each disable, so Remove can receive the initial 0 or a handle it
    // was given before.
    app::BackKey::Remove(backKey_);
    // The pointers are null until the layout is loaded, and the node may be disabled before that.
    for (Button* b : {BtnOff, BtnClose, BtnPrivacyPolicy, BtnTermsAndServices, BtnContactUs, BtnLogout, BtnChangePassword})
        if (b) b->OnClick.RemoveAllListeners();
    for (Toggle* t : {ToggleMusic, ToggleSound, ToggleVibration, ToggleChat, ToggleEmoji})
        if (t) t->OnValueChanged.RemoveAllListeners();
}

// HideDialog only deactivates the node and leaves the removal of listeners to this override.
void SettingsDialogController::OnDisable() { RemoveListeners(); }

void RegisterSettingsTypes(TypeRegistry& registry) {
    registry.Register<SettingsDialogController>("SettingsDialogController");
}

}  // namespace pellino::wallet
