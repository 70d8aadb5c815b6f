#include "RollLatency.h"

#include <algorithm>
#include <cmath>

namespace pellino::bench {

namespace {
double Ms(RollLatency::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}
}  // namespace

void RollLatency::Start() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    samplesMs_.clear();
    recording_ = true;
}

void RollLatency::Stop() {
    std::lock_guard lock(mutex_);
    recording_ = false;
}

void RollLatency::Sent(const std::string& roll, int seats, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    if (!recording_ || seats <= 0) return;
    pending_[roll] = Pending{at, seats, 0, at};
}

void RollLatency::Seen(const std::string& roll, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(roll);
    if (it == pending_.end()) return;  // sent before recording began
    Pending& p = it->second;
    p.LastAt = std::max(p.LastAt, at);
    if (++p.Seen < p.Seats) return;
    // Rolls sent while recording are finished after the stop too, so the slowest are not cut off.
    samplesMs_.push_back(Ms(p.LastAt - p.SentAt));
    pending_.erase(it);
}

RollLatency::Summary RollLatency::Summarise() const {
    std::lock_guard lock(mutex_);
    Summary s;
    std::vector<double> sorted = samplesMs_;
    std::sort(sorted.begin(), sorted.end());
    s.Count = sorted.size();
    s.MedianMs = Percentile(sorted, 50);
    s.P99Ms = Percentile(sorted, 99);
    s.MaxMs = sorted.empty() ? 0 : sorted.back();
    const auto now = Clock::now();
    for (const auto& [roll, p] : pending_)
        if (now - p.SentAt > std::chrono::seconds(1)) ++s.Unanswered;
    return s;
}

}  // namespace pellino::bench
