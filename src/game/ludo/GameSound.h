#pragma once
// The one place the Ludo screen plays sounds from. The composition root (or a test) installs the
// sink that reaches the sound manager; without one the game is silent.
#include <functional>
#include <string>

#include "app/Enums.h"

namespace pellino::engine {
class AudioDevice;
class Resources;
}  // namespace pellino::engine

namespace pellino::ludo {

class GameSound {
public:
    using Sink = std::function<void(app::AUDIO)>;
    static void Play(app::AUDIO sound);
    static void SetSink(Sink sink);
    // File name of a sound: the member name in lower case ("move_pawn").
    static std::string FileName(app::AUDIO sound);
    // A sink that plays the sound's file from the asset folder on an audio device (both must outlive it).
    static Sink DeviceSink(engine::AudioDevice& device, engine::Resources& resources);
};

}  // namespace pellino::ludo
