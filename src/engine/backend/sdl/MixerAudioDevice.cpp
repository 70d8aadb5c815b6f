#include "engine/backend/sdl/MixerAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <spdlog/spdlog.h>

namespace pellino::engine::backend {

namespace {
constexpr int kChannels = 32;

int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

MixerAudioDevice::MixerAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("MixerAudioDevice::no audio ({}); sounds are silent", SDL_GetError());
        return;
    }
    subsystem_ = true;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        spdlog::warn("MixerAudioDevice::no audio device ({}); sounds are silent", Mix_GetError());
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
}

MixerAudioDevice::~MixerAudioDevice() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (Mix_Chunk* chunk : chunks_) {
            if (chunk != nullptr) Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<AudioDevice::SoundId> MixerAudioDevice::Load(const std::string& filePath) {
    if (auto it = byPath_.find(filePath); it != byPath_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (open_) {
        chunk = Mix_LoadWAV(filePath.c_str());
        if (chunk == nullptr) {
            spdlog::warn("MixerAudioDevice::Load::{}: {}", filePath, Mix_GetError());
            return std::nullopt;
        }
    } else {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(filePath, ec)) {
            spdlog::warn("MixerAudioDevice::Load::no file {}", filePath);
            return std::nullopt;
        }
    }
    const auto id = static_cast<SoundId>(chunks_.size());
    chunks_.push_back(chunk);
    byPath_[filePath] = id;
    return id;
}

bool MixerAudioDevice::StillOwns(const Playing& p) const {
    return open_ && p.mixChannel >= 0 && Mix_Playing(p.mixChannel) != 0 && Mix_GetChunk(p.mixChannel) == p.chunk;
}

void MixerAudioDevice::Prune() {
    std::erase_if(playing_, [this](const auto& kv) { return open_ && !StillOwns(kv.second); });
}

std::optional<int> MixerAudioDevice::Play(SoundId sound, float volume, bool loop) {
    if (sound < 0 || static_cast<std::size_t>(sound) >= chunks_.size()) return std::nullopt;
    Prune();
    const int id = nextId_++;
    if (!open_) return id;
    Mix_Chunk* chunk = chunks_[sound];
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        // all channels busy: a dropped effect is better than a stolen one
        return std::nullopt;
    }
    Mix_Volume(channel, MixVolume(volume));
    playing_[id] = Playing{channel, chunk};
    return id;
}

void MixerAudioDevice::Stop(int channel) {
    auto it = playing_.find(channel);
    if (it == playing_.end()) return;
    if (StillOwns(it->second)) Mix_HaltChannel(it->second.mixChannel);
    playing_.erase(it);
}

void MixerAudioDevice::SetVolume(int channel, float volume) {
    auto it = playing_.find(channel);
    if (it == playing_.end()) return;
    if (StillOwns(it->second)) Mix_Volume(it->second.mixChannel, MixVolume(volume));
}

void MixerAudioDevice::StopAll() {
    if (open_) Mix_HaltChannel(-1);
    playing_.clear();
}

void MixerAudioDevice::PauseAll(bool paused) {
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

}  // namespace pellino::engine::backend
