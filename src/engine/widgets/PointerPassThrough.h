#pragma once
// Structural widgets (layout groups, fade groups, toggle groups, the scroll
// list's viewport) have no press behaviour of their own. The input routing
// hands a press on a plain picture to its nearest non-plain ancestor, which
// can be one of these; they pass it on to the nearest ancestor above them
// that has press behaviour (a button around an icon row, a controller), so
// the row does not swallow the button's clicks.
#include "engine/Node.h"

namespace pellino::engine {

// True for the structural widget classes above.
bool IsPointerPassThrough(const Node& node);
// Nearest ancestor that is neither a plain Node, Image or Text nor a
// structural widget, and can take input now; nullptr when there is none.
Node* PointerOwnerAbove(const Node& node);

void PassPointerDown(const Node& from, const PointerEvent& e);
void PassPointerUp(const Node& from, const PointerEvent& e);
void PassPointerClick(const Node& from, const PointerEvent& e);

}  // namespace pellino::engine
