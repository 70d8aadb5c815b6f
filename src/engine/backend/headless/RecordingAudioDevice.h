#pragma once
// AudioDevice for headless runs: plays nothing and records every call with
// the virtual time it happened at, so tests can assert which sound played
// when, how loud and whether it loops.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Backend.h"

namespace pellino::engine {

struct AudioLogEntry {
    enum class Kind { Play, Stop, SetVolume, StopAll, Pause, Resume };
    Kind kind = Kind::Play;
    double time = 0.0;   // clock seconds when the call was made
    std::string file;    // sound file (Play, Stop and SetVolume of a known channel)
    float volume = 0.0f; // Play and SetVolume
    bool loop = false;   // Play
    int channel = -1;    // Play, Stop, SetVolume
};

class RecordingAudioDevice final : public AudioDevice {
public:
    explicit RecordingAudioDevice(std::function<double()> clock);

    // Like a real device, a file that does not exist cannot be loaded.
    std::optional<SoundId> Load(const std::string& filePath) override;
    std::optional<int> Play(SoundId sound, float volume, bool loop) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    void StopAll() override;
    void PauseAll(bool paused) override;

    const std::vector<AudioLogEntry>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Off: calls still load sounds and open and close channels, but nothing is
    // logged (for long runs that never read the log). On by default.
    void SetRecording(bool on) { recording_ = on; }
    bool Recording() const { return recording_; }
    // Channels started and not stopped (looping or not: no durations here).
    std::size_t ActiveChannels() const { return channels_.size(); }

private:
    std::function<double()> clock_;
    std::vector<std::string> sounds_;   // SoundId = index
    std::map<std::string, SoundId> byPath_;
    std::map<int, std::string> channels_;
    int nextChannel_ = 0;
    std::vector<AudioLogEntry> log_;
    bool recording_ = true;
};

}  // namespace pellino::engine
