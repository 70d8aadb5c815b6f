/*
 * Imitates a sound player's bookkeeping and logs what it was asked to do. Load gives a file an
 * index into sounds_, Play takes that index and opens a channel, and Stop or StopAll closes it.
 * Ids and channels are tracked whether or not recording is on, so switching it does not change the
 * results callers get.
 */
#include "engine/backend/headless/RecordingAudioDevice.h"

#include <algorithm>
#include <filesystem>

#include <spdlog/spdlog.h>

namespace pellino::engine {

RecordingAudioDevice::RecordingAudioDevice(std::function<double()> clock) : clock_(std::move(clock)) {}

std::optional<AudioDevice::SoundId> RecordingAudioDevice::Load(const std::string& filePath) {
    // Loading the same path again gives the same id without another look at the disk.
    if (auto it = byPath_.find(filePath); it != byPath_.end()) return it->second;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(filePath, ec)) {
        spdlog::warn("RecordingAudioDevice::Load::no file {}", filePath);
        return std::nullopt;
    }
    const auto id = static_cast<SoundId>(sounds_.size());
    sounds_.push_back(filePath);
    byPath_[filePath] = id;
    return id;
}

std::optional<int> RecordingAudioDevice::Play(SoundId sound, float volume, bool loop) {
    // An id that Load never gave is refused: no channel is opened and nothing is logged.
    if (sound < 0 || static_cast<std::size_t>(sound) >= sounds_.size()) return std::nullopt;
    // Numbers only count up, so a stopped channel's number is not given to a later sound.
    const int channel = nextChannel_++;
    channels_[channel] = sounds_[sound];
    if (recording_)
        log_.push_back({AudioLogEntry::Kind::Play, clock_(), sounds_[sound], std::clamp(volume, 0.0f, 1.0f), loop, channel});
    return channel;
}

void RecordingAudioDevice::Stop(int channel) {
    // The name is copied out before the entry is erased. An unknown channel is still logged, with
    // an empty name.
    std::string file;
    if (auto it = channels_.find(channel); it != channels_.end()) {
        file = it->second;
        channels_.erase(it);
    }
    if (!recording_) return;
    log_.push_back({AudioLogEntry::Kind::Stop, clock_(), file, 0.0f, false, channel});
}

void RecordingAudioDevice::SetVolume(int channel, float volume) {
    if (!recording_) return;
    std::string file;
    if (auto it = channels_.find(channel); it != channels_.end()) file = it->second;
    log_.push_back({AudioLogEntry::Kind::SetVolume, clock_(), file, std::clamp(volume, 0.0f, 1.0f), false, channel});
}

void RecordingAudioDevice::StopAll() {
    channels_.clear();
    if (!recording_) return;
    // Channel -1 marks an entry that concerns all channels.
    log_.push_back({AudioLogEntry::Kind::StopAll, clock_(), {}, 0.0f, false, -1});
}

void RecordingAudioDevice::PauseAll(bool paused) {
    if (!recording_) return;
    log_.push_back({paused ? AudioLogEntry::Kind::Pause : AudioLogEntry::Kind::Resume, clock_(), {}, 0.0f, false, -1});
}

}  // namespace pellino::engine
