/*
 * Keeps one chain of callbacks going: registering yields a token, the token starts the polling,
 * and each poll reply schedules the next poll. The token, the two flags and the listener list are
 * the shared state; registering_ and polling_ keep a second request or a second poll chain from
 * starting beside the first. Replies and timers reach the service through a weak handle to self_,
 * which the destructor empties. Without a scheduler neither retries nor polls take place.
 */
#include "lobby/push/DesktopPushService.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Scheduler.h"

namespace pellino::lobby {

namespace {
constexpr const char* kLog = "DesktopPushService";

// Tokens are the server's random hex text; anything else is refused before it reaches an address.
bool IsTokenText(const std::string& token) {
    return token.size() >= 16 && token.size() <= 128 &&
           std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A missing member and one that is not a string both give an empty text, so get never meets a
// wrong type.
std::string Member(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

DesktopPushService::DesktopPushService(Options options)
    : options_(std::move(options)), self_(std::make_shared<DesktopPushService*>(this)) {}

DesktopPushService::~DesktopPushService() {
    *self_ = nullptr;
}

void DesktopPushService::Start() {
    if (!token_.empty() || registering_) return;
    Register();
}

IPushNotificationService::ListenerId DesktopPushService::Subscribe(
    std::function<void(const std::string&)> onTokenReceived, std::function<void(const PushMessage&)> onMessageReceived) {
    const ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(onTokenReceived), std::move(onMessageReceived)});
    // Read before Start: if the reply came within that call, RaiseToken has already served the new
    // listener, and a second hand-over would repeat the token.
    const bool known = !token_.empty();
    // The first listener starts the service (the token it brings reaches every listener).
    Start();
    if (known) {
        // Never inside the caller's own Subscribe call.
        Later(0.0f, [this, id] {
            // Looked up again by id, since the listener may have unsubscribed before the timer
            // fired.
            for (const auto& l : listeners_)
                if (l.id == id && l.onToken) {
                    // The callback may unsubscribe itself, which would destroy the function while
                    // it runs; hence the copy, and the break before the changed list is walked
                    // further.
                    auto fn = l.onToken;
                    fn(token_);
                    break;
                }
        });
    }
    return id;
}

void DesktopPushService::Unsubscribe(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void DesktopPushService::Later(float seconds, std::function<void()> fn) {
    if (!options_.scheduler) return;
    std::weak_ptr<DesktopPushService*> weak = self_;
    options_.scheduler->Invoke({}, "DesktopPushService", seconds, [weak, fn = std::move(fn)] {
        auto self = weak.lock();
        if (self && *self) fn();
    });
}

void DesktopPushService::Register() {
    if (!options_.post || options_.baseUrl.empty()) {
        spdlog::info("{}::no push server configured", kLog);
        return;
    }
    // Set before the request goes out, because a reply within the call clears it; set afterwards,
    // it would stay true and block every later Start.
    registering_ = true;
    std::weak_ptr<DesktopPushService*> weak = self_;
    const std::string deviceId = options_.deviceId ? options_.deviceId() : std::string();
    options_.post(options_.baseUrl + "/api/push/register", {{"DeviceId", deviceId}},
                  [weak](int status, const std::string& body) {
                      auto self = weak.lock();
                      if (self && *self) (*self)->OnRegistered(status, body);
                  });
}

void DesktopPushService::OnRegistered(int status, const std::string& body) {
    registering_ = false;
    std::string token;
    if (status >= 200 && status < 300) {
        // With exceptions turned off a malformed body gives a discarded value, which is no object,
        // so the token stays empty and the retry below follows.
        auto json = nlohmann::json::parse(body, nullptr, false);
        if (json.is_object()) token = Member(json, "Token");
    }
    if (!IsTokenText(token)) {
        spdlog::warn("{}::registration failed (HTTP {}); trying again in {} s", kLog, status, options_.retrySeconds);
        Later(options_.retrySeconds, [this] { Register(); });
        return;
    }
    token_ = token;
    RaiseToken();
    // After a 404 the old chain has ended and cleared the flag, so the new token starts a fresh
    // one here.
    if (!polling_) {
        polling_ = true;
        Later(options_.pollSeconds, [this] { Poll(); });
    }
}

void DesktopPushService::RaiseToken() {
    // A listener may subscribe or unsubscribe while it is called, which would invalidate a walk
    // over listeners_ itself.
    auto copy = listeners_;
    for (const auto& l : copy)
        if (l.onToken) l.onToken(token_);
}

void DesktopPushService::Poll() {
    if (token_.empty() || !options_.get) {
        polling_ = false;
        return;
    }
    std::weak_ptr<DesktopPushService*> weak = self_;
    options_.get(options_.baseUrl + "/api/push/poll?token=" + token_, [weak](int status, const std::string& body) {
        auto self = weak.lock();
        if (self && *self) (*self)->OnPolled(status, body);
    });
}

std::optional<std::vector<PushMessage>> DesktopPushService::ParseMessages(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto it = json.find("Messages");
    if (it == json.end() || !it->is_array()) return std::nullopt;
    std::vector<PushMessage> out;
    for (const auto& m : *it) {
        // One entry that is no object refuses the whole reply, while a missing text only leaves
        // its field empty. An empty list is a valid reply with no messages.
        if (!m.is_object()) return std::nullopt;
        out.push_back({Member(m, "Title"), Member(m, "Body"), Member(m, "jsondata")});
    }
    return out;
}

void DesktopPushService::OnPolled(int status, const std::string& body) {
    if (status == 404) {
        // The server forgot the token (it restarted): a new registration, a new token.
        spdlog::info("{}::the token is no longer known; registering again", kLog);
        token_.clear();
        polling_ = false;
        Register();
        return;
    }
    if (status >= 200 && status < 300) {
        if (auto messages = ParseMessages(body)) {
            for (const auto& m : *messages) {
                if (options_.notify) options_.notify(m.Title, m.Body);
                // Copied anew for each message, so a listener that unsubscribed during one message
                // does not get the next.
                auto copy = listeners_;
                for (const auto& l : copy)
                    if (l.onMessage) l.onMessage(m);
            }
        } else {
            spdlog::warn("{}::a poll reply that is no message list was dropped", kLog);
        }
    }
    // Reached after failed polls too, so an outage does not end the chain. The wait counts from
    // the reply, which keeps two polls from overlapping.
    Later(options_.pollSeconds, [this] { Poll(); });
}

}  // namespace pellino::lobby
