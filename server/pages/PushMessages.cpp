/*
 * Issues random device tokens and queues messages for each in memory. Register opens a queue, Send
 * appends to it and Take empties it while the token stays known. waiting_ and order_ hold the same
 * tokens, so they must be changed together.
 */
#include "pages/PushMessages.h"

#include <algorithm>
#include <cctype>

#include "platform/crypto/Crypto.h"

namespace pellino::server {

std::optional<std::string> PushMessages::Register(const std::string&) {
    auto bytes = platform::Crypto::RandomBytes(24);
    if (bytes.empty()) return std::nullopt;
    std::string token = platform::Crypto::ToHex(bytes);
    std::transform(token.begin(), token.end(), token.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Makes room before the insertion, so the new token itself is never the one dropped.
    while (order_.size() >= MaxTokens) {
        waiting_.erase(order_.front());
        order_.pop_front();
    }
    // Creates the empty queue; without it Send and Take would treat the fresh token as unknown.
    waiting_[token];
    order_.push_back(token);
    return token;
}

bool PushMessages::Send(const std::string& token, Message message) {
    auto it = waiting_.find(token);
    if (it == waiting_.end()) return false;
    if (it->second.size() >= MaxWaiting) it->second.pop_front();
    it->second.push_back(std::move(message));
    return true;
}

std::optional<std::vector<PushMessages::Message>> PushMessages::Take(const std::string& token) {
    auto it = waiting_.find(token);
    if (it == waiting_.end()) return std::nullopt;
    std::vector<Message> out(std::make_move_iterator(it->second.begin()), std::make_move_iterator(it->second.end()));
    it->second.clear();
    return out;
}

}  // namespace pellino::server
