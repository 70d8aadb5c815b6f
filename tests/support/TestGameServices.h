#pragma once
// Game services for tests. ShowLoadedPicture resolves a built-in picture to the loaded sprite of that
// path (as the program does); anything else (a web address) never arrives. InstalledGameServices
// installs a full set that counts what the game asked for, and removes it when it goes.
#include <functional>
#include <string>
#include <vector>

#include "app/ApplicationManager.h"
#include "engine/resources/Resources.h"
#include "game/services/GameServices.h"

namespace pellino::testing {

inline void ShowLoadedPicture(const std::string& source, const game::GameServices::ShowPictureFn& show) {
    if (engine::Resources::Instance().HasSprite(source)) show(app::PictureSource{source, {}});
}

class InstalledGameServices {
public:
    int hideLoader = 0, stopMusic = 0, vibrate = 0, questions = 0;
    bool online = true;
    std::vector<std::string> scenes;
    std::vector<bool> offlineSwitches;

    InstalledGameServices() {
        game::GameServices s;
        s.HideBlockingLoader = [this] { ++hideLoader; };
        s.StopBackgroundMusic = [this] { ++stopMusic; };
        s.LoadScene = [this](const std::string& scene) { scenes.push_back(scene); };
        s.IsInternetAvailable = [this] { return online; };
        s.Vibrate = [this] { ++vibrate; };
        s.LoadPicture = ShowLoadedPicture;
        s.ConfirmDialog = [this](const std::string&, const std::string&, const std::string&, const std::string&,
                                 std::function<void()>) { ++questions; };
        s.SetOfflineMode = [this](bool offline) { offlineSwitches.push_back(offline); };
        game::GameServices::Install(std::move(s));
    }
    ~InstalledGameServices() { game::GameServices::Clear(); }
    InstalledGameServices(const InstalledGameServices&) = delete;
    InstalledGameServices& operator=(const InstalledGameServices&) = delete;
};

}  // namespace pellino::testing
