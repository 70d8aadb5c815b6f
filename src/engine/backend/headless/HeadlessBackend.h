#pragma once
// Backend without a window: draws into an offscreen RGBA surface with SDL's
// software renderer (no video subsystem, no display needed), measures and
// renders text with the real fonts, records audio calls instead of playing
// them, reads its input from a scripted queue and runs on a virtual clock
// that only the caller advances. The clipboard is a string of its own. Frames can be saved as PNG screenshots.
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/Backend.h"
#include "engine/backend/headless/RecordingAudioDevice.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace pellino::engine {

namespace backend {
class SdlRenderer;
class TtfFontService;
}  // namespace backend

class HeadlessBackend final : public Backend {
    struct Token {
        explicit Token() = default;
    };

public:
    // Use CreateHeadlessBackend; the token keeps half-made objects out of reach.
    HeadlessBackend(const BackendOptions& options, Token);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    std::string_view Name() const override { return "headless"; }
    bool IsHeadless() const override { return true; }
    Renderer& GetRenderer() override;
    FontService& Fonts() override;
    AudioDevice& Audio() override { return audio_; }
    void PollEvents(std::vector<InputEvent>& out) override;
    void Present() override { ++presented_; }
    double RealSeconds() override { return clock_; }
    void WaitFor(double /*seconds*/) override {}
    void StartTextInput() override { textInput_ = true; }
    void StopTextInput() override { textInput_ = false; }
    bool SetClipboardText(std::string_view utf8) override {
        clipboard_ = std::string(utf8);
        return true;
    }
    std::optional<std::string> GetClipboardText() override { return clipboard_; }
    Vec2 WindowSize() const override;
    Rect SafeAreaInsets() const override { return safeArea_; }
    bool SavePng(const PixelImage& image, const std::string& path) override;

    // Virtual clock: RealSeconds moves only by these calls (negative ignored).
    void AdvanceClock(double seconds);

    // Scripted input, delivered in order by the next PollEvents.
    void PushEvent(InputEvent event);
    // Pointer down then up at `position` (output pixels).
    void Click(Vec2 position);
    void PressKey(Key key, bool shift = false, bool ctrl = false);
    void TypeText(std::string utf8);
    std::size_t PendingEvents() const { return queue_.size(); }

    // What the audio device was asked to do, with virtual times.
    const std::vector<AudioLogEntry>& AudioLog() const { return audio_.Log(); }
    void ClearAudioLog() { audio_.ClearLog(); }
    // Runs that never read the log turn it off (see RecordingAudioDevice).
    void SetAudioRecording(bool on) { audio_.SetRecording(on); }

    bool TextInputActive() const { return textInput_; }
    int PresentedFrames() const { return presented_; }
    // Simulates a device with a notch or rounded corners.
    void SetSafeAreaInsets(Rect insets) { safeArea_ = insets; }

private:
    friend std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(const BackendOptions& options);
    bool Init();

    BackendOptions options_;
    double clock_ = 0.0;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<backend::SdlRenderer> renderer_;
    std::unique_ptr<backend::TtfFontService> fonts_;
    RecordingAudioDevice audio_;
    std::deque<InputEvent> queue_;
    bool textInput_ = false;
    std::optional<std::string> clipboard_;
    int presented_ = 0;
    Rect safeArea_;
};

// Nothing (logged) when the offscreen surface cannot be made, for example a
// size that is not positive.
std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(const BackendOptions& options);

}  // namespace pellino::engine
