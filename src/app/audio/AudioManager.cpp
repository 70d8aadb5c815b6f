/*
 * Turns an AUDIO value into a sound on the device: the enum's name gives the file name, resources_
 * the path, and the device an id that sounds_ keeps for later plays. Running sounds are remembered
 * by channel, one per effect in channels_ and one for the music in musicChannel_, and stopping
 * works from those. Playing and stopping first pass the live_ flag and the matching switch.
 */
#include "app/audio/AudioManager.h"

#include "app/SingleInstance.h"

#include <spdlog/spdlog.h>

#include "app/PreferenceManager.h"
#include "engine/resources/Resources.h"

namespace pellino::app {

AudioManager::AudioManager(engine::AudioDevice& device, engine::Resources& resources, Switches switches)
    : device_(device), resources_(resources), switches_(std::move(switches)) {
    if (!instance_) {
        instance_ = this;
        live_ = true;
    }
}

AudioManager::~AudioManager() {
    // A manager that never became the live one must not clear instance_, which belongs to another.
    if (!live_) return;
    if (musicChannel_) device_.Stop(*musicChannel_);
    instance_ = nullptr;
}

AudioManager& AudioManager::Instance() {
    return RequireInstance(instance_);
}

bool AudioManager::SoundOn() const {
    if (switches_.soundOn) return switches_.soundOn();
    if (!PreferenceManager::HasInstance()) return true;
    // If the cached stamp is 7 and the store still says 7, the kept value is returned; at 8 it is
    // read again. The stamp is taken before the value, so a change in between leads to another
    // read next time.
    const auto changes = PreferenceManager::ChangeCount();
    if (soundCache_.changes != changes) soundCache_ = {changes, PreferenceManager::GetAudioStatus()};
    return soundCache_.value;
}

bool AudioManager::MusicOn() const {
    if (switches_.musicOn) return switches_.musicOn();
    if (!PreferenceManager::HasInstance()) return true;
    const auto changes = PreferenceManager::ChangeCount();
    if (musicCache_.changes != changes) musicCache_ = {changes, PreferenceManager::GetBgMusicStatus()};
    return musicCache_.value;
}

std::optional<std::string> AudioManager::EffectFile(AUDIO audio) {
    if (audio == AUDIO::BG_MUSIC) return std::nullopt;
    auto name = EnumName(audio);
    if (!name) return std::nullopt;
    std::string file(*name);
    for (char& c : file)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return file;
}

std::optional<engine::AudioDevice::SoundId> AudioManager::LoadSound(const std::string& name) {
    if (auto it = sounds_.find(name); it != sounds_.end()) return it->second;
    auto path = resources_.SoundPath(name);
    if (!path) return std::nullopt;  // Resources logs the miss once
    auto id = device_.Load(path->string());
    // Only successful loads enter sounds_, so a failed file is tried, and warned about, again at
    // the next play.
    if (!id) {
        spdlog::warn("AudioManager::could not load {}", name);
        return std::nullopt;
    }
    sounds_.emplace(name, *id);
    return id;
}

void AudioManager::Play(AUDIO audio) {
    if (!live_ || !SoundOn()) return;
    auto file = EffectFile(audio);
    if (!file) return;
    auto sound = LoadSound(*file);
    if (!sound) return;
    // The old channel is forgotten before the new play, so if the device gives no channel, no
    // stale one is left for Stop.
    if (auto it = channels_.find(audio); it != channels_.end()) {
        device_.Stop(it->second);
        channels_.erase(it);
    }
    if (auto channel = device_.Play(*sound, EffectVolume, false)) channels_[audio] = *channel;
}

void AudioManager::Stop(AUDIO audio) {
    if (!live_ || !SoundOn()) return;
    if (auto it = channels_.find(audio); it != channels_.end()) {
        device_.Stop(it->second);
        channels_.erase(it);
    }
}

void AudioManager::PlayBgMusic() {
    if (!live_ || !MusicOn() || musicChannel_) return;
    auto sound = LoadSound("bg_music");
    if (!sound) return;
    // Without a channel from the device this stays empty, and a later call tries again.
    musicChannel_ = device_.Play(*sound, MusicVolume, true);
}

void AudioManager::StopBgMusic() {
    // Turning the switch off first leaves musicChannel_ set: the music plays on, and PlayBgMusic
    // then takes it as already running.
    if (!live_ || !MusicOn() || !musicChannel_) return;
    device_.Stop(*musicChannel_);
    musicChannel_.reset();
}

}  // namespace pellino::app
