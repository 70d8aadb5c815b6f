#pragma once
// AudioDevice on SDL_mixer (44.1 kHz stereo, 32 mixing channels). SDL_mixer
// and its codecs (dozens of shared libraries) are loaded and the device is
// opened when the first sound is loaded, not at start: a screen that plays
// nothing never pays for them. Without SDL_mixer or an audio device it stays
// silent but keeps accepting calls, so a machine with no sound card runs the
// same code. Channel ids returned by Play are the
// device's own: SDL_mixer reuses its channels, and a stale id must never stop
// the sound that took its channel later.
#include <map>
#include <string>
#include <vector>

#include "engine/Backend.h"

struct Mix_Chunk;

namespace pellino::engine::backend {

class MixerAudioDevice final : public AudioDevice {
public:
    MixerAudioDevice();
    ~MixerAudioDevice() override;
    MixerAudioDevice(const MixerAudioDevice&) = delete;
    MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

    std::optional<SoundId> Load(const std::string& filePath) override;
    std::optional<int> Play(SoundId sound, float volume, bool loop) override;
    void Stop(int channel) override;
    void SetVolume(int channel, float volume) override;
    void StopAll() override;
    void PauseAll(bool paused) override;

    // Opens the device now if no sound has done so yet; whether it plays.
    bool EnsureOpen();
    bool Silent() const { return !open_; }

private:
    struct Playing {
        int mixChannel = -1;
        Mix_Chunk* chunk = nullptr;
    };
    // The mixer channel still plays what this id started.
    bool StillOwns(const Playing& p) const;
    void Prune();

    bool tried_ = false;  // EnsureOpen ran (once is enough)
    bool open_ = false;
    bool subsystem_ = false;
    std::vector<Mix_Chunk*> chunks_;  // SoundId = index; null in silent mode
    std::map<std::string, SoundId> byPath_;
    std::map<int, Playing> playing_;
    int nextId_ = 1;
};

}  // namespace pellino::engine::backend
