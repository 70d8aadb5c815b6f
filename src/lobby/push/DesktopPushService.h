#pragma once
// DesktopPushService: the desktop stand-in for the phone's push-notification service, served by
// the reference server. Started (by its first listener), it asks the server for a device token ("/api/push/register"
// with the device id), hands it to every listener, and then fetches the messages waiting for
// that token ("/api/push/poll?token=") every few seconds of game time. Each message is shown as
// a desktop notification and handed to the listeners. A refused or failed registration is
// retried later; a token the server no longer knows (a restarted server) is replaced by a new
// registration. Replies that are not the expected JSON are logged and dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby/push/PushNotificationService.h"

namespace pellino::engine {
class Scheduler;
}

namespace pellino::lobby {

class DesktopPushService final : public IPushNotificationService {
public:
    // status 0 = no reply (the transport's error is in body).
    using Reply = std::function<void(int status, const std::string& body)>;
    struct Options {
        std::string baseUrl;  // the server's address, "http://host:port"
        std::function<std::string()> deviceId;
        std::function<void(const std::string& url, Reply done)> get;
        std::function<void(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                           Reply done)>
            post;
        // Shows one desktop notification.
        std::function<void(const std::string& title, const std::string& body)> notify;
        engine::Scheduler* scheduler = nullptr;
        float pollSeconds = 5.0f;
        float retrySeconds = 30.0f;
    };

    explicit DesktopPushService(Options options);
    ~DesktopPushService() override;
    DesktopPushService(const DesktopPushService&) = delete;
    DesktopPushService& operator=(const DesktopPushService&) = delete;

    // Registers with the server (once; later calls do nothing while a token is held or asked for).
    void Start();
    const std::string& Token() const { return token_; }

    ListenerId Subscribe(std::function<void(const std::string& token)> onTokenReceived,
                         std::function<void(const PushMessage&)> onMessageReceived) override;
    void Unsubscribe(ListenerId id) override;

    // Parses a poll reply {"Messages":[{"Title","Body","jsondata"}]}; nothing when it is not one.
    static std::optional<std::vector<PushMessage>> ParseMessages(const std::string& body);

private:
    struct Listener {
        ListenerId id;
        std::function<void(const std::string&)> onToken;
        std::function<void(const PushMessage&)> onMessage;
    };
    void Register();
    void OnRegistered(int status, const std::string& body);
    void Poll();
    void OnPolled(int status, const std::string& body);
    void Later(float seconds, std::function<void()> fn);
    void RaiseToken();

    Options options_;
    std::string token_;
    bool registering_ = false;
    bool polling_ = false;
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
    // Callbacks hold this weakly: nothing runs after the service died.
    std::shared_ptr<DesktopPushService*> self_;
};

}  // namespace pellino::lobby
