#include "main/ClientApp.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "account/AccountTypes.h"
#include "account/profile/ImagePicker.h"
#include "account/profile/LedgerDialogController.h"
#include "account/splash/SplashServices.h"
#include "app/ApplicationManager.h"
#include "app/Config.h"
#include "app/CoreServices.h"
#include "app/GoogleAdsManager.h"
#include "app/ads/DesktopAdvertService.h"
#include "engine/Scheduler.h"
#include "app/LocalizationManager.h"
#include "app/UIScaleManager.h"
#include "app/audio/AudioManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "game/services/GameServices.h"
#include "app/dialogs/DialogTypes.h"
#include "game/ludo/LudoTypes.h"
#include "game/snakes/SnakesTypes.h"
#include "game/online/OnlineTypes.h"
#include "game/ludo/LGameController.h"
#include "game/rules/Random.h"
#include "game/snakes/SGameController.h"
#include "wallet/settings/SettingsDialogController.h"
#include "app/PreferenceManager.h"
#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/WidgetTypes.h"
#include "game/ui/GameUiTypes.h"
#include "lobby/setup/DeviceGameSetup.h"
#include "lobby/LobbyServices.h"
#include "platform/update/UpdatePackage.h"
#include "lobby/LobbyTypes.h"
#include "lobby/push/DesktopNotifier.h"
#include "lobby/push/DesktopPushService.h"
#include "engine/backend/common/ImageFiles.h"
#include "engine/resources/Sprite.h"
#include "platform/http/HttpClient.h"
#include "lobby/online/OnlinePlayShortcut.h"
#include "lobby/online/OnlineSetupTypes.h"
#include "lobby/setup/SetupTypes.h"
#include "main/AutoPlayer.h"
#include "main/FrameLoop.h"
#include "platform/device/Device.h"
#include "platform/http/HttpClient.h"
#include "platform/picker/PictureFile.h"
#include "platform/prefs/KeyValueStore.h"
#include "net/NetUi.h"
#include "net/OnlineServices.h"
#include "platform/http/FileDownload.h"
#include "platform/http/HttpClient.h"
#include "net/SignalRConnection.h"
#include "account/social/SocialLogin.h"
#include "engine/Scheduler.h"

namespace pellino::main {

namespace fs = std::filesystem;

// Everything the client runs on, in creation order; destroyed in reverse.
// The canvas as the UI scale manager sees it. The table's factors are pixel
// scales for a screen size; the canvas already fits its reference size to the
// window, so it gets the ratio of the factor to the window's own default:
// the first show gives 1, a server ratio scales the UI relative to that.
class CanvasScaler final : public app::ICanvasScaler, public app::ICanvasRegistry {
public:
    explicit CanvasScaler(engine::SceneManager& scenes) : scenes_(scenes) {}
    void SetConstantPixelScale(float factor) override {
        const auto window = scenes_.GetBackend().WindowSize();
        const float base = app::UIScaleManager::DefaultFactor(static_cast<int>(window.x), static_cast<int>(window.y));
        if (factor > 0 && base > 0) scenes_.GetCanvas().SetScaleFactor(factor / base);
        scenes_.RefreshLayout(true);
    }
    std::vector<app::ICanvasScaler*> AllCanvases() override { return {this}; }

private:
    engine::SceneManager& scenes_;
};

struct AppServices {
    std::unique_ptr<app::Config> config;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<app::PreferenceManager> prefs;
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<app::ApplicationManager> appManager;
    std::unique_ptr<net::DialogNetUi> netUi;
    std::unique_ptr<net::OnlineServices> online;  // nothing without a payload key or server address
    std::unique_ptr<account::SocialLogin> socialLogin;  // Facebook sign-in; only with online services
    app::Event<>::Token reconnectedToken = 0;
    std::unique_ptr<engine::Backend> backend;
    engine::HeadlessBackend* headless = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Resources> resources;
    std::unique_ptr<engine::SceneManager> scenes;
    std::unique_ptr<CanvasScaler> canvasScaler;
    std::unique_ptr<app::UIScaleManager> uiScale;
    std::unique_ptr<app::LocalizationManager> localization;
    std::unique_ptr<app::AudioManager> audio;
    std::unique_ptr<app::IAdvertService> advertService;
    std::unique_ptr<app::GoogleAdsManager> googleAds;
    std::unique_ptr<lobby::DesktopNotifier> notifier;
    std::unique_ptr<lobby::DesktopPushService> push;
    std::unique_ptr<lobby::OnlinePlayShortcut> onlinePlay;  // --play online|private

    ~AppServices() {
        onlinePlay.reset();
        lobby::LobbyServices::Clear();
        if (appManager) appManager->SetRewardedVideo(nullptr);
        googleAds.reset();
        advertService.reset();
        audio.reset();
        // Scenes hold nodes that call back into services: they go first.
        localization.reset();
        uiScale.reset();
        canvasScaler.reset();
        scenes.reset();
        push.reset();
        notifier.reset();
        if (reconnectedToken) net::SignalRConnection::ReconnectedToServer.Unsubscribe(reconnectedToken);
        socialLogin.reset();
        online.reset();
        resources.reset();
        engine.reset();
        backend.reset();
        appManager.reset();
        device.reset();
        prefs.reset();
        store.reset();
    }
};

namespace {

// Web pictures are fitted into this size while they are decoded (profile pictures are far smaller).
constexpr int kWebPictureMaxSide = 2048;

// PELLINO_ASSET_DIR when set; an installed binary (<prefix>/bin/pellino) uses <prefix>/share/pellino/assets;
// a binary in the build tree uses the source tree's assets.
fs::path AssetDir() {
    if (const char* env = std::getenv("PELLINO_ASSET_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.parent_path().filename() == "bin") {
        fs::path installed = exe.parent_path().parent_path() / "share" / "pellino";
        if (fs::is_directory(installed, ec)) return installed / "assets";
    }
    return PELLINO_DEFAULT_ASSET_DIR;
}

app::PinColor ColorByName(const std::string& name) {
    if (name == "green") return app::PinColor::green;
    if (name == "yellow") return app::PinColor::yellow;
    if (name == "blue") return app::PinColor::blue;
    return app::PinColor::red;
}

}  // namespace

ClientApp::ClientApp(ClientOptions options) : options_(std::move(options)) {}
ClientApp::~ClientApp() {
    // The game services point into this program's services.
    game::GameServices::Clear();
    account::LedgerDialogController::HttpGet = nullptr;
}

engine::Engine& ClientApp::GetEngine() { return *services_->engine; }
engine::SceneManager& ClientApp::Scenes() { return *services_->scenes; }
engine::Backend& ClientApp::GetBackend() { return *services_->backend; }
engine::HeadlessBackend* ClientApp::Headless() { return services_->headless; }
platform::Device& ClientApp::GetDevice() { return *services_->device; }

bool ClientApp::Init() {
    services_ = std::make_unique<AppServices>();
    auto& s = *services_;

    // Configuration: the default file may be missing (defaults apply) and a
    // broken one is reported and the defaults are used, so a typo never keeps
    // the game from starting; a file asked for by name (--config or
    // PELLINO_CONFIG) must exist and be sound. A payload key of the wrong
    // length stops the start: it would only fail at the first connection.
    const bool namedFile =
        !options_.configFile.empty() || !app::Config::ProcessEnv("PELLINO_CONFIG").value_or("").empty();
    auto cfgPath = options_.configFile.empty() ? app::Config::DefaultPath() : std::optional(options_.configFile);
    auto cfg = app::Config::Load(cfgPath, app::Config::ProcessEnv, namedFile);
    for (const auto& warning : cfg.warnings) std::fprintf(stderr, "pellino: configuration: %s\n", warning.c_str());
    if (!cfg) {
        std::fprintf(stderr, "pellino: configuration: %s\n", cfg.error.c_str());
        if (namedFile) return false;
        std::fprintf(stderr, "pellino: configuration: the built-in defaults are used\n");
    }
    s.config = std::make_unique<app::Config>(cfg.value.value_or(app::Config::Values{}));
    if (auto problem = s.config->PayloadKeyProblem()) {
        std::fprintf(stderr, "pellino: configuration: %s\n", problem->c_str());
        return false;
    }

    // Data folder, key file, preferences and device id: the one opening path that the tests run too.
    std::string coreError;
    auto core = app::CoreServices::Open(options_.dataDir.empty() ? std::nullopt : std::optional(options_.dataDir),
                                        coreError);
    if (!core) {
        std::fprintf(stderr, "pellino: %s\n", coreError.c_str());
        return false;
    }
    dataDir_ = core->dataDir;
    const std::string cacheDir = core->cacheDir;
    s.store = std::move(core->store);
    s.prefs = std::move(core->preferences);
    s.device = std::move(core->device);

    // Backend: a window unless headless.
    engine::BackendOptions bo;
    bo.assetDir = AssetDir().string();
    bo.forceGpu = options_.gpu;
    bo.forceSoftware = options_.software;
    if (const char* r = std::getenv("PELLINO_RENDERER"); r && !options_.gpu && !options_.software) {
        bo.forceGpu = std::string(r) == "gpu";
    }
    if (options_.headless) {
        auto hb = engine::CreateHeadlessBackend(bo);
        s.headless = hb.get();
        s.backend = std::move(hb);
    } else {
        s.backend = engine::CreateSdlBackend(bo);
    }
    if (!s.backend) {
        std::fprintf(stderr, "pellino: no window could be opened (no display?); try --headless\n");
        return false;
    }

    s.engine = std::make_unique<engine::Engine>();
    s.engine->GetTime().SetTimeScale(options_.timeScale);
    s.resources = std::make_unique<engine::Resources>(AssetDir());
    s.resources->SetFontService(&s.backend->Fonts());

    // The room connection and the server calls; online features stay off without a payload key.
    s.netUi = std::make_unique<net::DialogNetUi>();
    net::OnlineServices::Options onlineOptions;
    onlineOptions.scheduler = &engine::Scheduler::Instance();
    onlineOptions.ui = s.netUi.get();
    onlineOptions.isReachable = [dev = s.device.get()] { return dev->IsNetworkReachable(); };
    onlineOptions.identity.deviceId = [dev = s.device.get()] { return dev->DeviceId(); };
    onlineOptions.deviceModel = s.device->Model();
    onlineOptions.screenSize = [backend = s.backend.get()] {
        const auto size = backend->WindowSize();
        return std::pair<int, int>{static_cast<int>(size.x), static_cast<int>(size.y)};
    };
    std::string onlineError;
    s.online = net::OnlineServices::Create(*s.config, onlineOptions, onlineError);
    if (!s.online) spdlog::info("online play is off: {}", onlineError);
    // The ledger view fetches its page on the client's own web session (the hub's cookie).
    account::LedgerDialogController::HttpGet = nullptr;
    if (s.online) {
        account::LedgerDialogController::HttpGet = [http = s.online->http.get()](
                                                       const std::string& url, const platform::http::Fields& headers,
                                                       std::function<void(std::optional<std::string>, int, std::string)> done) {
            platform::http::HttpRequest request;
            request.url = url;
            request.headers = headers;
            request.maxBodyBytes = 2u << 20;
            http->Send(std::move(request), [done = std::move(done)](platform::http::HttpResponse r) {
                done(r.Ok() ? std::nullopt : std::optional<std::string>(r.Describe()), r.status, std::move(r.body));
            });
        };
    }
    // A window on a desktop with a file chooser uses it for picture uploads; headless runs never do.
    account::ImagePicker::DesktopPrograms =
        options_.headless ? std::vector<platform::picker::DesktopFileChooser::Program>{}
                          : platform::picker::DesktopFileChooser::DefaultPrograms();
    if (s.online) {
        account::SocialLogin::Services social;
        social.network = s.online->network;
        social.http = s.online->http.get();
        social.scheduler = &engine::Scheduler::Instance();
        social.openBrowser = [dev = s.device.get()](const std::string& url) { return dev->OpenUrl(url, platform::Device::kWebPage); };
        social.hideLoader = [ui = s.netUi.get()] { ui->HideLoader(); };
        s.socialLogin = std::make_unique<account::SocialLogin>(account::SocialLogin::FromConfig(*s.config), std::move(social));
        s.reconnectedToken = net::SignalRConnection::ReconnectedToServer.Subscribe(
            [login = s.socialLogin.get()] { login->OnReconnectedToServer(); });
    }

    app::ApplicationManager::Services appServices;
    appServices.device = s.device.get();
    appServices.hasBuiltInImage = [res = s.resources.get()](std::string_view path) { return res->HasSprite(path); };
    if (s.online) appServices.httpGet = s.online->pictures->Getter();
    // The desktop's share sheet: shared texts go to the clipboard.
    appServices.setClipboardText = [backend = s.backend.get()](const std::string& text) { return backend->SetClipboardText(text); };
    // Pictures from the web (the picture cache, the social sign-in picture) are decoded and
    // re-encoded as JPEG by the same code as the picture picker's.
    appServices.decodeImage = [](const std::vector<std::uint8_t>& bytes) -> std::optional<app::RgbaImage> {
        std::string error;
        auto picture = platform::picker::PictureFile::Decode(bytes, kWebPictureMaxSide, error);
        if (!picture) {
            spdlog::warn("picture could not be decoded: {}", error);
            return std::nullopt;
        }
        return app::RgbaImage{picture->width, picture->height, std::move(picture->pixels)};
    };
    appServices.encodeJpeg = [](const app::RgbaImage& image) {
        return platform::picker::PictureFile::EncodeJpeg(
            platform::picker::RgbaPicture{image.width, image.height, image.pixels});
    };
    appServices.uploadProfilePic = [](const std::string& userId, const std::string& base64Jpeg) {
        auto* rpc = net::RpcController::TryInstance();
        if (!rpc) {
            spdlog::warn("profile picture not uploaded: online play is off");
            return;
        }
        net::UploadMediaModel upload;
        upload.ProfilePic = base64Jpeg;
        upload.UserId = userId;
        rpc->UploadMediaApi(upload);
    };
    appServices.onOfflineModeChanged = [](bool offline) {
        if (net::ServerManager::HasInstance()) net::ServerManager::Instance().SetIsOfflineMode(offline);
    };
    s.appManager = std::make_unique<app::ApplicationManager>(std::move(appServices), cacheDir);

    // The splash's update path: the download page and link opener, downloads through the HTTP
    // client, the release key and installer step, and where the package is saved.
    account::SplashServices splash;
    splash.downloadPage = s.config->DownloadPageUrl();
    splash.openLink = [dev = s.device.get(), cfg = s.config.get()](const std::string& url) {
        return dev->OpenUrl(url, cfg->Get().AllowPlainHttp ? platform::Device::kWebPage : platform::Device::kSecureWebPage);
    };
    splash.isAllowedAddress = [cfg = s.config.get()](const std::string& url) { return cfg->IsAllowedAddress(url); };
    if (s.online) {
        auto* http = s.online->http.get();
        splash.download = [http](platform::http::FileDownloadRequest request,
                                 std::function<void(platform::http::FileDownloadResult)> done) {
            return platform::http::DownloadToFile(*http, std::move(request), std::move(done));
        };
        splash.cancelDownload = [http](std::uint64_t id) { http->Cancel(id); };
    }
    splash.releasePublicKey = s.config->Get().ReleasePublicKey;
    splash.installerCommand = s.config->Get().UpdateInstaller;
    splash.dataDir = dataDir_;
    account::SplashServices::Install(std::move(splash));

    s.scenes = std::make_unique<engine::SceneManager>(*s.engine, *s.backend, *s.resources);
    auto& types = s.scenes->Types();
    engine::RegisterWidgetTypes(types);
    app::RegisterDialogTypes(types);
    gameui::RegisterGameUiTypes(types);
    wallet::RegisterSettingsTypes(types);
    account::RegisterAccountTypes(types);
    lobby::RegisterLobbyTypes(types);
    ludo::RegisterLudoTypes(types);
    snakes::RegisterSnakesTypes(types);
    online::RegisterOnlineTypes(types);
    lobby::RegisterSetupTypes(types);
    lobby::RegisterOnlineSetupTypes(types);

    s.canvasScaler = std::make_unique<CanvasScaler>(*s.scenes);
    s.uiScale = std::make_unique<app::UIScaleManager>(*s.appManager, *s.canvasScaler);
    const auto window = s.backend->WindowSize();
    s.uiScale->OnFirstShown(static_cast<int>(window.x), static_cast<int>(window.y));

    s.audio = std::make_unique<app::AudioManager>(s.backend->Audio(), *s.resources);
    // The dialog layer lives on the persistent root for the whole run.
    if (app::ApplicationDialogManager::Create(*s.scenes) == nullptr) {
        std::fprintf(stderr, "pellino: the dialog layer could not be built\n");
        return false;
    }

    // Rewarded video: the desktop stand-in for the advert service. Without a
    // configured unit the stand-in's own test unit is used, as a developer
    // build of the phone app uses the advert service's test unit.
    s.advertService = app::CreateDesktopAdvertService(*s.scenes, s.device.get());
    app::GoogleAdsManager::Services ads;
    ads.service = s.advertService.get();
    ads.invokeAfter = [](float seconds, std::function<void()> fn) {
        engine::Scheduler::Instance().Invoke({}, "GoogleAdsLoaderTimeout", seconds, std::move(fn));
    };
    ads.hideLoader = [] { app::ApplicationDialogManager::Instance().HideLoader(); };
    const std::string& unit = s.config->Get().AdvertUnit;
    s.googleAds = std::make_unique<app::GoogleAdsManager>(unit.empty() ? std::string("desktop-test-unit") : unit,
                                                          std::move(ads));
    s.appManager->SetRewardedVideo(s.googleAds.get());

    auto languages = app::LocalizationManager::ReadLanguageFiles((AssetDir() / "text").string());
    s.localization = std::make_unique<app::LocalizationManager>(languages, 0);  // English until a language is chosen

    InstallGameSceneHooks();
    InstallLobbyServices(cacheDir);
    // Platform notifications: minimised/restored windows pause and resume
    // the application (sounds stop while away), and scene changes reach the
    // application manager.
    s.engine->AddPauseListener([this](bool paused) {
        services_->backend->Audio().PauseAll(paused);
        services_->appManager->OnApplicationPause(paused);
    });
    s.scenes->AddSceneLoadedListener([this](const std::string& name) { services_->appManager->OnActiveSceneChanged(name); });

    if (options_.autoplay || options_.exitAfterGame) InstallAutoPlayer();

    if (options_.play && (options_.play->mode == "online" || options_.play->mode == "private")) {
        if (!s.online) {
            std::fprintf(stderr, "pellino: --play %s needs the room server: %s\n", options_.play->mode.c_str(),
                         onlineError.c_str());
            return false;
        }
        // Nothing to show until the table is reached: the loader of the dialog layer says so.
        options_.scene.clear();
        StartOnlinePlay(*options_.play);
    } else if (options_.play) {
        std::string error;
        if (!PrepareDeviceGame(*options_.play, &error)) {
            std::fprintf(stderr, "pellino: %s\n", error.c_str());
            return false;
        }
        options_.scene = "_Game";
    }
    return true;
}

bool ClientApp::PrepareDeviceGame(const PlayOptions& play, std::string* error) {
    if (play.players < 2 || play.players > 4) {
        if (error) *error = "--players must be 2, 3 or 4";
        return false;
    }
    // The choice the set-up screen would hold with these toggles on; it is stored as the screen stores it.
    lobby::DeviceGameChoice choice;
    choice.gameType = play.mode == "local" ? app::GameType::LOCAL : app::GameType::COMPUTER;
    choice.game = play.game == "snakes" ? app::Game::SNAKE_AND_LADDERS : app::Game::LUDO;
    choice.players = play.players;
    choice.color = ColorByName(play.color);
    if (lobby::StoreDeviceGameChoice(choice, lobby::DeviceUserId())) return true;
    // Starting anyway would play whatever game was stored before.
    if (error) *error = "the game could not be stored in the preferences database (disk full, read-only, or in use by another program)";
    return false;
}

void ClientApp::StartOnlinePlay(const PlayOptions& play) {
    lobby::OnlinePlayRequest r;
    r.gameType = play.mode == "private" ? app::GameType::PRIVATE : app::GameType::ONLINE;
    r.game = play.game == "snakes" ? app::Game::SNAKE_AND_LADDERS : app::Game::LUDO;
    r.mode = play.gameMode == "quick" ? app::GameMode::QUICK
             : play.gameMode == "twogoti" ? app::GameMode::TWOGOTI
                                          : app::GameMode::CLASSIC;
    r.players = play.players;
    r.bet = play.bet;
    r.playType = play.chips == "cash" ? app::PlayType::CASH : app::PlayType::FUN;
    r.create = play.create;
    r.code = play.code;
    if (play.login.size() == 2) {
        r.loginId = play.login[0];
        r.loginPin = play.login[1];
    }
    auto& s = *services_;
    s.onlinePlay = std::make_unique<lobby::OnlinePlayShortcut>(std::move(r));
    s.onlinePlay->Start(
        [this](const std::optional<std::string>& error) {
            if (!error) {
                playReady_ = true;
                return;
            }
            playFailure_ = *error;
            std::fprintf(stderr, "pellino: --play %s: %s\n", options_.play->mode.c_str(), error->c_str());
            services_->engine->RequestQuit();
        },
        [](const std::string& code) {
            if (std::printf("private table code: %s\n", code.c_str()) < 0 || std::fflush(stdout) != 0)
                std::fprintf(stderr, "pellino: the table code %s could not be written to standard output\n", code.c_str());
        });
}

void ClientApp::InstallAutoPlayer() {
    auto& s = *services_;
    AutoPlayer::Options o;
    o.play = options_.autoplay;
    o.exitAfterGame = options_.exitAfterGame;
    o.say = options_.say;
    o.emoji = EmojiByName(options_.emoji).value_or(-1);
    o.userId = [] { return lobby::DeviceUserId(); };
    o.paused = [engine = s.engine.get()] { return engine->AppPaused(); };
    if (s.online) {
        o.roomId = [server = s.online->server.get()] { return server->ActiveRoom().RoomId.value_or(""); };
    }
    o.onResult = [this](const GameOutcome& outcome) {
        const std::string line = OutcomeJson(outcome) + "\n";
        const bool written = std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        if (!written) std::fprintf(stderr, "pellino: the result could not be written to standard output\n");
        exitCode_ = written ? 0 : 1;
        services_->engine->RequestQuit();
    };
    o.onAbandoned = [this](const std::string& why) {
        std::fprintf(stderr, "pellino: --exit-after-game: %s\n", why.c_str());
        exitCode_ = 3;
        services_->engine->RequestQuit();
    };
    s.scenes->PersistentRoot().AddChild(std::make_unique<AutoPlayer>(*s.scenes, std::move(o)));
}

void ClientApp::InstallLobbyServices(const std::string& cacheDir) {
    auto& s = *services_;
    lobby::LobbyServices lobbyServices;
    lobbyServices.IsDeviceTrusted = [trusted = s.config->Get().DeviceTrusted] { return trusted; };
    // The distribution's package manager is the desktop's store; a copy installed from a
    // downloaded file is not. A development build counts as a store build (it shows the test
    // advert, as a developer build of the phone app shows the advert service's test unit).
    lobbyServices.InstallerName = [] {
        const auto kind = platform::update::DetectInstallKind();
        return kind == platform::update::InstallKind::Direct ? std::string("file")
                                                             : std::string(lobby::LobbyServices::StoreInstaller);
    };
    lobbyServices.OpenLink = [device = s.device.get()](const std::string& url) {
        return device->OpenUrl(url, platform::Device::kWebPage);
    };
    lobbyServices.WriteSpritePng = [res = s.resources.get()](const std::string& sprite, const std::string& file) {
        auto found = res->GetSprite(sprite);
        if (!found) return false;
        auto pixels = found->Rasterise(512, 512);
        return pixels && engine::backend::SavePngFile(*pixels, file);
    };
    lobbyServices.TemporaryCachePath = cacheDir;
    // Push notifications: the reference server hands out the token and keeps the messages.
    if (s.online && s.online->http) {
        const auto& cfg = s.config->Get();
        std::string base = cfg.ControlPanel.empty() ? cfg.RoomServer : cfg.ControlPanel;
        if (!base.empty() && base.find("://") == std::string::npos)
            base = (cfg.AllowPlainHttp ? "http://" : "https://") + base;
        while (!base.empty() && base.back() == '/') base.pop_back();
        if (!base.empty() && s.config->IsAllowedAddress(base)) {
            s.notifier = std::make_unique<lobby::DesktopNotifier>("/usr/bin/notify-send", !options_.headless);
            lobby::DesktopPushService::Options po;
            po.baseUrl = base;
            po.deviceId = [device = s.device.get()] { return device->DeviceId(); };
            auto* http = s.online->http.get();
            po.get = [http](const std::string& url, lobby::DesktopPushService::Reply done) {
                http->Get(url, [done = std::move(done)](platform::http::HttpResponse r) {
                    done(r.error.empty() ? r.status : 0, r.error.empty() ? r.body : r.error);
                });
            };
            po.post = [http](const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                             lobby::DesktopPushService::Reply done) {
                http->PostForm(url, fields, [done = std::move(done)](platform::http::HttpResponse r) {
                    done(r.error.empty() ? r.status : 0, r.error.empty() ? r.body : r.error);
                });
            };
            po.notify = [notifier = s.notifier.get()](const std::string& title, const std::string& body) {
                notifier->Show(title, body);
            };
            po.scheduler = &engine::Scheduler::Instance();
            s.push = std::make_unique<lobby::DesktopPushService>(std::move(po));
            lobbyServices.Push = s.push.get();
        }
    }
    lobby::LobbyServices::Install(std::move(lobbyServices));
}

void ClientApp::InstallGameSceneHooks() {
    auto& s = *services_;
    // What the game screens need, handed in here rather than looked up by the games.
    game::GameServices services;
    services.HideBlockingLoader = [] { app::ApplicationDialogManager::Instance().HideLoader(); };
    services.StopBackgroundMusic = [audio = s.audio.get()] { audio->StopBgMusic(); };
    services.LoadScene = [scenes = s.scenes.get()](const std::string& scene) { scenes->LoadScene(scene); };
    services.IsInternetAvailable = [appManager = s.appManager.get()] { return appManager->GetInternetStatus(); };
    services.Vibrate = [appManager = s.appManager.get()] { appManager->Vibrate(); };
    services.LoadPicture = [appManager = s.appManager.get()](const std::string& source,
                                                             game::GameServices::ShowPictureFn show) {
        appManager->GetImageFromURL(source, std::move(show));
    };
    services.ConfirmDialog = [](const std::string& title, const std::string& message, const std::string& yes,
                                const std::string& no, std::function<void()> onYes) {
        app::ApplicationDialogManager::Instance().ShowConfirmationDialog(title, message, yes, no, std::move(onYes), {});
    };
    services.SetOfflineMode = [appManager = s.appManager.get()](bool offline) { appManager->SetOfflineMode(offline); };
    game::GameServices::Install(std::move(services));
    // With --seed the dice and computer players of every game are seeded. Leaving a game (the
    // menu's exit, the result dialog's button or its own close) loads the lobby, also for a game
    // started from the command line: the lobby reopens the set-up screen of that game once.
    const auto seed = options_.seed;
    s.scenes->AddSceneLoadedListener([this, seed](const std::string& name) {
        if (name != "_Game" || !seed || services_->scenes->SceneRoot() == nullptr) return;
        auto& root = *services_->scenes->SceneRoot();
        for (auto* ludoCtrl : root.FindAllOfType<ludo::LGameController>()) {
            auto random = std::make_shared<rules::SeededRandom>(*seed);
            ludoCtrl->SetRandom([random](int lo, int hi) { return random->Next(lo, hi); });
        }
        for (auto* snakesCtrl : root.FindAllOfType<snakes::SGameController>()) snakesCtrl->SetRandomSeed(*seed);
    });
}

int ClientApp::Run() {
    auto& s = *services_;
    // --play online|private loads its scene once the table is reached.
    auto loaded = options_.scene.empty() ? engine::LoadResult{true, {}} : s.scenes->LoadSceneNow(options_.scene);
    if (!loaded) {
        std::fprintf(stderr, "pellino: scene %s could not be loaded\n", options_.scene.c_str());
        for (const auto& e : loaded.errors) std::fprintf(stderr, "  %s\n", e.c_str());
        return 1;
    }
    InstallPauseSignals();
    LoopOptions lo;
    lo.watched = options_.autoplay || options_.exitAfterGame;
    if (!options_.screenshot.empty()) {
        lo.screenshot = options_.screenshot;
        lo.screenshotAt = options_.at;
    }
    const int code = s.headless ? RunHeadlessLoop(*s.engine, *s.headless, *s.scenes, lo)
                                : RunWindowLoop(*s.engine, *s.backend, *s.scenes, lo);
    if (playFailure_) return 1;
    return exitCode_ ? *exitCode_ : code;
}

}  // namespace pellino::main
