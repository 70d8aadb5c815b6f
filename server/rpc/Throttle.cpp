/*
 * Counts failures per key and turns the count into a growing wait, which Failure feeds and
 * RetryAfter computes.
 */
#include "rpc/Throttle.h"

#include <algorithm>

namespace pellino::server {

int Throttle::RetryAfter(const std::string& key, std::int64_t now) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    const Entry& e = it->second;
    if (now - e.First >= window_ && now - e.Last >= max_) return 0;
    if (e.Failures < free_) return 0;
    // With 3 free failures and a base of 2, the fifth failure gives 2 << 2 = 8 seconds; the cap of
    // 20 keeps the 64-bit shift from overflowing.
    int extra = std::min(e.Failures - free_, 20);
    std::int64_t delay = std::min<std::int64_t>(max_, static_cast<std::int64_t>(base_) << extra);
    std::int64_t wait = e.Last + delay - now;
    return wait > 0 ? static_cast<int>(wait) : 0;
}

void Throttle::Failure(const std::string& key, std::int64_t now) {
    Entry& e = entries_[key];
    if (e.Failures == 0 || (now - e.First >= window_ && now - e.Last >= max_)) {
        e = Entry{0, now, now};
    }
    ++e.Failures;
    e.Last = now;
    // Forget keys nobody has used for a long time so the table stays small.
    if (entries_.size() > 100000) {
        // The key just updated survives, as its Last is now.
        for (auto i = entries_.begin(); i != entries_.end();)
            i = now - i->second.Last > max_ + window_ ? entries_.erase(i) : std::next(i);
    }
}

}  // namespace pellino::server
