/*
 * Translates SDL events one at a time into engine input: each call to Map appends at most one
 * InputEvent to the caller's vector and drops what the engine has no use for. Mouse positions are
 * scaled from window points and finger positions from window fractions, so both arrive in output
 * pixels. The only state kept between calls is paused_, which lets SetPaused merge overlapping
 * window and app lifecycle events into single changes. Typed characters come through text input
 * events, while key events carry just the keys listed in MapKey.
 */
#include "engine/backend/sdl/SdlEventMapper.h"

#include <SDL.h>

namespace pellino::engine::backend {

namespace {

// Works on keycodes, which follow the keyboard layout, so the A, C, V and X shortcuts stay with
// the printed letter. Map drops Unknown, so a new shortcut needs an entry here before it can
// arrive.
Key MapKey(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_AC_BACK: return Key::Back;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_SPACE: return Key::Space;
        case SDLK_F12: return Key::F12;
        case SDLK_a: return Key::A;
        case SDLK_c: return Key::C;
        case SDLK_v: return Key::V;
        case SDLK_x: return Key::X;
        default: return Key::Unknown;
    }
}

// SDL counts left 1, middle 2, right 3, but here right comes before middle, so those two are
// swapped. Extra buttons shift down by one: SDL's 4 becomes 3, clear of the first three.
int MapButton(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return button - 1;
    }
}

}  // namespace

// Only a change is reported. Minimising may bring both MINIMIZED and HIDDEN, yet one Paused goes
// out; the SHOWN of a new window gives nothing because the mapper starts unpaused.
void SdlEventMapper::SetPaused(bool paused, std::vector<InputEvent>& out) {
    if (paused == paused_) return;
    paused_ = paused;
    InputEvent e;
    e.kind = paused ? InputEvent::Kind::Paused : InputEvent::Kind::Resumed;
    out.push_back(e);
}

void SdlEventMapper::Map(const SDL_Event& event, Vec2 pixelScale, Vec2 outputSize, std::vector<InputEvent>& out) {
    InputEvent e;
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            e.kind = InputEvent::Kind::Quit;
            out.push_back(e);
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            SetPaused(true, out);
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(false, out);
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    SetPaused(true, out);
                    return;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    SetPaused(false, out);
                    return;
                // SDL sends SIZE_CHANGED for resizes made by the program as well as by the user,
                // unlike RESIZED.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The new output size in pixels; window points differ on high-DPI screens.
                    e.kind = InputEvent::Kind::Resized;
                    // A Resized event carries the size in its position field.
                    e.position = outputSize;
                    out.push_back(e);
                    return;
                default:
                    return;
            }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive again as finger events; take them only once.
            if (event.button.which == SDL_TOUCH_MOUSEID) return;
            e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp;
            // With a pixel scale of 2 on both axes, a click at window point (100, 50) becomes
            // output pixel (200, 100).
            e.position = Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)).Mul(pixelScale);
            e.button = MapButton(event.button.button);
            out.push_back(e);
            return;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            e.kind = InputEvent::Kind::PointerMove;
            e.position = Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)).Mul(pixelScale);
            out.push_back(e);
            return;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
            float steps = event.wheel.preciseY;
            // FLIPPED means the system's natural scrolling has reversed the sign; negating gives
            // the same meaning on every setup.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            // A purely horizontal scroll has no vertical steps and is dropped.
            if (steps == 0.0f) return;
            e.kind = InputEvent::Kind::Wheel;
            e.wheel = steps;
            e.position = Vec2(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY)).Mul(pixelScale);
            out.push_back(e);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            // On a 1080x1920 output a finger at (0.5, 0.25) lands on pixel (540, 480). The pixel
            // scale plays no part here.
            e.kind = event.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                     : event.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                                  : InputEvent::Kind::PointerMove;
            // Finger coordinates are 0..1 of the window.
            e.position = Vec2(event.tfinger.x, event.tfinger.y).Mul(outputSize);
            out.push_back(e);
            return;
        case SDL_KEYDOWN: {
            const Key key = MapKey(event.key.keysym.sym);
            // Held keys repeat as further KEYDOWN events and are passed on, so holding Backspace
            // keeps sending it.
            if (key == Key::Unknown) return;
            e.kind = InputEvent::Kind::KeyDown;
            e.key = key;
            e.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
            // The GUI key (Command on a Mac) counts as Ctrl, so shortcuts need only one test.
            e.ctrl = (event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            out.push_back(e);
            return;
        }
        case SDL_TEXTINPUT:
            e.kind = InputEvent::Kind::TextInput;
            e.text = event.text.text;
            if (!e.text.empty()) out.push_back(e);
            return;
        default:
            return;
    }
}

}  // namespace pellino::engine::backend
