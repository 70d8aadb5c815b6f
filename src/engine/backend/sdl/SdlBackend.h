#pragma once
// The windowed backend: a resizable, high-DPI aware portrait window with an
// SDL renderer, SDL_ttf fonts, SDL_mixer audio and SDL input. The renderer is
// SDL's software renderer unless a GPU is asked for: it starts in a fraction
// of the time and memory because the GL stack is never loaded, and the 2-D
// screens here draw fast enough without it.
#include <memory>
#include <string>

#include "engine/Backend.h"

struct SDL_Window;
struct SDL_Renderer;

namespace pellino::engine {

namespace backend {
class SdlRenderer;
class TtfFontService;
class MixerAudioDevice;
class SdlEventMapper;
}  // namespace backend

class SdlBackend final : public Backend {
    struct Token {
        explicit Token() = default;
    };

public:
    // Use CreateSdlBackend.
    SdlBackend(const BackendOptions& options, Token);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    std::string_view Name() const override { return "sdl"; }
    bool IsHeadless() const override { return false; }
    Renderer& GetRenderer() override;
    FontService& Fonts() override;
    AudioDevice& Audio() override;
    void PollEvents(std::vector<InputEvent>& out) override;
    void Present() override;
    double RealSeconds() override;
    // Sleeps in SDL_WaitEventTimeout so input ends the wait early.
    void WaitFor(double seconds) override;
    void StartTextInput() override;
    void StopTextInput() override;
    bool SetClipboardText(std::string_view utf8) override;
    std::optional<std::string> GetClipboardText() override;
    Vec2 WindowSize() const override;
    bool SavePng(const PixelImage& image, const std::string& path) override;

    // SDL's name of the renderer in use ("software", "opengl", ...).
    std::string RendererName() const;
    SDL_Window* NativeWindow() const { return window_; }

private:
    friend std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options);
    bool Init();
    Vec2 PixelScale() const;

    BackendOptions options_;
    bool videoInit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    uint64_t startCounter_ = 0;
    double counterFrequency_ = 1.0;
    std::unique_ptr<backend::SdlRenderer> renderer_;
    std::unique_ptr<backend::TtfFontService> fonts_;
    std::unique_ptr<backend::MixerAudioDevice> audio_;
    std::unique_ptr<backend::SdlEventMapper> events_;
};

// The size of a first window that wants `wanted` (screen coordinates) on a
// screen whose usable area (without panels and docks) is `usable`, with
// `decoration` more for the title bar and borders: shrunk, keeping its aspect
// ratio, until it and its decoration fit; never enlarged. An unknown area
// (zero or negative) leaves the size alone.
Vec2 FitWindowSize(Vec2 wanted, Vec2 usable, Vec2 decoration = {});

// Nothing, with a logged reason, when there is no display to open a window
// on (callers may then fall back to the headless backend).
std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options);

}  // namespace pellino::engine
