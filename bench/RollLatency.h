#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellino::bench {

// The delay from a seat sending its roll to the moment the last seat of its table has the
// server's answer, gathered from the scripted players of every client thread. A roll is known
// by its table and its number in that table's game; only rolls sent while recording count.
class RollLatency {
public:
    using Clock = std::chrono::steady_clock;

    struct Summary {
        std::size_t Count = 0;  // rolls answered to every seat
        double MedianMs = 0;
        double P99Ms = 0;
        double MaxMs = 0;
        std::size_t Unanswered = 0;  // sent over a second ago, some seat still without the answer
    };

    // Forgets earlier rolls and records from now on.
    void Start();
    // No new rolls from now on; those already sent are still finished as their answers arrive.
    void Stop();
    // The roller, just before the roll goes out: `seats` seats are to receive the answer.
    void Sent(const std::string& roll, int seats, Clock::time_point at);
    // One seat received the answer to the roll.
    void Seen(const std::string& roll, Clock::time_point at);
    Summary Summarise() const;
    // Every answered roll as "seconds from the start<TAB>delay in ms", in the order answered
    // (to see whether slow answers come together, e.g. behind a periodic stall).
    bool WriteSamples(const std::string& path) const;

private:
    struct Pending {
        Clock::time_point SentAt{};
        int Seats = 0;
        int Seen = 0;
        Clock::time_point LastAt{};
    };

    mutable std::mutex mutex_;
    bool recording_ = false;
    std::unordered_map<std::string, Pending> pending_;
    Clock::time_point startedAt_{};
    std::vector<double> samplesMs_;
    std::vector<double> sentSeconds_;  // of each sample, from the start
};

}  // namespace pellino::bench
