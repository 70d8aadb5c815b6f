#pragma once
// ClientDriver: the whole client (main::ClientApp, headless) in this process,
// driven as a person would: find what is on screen, tap it through the real
// input routing, type into fields, press keys, read texts and toasts, and let
// time pass on the virtual clock while real loopback network I/O completes.
//
//   pellino::testing::ServerProcess server;          // e2e/rpc/ServerProcess.h
//   ASSERT_TRUE(server.Start()) << server.Error();
//   ClientDriver::Options o;
//   o.roomServer = server.Address();
//   o.payloadKey = pellino::testing::ServerProcess::Key;
//   ClientDriver d(o);                                // starts at "_Splash"
//   ASSERT_TRUE(d.Started());
//   d.AdvanceUntil([&] { return d.IsShown("BtnLogin"); }, 10, "the login button");
//   d.Type("InputMobile", "9876543210");
//   d.Tap("BtnLogin");
//   EXPECT_EQ(d.LastToast(), "...");
//   d.Restart();                                      // a second start on the same data folder
//
// Failures (a node missing or covered, a wait that never ends) are reported
// with ADD_FAILURE and a clear message, and the call returns false/nothing so
// a test can stop with ASSERT_TRUE(d.Tap(...)).
//
// Pacing: frames are 1/60 s of virtual time. Before each frame the network is
// polled; while a request or connection is in flight the frame waits (up to
// networkSlice of real time) for it to progress, so the virtual clock does
// not run ahead of a server reply on a slow machine. Work in flight that
// shows no progress for a whole slice is paced at real time until it moves.
// Messages the server pushes unasked are read once per frame. AdvanceUntil
// gives up after maxVirtualSeconds of virtual time or wallCapSeconds of real
// time.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ToastController.h"
#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/Node.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Selectable.h"
#include "engine/widgets/Text.h"
#include "main/ClientApp.h"
#include "main/FrameLoop.h"
#include "platform/device/Device.h"
#include "platform/http/NetworkService.h"
#include "support/TempDir.h"

namespace pellino::testing {

class ClientDriver {
public:
    struct Options {
        // Data folder; empty: a fresh temporary folder owned by the driver
        // (kept across Restart). Give one to share it between two drivers.
        std::string dataDir;
        // Loaded right after start; empty loads nothing. With client.play
        // set the game scene is loaded instead, as the binary does.
        std::string firstScene = "_Splash";
        // Room server: "127.0.0.1:PORT" (ServerProcess::Address) or a full
        // http(s) address; empty: none. Plain http is allowed for loopback.
        std::string roomServer;
        // The 32-character payload key; empty: none (online play is off).
        std::string payloadKey;
        // More lines for the client's configuration file (TOML).
        std::vector<std::string> configLines;
        // Network reachability as the device reports it; nothing: the
        // machine's own answer. SetNetworkReachable changes it later.
        std::optional<bool> networkReachable;
        // Everything else of a client start (seed, time scale, --play).
        // headless, dataDir and configFile are set by the driver.
        main::ClientOptions client;
        // Draw every frame (slower); Screenshot draws anyway.
        bool draw = false;
        // Real time a frame may wait for network work in flight to progress.
        double networkSlice = 0.5;
        // Real-time cap of one AdvanceUntil.
        double wallCapSeconds = 20.0;
    };

    static constexpr double FrameSeconds = 1.0 / 60.0;

    ClientDriver() : ClientDriver(Options{}) {}
    explicit ClientDriver(Options options) : options_(std::move(options)) {
        if (options_.dataDir.empty()) {
            ownData_ = std::make_unique<TempDir>();
            options_.dataDir = ownData_->Path();
        }
        WriteConfig();
        Start();
    }
    ~ClientDriver() { Stop(); }
    ClientDriver(const ClientDriver&) = delete;
    ClientDriver& operator=(const ClientDriver&) = delete;

    // ---- the app -------------------------------------------------------
    bool Started() const { return app_ != nullptr; }
    main::ClientApp& App() { return *app_; }
    engine::SceneManager& Scenes() { return app_->Scenes(); }
    engine::Engine& GetEngine() { return app_->GetEngine(); }
    engine::HeadlessBackend& Backend() { return *app_->Headless(); }
    platform::Device& GetDevice() { return app_->GetDevice(); }
    const std::string& DataDir() const { return options_.dataDir; }
    const std::string& ConfigFile() const { return configPath_; }
    std::string SceneName() { return app_ ? Scenes().ActiveSceneName() : std::string(); }
    double Now() { return GetEngine().GetTime().Now(); }

    // Ends this client (as a person closing the window) and starts a new one
    // on the same data folder and configuration. False when it did not start.
    bool Restart() {
        Stop();
        return Start();
    }
    // A restart with other options (the data folder stays unless given).
    bool Restart(Options options) {
        Stop();
        if (options.dataDir.empty()) options.dataDir = options_.dataDir;
        options_ = std::move(options);
        WriteConfig();
        return Start();
    }
    // Ends the client; the toasts seen start again with the next start.
    void Stop() {
        app_.reset();
        toasts_.clear();
        seenToasts_.clear();
    }

    // "No network" (false), "network back" (true), or the machine's answer (nothing).
    void SetNetworkReachable(std::optional<bool> reachable) {
        options_.networkReachable = reachable;
        if (app_) GetDevice().SetReachabilityOverride(reachable);
    }

    // ---- finding -------------------------------------------------------
    // The node of that name in the scene or the persistent dialog layer:
    // the topmost one that is active in the hierarchy, else the topmost
    // inactive one. "Panel/BtnOk" is a path below a node named "Panel".
    engine::Node* Find(std::string_view name) {
        if (!app_) return nullptr;
        std::string_view first = name;
        std::string_view rest;
        if (auto slash = name.find('/'); slash != std::string_view::npos) {
            first = name.substr(0, slash);
            rest = name.substr(slash + 1);
        }
        std::vector<engine::Node*> matches;  // in draw order: later is on top
        auto collect = [&](engine::Node& n) {
            if (n.IsDestroyed() || n.Name() != first) return;
            engine::Node* target = rest.empty() ? &n : n.Find(rest);
            if (target && !target->IsDestroyed()) matches.push_back(target);
        };
        if (engine::Node* root = Scenes().SceneRoot()) root->VisitDepthFirst(collect);
        Scenes().PersistentRoot().VisitDepthFirst(collect);
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            if ((*it)->ActiveInHierarchy()) return *it;
        return matches.empty() ? nullptr : matches.back();
    }
    template <class T>
    T* FindAs(std::string_view name) {
        return dynamic_cast<T*>(Find(name));
    }
    // Found, active in the hierarchy and not faded out.
    bool IsShown(std::string_view name) {
        engine::Node* n = Find(name);
        return n && n->ActiveInHierarchy() && n->EffectiveAlpha() > 0.01f;
    }
    // The text of a Text or InputField (nothing, with a failure, for others).
    std::optional<std::string> Text(std::string_view name) {
        engine::Node* n = Find(name);
        if (auto* field = dynamic_cast<engine::InputField*>(n)) return field->GetText();
        if (auto* text = dynamic_cast<engine::Text*>(n)) return text->GetText();
        ADD_FAILURE() << "Text(\"" << name << "\"): " << (n ? "not a Text or InputField" : "no such node")
                      << " on " << SceneName();
        return std::nullopt;
    }
    // Canvas point at the centre of a node's rectangle.
    static engine::Vec2 CenterOf(const engine::Node& node) { return node.LocalToWorld(node.LocalRect().Center()); }

    // ---- input ---------------------------------------------------------
    // Presses and releases the pointer at the node's centre (a frame each)
    // through the real input routing. Fails when the node is missing,
    // hidden, not interactable, off screen or covered by another node there.
    bool Tap(std::string_view name) {
        engine::Node* node = Find(name);
        std::string why = TapProblem(node);
        if (!why.empty()) {
            ADD_FAILURE() << "Tap(\"" << name << "\"): " << why << " (scene " << SceneName() << ")";
            return false;
        }
        TapAt(CenterOf(*node));
        return true;
    }
    // A press and release at a canvas point, one frame each.
    void TapAt(engine::Vec2 canvasPoint) {
        if (!Running("TapAt")) return;
        const engine::Vec2 px = Scenes().GetCanvas().CanvasToPixels(canvasPoint);
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::PointerDown;
        e.position = px;
        Backend().PushEvent(e);
        Frame();
        e.kind = engine::InputEvent::Kind::PointerUp;
        Backend().PushEvent(e);
        Frame();
    }
    // Taps the field (it takes the focus) and types the text, one text event
    // per character as a keyboard sends them. With clearFirst the old text
    // goes first (Ctrl+A, Backspace); otherwise the text goes at the end.
    bool Type(std::string_view name, std::string_view utf8, bool clearFirst = true) {
        auto* field = FindAs<engine::InputField>(name);
        if (!field) {
            ADD_FAILURE() << "Type(\"" << name << "\"): " << (Find(name) ? "not an InputField" : "no such node")
                          << " (scene " << SceneName() << ")";
            return false;
        }
        if (!Tap(name)) return false;
        if (Scenes().Focused() != field) {
            ADD_FAILURE() << "Type(\"" << name << "\"): the field did not take the focus when tapped";
            return false;
        }
        if (clearFirst) {
            Press(engine::Key::A, false, true);
            Press(engine::Key::Backspace);
            if (field->Buffer().Length() > 0) {
                ADD_FAILURE() << "Type(\"" << name << "\"): Ctrl+A and Backspace left \"" << field->GetText() << "\"";
                return false;
            }
        } else {
            Press(engine::Key::End);
        }
        for (std::size_t i = 0; i < utf8.size();) {
            std::size_t len = 1;
            const auto lead = static_cast<unsigned char>(utf8[i]);
            if (lead >= 0xF0) len = 4;
            else if (lead >= 0xE0) len = 3;
            else if (lead >= 0xC0) len = 2;
            engine::InputEvent e;
            e.kind = engine::InputEvent::Kind::TextInput;
            e.text = std::string(utf8.substr(i, len));
            Backend().PushEvent(e);
            i += len;
        }
        Frame();
        return true;
    }
    // One key press (a frame).
    void Press(engine::Key key, bool shift = false, bool ctrl = false) {
        if (!Running("Press")) return;
        Backend().PressKey(key, shift, ctrl);
        Frame();
    }
    // Text as the keyboard's text events deliver it to the focused node (a frame).
    void TypeText(std::string utf8) {
        if (!Running("TypeText")) return;
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::TextInput;
        e.text = std::move(utf8);
        Backend().PushEvent(e);
        Frame();
    }

    // The clipboard as the program sees it (in memory, headless).
    void SetClipboard(std::string_view utf8) {
        if (Running("SetClipboard")) Backend().SetClipboardText(utf8);
    }
    std::optional<std::string> Clipboard() { return app_ ? Backend().GetClipboardText() : std::nullopt; }
    // The node that has the keyboard focus (nullptr: none).
    engine::Node* Focused() { return app_ ? Scenes().Focused() : nullptr; }

    // ---- time ----------------------------------------------------------
    // One frame of 1/60 s.
    void Frame() { Step(FrameSeconds); }
    // Exactly `seconds` of virtual time in frames of at most 1/60 s.
    void Advance(double seconds) {
        while (seconds > 1e-9 && app_ && !GetEngine().QuitRequested()) {
            const double step = std::min(FrameSeconds, seconds);
            Step(step);
            seconds -= step;
        }
    }
    // Frames until pred() holds: true at once when it already does. Fails
    // (naming `what`) after maxVirtualSeconds of virtual time or the
    // real-time cap, or when the client quits first.
    bool AdvanceUntil(const std::function<bool()>& pred, double maxVirtualSeconds, std::string_view what) {
        using Clock = std::chrono::steady_clock;
        const auto wallStart = Clock::now();
        double waited = 0.0;
        while (true) {
            if (pred()) return true;
            const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
            std::string stop;
            if (!app_) stop = "the client is not running";
            else if (GetEngine().QuitRequested()) stop = "the client quit";
            else if (waited >= maxVirtualSeconds) stop = "gave up after " + std::to_string(maxVirtualSeconds) + " s of game time";
            else if (wall >= options_.wallCapSeconds) stop = "gave up after " + std::to_string(wall) + " s of real time";
            if (!stop.empty()) {
                ADD_FAILURE() << "waiting for " << what << ": " << stop << " (scene " << SceneName()
                              << ", last toast \"" << LastToast() << "\")";
                return false;
            }
            Step(FrameSeconds);
            waited += FrameSeconds;
        }
    }

    // ---- toasts --------------------------------------------------------
    // Every toast text shown since the start, in order (seen once per frame).
    const std::vector<std::string>& Toasts() {
        ScanToasts();
        return toasts_;
    }
    std::string LastToast() {
        ScanToasts();
        return toasts_.empty() ? std::string() : toasts_.back();
    }
    void ClearToasts() {
        ScanToasts();
        toasts_.clear();
    }

    // ---- pictures ------------------------------------------------------
    // Draws the current frame and writes it as PNG.
    bool Screenshot(const std::string& path) {
        return Running("Screenshot") && main::WriteScreenshot(app_->GetBackend(), Scenes(), path);
    }

private:
    bool Running(const char* what) {
        if (app_) return true;
        ADD_FAILURE() << what << ": the client is not running";
        return false;
    }

    void WriteConfig() {
        if (!configDir_) configDir_ = std::make_unique<TempDir>();
        configPath_ = configDir_->File("pellino.toml");
        std::ofstream out(configPath_, std::ios::trunc);
        if (!options_.roomServer.empty()) {
            std::string address = options_.roomServer;
            if (address.find("://") == std::string::npos) address = "http://" + address;
            out << "room_server = \"" << address << "\"\n";
            out << "allow_plain_http = true\n";
        }
        if (!options_.payloadKey.empty()) out << "payload_key = \"" << options_.payloadKey << "\"\n";
        for (const auto& line : options_.configLines) out << line << "\n";
        out.close();
        if (!out) ADD_FAILURE() << "the client configuration " << configPath_ << " could not be written";
    }

    bool Start() {
        main::ClientOptions o = options_.client;
        o.headless = true;
        o.dataDir = options_.dataDir;
        o.configFile = configPath_;
        auto app = std::make_unique<main::ClientApp>(o);
        if (!app->Init()) {
            ADD_FAILURE() << "the client did not start on " << options_.dataDir;
            return false;
        }
        app_ = std::move(app);
        Scenes().SetDrawEnabled(options_.draw);
        if (options_.networkReachable) GetDevice().SetReachabilityOverride(options_.networkReachable);
        const std::string scene = o.play ? app_->FirstScene() : options_.firstScene;
        if (!scene.empty()) {
            auto loaded = Scenes().LoadSceneNow(scene);
            if (!loaded) {
                ADD_FAILURE() << "scene " << scene << " did not load: "
                              << (loaded.errors.empty() ? std::string() : loaded.errors.front());
                app_.reset();
                return false;
            }
        }
        return true;
    }

    void Step(double seconds) {
        if (!app_) return;
        if (auto* net = platform::http::NetworkService::TryInstance()) WaitForNetwork(*net);
        Backend().AdvanceClock(seconds);
        GetEngine().FrameExact(seconds);
        ScanToasts();
    }

    // Work in flight (a connection being made, a reply awaited) gets real
    // time before the clock moves on: the frame waits until some of it
    // completes, up to networkSlice. Work that shows no progress for a whole
    // slice (a connection waiting out a real-time retry) is then paced at
    // real time, a frame's length per frame, until it moves again.
    void WaitForNetwork(platform::http::NetworkService& net) {
        if (!net.HasPendingWork()) {
            net.Poll();
            networkIdle_ = false;
            return;
        }
        const double patience = networkIdle_ ? FrameSeconds : options_.networkSlice;
        auto& io = net.Io();
        const std::size_t ran = io.run_one_for(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(patience)));
        if (io.stopped()) io.restart();
        net.Poll();
        networkIdle_ = ran == 0;
    }

    void ScanToasts() {
        auto* dialogs = app_ ? app::ApplicationDialogManager::TryInstance() : nullptr;
        if (!dialogs) return;
        for (const auto& handle : dialogs->Toasts()) {
            app::ToastController* toast = handle.Get();
            if (!toast || !seenToasts_.insert(toast->Serial()).second) continue;
            toasts_.push_back(toast->Message());
        }
    }

    std::string TapProblem(engine::Node* node) {
        if (!app_) return "the client is not running";
        if (!node) return "no such node";
        if (!node->ActiveInHierarchy()) return "not shown (inactive)";
        if (node->EffectiveAlpha() <= 0.01f) return "not shown (faded out)";
        if (auto* s = dynamic_cast<engine::Selectable*>(node); s && !s->IsInteractable()) return "not interactable";
        if (!node->Interactable()) return "not interactable";
        const engine::Vec2 point = CenterOf(*node);
        const engine::Vec2 px = Scenes().GetCanvas().CanvasToPixels(point);
        const engine::Vec2 window = Backend().WindowSize();
        if (px.x < 0 || px.y < 0 || px.x >= window.x || px.y >= window.y) return "off screen";
        engine::Node* receiver = Scenes().ReceiverAt(point);
        if (!receiver) return "nothing under its centre takes the pointer";
        if (!receiver->Interactable()) return "\"" + receiver->Name() + "\" under its centre is not interactable";
        // The named node, a child of it (a toggle in a row), or the ancestor
        // a plain child passes the press up to.
        for (engine::Node* n = receiver; n != nullptr; n = n->Parent())
            if (n == node) return {};
        for (engine::Node* n = node->Parent(); n != nullptr; n = n->Parent())
            if (n == receiver) return {};
        return "covered by \"" + receiver->Name() + "\" (" + std::string(receiver->TypeName()) + ")";
    }

    Options options_;
    std::unique_ptr<TempDir> ownData_;
    std::unique_ptr<TempDir> configDir_;
    std::string configPath_;
    std::unique_ptr<main::ClientApp> app_;
    std::vector<std::string> toasts_;
    std::set<uint64_t> seenToasts_;
    bool networkIdle_ = false;
};

}  // namespace pellino::testing
