#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellino::server {

// The development stand-in for a push-notification service: device tokens handed out on request
// and the messages waiting for each token, in memory (a restart forgets them, and clients then
// register again). Bounded: at most MaxTokens tokens (the oldest is dropped) and MaxWaiting
// messages per token (the oldest is dropped).
class PushMessages {
public:
    struct Message {
        std::string Title;
        std::string Body;
        std::string JsonData;
    };
    static constexpr std::size_t MaxTokens = 10000;
    static constexpr std::size_t MaxWaiting = 50;

    // A fresh random token for a device; nothing when no random bytes could be had.
    std::optional<std::string> Register(const std::string& deviceId);
    bool Knows(const std::string& token) const { return waiting_.count(token) != 0; }
    // False for a token that was never handed out.
    bool Send(const std::string& token, Message message);
    // The messages waiting for the token (then none wait); nothing for an unknown token.
    std::optional<std::vector<Message>> Take(const std::string& token);

private:
    std::map<std::string, std::deque<Message>> waiting_;
    std::deque<std::string> order_;  // tokens, oldest first
};

}  // namespace pellino::server
