#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pellino::server {

// Slows down repeated attempts per key (an account, an address): the first FreeAttempts
// failures inside Window seconds cost nothing; after that each attempt must wait
// BaseDelay * 2^(extra failures) seconds (at most MaxDelay) after the last one. Refusing,
// never sleeping, so one client cannot stall the server.
class Throttle {
public:
    Throttle(int freeAttempts, int baseDelay, int maxDelay, int window)
        : free_(freeAttempts), base_(baseDelay), max_(maxDelay), window_(window) {}

    // Seconds to wait before the next attempt; 0 when allowed now.
    int RetryAfter(const std::string& key, std::int64_t now) const;
    void Failure(const std::string& key, std::int64_t now);
    void Success(const std::string& key) { entries_.erase(key); }

private:
    struct Entry {
        int Failures = 0;
        std::int64_t First = 0;
        std::int64_t Last = 0;
    };
    int free_, base_, max_, window_;
    std::map<std::string, Entry> entries_;
};

}  // namespace pellino::server
