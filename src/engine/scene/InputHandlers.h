#pragma once
// Optional interfaces a Node subclass adds (by also deriving from them) to
// take part in input routing beyond down / up / click.
//
// Focusable: keyboard input goes to the focused node. A pointer down on a
// focusable node (or inside one) that FocusOnPress() focuses it; a down
// elsewhere clears the focus. While a node with WantsTextInput() is focused,
// the backend's text entry is on. SceneManager::SetFocus focuses from code.
//
// Tab / Shift+Tab move the focus among the focusable nodes that accept it,
// in layout order, within the topmost modal layer only (see SceneManager).
// The engine draws a focus ring around the focused node while
// ShowsFocusRing().
// DragHandler: when the pointer moves farther than the drag threshold after a
// down, the nearest DragHandler among the pressed node and its ancestors gets
// the drag (scroll lists), and the pressed node gets no click. The wheel goes
// to the nearest DragHandler under the pointer.
#include <string_view>

#include "engine/Backend.h"
#include "engine/Node.h"

namespace pellino::engine {

class Focusable {
public:
    virtual ~Focusable() = default;
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    // Return true when the key was used (Escape/Back not used here goes on
    // to the back-key handlers; Tab not used moves the focus on).
    virtual bool OnKeyDown(const InputEvent& /*key*/) { return false; }
    virtual void OnTextInput(std::string_view /*utf8*/) {}
    virtual bool WantsTextInput() const { return true; }
    // Whether the node takes the focus now (interactable, not greyed out).
    virtual bool AcceptsFocus() const { return true; }
    // A pointer press focuses it (fields); buttons and toggles are focused
    // from the keyboard only, so a tap leaves no ring behind.
    virtual bool FocusOnPress() const { return true; }
    virtual bool ShowsFocusRing() const { return true; }
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEvent& /*e*/) {}
    virtual void OnDrag(const PointerEvent& /*e*/, Vec2 /*deltaCanvas*/) {}
    virtual void OnEndDrag(const PointerEvent& /*e*/) {}
    // Positive steps = wheel up.
    virtual void OnScroll(Vec2 /*positionCanvas*/, float /*steps*/) {}
};

}  // namespace pellino::engine
