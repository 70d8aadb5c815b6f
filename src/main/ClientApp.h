#pragma once
// The composition root of the client: creates every service in order,
// registers the layout types, loads the first scene and runs the loop.
// Tests and the simulation build the same graph through ClientApp, headless.
#include <memory>
#include <optional>
#include <string>

#include "main/Options.h"

namespace pellino::platform {
class KeyValueStore;
class Device;
}  // namespace pellino::platform
namespace pellino::engine {
class Engine;
class Backend;
class HeadlessBackend;
class Resources;
class SceneManager;
}  // namespace pellino::engine
namespace pellino::app {
class PreferenceManager;
class ApplicationManager;
}  // namespace pellino::app

namespace pellino::main {

struct AppServices;

class ClientApp {
public:
    explicit ClientApp(ClientOptions options);
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    // Builds every service; false (with a message on stderr) when something
    // essential is missing: no data folder, no display, unreadable assets.
    bool Init();
    // Loads the first scene and runs until quit (or the screenshot).
    int Run();

    engine::Engine& GetEngine();
    engine::SceneManager& Scenes();
    engine::Backend& GetBackend();
    // Null with a window.
    engine::HeadlessBackend* Headless();
    const std::string& DataDir() const { return dataDir_; }
    // The device facts and services (network reachability among them).
    platform::Device& GetDevice();
    // The scene Run() loads first (the game scene with --play), after Init.
    const std::string& FirstScene() const { return options_.scene; }

    // Writes the game settings record and the seat list exactly as the
    // computer and offline set-up screens do, and switches offline mode on.
    static bool PrepareDeviceGame(const PlayOptions& play, std::string* error);
    // `--play online|private`: why the table could not be reached (printed on stderr; Run then
    // ends with 1); nothing while it is on its way or once the game scene is loading.
    const std::optional<std::string>& PlayFailure() const { return playFailure_; }
    // True once `--play online|private` has stored its record and asked for the game scene.
    bool PlayReady() const { return playReady_; }

private:
    void StartOnlinePlay(const PlayOptions& play);
    void InstallAutoPlayer();
    void InstallGameSceneHooks();
    void InstallLobbyServices(const std::string& cacheDir);

    ClientOptions options_;
    std::string dataDir_;
    std::unique_ptr<AppServices> services_;
    std::optional<std::string> playFailure_;
    bool playReady_ = false;
    std::optional<int> exitCode_;  // set by --exit-after-game
};

}  // namespace pellino::main
