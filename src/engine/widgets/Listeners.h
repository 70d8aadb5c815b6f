#pragma once
// Listeners: the listener list behind every widget event (a button's click,
// a toggle's value change, an input field's submit ...).
//
// Invoke calls a snapshot of the list, so a listener may add or remove
// listeners (or clear them, as dialogs do when they hide) while it runs;
// listeners removed during an invoke are not called afterwards in it.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pellino::engine {

template <class... Args>
class Listeners {
public:
    using Fn = std::function<void(Args...)>;
    using Id = uint64_t;

    Listeners() = default;
    // Copying a widget never copies its listeners.
    Listeners(const Listeners&) : Listeners() {}
    Listeners& operator=(const Listeners&) { return *this; }

    Id AddListener(Fn fn) {
        auto entry = std::make_shared<Entry>(Entry{nextId_++, std::move(fn), true});
        entries_.push_back(entry);
        return entry->id;
    }
    void RemoveListener(Id id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                entries_.erase(it);
                return;
            }
        }
    }
    void RemoveAllListeners() {
        for (auto& e : entries_) e->alive = false;
        entries_.clear();
    }
    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    void Invoke(Args... args) const {
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (e->alive && e->fn) e->fn(args...);
        }
    }

private:
    struct Entry {
        Id id;
        Fn fn;
        bool alive;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    Id nextId_ = 1;
};

}  // namespace pellino::engine
