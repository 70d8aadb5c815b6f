/*
 * Lets a test drive the real ServerManager and RpcController without a network. The constructor
 * hands a RecordingHub to the server and builds the controller on top. Outgoing calls end in the
 * hub's Send; incoming ones enter through Push, which runs the registered handler before it
 * returns, so a test can check results on the next line. UI requests go to a text log. A typical
 * test calls ConnectNow, makes a call, then answers it with Reply; timers move only in RunFor.
 */
#pragma once
// A room connection and call controller over a recording hub: what is sent is decrypted and kept,
// server messages are pushed encrypted, timers run on a virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PreferenceManager.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"

namespace pellino::net::test {

// Must be 32 bytes, since PayloadCipher::Create gives nothing for other lengths and its result is
// dereferenced here. Hub and server share it; with differing keys neither could read the other's
// messages.
inline const std::string kKey = "0123456789abcdef0123456789ABCDEF";

class RecordingHub : public IHubClient {
public:
    struct Sent {
        std::string method;
        std::string json;
    };
    std::vector<Sent> sent;
    int opens = 0, closes = 0, reconnects = 0;
    bool connectOnOpen = true;  // Open reaches Connected at once
    ConnectionState state = ConnectionState::Initial;
    Notifications n;
    std::map<std::string, Handler> handlers;
    PayloadCipher cipher = *PayloadCipher::Create(kKey);

    void SetNotifications(Notifications notifications) override { n = std::move(notifications); }
    void On(const std::string& method, Handler handler) override { handlers[method] = std::move(handler); }
    void Open() override {
        ++opens;
        // When false, the state stays Initial until the test calls SetState, which keeps calls
        // waiting.
        if (!connectOnOpen) return;
        // The step through Connecting is needed: SetState gives `connected` only for Connecting to
        // Connected, so a jump from Initial would give `stateChanged` alone.
        SetState(ConnectionState::Connecting);
        SetState(ConnectionState::Connected);
    }
    void Close() override {
        ++closes;
        SetState(ConnectionState::Closed);
    }
    // Only counted; the test itself moves the state on.
    void Reconnect() override { ++reconnects; }
    ConnectionState State() const override { return state; }
    void Send(const std::string& method, const std::string& argument) override {
        // A text that fails to decrypt is kept under a marker, so the failure shows up in the
        // test's comparison and the count of sent calls stays right.
        auto plain = cipher.Decrypt(argument);
        sent.push_back({method, plain ? *plain : std::string("<undecryptable>")});
    }

    // Moves to a state with the notifications the SignalR client gives.
    void SetState(ConnectionState s) {
        // The new state is stored before the callbacks run, so one that reads State() or sends
        // from inside already sees it.
        auto old = state;
        state = s;
        if (n.stateChanged) n.stateChanged(old, s);
        if (s == ConnectionState::Connected && old == ConnectionState::Connecting && n.connected) n.connected();
        if (s == ConnectionState::Connected && old == ConnectionState::Reconnecting && n.reconnected) n.reconnected();
        if (s == ConnectionState::Closed && n.closed) n.closed();
    }
    // A server call with the encrypted JSON as its argument.
    void Push(const std::string& method, const std::string& json) { PushRaw(method, cipher.Encrypt(json)); }
    void PushRaw(const std::string& method, const std::string& argument) {
        auto it = handlers.find(method);
        // On failure this returns from PushRaw, so the end iterator is not dereferenced; the
        // calling test goes on.
        ASSERT_NE(it, handlers.end()) << method;
        it->second(argument);
    }
    std::vector<Sent> SentTo(const std::string& method) const {
        std::vector<Sent> out;
        for (const auto& s : sent)
            if (s.method == method) out.push_back(s);
        return out;
    }
};

class RecordingUi : public INetUi {
public:
    std::vector<std::string> log;
    std::string scene = "_Lobby";
    std::function<void()> infoButton;

    void ShowLoader(const std::string& text) override { log.push_back("loader:" + text); }
    void HideLoader() override { log.push_back("hide-loader"); }
    void ShowDataLoader() override { log.push_back("data-loader"); }
    void HideDataLoader() override { log.push_back("hide-data-loader"); }
    void ShowToast(const std::string& text) override { log.push_back("toast:" + text); }
    void ShowInfoDialog(const std::string& title, const std::string& text, const std::string& button,
                        const std::string&, std::function<void()> onButton) override {
        // The fourth argument is left out of the entry. The button's action is kept, not run, so a
        // test can press it later.
        log.push_back("info:" + title + "|" + text + "|" + button);
        infoButton = std::move(onButton);
    }
    void LoadScene(const std::string& name) override {
        log.push_back("scene:" + name);
        // ActiveScene answers with the new name at once, as if loading took no time.
        scene = name;
    }
    std::string ActiveScene() const override { return scene; }

    int Count(const std::string& entry) const {
        int c = 0;
        // Compares whole entries, prefix included: "toast:Wrong PIN" counts, "Wrong PIN" alone
        // does not.
        for (const auto& l : log) c += l == entry;
        return c;
    }
};

struct NetFixture : ::testing::Test {
    // Order matters, as members are destroyed in reverse: `rpc` goes before the `server` it refers
    // to, and both go before the UI, store, scheduler and clock they use.
    engine::Time time;
    engine::Scheduler scheduler{time};
    std::shared_ptr<const platform::SecretBox> box = platform::SecretBox::FromKey(platform::Bytes(32, 7));
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::OpenInMemory(box);
    app::PreferenceManager prefs{*store};
    RecordingUi ui;
    bool reachable = true;
    // Not owned: the server holds the hub, so this is valid only while `server` lives.
    RecordingHub* hub = nullptr;
    std::unique_ptr<ServerManager> server;
    std::unique_ptr<RpcController> rpc;

    NetFixture() {
        auto h = std::make_unique<RecordingHub>();
        hub = h.get();
        SignalRConnection::Services services;
        services.scheduler = &scheduler;
        // Reads the flag at each call, so a test can cut the network midway by setting
        // `reachable`.
        services.isReachable = [this] { return reachable; };
        services.ui = &ui;
        ServerManager::Identity identity{[] { return std::string("device-1"); },
                                         [] { return NullableString("203.0.113.7"); }};
        server = std::make_unique<ServerManager>(SignalRConnection::Settings{"127.0.0.1:5080", true},
                                                 *PayloadCipher::Create(kKey), std::move(h), services, identity);
        RpcController::Services rs;
        rs.ui = &ui;
        rs.deviceId = [] { return std::string("device-1"); };
        rpc = std::make_unique<RpcController>(*server, rs);
    }

    // Runs frames of 0.1 s of real time up to `seconds` from now.
    void RunFor(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just below a whole number loses
        // none: 6.0 gives 60 frames.
        const int frames = static_cast<int>(seconds * 10 + 0.5);
        for (int i = 0; i < frames; ++i) {
            time.AdvanceExact(0.1);
            scheduler.Update();
        }
    }
    void ConnectNow() {
        server->Connect([] {}, [](std::string) {});
        ASSERT_EQ(hub->state, ConnectionState::Connected);
    }
    // A call reply as the server sends it.
    void Reply(const std::string& method, bool status, const std::string& data, const std::string& message = "") {
        // `data` goes in as raw JSON, so pass "null" or an object, not bare text; `method` and
        // `message` are put between quotes unescaped. Reply("x", false, "null", "No") gives
        // {"Type":"RPC","Method":"x","Message":"No","Data":null,"Status":false}.
        hub->Push("EventResponse", R"({"Type":"RPC","Method":")" + method + R"(","Message":")" + message +
                                       R"(","Data":)" + data + R"(,"Status":)" + (status ? "true" : "false") + "}");
    }
};

}  // namespace pellino::net::test
