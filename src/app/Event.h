#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pellino::app {

// A multicast event: listeners subscribe when their screen is shown and unsubscribe with the
// token when it is hidden. Listeners added or removed while the event runs take effect for the
// next raise; a listener removed during a raise is not called afterwards.
template <class... Args>
class Event {
public:
    using Token = std::uint64_t;

    Token Subscribe(std::function<void(Args...)> listener) {
        Token t = ++next_;
        listeners_.push_back({t, std::move(listener)});
        return t;
    }
    void Unsubscribe(Token token) {
        for (auto& l : listeners_)
            if (l.token == token) l.fn = nullptr;
        if (depth_ == 0) Compact();
    }
    bool HasListeners() const {
        for (const auto& l : listeners_)
            if (l.fn) return true;
        return false;
    }
    void Invoke(Args... args) {
        ++depth_;
        std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count; ++i) {
            auto fn = listeners_[i].fn;  // a copy: the listener may unsubscribe itself
            if (fn) fn(args...);
        }
        if (--depth_ == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        std::function<void(Args...)> fn;
    };
    void Compact() {
        std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> listeners_;
    Token next_ = 0;
    int depth_ = 0;
};

}  // namespace pellino::app
