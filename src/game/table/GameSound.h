#pragma once
// The one place the Ludo screen plays sounds from: the application's sound manager, or a sink that a
// program or test installs instead (a simulation may record or drop the sounds).
#include <functional>
#include <string>

#include "app/Enums.h"

namespace pellino::engine {
class AudioDevice;
class Resources;
}  // namespace pellino::engine

namespace pellino::table {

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

}  // namespace pellino::table
