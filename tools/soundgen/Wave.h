#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellino::tools {

// A mono floating-point sound buffer with the few operations the recipes need:
// mixing at a time offset (optionally wrapping around, for seamless loops),
// peak normalisation, click-free fades and writing a 16-bit PCM WAV file.
class Wave {
public:
    Wave(int sampleRate, double seconds);

    int SampleRate() const { return sampleRate_; }
    size_t Size() const { return samples_.size(); }
    double Seconds() const { return static_cast<double>(samples_.size()) / sampleRate_; }
    std::vector<float>& Samples() { return samples_; }
    const std::vector<float>& Samples() const { return samples_; }

    // Adds `other` starting at `atSeconds`, scaled by `gain`. With `wrap` the part
    // that runs past the end continues at the start (the buffer is a loop).
    void Mix(const Wave& other, double atSeconds, float gain = 1.0f, bool wrap = false);

    float Peak() const;
    // Scales so that the largest absolute sample equals `peak` (silence stays silent).
    void Normalise(float peak);
    // Linear fades at both ends so the sound never starts or stops with a click.
    void Fade(double inSeconds, double outSeconds);

    // 16-bit mono PCM, little endian. Returns false when the file cannot be written.
    bool WriteWav(const std::string& path) const;

private:
    int sampleRate_;
    std::vector<float> samples_;
};

}  // namespace pellino::tools
