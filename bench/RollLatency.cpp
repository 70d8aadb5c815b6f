/*
 * Matches each sent roll with the receipts of its answer and turns the complete matches into delay
 * statistics. Sent opens an entry under the roll's key, Seen counts receipts against it and on the
 * last one moves it into two parallel sample vectors, which Summarise and WriteSamples read. One
 * mutex guards all of this, so several threads can report while a summary is taken. Nothing is
 * recorded before Start.
 */
#include "RollLatency.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellino::bench {

namespace {
double Ms(RollLatency::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    // With 10 samples, p = 50 gives rank 5 (index 4) and p = 99 gives ceil(9.9) = 10, the largest.
    // The clamp keeps p = 0 from reaching index -1.
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}
}  // namespace

void RollLatency::Start() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    samplesMs_.clear();
    sentSeconds_.clear();
    startedAt_ = Clock::now();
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
    // Threads may take the lock in another order than their timestamps, so the latest time counts,
    // not the last call's.
    p.LastAt = std::max(p.LastAt, at);
    if (++p.Seen < p.Seats) return;
    // Rolls sent while recording are finished after the stop too, so the slowest are not cut off.
    samplesMs_.push_back(Ms(p.LastAt - p.SentAt));
    // Pushed together with the delay: WriteSamples pairs the two vectors by index.
    sentSeconds_.push_back(std::chrono::duration<double>(p.SentAt - startedAt_).count());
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

namespace pellino::bench {

bool RollLatency::WriteSamples(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    // The start on the monotonic clock, to line the samples up with a profile (perf -k CLOCK_MONOTONIC).
    bool ok = std::fprintf(f, "# start %.6f\n", std::chrono::duration<double>(startedAt_.time_since_epoch()).count()) > 0;
    for (std::size_t i = 0; i < samplesMs_.size() && ok; ++i) ok = std::fprintf(f, "%.4f\t%.3f\n", sentSeconds_[i], samplesMs_[i]) > 0;
    // fclose flushes buffered lines, so it can fail too; standing first, it runs even after a
    // failed write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace pellino::bench
