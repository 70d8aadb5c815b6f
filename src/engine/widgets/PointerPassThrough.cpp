/*
 * Walks up the parents of a structural widget and gives the down, up or click to the owner it
 * finds, looking that owner up afresh for each event.
 */
#include "engine/widgets/PointerPassThrough.h"

#include <typeinfo>

#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/ToggleGroup.h"

namespace pellino::engine {

bool IsPointerPassThrough(const Node& n) {
    return dynamic_cast<const LayoutGroup*>(&n) || dynamic_cast<const FadeGroup*>(&n) ||
           dynamic_cast<const ToggleGroup*>(&n) || dynamic_cast<const ScrollList*>(&n);
}

Node* PointerOwnerAbove(const Node& node) {
    for (Node* n = node.Parent(); n != nullptr; n = n->Parent()) {
        const auto& t = typeid(*n);
        // typeid compares exact classes, so a subclass of Image such as Selectable ends the walk,
        // while plain pictures are stepped over.
        if (t == typeid(Node) || t == typeid(Image) || t == typeid(Text) || IsPointerPassThrough(*n)) continue;
        // The first candidate decides: if it cannot take input the event is dropped, not offered
        // to an ancestor further up.
        if (!n->Interactable() || !n->ActiveInHierarchy() || n->IsDestroyed()) return nullptr;
        return n;
    }
    return nullptr;
}

void PassPointerDown(const Node& from, const PointerEvent& e) {
    if (Node* o = PointerOwnerAbove(from)) o->OnPointerDown(e);
}

void PassPointerUp(const Node& from, const PointerEvent& e) {
    if (Node* o = PointerOwnerAbove(from)) o->OnPointerUp(e);
}

void PassPointerClick(const Node& from, const PointerEvent& e) {
    if (Node* o = PointerOwnerAbove(from)) o->OnPointerClick(e);
}

}  // namespace pellino::engine
