/*
 * Plays sounds through SDL_mixer, which is loaded at run time, and keeps working silently when the
 * library or an audio device is missing. The first Load of a new path opens the audio through
 * EnsureOpen, and the outcome holds for the life of the object. Load turns a path into an index
 * into chunks_, and Play starts that chunk and returns an id of its own. Stop and SetVolume look
 * the id up in playing_ and check with StillOwns before they touch the mixer channel.
 */
#include "engine/backend/sdl/MixerAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <spdlog/spdlog.h>

namespace pellino::engine::backend {

namespace {
constexpr int kChannels = 32;

// MIX_MAX_VOLUME is 128, so 0.5 gives 64 and anything above 1 gives 128.
int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The SDL_mixer functions this device calls, resolved from the library at
// run time. The library stays loaded for the rest of the process.
struct MixerLibrary {
    // Taking the types from the header keeps each pointer in step with its declaration without
    // linking to the library.
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_GetChunk) GetChunk = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;

    // Nothing (logged) when the library or one of its functions is missing.
    static const MixerLibrary* Load() {
        // The static runs this search once per process, and a failure is remembered like a
        // success.
        static const MixerLibrary* loaded = [] () -> const MixerLibrary* {
            void* handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                spdlog::warn("MixerAudioDevice::no SDL_mixer ({}); sounds are silent", dlerror());
                return nullptr;
            }
            static MixerLibrary lib;
            bool ok = true;
            // A missing name does not end the binding, so every absent function is logged before
            // the whole library is turned down.
            auto bind = [&](auto& fn, const char* name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
                if (fn == nullptr) {
                    spdlog::warn("MixerAudioDevice::SDL_mixer lacks {}; sounds are silent", name);
                    ok = false;
                }
            };
            bind(lib.OpenAudio, "Mix_OpenAudio");
            bind(lib.CloseAudio, "Mix_CloseAudio");
            bind(lib.AllocateChannels, "Mix_AllocateChannels");
            bind(lib.LoadWAV_RW, "Mix_LoadWAV_RW");
            bind(lib.FreeChunk, "Mix_FreeChunk");
            bind(lib.PlayChannelTimed, "Mix_PlayChannelTimed");
            bind(lib.HaltChannel, "Mix_HaltChannel");
            bind(lib.Playing, "Mix_Playing");
            bind(lib.GetChunk, "Mix_GetChunk");
            bind(lib.Volume, "Mix_Volume");
            bind(lib.Pause, "Mix_Pause");
            bind(lib.Resume, "Mix_Resume");
            return ok ? &lib : nullptr;
        }();
        return loaded;
    }
};

// Dereferences without a check, so it may be called only after Load has given a library.
// EnsureOpen tests that first, and elsewhere open_ being true implies it.
const MixerLibrary& Mix() { return *MixerLibrary::Load(); }
}  // namespace

MixerAudioDevice::MixerAudioDevice() = default;

bool MixerAudioDevice::EnsureOpen() {
    if (tried_) return open_;
    // Set before the first step, so a failed attempt is not repeated and its warning appears once
    // per device.
    tried_ = true;
    if (MixerLibrary::Load() == nullptr) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("MixerAudioDevice::no audio ({}); sounds are silent", SDL_GetError());
        return false;
    }
    // Recorded apart from open_, because the subsystem has to be released even if opening the
    // device fails next.
    subsystem_ = true;
    if (Mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        spdlog::warn("MixerAudioDevice::no audio device ({}); sounds are silent", SDL_GetError());
        return false;
    }
    open_ = true;
    Mix().AllocateChannels(kChannels);
    return true;
}

// Playback stops before the chunks it reads are freed, and the chunks are freed while the mixer is
// still open. The SDL subsystem goes last.
MixerAudioDevice::~MixerAudioDevice() {
    if (open_) {
        Mix().HaltChannel(-1);
        for (Mix_Chunk* chunk : chunks_) {
            if (chunk != nullptr) Mix().FreeChunk(chunk);
        }
        Mix().CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<AudioDevice::SoundId> MixerAudioDevice::Load(const std::string& filePath) {
    if (auto it = byPath_.find(filePath); it != byPath_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (EnsureOpen()) {
        // The 1 lets the mixer close the file stream. If the file cannot be opened the stream is
        // null, and the load fails with a null chunk.
        chunk = Mix().LoadWAV_RW(SDL_RWFromFile(filePath.c_str(), "rb"), 1);
        if (chunk == nullptr) {
            spdlog::warn("MixerAudioDevice::Load::{}: {}", filePath, SDL_GetError());
            return std::nullopt;
        }
    } else {
        // Without audio a file that exists still gets an id, with a null chunk, so callers need no
        // separate path for silence.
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

// The mixer reuses a channel once its sound has ended, so a channel number alone does not prove
// ownership. The channel must be busy and still hold the chunk that this entry started.
bool MixerAudioDevice::StillOwns(const Playing& p) const {
    return open_ && p.mixChannel >= 0 && Mix().Playing(p.mixChannel) != 0 && Mix().GetChunk(p.mixChannel) == p.chunk;
}

void MixerAudioDevice::Prune() {
    std::erase_if(playing_, [this](const auto& kv) { return open_ && !StillOwns(kv.second); });
}

std::optional<int> MixerAudioDevice::Play(SoundId sound, float volume, bool loop) {
    if (sound < 0 || static_cast<std::size_t>(sound) >= chunks_.size()) return std::nullopt;
    // Finished entries are dropped before a channel is claimed. Otherwise an old id could match a
    // new run of the same chunk on the same channel, which StillOwns cannot tell apart.
    Prune();
    const int id = nextId_++;
    // In silence the id has no entry in playing_, so Stop and SetVolume ignore it.
    if (!open_) return id;
    Mix_Chunk* chunk = chunks_[sound];
    // The first -1 asks for any free channel and the last sets no time limit. A loop count of -1
    // repeats endlessly, 0 plays once.
    const int channel = Mix().PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (channel < 0) {
        // all channels busy: a dropped effect is better than a stolen one
        return std::nullopt;
    }
    // A mixer channel keeps the volume of its previous sound, so it is set for each start.
    Mix().Volume(channel, MixVolume(volume));
    playing_[id] = Playing{channel, chunk};
    return id;
}

void MixerAudioDevice::Stop(int channel) {
    auto it = playing_.find(channel);
    if (it == playing_.end()) return;
    // If the sound has ended, the channel may belong to another one, so only the entry is removed.
    if (StillOwns(it->second)) Mix().HaltChannel(it->second.mixChannel);
    playing_.erase(it);
}

void MixerAudioDevice::SetVolume(int channel, float volume) {
    auto it = playing_.find(channel);
    if (it == playing_.end()) return;
    if (StillOwns(it->second)) Mix().Volume(it->second.mixChannel, MixVolume(volume));
}

void MixerAudioDevice::StopAll() {
    if (open_) Mix().HaltChannel(-1);
    playing_.clear();
}

// The mixer counts a paused channel as playing, so the entries in playing_ survive a pause and
// their ids work after it.
void MixerAudioDevice::PauseAll(bool paused) {
    if (!open_) return;
    if (paused) {
        Mix().Pause(-1);
    } else {
        Mix().Resume(-1);
    }
}

}  // namespace pellino::engine::backend
