/*
 * Keeps one process-wide set of callbacks and routes the games' calls through it. Each wrapper
 * asks Present first, so an empty callback is logged by name and the call does nothing, or returns
 * false where a result is due. Install and Clear swap the whole set at once.
 */
#include "game/services/GameServices.h"

#include <spdlog/spdlog.h>

#include "app/PreferenceManager.h"

namespace pellino::game {

namespace {
// Built on first use, so a call made before Install finds a set of empty functions rather than no
// object.
GameServices& Current() {
    static GameServices services;
    return services;
}

// The name passed here is what the log shows, so it must match the member being tested.
template <class Fn>
bool Present(const Fn& fn, const char* name) {
    if (fn) return true;
    spdlog::error("game service {} was never installed: wire it in the composition root", name);
    return false;
}
}  // namespace

void GameServices::Install(GameServices services) { Current() = std::move(services); }

void GameServices::Clear() { Current() = GameServices{}; }

// Lists the gaps without logging, in the order of the add calls below; a service added to the
// struct needs its own line here to be reported.
std::string GameServices::Missing() {
    const GameServices& s = Current();
    std::string out;
    auto add = [&](bool present, const char* name) {
        if (present) return;
        if (!out.empty()) out += ", ";
        out += name;
    };
    add(static_cast<bool>(s.HideBlockingLoader), "HideBlockingLoader");
    add(static_cast<bool>(s.StopBackgroundMusic), "StopBackgroundMusic");
    add(static_cast<bool>(s.LoadScene), "LoadScene");
    add(static_cast<bool>(s.IsInternetAvailable), "IsInternetAvailable");
    add(static_cast<bool>(s.Vibrate), "Vibrate");
    add(static_cast<bool>(s.LoadPicture), "LoadPicture");
    add(static_cast<bool>(s.ConfirmDialog), "ConfirmDialog");
    add(static_cast<bool>(s.SetOfflineMode), "SetOfflineMode");
    return out;
}

void GameServices::HideLoader() {
    if (Present(Current().HideBlockingLoader, "HideBlockingLoader")) Current().HideBlockingLoader();
}

void GameServices::StopMusic() {
    if (Present(Current().StopBackgroundMusic, "StopBackgroundMusic")) Current().StopBackgroundMusic();
}

void GameServices::Load(const std::string& scene) {
    if (Present(Current().LoadScene, "LoadScene")) Current().LoadScene(scene);
}

bool GameServices::InternetAvailable() {
    // The && keeps the empty function from being called, which would throw std::bad_function_call.
    return Present(Current().IsInternetAvailable, "IsInternetAvailable") && Current().IsInternetAvailable();
}

void GameServices::VibrateDevice() {
    if (Present(Current().Vibrate, "Vibrate")) Current().Vibrate();
}

void GameServices::ShowPicture(const std::string& source, ShowPictureFn show) {
    if (Present(Current().LoadPicture, "LoadPicture")) Current().LoadPicture(source, std::move(show));
}

void GameServices::Confirm(const std::string& title, const std::string& message, const std::string& yes,
                           const std::string& no, std::function<void()> onYes) {
    if (Present(Current().ConfirmDialog, "ConfirmDialog"))
        Current().ConfirmDialog(title, message, yes, no, std::move(onYes));
}

void GameServices::SetOffline(bool offline) {
    if (Present(Current().SetOfflineMode, "SetOfflineMode")) Current().SetOfflineMode(offline);
}

// Asks for the instance without touching its contents; callers test this before they read a stored
// record.
bool GameServices::PreferencesPresent(const char* what) {
    if (app::PreferenceManager::HasInstance()) return true;
    spdlog::error("no preferences to read {} from: create them in the composition root", what);
    return false;
}

}  // namespace pellino::game
