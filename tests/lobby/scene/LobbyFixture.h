#pragma once
// A whole client (headless, tests/support/ClientDriver.h) with a stored profile, opened at the
// lobby as the login hands over to it; with a server address, the profile is a real account
// made on the server through the client's own call controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "lobby/LobbyController.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"
#include "support/ClientDriver.h"

namespace pellino::testing {

// The offline guest profile (no PIN) or a registered one with the given PIN.
inline app::UserProfileModel StoredProfile(app::UserType type, app::NullableString pin) {
    app::UserProfileModel p;
    p.userType = type;
    p.Pin = std::move(pin);
    p.UName = type == app::UserType::Guest ? "Guest" : "Asha";
    p.UserId = type == app::UserType::Guest ? "1" : "42";
    p.RefferalCode = "ASHA42";
    p.Coins = 1500;
    p.FunCoins = 12.5;
    return p;
}

// What the lobby opened, as its screens would receive it.
struct OpenedScreens {
    std::vector<std::string> calls;
    // Records every screen opening into calls ("OnlineGameSettings LUDO FUN", ...).
    lobby::LobbyController::Hooks Hooks() {
        lobby::LobbyController::Hooks h;
        auto game = [](app::Game g) { return std::string(app::EnumToString(g)); };
        auto type = [](app::PlayType t) { return std::string(app::EnumToString(t)); };
        h.PlayVsComputerGameSettings = [this, game](app::Game g) { calls.push_back("PlayVsComputerGameSettings " + game(g)); };
        h.PlayOfflineSettings = [this, game](app::Game g) { calls.push_back("PlayOfflineSettings " + game(g)); };
        h.OnlineGameSettings = [this, game, type](app::Game g, app::PlayType t) {
            calls.push_back("OnlineGameSettings " + game(g) + " " + type(t));
        };
        h.PrivateGameSettings = [this, game, type](app::Game g, app::PlayType t) {
            calls.push_back("PrivateGameSettings " + game(g) + " " + type(t));
        };
        h.ChangePasswordDialog = [this](bool mandatory) {
            calls.push_back(std::string("ChangePasswordDialog ") + (mandatory ? "mandatory" : "optional"));
        };
        return h;
    }
};

// With PELLINO_SCREENSHOT_DIR set, the frame on screen is kept there as <name>.png.
inline void KeepScreenshot(ClientDriver& d, const std::string& name) {
    if (const char* dir = std::getenv("PELLINO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(d.Screenshot(std::string(dir) + "/" + name + ".png"));
    }
}

class LobbyDriver {
public:
    explicit LobbyDriver(ClientDriver::Options options) {
        options.firstScene.clear();
        driver = std::make_unique<ClientDriver>(std::move(options));
    }
    ClientDriver& d() { return *driver; }

    // Stores the profile and loads the lobby; the hooks (when given) are in place before its
    // first frame, where the lobby opens.
    bool OpenLobby(const std::optional<app::UserProfileModel>& profile, OpenedScreens* screens = nullptr) {
        if (!driver->Started()) return false;
        if (profile && !app::PreferenceManager::SetUserProfile(*profile)) {
            ADD_FAILURE() << "the profile could not be stored";
            return false;
        }
        return LoadLobby(screens);
    }
    bool LoadLobby(OpenedScreens* screens = nullptr) {
        auto loaded = driver->Scenes().LoadSceneNow("_Lobby");
        if (!loaded) {
            ADD_FAILURE() << "_Lobby did not load: " << (loaded.errors.empty() ? "" : loaded.errors.front());
            return false;
        }
        auto* lobby = lobby::LobbyController::Instance();
        if (!lobby) {
            ADD_FAILURE() << "no lobby controller after the load";
            return false;
        }
        if (screens) lobby->SetHooks(screens->Hooks());
        driver->Frame();
        return true;
    }
    lobby::LobbyController& Lobby() { return *lobby::LobbyController::Instance(); }

    // Makes a guest account on the server through the client's own connection and call controller
    // (the reply stores the profile as a registered account and announces the user), as the login
    // screen's guest button does.
    std::optional<app::UserProfileModel> RegisterGuest(const std::string& name) {
        bool connected = false;
        net::ServerManager::Instance().Connect([&] { connected = true; }, [](const std::string&) {});
        if (!driver->AdvanceUntil([&] { return connected; }, 30, "the room connection")) return std::nullopt;
        net::RegisterReqModel r;
        auto& app = app::ApplicationManager::Instance();
        r.MobNo = app.GetDeviceId();
        r.UName = name;
        r.PIN = app.GetGuestCredential();
        r.DeviceId = app.GetDeviceId();
        r.RegType = app::RegType::GUEST;
        std::optional<app::UserProfileModel> profile;
        net::RpcController::Instance().RegisterUser(r, [&](const app::UserProfileModel& p) { profile = p; });
        if (!driver->AdvanceUntil([&] { return profile.has_value(); }, 30, "the registration reply")) return std::nullopt;
        return app::PreferenceManager::GetUserProfile();
    }

    std::unique_ptr<ClientDriver> driver;
};

}  // namespace pellino::testing
