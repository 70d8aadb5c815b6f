#pragma once
// The platform under the engine: a window (or none), its renderer, fonts,
// audio and input events. Only backend/<name>/ implements this; game code
// never sees SDL.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Renderer.h"

namespace pellino::engine {

// Letters are the ones the edit shortcuts use (Ctrl+A, C, V, X); typed
// characters arrive as TextInput events.
enum class Key { Unknown, Escape, Back, Enter, Tab, Backspace, Delete, Left, Right, Up, Down, Home, End, Space, F12, A, C, V, X };

struct InputEvent {
    enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, TextInput, Wheel, Quit, Paused, Resumed, Resized };
    Kind kind = Kind::PointerMove;
    Vec2 position;        // output pixels (pointer events)
    int button = 0;       // 0 = primary
    Key key = Key::Unknown;
    bool shift = false;
    bool ctrl = false;    // Ctrl, or Cmd on a Mac keyboard
    std::string text;     // UTF-8 (TextInput)
    float wheel = 0.0f;   // wheel steps, positive = up
};

// Text drawing: shapes and rasterises one run of UTF-8 text in one style
// (HarfBuzz shaping for Devanagari). Rich text layout sits above this.
struct FontStyle {
    std::string family = "NotoSans";  // looked up under assets/fonts
    float pixelSize = 32.0f;
    bool bold = false;
    bool italic = false;
};

class FontService {
public:
    virtual ~FontService() = default;
    // Width and height in pixels of the run; nothing when no font is usable.
    virtual std::optional<Vec2> Measure(const FontStyle& style, std::string_view utf8) = 0;
    // White glyphs with alpha coverage; colour is applied when drawing.
    virtual std::optional<PixelImage> Render(const FontStyle& style, std::string_view utf8) = 0;
    // Line height and ascent in pixels.
    virtual float LineHeight(const FontStyle& style) = 0;
    virtual float Ascent(const FontStyle& style) = 0;
};

// Sound playback. Sounds are loaded by file path once; channels mix.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    using SoundId = int;
    virtual std::optional<SoundId> Load(const std::string& filePath) = 0;
    // Returns a channel id (or nothing when playback failed).
    virtual std::optional<int> Play(SoundId sound, float volume, bool loop) = 0;
    virtual void Stop(int channel) = 0;
    virtual void SetVolume(int channel, float volume) = 0;
    virtual void StopAll() = 0;
    virtual void PauseAll(bool paused) = 0;
};

struct BackendOptions {
    std::string title = "Pellino";
    int width = 540;   // window size in pixels (portrait)
    int height = 960;
    bool forceGpu = false;      // GPU renderer (loads the GL stack)
    bool forceSoftware = false; // software renderer even where a GPU exists
    std::string assetDir;       // for fonts
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string_view Name() const = 0;  // "sdl" or "headless"
    virtual bool IsHeadless() const = 0;
    virtual Renderer& GetRenderer() = 0;
    virtual FontService& Fonts() = 0;
    virtual AudioDevice& Audio() = 0;
    // Appends pending input and window events.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Shows the frame just drawn (no-op headless).
    virtual void Present() = 0;
    // Monotonic real seconds (virtual clock headless).
    virtual double RealSeconds() = 0;
    // Waits until about `seconds` have passed or input arrives (no-op headless).
    virtual void WaitFor(double seconds) = 0;
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
    // The system clipboard (an in-memory one headless). Set returns whether
    // the text was placed; Get gives nothing when the clipboard holds no text
    // or cannot be read.
    virtual bool SetClipboardText(std::string_view utf8) = 0;
    virtual std::optional<std::string> GetClipboardText() = 0;
    // Window size in pixels.
    virtual Vec2 WindowSize() const = 0;
    // Safe area inset in pixels (left, top, right, bottom); zero on the desktop.
    virtual Rect SafeAreaInsets() const { return {}; }
    // Writes straight-alpha RGBA8 pixels as a PNG file; false when it failed.
    virtual bool SavePng(const PixelImage& /*image*/, const std::string& /*path*/) { return false; }
    // The frame drawn so far (before Present) as a PNG file.
    bool SaveScreenshot(const std::string& path) {
        PixelImage image;
        return GetRenderer().ReadPixels(image) && SavePng(image, path);
    }
};

}  // namespace pellino::engine
