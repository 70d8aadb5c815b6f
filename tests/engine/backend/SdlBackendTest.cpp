/*
 * Tests the SDL backend from its parts up to the whole: hand-filled SDL_Event values go through
 * the mapper, generated WAV files through the mixer device, and plain sizes through the window
 * fitting, before a complete backend is created and exercised. SDL hints are process-wide state
 * that selects the audio and video drivers. The tests therefore set them before creating the
 * object that starts SDL, keep that object in an inner block, and reset the hints after the block
 * has destroyed it.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/backend/common/ImageFiles.h"
#include "engine/backend/sdl/MixerAudioDevice.h"
#include "engine/backend/sdl/SdlEventMapper.h"
#include "SdlBackendChecks.h"
#include "support/TempDir.h"

namespace pellino::engine {
namespace {

// A variable that is set but empty counts as absent, and either an X11 or a Wayland display is
// enough.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

// The size equals the minimum output size that ExerciseBackend accepts, so change the two
// together.
BackendOptions SmallWindow() {
    BackendOptions options;
    options.width = 90;
    options.height = 160;
    options.assetDir = PELLINO_TEST_ASSET_DIR;
    return options;
}

// ---- event mapping (plain SDL_Event values, no display) ----

class EventMapperTest : public ::testing::Test {
protected:
    // Each call collects into a new vector, so its size is the number of events that this one SDL
    // event produced. With the default scale, window coordinates double; output is the full
    // drawing size in pixels.
    std::vector<InputEvent> Map(const SDL_Event& e, Vec2 scale = {2, 2}, Vec2 output = {1080, 1920}) {
        std::vector<InputEvent> out;
        mapper.Map(e, scale, output, out);
        return out;
    }
    static SDL_Event Window(uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    // One mapper serves all Map calls of a test, so state such as being paused carries over from
    // event to event. GoogleTest builds a new fixture for each test, so nothing carries over
    // between tests.
    backend::SdlEventMapper mapper;
};

TEST_F(EventMapperTest, MouseIsScaledToOutputPixelsAndTouchEchoesAreDropped) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 50;
    auto out = Map(down);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::PointerDown);
    EXPECT_EQ(out[0].position, Vec2(200, 100));
    EXPECT_EQ(out[0].button, 0);

    // The copy keeps the point (100, 50), which a scale of 1 must leave unchanged. The button
    // numbering is the engine's own: left is 0 and right is 1.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_RIGHT;
    out = Map(up, {1, 1});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::PointerUp);
    EXPECT_EQ(out[0].position, Vec2(100, 50));
    EXPECT_EQ(out[0].button, 1);

    // This is the same left press that gave an event above, with only the device id changed, so
    // that id alone must cause the drop. Otherwise one touch would arrive twice, as a finger and
    // as a mouse.
    down.button.which = SDL_TOUCH_MOUSEID;  // SDL's mouse copy of a touch
    EXPECT_TRUE(Map(down).empty());
}

// SDL gives finger positions as fractions of the window, so they are multiplied by the output size
// and not by the scale: 0.5 * 1080 = 540 and 0.25 * 1920 = 480.
TEST_F(EventMapperTest, FingersUseTheOutputSize) {
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    auto out = Map(f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::PointerDown);
    EXPECT_EQ(out[0].position, Vec2(540, 480));
    f.type = SDL_FINGERUP;
    out = Map(f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::PointerUp);
}

TEST_F(EventMapperTest, KeysMapAndUnknownKeysAreDropped) {
    const std::pair<SDL_Keycode, Key> table[] = {
        {SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Back},     {SDLK_RETURN, Key::Enter},
        {SDLK_KP_ENTER, Key::Enter}, {SDLK_BACKSPACE, Key::Backspace}, {SDLK_LEFT, Key::Left},
        {SDLK_TAB, Key::Tab},       {SDLK_F12, Key::F12},
    };
    for (auto [sym, key] : table) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        // Shift is held for every key in the table, which shows that the modifier is reported
        // without changing the key and is not mistaken for Ctrl.
        e.key.keysym.mod = KMOD_LSHIFT;
        auto out = Map(e);
        ASSERT_EQ(out.size(), 1u) << sym;
        EXPECT_EQ(out[0].kind, InputEvent::Kind::KeyDown);
        EXPECT_EQ(out[0].key, key) << sym;
        EXPECT_TRUE(out[0].shift);
        EXPECT_FALSE(out[0].ctrl);
    }
    // A key without a mapping gives no event at all, not an event with a placeholder key.
    SDL_Event other{};
    other.type = SDL_KEYDOWN;
    other.key.keysym.sym = SDLK_q;
    EXPECT_TRUE(Map(other).empty());
}

// The edit shortcuts: Ctrl on Linux and Windows, Cmd on a Mac keyboard; Shift+Tab.
TEST_F(EventMapperTest, ShortcutLettersCarryCtrlOrCmdAndTabCarriesShift) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        Key key;
        bool shift;
        bool ctrl;
    };
    // SDL has separate modifier bits for the left and right keys, so both sides appear here. A
    // plain A is still reported, with ctrl false, so a receiver must test the flag before treating
    // the letter as a shortcut.
    const Case cases[] = {
        {SDLK_v, KMOD_LCTRL, Key::V, false, true},  {SDLK_c, KMOD_RCTRL, Key::C, false, true},
        {SDLK_x, KMOD_LGUI, Key::X, false, true},   {SDLK_a, KMOD_RGUI, Key::A, false, true},
        {SDLK_a, KMOD_NONE, Key::A, false, false},  {SDLK_TAB, KMOD_LSHIFT, Key::Tab, true, false},
        {SDLK_TAB, KMOD_NONE, Key::Tab, false, false},
    };
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = c.sym;
        e.key.keysym.mod = c.mod;
        auto out = Map(e);
        ASSERT_EQ(out.size(), 1u) << c.sym;
        EXPECT_EQ(out[0].key, c.key) << c.sym;
        EXPECT_EQ(out[0].shift, c.shift) << c.sym << " mod " << c.mod;
        EXPECT_EQ(out[0].ctrl, c.ctrl) << c.sym << " mod " << c.mod;
    }
}

TEST_F(EventMapperTest, TextWheelQuitAndResize) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // The text field is a fixed array inside the event; this letter takes three UTF-8 bytes plus
    // the terminator, so it fits.
    std::strcpy(t.text.text, "क");
    auto out = Map(t);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "क");

    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    // The whole-number wheel field stays zero, so the result can only come from preciseY. The
    // flipped direction reverses its sign, 1.5 to -1.5, and the mouse position is scaled like a
    // click, (10, 20) to (20, 40).
    w.wheel.preciseY = 1.5f;
    w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    w.wheel.mouseX = 10;
    w.wheel.mouseY = 20;
    out = Map(w);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::Wheel);
    EXPECT_FLOAT_EQ(out[0].wheel, -1.5f);
    EXPECT_EQ(out[0].position, Vec2(20, 40));

    SDL_Event q{};
    q.type = SDL_QUIT;
    out = Map(q);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::Quit);

    // The event's own size fields are zero here, so the reported size must be the output size
    // passed to Map.
    out = Map(Window(SDL_WINDOWEVENT_SIZE_CHANGED), {2, 2}, {720, 1280});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::Resized);
    EXPECT_EQ(out[0].position, Vec2(720, 1280));
}

// The calls form one sequence on the same mapper, and their order matters. Only a change of state
// gives an event: hiding after minimising adds no second pause, and showing after restoring adds
// no second resume.
TEST_F(EventMapperTest, MinimiseAndRestorePauseAndResumeOnce) {
    EXPECT_TRUE(Map(Window(SDL_WINDOWEVENT_SHOWN)).empty()) << "showing at start is not a resume";
    auto out = Map(Window(SDL_WINDOWEVENT_MINIMIZED));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::Paused);
    EXPECT_TRUE(Map(Window(SDL_WINDOWEVENT_HIDDEN)).empty()) << "already paused";
    out = Map(Window(SDL_WINDOWEVENT_RESTORED));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, InputEvent::Kind::Resumed);
    EXPECT_TRUE(Map(Window(SDL_WINDOWEVENT_SHOWN)).empty());
}

// ---- audio ----

std::filesystem::path WriteTone(const TempDir& dir, const char* name, int samples) {
    const std::filesystem::path path = dir.File(name);
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // Mono 16-bit samples take two bytes each. The 36 added for the RIFF size covers "WAVE" (4),
    // the fmt chunk (8 + 16) and the data chunk's header (8); 441 samples give 882 data bytes and
    // a RIFF size of 918.
    const uint32_t dataBytes = static_cast<uint32_t>(samples) * 2;
    f.write("RIFF", 4); u32(36 + dataBytes); f.write("WAVE", 4);
    f.write("fmt ", 4); u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
    f.write("data", 4); u32(dataBytes);
    // A sawtooth that repeats every 50 samples and peaks at 49 * 200 = 9800, well inside the
    // signed 16-bit range.
    for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 50) * 200));
    return path;
}

TEST(MixerAudio, WithoutAnAudioDeviceCallsAreAcceptedSilently) {
    // Override: an SDL_AUDIODRIVER set in the environment would win otherwise.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    const TempDir dir;
    {
        backend::MixerAudioDevice audio;
        EXPECT_FALSE(audio.EnsureOpen());
        EXPECT_TRUE(audio.Silent());
        // With no device open, a readable file still gets an id and a missing one still fails.
        // Play also returns a channel, so callers need no separate path for silence.
        const auto wav = WriteTone(dir, "silent.wav", 100);
        auto id = audio.Load(wav.string());
        ASSERT_TRUE(id.has_value());
        EXPECT_FALSE(audio.Load("/no/such.wav").has_value());
        auto ch = audio.Play(*id, 1.0f, true);
        EXPECT_TRUE(ch.has_value());
        audio.SetVolume(*ch, 0.5f);
        audio.Stop(*ch);
        audio.PauseAll(true);
        audio.StopAll();
    }
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

TEST(MixerAudio, PlaysOnTheDummyDeviceAndStaleIdsStopNothing) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    const TempDir dir;
    {
        backend::MixerAudioDevice audio;
        // Nothing is opened until the first sound is loaded.
        EXPECT_TRUE(audio.Silent());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        const auto wav = WriteTone(dir, "tone.wav", 441);  // 20 ms
        auto id = audio.Load(wav.string());
        // Opening is put off until the first Load, so only now does Silent tell whether the driver
        // could be opened.
        if (audio.Silent()) GTEST_SKIP() << "no dummy audio driver in this SDL";
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        ASSERT_TRUE(id.has_value());
        // Loading the same path again gives the same id.
        EXPECT_EQ(audio.Load(wav.string()), id);
        auto first = audio.Play(*id, 0.5f, false);
        ASSERT_TRUE(first.has_value());
        // Waits at most 200 * 5 ms, one second, for the tone to end; -1 asks about all channels
        // together.
        for (int i = 0; i < 200 && Mix_Playing(-1) != 0; ++i) SDL_Delay(5);
        ASSERT_EQ(Mix_Playing(-1), 0) << "the short tone should have ended";
        // Looping keeps this sound from ending by itself, so a later silence can only come from
        // Stop.
        auto second = audio.Play(*id, 0.5f, true);  // takes the channel the first one had
        ASSERT_TRUE(second.has_value());
        // The ids must differ even though the mixer channel is reused; otherwise a stale id could
        // not be told from the current one.
        EXPECT_NE(*first, *second);
        audio.Stop(*first);  // stale id: must leave the second sound alone
        audio.SetVolume(*first, 0.0f);
        EXPECT_NE(Mix_Playing(-1), 0);
        audio.Stop(*second);
        EXPECT_EQ(Mix_Playing(-1), 0);
        auto third = audio.Play(*id, 1.0f, true);
        ASSERT_TRUE(third.has_value());
        audio.StopAll();
        EXPECT_EQ(Mix_Playing(-1), 0);
    }
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

// ---- the first window's size ----

TEST(WindowFit, TheFirstWindowShrinksToTheUsableAreaKeepingItsShape) {
    struct Case {
        Vec2 wanted, usable, decoration, expected;
    };
    // The smaller of the two ratios sets the scale, after the decoration is taken off the usable
    // area. In the first case 770 / 960 = 0.802 and 540 * 0.802 gives 433; with the title bar 733
    // / 960 = 0.764 gives 412. In the narrow case 400 / 540 = 0.741 and 960 * 0.741 gives 711.
    const Case cases[] = {
        {{540, 960}, {1280, 770}, {}, {433, 770}},          // 1280x800 with a 30 px panel
        {{540, 960}, {1280, 770}, {0, 37}, {412, 733}},     // and a 37 px title bar
        {{540, 960}, {1920, 1050}, {}, {540, 960}},         // fits: unchanged
        {{540, 960}, {2560, 1400}, {}, {540, 960}},         // never enlarged
        {{540, 960}, {400, 1200}, {}, {400, 711}},          // a narrow screen limits the width
        {{540, 960}, {0, 0}, {}, {540, 960}},               // unknown area: left alone
        {{540, 960}, {1280, 30}, {0, 37}, {540, 960}},      // no room at all: left alone
    };
    for (const auto& c : cases) {
        const Vec2 got = FitWindowSize(c.wanted, c.usable, c.decoration);
        EXPECT_EQ(got, c.expected) << "usable " << c.usable.x << "x" << c.usable.y << " decoration " << c.decoration.y
                                   << ": got " << got.x << "x" << got.y;
        // Sizes left alone are excluded, because with an unknown area or no room the wanted size
        // need not fit. The ratio has a tolerance since whole pixels shift it slightly: 412 / 733
        // is 0.5621, not 0.5625.
        if (c.usable.x > 0 && got != c.wanted) {
            EXPECT_LE(got.x + c.decoration.x, c.usable.x);
            EXPECT_LE(got.y + c.decoration.y, c.usable.y);
            EXPECT_NEAR(got.x / got.y, c.wanted.x / c.wanted.y, 0.005);
        }
    }
}

// ---- the backend itself ----

TEST(SdlBackend, RunsOnTheDummyVideoDriver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    const TempDir dir;
    {
        auto backend = CreateSdlBackend(SmallWindow());
        ASSERT_NE(backend, nullptr);
        // The cast is unchecked and relies on CreateSdlBackend returning an SdlBackend.
        EXPECT_EQ(static_cast<SdlBackend&>(*backend).RendererName(), "software");
        ExerciseBackend(*backend);
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

// Without a platform clipboard SDL keeps one of its own: what is set reads back.
TEST(SdlBackend, ClipboardTextRoundTrips) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    {
        auto backend = CreateSdlBackend(SmallWindow());
        ASSERT_NE(backend, nullptr);
        // The check mark is outside ASCII, so the text must survive as multi-byte UTF-8.
        ASSERT_TRUE(backend->SetClipboardText("Join me on Pellino: code 42 \u2713"));
        EXPECT_EQ(backend->GetClipboardText(), "Join me on Pellino: code 42 \u2713");
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

// Failure must show as a null pointer. No driver hint is set here, so a dummy driver hint left
// over from an earlier test would let creation succeed. The skip also covers /dev/dri, through
// which SDL can open a screen without any window system.
TEST(SdlBackend, WithoutADisplayCreationFailsCleanly) {
    if (HasDisplay() || std::getenv("SDL_VIDEODRIVER") != nullptr || std::filesystem::exists("/dev/dri")) {
        GTEST_SKIP() << "a display (or a KMS device) is available";
    }
    EXPECT_EQ(CreateSdlBackend(SmallWindow()), nullptr);
}

}  // namespace
}  // namespace pellino::engine
