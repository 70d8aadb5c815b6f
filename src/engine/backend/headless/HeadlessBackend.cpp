/*
 * Runs the engine without a display: drawing goes to a memory surface, input comes from a queue
 * and time from a counter. CreateHeadlessBackend builds the object and calls Init, which makes the
 * surface, the SDL renderer on it, then the wrapper and the fonts. Callers script events and move
 * the clock, and the frame loop sees them through PollEvents and RealSeconds. The audio log takes
 * its times from the same clock.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <SDL.h>

#include <spdlog/spdlog.h>

#include "engine/backend/common/ImageFiles.h"
#include "engine/backend/common/SdlRenderer.h"
#include "engine/backend/common/TtfFontService.h"

namespace pellino::engine {

// The audio device keeps a callback that holds this, so it reads the clock at the time of each
// call and the backend must stay at one address.
HeadlessBackend::HeadlessBackend(const BackendOptions& options, Token)
    : options_(options), audio_([this] { return clock_; }) {}

HeadlessBackend::~HeadlessBackend() {
    // Fonts and the renderer wrapper go before the SDL objects they use.
    fonts_.reset();
    renderer_.reset();
    // The software renderer draws into the surface, so it is destroyed first. Both pointers may be
    // null after a failed Init.
    if (sdlRenderer_ != nullptr) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

// On failure it leaves what was already made to the destructor.
bool HeadlessBackend::Init() {
    // At the upper limit of 16384 x 16384 the surface takes 1 GiB at 4 bytes a pixel.
    if (options_.width <= 0 || options_.height <= 0 || options_.width > 16384 || options_.height > 16384) {
        spdlog::error("HeadlessBackend::Init::bad size {}x{}", options_.width, options_.height);
        return false;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_ == nullptr) {
        spdlog::error("HeadlessBackend::Init::surface: {}", SDL_GetError());
        return false;
    }
    // The software renderer draws straight into the surface; it needs no
    // video subsystem and so no display.
    sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (sdlRenderer_ == nullptr) {
        spdlog::error("HeadlessBackend::Init::renderer: {}", SDL_GetError());
        return false;
    }
    renderer_ = std::make_unique<backend::SdlRenderer>(sdlRenderer_);
    fonts_ = std::make_unique<backend::TtfFontService>(options_.assetDir);
    renderer_->Clear(Color::Black());
    return true;
}

// Valid only once Init has succeeded, as is Fonts.
Renderer& HeadlessBackend::GetRenderer() { return *renderer_; }

FontService& HeadlessBackend::Fonts() { return *fonts_; }

// Appends to out without clearing it, and leaves the queue empty.
void HeadlessBackend::PollEvents(std::vector<InputEvent>& out) {
    while (!queue_.empty()) {
        out.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
}

Vec2 HeadlessBackend::WindowSize() const {
    return Vec2(static_cast<float>(options_.width), static_cast<float>(options_.height));
}

bool HeadlessBackend::SavePng(const PixelImage& image, const std::string& path) {
    return backend::SavePngFile(image, path);
}

void HeadlessBackend::AdvanceClock(double seconds) {
    // A NaN fails this comparison as well, so it cannot spoil the clock.
    if (seconds > 0.0) clock_ += seconds;
}

void HeadlessBackend::PushEvent(InputEvent event) { queue_.push_back(std::move(event)); }

void HeadlessBackend::Click(Vec2 position) {
    InputEvent down;
    down.kind = InputEvent::Kind::PointerDown;
    down.position = position;
    // Copying the first event gives both the same position. One PollEvents delivers the pair.
    InputEvent up = down;
    up.kind = InputEvent::Kind::PointerUp;
    queue_.push_back(down);
    queue_.push_back(up);
}

// Queues the key down only; no release follows.
void HeadlessBackend::PressKey(Key key, bool shift, bool ctrl) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.key = key;
    e.shift = shift;
    e.ctrl = ctrl;
    queue_.push_back(e);
}

void HeadlessBackend::TypeText(std::string utf8) {
    InputEvent e;
    e.kind = InputEvent::Kind::TextInput;
    e.text = std::move(utf8);
    queue_.push_back(std::move(e));
}

std::unique_ptr<HeadlessBackend> CreateHeadlessBackend(const BackendOptions& options) {
    auto backend = std::make_unique<HeadlessBackend>(options, HeadlessBackend::Token{});
    if (!backend->Init()) return nullptr;
    return backend;
}

}  // namespace pellino::engine
