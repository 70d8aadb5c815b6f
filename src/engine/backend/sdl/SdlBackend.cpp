#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/backend/common/ImageFiles.h"
#include "engine/backend/common/SdlRenderer.h"
#include "engine/backend/common/TtfFontService.h"
#include "engine/backend/sdl/MixerAudioDevice.h"
#include "engine/backend/sdl/SdlEventMapper.h"

namespace pellino::engine {

SdlBackend::SdlBackend(const BackendOptions& options, Token) : options_(options) {}

SdlBackend::~SdlBackend() {
    audio_.reset();
    fonts_.reset();
    renderer_.reset();
    if (sdlRenderer_ != nullptr) SDL_DestroyRenderer(sdlRenderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlBackend::Init() {
    const bool gpu = options_.forceGpu && !options_.forceSoftware;
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // Touches come as finger events; mouse clicks must not come back as touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Without this SDL backs the window surface of the software renderer with
    // a GL texture, which loads the whole GL stack anyway.
    if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        spdlog::error("SdlBackend::Init::no display to open a window on ({}); use --headless", SDL_GetError());
        return false;
    }
    videoInit_ = true;
    // Without a display SDL quietly falls back to its invisible "offscreen"
    // driver; a window nobody can see is no window. Only an explicit request
    // (SDL_VIDEODRIVER, as tests and CI do) may use it.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") && (requested == nullptr || driver != requested)) {
        spdlog::error("SdlBackend::Init::no display to open a window on (only SDL's {} driver); use --headless",
                      driver);
        return false;
    }
    startCounter_ = SDL_GetPerformanceCounter();
    counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());

    const Vec2 wanted(static_cast<float>(options_.width > 0 ? options_.width : 540),
                      static_cast<float>(options_.height > 0 ? options_.height : 960));
    // The portrait window must fit the screen: on a 1280x800 screen a
    // 960-pixel window loses its top (and the menu button) under the panel.
    SDL_Rect usable{};
    const bool haveUsable = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    const Vec2 area = haveUsable ? Vec2(static_cast<float>(usable.w), static_cast<float>(usable.h)) : Vec2();
    Vec2 size = FitWindowSize(wanted, area);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(size.x), static_cast<int>(size.y),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        spdlog::error("SdlBackend::Init::window: {}", SDL_GetError());
        return false;
    }
    // The title bar and borders are known once the window exists (not on
    // every window system): shrink once more so they fit as well.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (haveUsable && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        const Vec2 decorated = FitWindowSize(wanted, area, Vec2(static_cast<float>(left + right),
                                                                 static_cast<float>(top + bottom)));
        if (decorated != size) {
            size = decorated;
            SDL_SetWindowSize(window_, static_cast<int>(size.x), static_cast<int>(size.y));
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    if (size != wanted) {
        spdlog::info("SdlBackend::Init::window {}x{} fitted to the usable screen {}x{}", size.x, size.y, usable.w,
                     usable.h);
    }
    SDL_SetWindowMinimumSize(window_, std::min(static_cast<int>(size.x), 180), std::min(static_cast<int>(size.y), 320));

    sdlRenderer_ = SDL_CreateRenderer(window_, -1, gpu ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (sdlRenderer_ == nullptr && gpu) {
        spdlog::warn("SdlBackend::Init::no GPU renderer ({}); using software", SDL_GetError());
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (sdlRenderer_ == nullptr) {
        spdlog::error("SdlBackend::Init::renderer: {}", SDL_GetError());
        return false;
    }
    // Input fields turn text input on while they have focus.
    SDL_StopTextInput();

    renderer_ = std::make_unique<backend::SdlRenderer>(sdlRenderer_);
    fonts_ = std::make_unique<backend::TtfFontService>(options_.assetDir);
    audio_ = std::make_unique<backend::MixerAudioDevice>();
    events_ = std::make_unique<backend::SdlEventMapper>();
    spdlog::info("SdlBackend::Init::{} video, {} renderer, {}x{} output", SDL_GetCurrentVideoDriver(), RendererName(),
                 renderer_->OutputSize().x, renderer_->OutputSize().y);
    return true;
}

std::string SdlBackend::RendererName() const {
    SDL_RendererInfo info{};
    if (sdlRenderer_ == nullptr || SDL_GetRendererInfo(sdlRenderer_, &info) != 0 || info.name == nullptr) return {};
    return info.name;
}

Renderer& SdlBackend::GetRenderer() { return *renderer_; }
FontService& SdlBackend::Fonts() { return *fonts_; }
AudioDevice& SdlBackend::Audio() { return *audio_; }

Vec2 SdlBackend::PixelScale() const {
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 out = renderer_->OutputSize();
    if (ww <= 0 || wh <= 0) return Vec2(1, 1);
    return Vec2(out.x / static_cast<float>(ww), out.y / static_cast<float>(wh));
}

void SdlBackend::PollEvents(std::vector<InputEvent>& out) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        events_->Map(event, PixelScale(), renderer_->OutputSize(), out);
    }
}

void SdlBackend::Present() { SDL_RenderPresent(sdlRenderer_); }

double SdlBackend::RealSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
}

void SdlBackend::WaitFor(double seconds) {
    const int ms = static_cast<int>(std::floor(seconds * 1000.0));
    if (ms <= 0) return;
    // Returns early when an event arrives, leaving it queued for PollEvents.
    SDL_WaitEventTimeout(nullptr, ms);
}

void SdlBackend::StartTextInput() { SDL_StartTextInput(); }
void SdlBackend::StopTextInput() { SDL_StopTextInput(); }

bool SdlBackend::SetClipboardText(std::string_view utf8) {
    const std::string text(utf8);  // SDL wants a terminated string
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        spdlog::warn("SdlBackend::SetClipboardText: {}", SDL_GetError());
        return false;
    }
    return true;
}

std::optional<std::string> SdlBackend::GetClipboardText() {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();  // "" (never null) on failure, freed by us
    if (text == nullptr) return std::nullopt;
    std::string out(text);
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

Vec2 SdlBackend::WindowSize() const { return renderer_->OutputSize(); }

bool SdlBackend::SavePng(const PixelImage& image, const std::string& path) {
    return backend::SavePngFile(image, path);
}

Vec2 FitWindowSize(Vec2 wanted, Vec2 usable, Vec2 decoration) {
    const Vec2 room(usable.x - decoration.x, usable.y - decoration.y);
    if (usable.x <= 0 || usable.y <= 0 || room.x <= 0 || room.y <= 0 || wanted.x <= 0 || wanted.y <= 0) {
        return wanted;
    }
    const float scale = std::min({1.0f, room.x / wanted.x, room.y / wanted.y});
    if (scale >= 1.0f) return wanted;
    // Rounded down so the result never exceeds the room it was fitted to.
    return Vec2(std::max(1.0f, std::floor(wanted.x * scale)), std::max(1.0f, std::floor(wanted.y * scale)));
}

std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options) {
    auto backend = std::make_unique<SdlBackend>(options, SdlBackend::Token{});
    if (!backend->Init()) return nullptr;
    return backend;
}

}  // namespace pellino::engine
