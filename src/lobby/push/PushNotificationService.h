#pragma once
// IPushNotificationService: the push-notification service as the lobby sees it: the device's
// token and the messages sent to it. A listener added after the token arrived hears it on the
// next frame, as the phone's service hands its token to every new listener.
#include <cstdint>
#include <functional>
#include <string>

namespace pellino::lobby {

struct PushMessage {
    std::string Title;
    std::string Body;
    std::string JsonData;  // the notification's data member "jsondata"
};

class IPushNotificationService {
public:
    using ListenerId = std::uint64_t;
    virtual ~IPushNotificationService() = default;
    virtual ListenerId Subscribe(std::function<void(const std::string& token)> onTokenReceived,
                                 std::function<void(const PushMessage&)> onMessageReceived) = 0;
    virtual void Unsubscribe(ListenerId id) = 0;
};

}  // namespace pellino::lobby
