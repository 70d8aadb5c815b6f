#pragma once
// GameServices: what the game screens (and the device-game set-up) need from the rest of the program,
// handed in by the composition root (tests install their own). A game never looks a service up by
// itself: a service that was never installed is a wiring fault, reported as an error naming it each
// time it is needed (and nothing happens), never silently skipped.
#include <functional>
#include <string>

namespace pellino::app {
struct PictureSource;
}

namespace pellino::game {

struct GameServices {
    using ShowPictureFn = std::function<void(const app::PictureSource&)>;

    std::function<void()> HideBlockingLoader;          // the application's blocking loader
    std::function<void()> StopBackgroundMusic;
    std::function<void(const std::string& scene)> LoadScene;
    std::function<bool()> IsInternetAvailable;
    std::function<void()> Vibrate;
    // Resolves a player's picture (a built-in path or a web address) and hands it to `show`, at once
    // or later; it may never call `show` when the picture cannot be had.
    std::function<void(const std::string& source, ShowPictureFn show)> LoadPicture;
    // A yes/no question over the screen; `onYes` runs when the user agrees.
    std::function<void(const std::string& title, const std::string& message, const std::string& yes,
                       const std::string& no, std::function<void()> onYes)>
        ConfirmDialog;
    std::function<void(bool offline)> SetOfflineMode;  // the application's online/offline switch

    // Installs the services of the running program (replacing earlier ones).
    static void Install(GameServices services);
    // Removes them (the composition root's end, tests).
    static void Clear();
    // The names of the services not installed, comma-separated (empty when all are).
    static std::string Missing();

    // The calls the games make; each reports a missing service.
    static void HideLoader();
    static void StopMusic();
    static void Load(const std::string& scene);
    static bool InternetAvailable();  // false without the service
    static void VibrateDevice();
    static void ShowPicture(const std::string& source, ShowPictureFn show);
    static void Confirm(const std::string& title, const std::string& message, const std::string& yes,
                        const std::string& no, std::function<void()> onYes);
    static void SetOffline(bool offline);
    // Whether the stored preferences can be read; without them (a wiring fault: the composition root
    // creates them) an error names what the game wanted to read.
    static bool PreferencesPresent(const char* what);
};

}  // namespace pellino::game
