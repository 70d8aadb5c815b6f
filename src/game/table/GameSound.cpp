/*
 * Routes each sound request either to an installed sink or, when none is set, to the application's
 * sound manager. DeviceSink builds a sink that loads files on first use and then replays them by
 * id.
 */
#include "game/table/GameSound.h"

#include <cctype>
#include <map>
#include <memory>

#include "app/audio/AudioManager.h"
#include "engine/Backend.h"
#include "engine/resources/Resources.h"

namespace pellino::table {

namespace {
GameSound::Sink& CurrentSink() {
    static GameSound::Sink sink;
    return sink;
}
}  // namespace

void GameSound::Play(app::AUDIO sound) {
    if (auto& sink = CurrentSink()) sink(sound);
    else app::AudioManager::PlaySound(sound);
}

void GameSound::SetSink(Sink sink) { CurrentSink() = std::move(sink); }

std::string GameSound::FileName(app::AUDIO sound) {
    std::string name = app::EnumToString(sound);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

GameSound::Sink GameSound::DeviceSink(engine::AudioDevice& device, engine::Resources& resources) {
    // std::function copies its closure, so the cache sits behind a shared pointer and copies of
    // the sink share the loaded sounds.
    auto loaded = std::make_shared<std::map<app::AUDIO, engine::AudioDevice::SoundId>>();
    return [&device, &resources, loaded](app::AUDIO sound) {
        auto it = loaded->find(sound);
        if (it == loaded->end()) {
            auto path = resources.SoundPath(FileName(sound));
            // A missing file or failed load is not cached, so the next request tries again.
            if (!path) return;
            auto id = device.Load(path->string());
            if (!id) return;
            it = loaded->emplace(sound, *id).first;
        }
        device.Play(it->second, 1.0f, false);
    };
}

}  // namespace pellino::table
