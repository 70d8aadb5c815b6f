#pragma once
#include <cstdint>
// AudioManager: the sound effects and the background music, honouring the sound and
// music switches of the preferences.
//
// One source per effect: playing an effect again restarts it. Play and Stop do nothing
// while the sound switch is off; PlayBgMusic and StopBgMusic do nothing while the music
// switch is off, so screens stop the music before switching music off and switch it on
// before starting the music. BG_MUSIC is no effect: Play(BG_MUSIC) plays nothing.
//
// The first manager made becomes Instance(); a later one stays silent (it never takes
// over the live one).
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/Enums.h"
#include "engine/Backend.h"

namespace pellino::engine {
class Resources;
}

namespace pellino::app {

class AudioManager {
public:
    struct Switches {
        // Read at every call; empty = the preferences (on when there are none).
        std::function<bool()> soundOn;
        std::function<bool()> musicOn;
    };

    AudioManager(engine::AudioDevice& device, engine::Resources& resources, Switches switches = {});
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    static AudioManager& Instance();
    static AudioManager* TryInstance() { return instance_; }
    // Plays an effect on the live manager, if there is one (screens and tests without sound).
    static void PlaySound(AUDIO audio) {
        if (instance_) instance_->Play(audio);
    }

    void Play(AUDIO audio);
    void Stop(AUDIO audio);
    void PlayBgMusic();
    void StopBgMusic();
    bool IsBgMusicPlaying() const { return musicChannel_.has_value(); }

    // Sound file name of an effect ("dice_roll"); nothing for BG_MUSIC and unknown values.
    static std::optional<std::string> EffectFile(AUDIO audio);

    static constexpr float EffectVolume = 1.0f;
    static constexpr float MusicVolume = 0.55f;

private:
    bool SoundOn() const;
    bool MusicOn() const;
    // The switches read from the preferences, kept until the store changes
    // (every effect asks, and a database read per sound is most of a
    // simulated game's cost).
    struct CachedSwitch {
        std::uint64_t changes = 0;  // the store's change stamp the value was read at
        bool value = true;
    };
    mutable CachedSwitch soundCache_;
    mutable CachedSwitch musicCache_;
    std::optional<engine::AudioDevice::SoundId> LoadSound(const std::string& name);

    engine::AudioDevice& device_;
    engine::Resources& resources_;
    Switches switches_;
    std::map<std::string, engine::AudioDevice::SoundId> sounds_;
    std::map<AUDIO, int> channels_;  // the channel each effect last played on
    std::optional<int> musicChannel_;
    bool live_ = false;

    static inline AudioManager* instance_ = nullptr;
};

}  // namespace pellino::app
