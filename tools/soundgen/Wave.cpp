/*
 * Implements the sample buffer: sounds are summed in floating point, where they may exceed 1, and
 * are limited only when written out. Callers therefore normalise after the last Mix, then fade if
 * the ends must be silent.
 */
#include "Wave.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace pellino::tools {

// Adding 0.5 rounds to the nearest sample: 0.07 s at 44100 Hz gives 3087. A negative length gives
// an empty buffer.
Wave::Wave(int sampleRate, double seconds)
    : sampleRate_(sampleRate), samples_(static_cast<size_t>(std::max(0.0, seconds) * sampleRate + 0.5), 0.0f) {}

void Wave::Mix(const Wave& other, double atSeconds, float gain, bool wrap) {
    if (samples_.empty()) {
        return;
    }
    const auto start = static_cast<long long>(std::llround(atSeconds * sampleRate_));
    const auto size = static_cast<long long>(samples_.size());
    for (size_t i = 0; i < other.samples_.size(); ++i) {
        long long at = start + static_cast<long long>(i);
        if (wrap) {
            // In C++ the remainder of a negative number is not positive, hence the second step:
            // with size 10, position -3 becomes 7 and 12 becomes 2.
            at = ((at % size) + size) % size;
        } else if (at < 0 || at >= size) {
            continue;
        }
        samples_[static_cast<size_t>(at)] += other.samples_[i] * gain;
    }
}

float Wave::Peak() const {
    float peak = 0.0f;
    for (float s : samples_) {
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

void Wave::Normalise(float peak) {
    const float current = Peak();
    // Near-silence is left alone, as dividing by a peak of 0 would fill the buffer with invalid
    // values.
    if (current <= 1e-9f) {
        return;
    }
    const float k = peak / current;
    for (float& s : samples_) {
        s *= k;
    }
}

void Wave::Fade(double inSeconds, double outSeconds) {
    const size_t n = samples_.size();
    const auto fadeIn = std::min(n, static_cast<size_t>(inSeconds * sampleRate_));
    const auto fadeOut = std::min(n, static_cast<size_t>(outSeconds * sampleRate_));
    for (size_t i = 0; i < fadeIn; ++i) {
        samples_[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
    }
    for (size_t i = 0; i < fadeOut; ++i) {
        // Counts back from the end, so the last sample becomes exactly 0, like the first one in
        // the fade-in.
        samples_[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(fadeOut);
    }
}

namespace {

void PutU32(std::ofstream& out, uint32_t v) {
    // Shifting out the lowest byte first gives little-endian output on any host.
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    out.write(b, 4);
}

void PutU16(std::ofstream& out, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
    out.write(b, 2);
}

}  // namespace

bool Wave::WriteWav(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    const auto dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size excludes the first 8 bytes: 36 bytes of remaining header plus the samples.
    PutU32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, static_cast<uint32_t>(sampleRate_));
    PutU32(out, static_cast<uint32_t>(sampleRate_) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out.write("data", 4);
    PutU32(out, dataBytes);
    for (float s : samples_) {
        // Without the clamp a sample of 1.2 would become 39320, which does not fit in 16 bits.
        const float clamped = std::clamp(s, -1.0f, 1.0f);
        const auto v = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        PutU16(out, static_cast<uint16_t>(v));
    }
    return static_cast<bool>(out);
}

}  // namespace pellino::tools
