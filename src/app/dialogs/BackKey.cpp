/*
 * Turns the back key into a press of a shown screen's own button. Add gives the engine one
 * listener for the screen and files the screen's handle under the same id in a shared map; the
 * listener reads that map to learn whether another registered screen is drawn over its own. It
 * returns false to pass the key on and true once the key is used. Remove takes both records away
 * again.
 */
#include "app/dialogs/BackKey.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "engine/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"

namespace pellino::app {

namespace {

// The screens registered now, by listener id.
std::map<std::uint64_t, engine::NodeHandle>& Screens() {
    static std::map<std::uint64_t, engine::NodeHandle> screens;
    return screens;
}

std::vector<const engine::Node*> PathFromRoot(const engine::Node& n) {
    std::vector<const engine::Node*> path;
    for (const engine::Node* at = &n; at != nullptr; at = at->Parent()) path.push_back(at);
    std::reverse(path.begin(), path.end());
    return path;
}

// Whether a is drawn over b: a node over its parent, a later sibling over an earlier one.
// Nodes under different roots are not compared.
bool DrawnOver(const engine::Node& a, const engine::Node& b) {
    const auto pa = PathFromRoot(a);
    const auto pb = PathFromRoot(b);
    if (pa.front() != pb.front()) return false;
    size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
    // One path is the start of the other, so the longer one belongs to a descendant, which is
    // drawn on top. For the same node the lengths are equal and the answer is false.
    if (i == pa.size() || i == pb.size()) return pa.size() > pb.size();
    // For root/A/x against root/B, with A at sibling index 0 and B at 1, the paths part at i = 1
    // and 0 > 1 is false: x lies under B.
    return pa[i]->SiblingIndex() > pb[i]->SiblingIndex();
}

// A screen shown over this one has the key, even when it was registered first (a screen
// brought to the front later).
bool Covered(std::uint64_t self, const engine::Node& screen) {
    for (const auto& [id, other] : Screens())
        if (id != self && other && other->ActiveInHierarchy() && DrawnOver(*other, screen)) return true;
    return false;
}

}  // namespace

std::uint64_t BackKey::Add(engine::Node& screen, engine::Button& back) {
    auto* engine = engine::Engine::TryInstance();
    if (engine == nullptr) return 0;
    auto screenHandle = screen.GetHandle();
    auto backHandle = back.GetHandleAs<engine::Button>();
    // The id exists only once AddBackKeyListener has returned, so the handler shares this cell and
    // reads its own id from it when a key arrives.
    auto id = std::make_shared<std::uint64_t>(0);
    *id = engine->AddBackKeyListener([screenHandle, backHandle, id] {
        if (!screenHandle || !screenHandle->ActiveInHierarchy()) return false;
        if (auto* scenes = engine::SceneManager::TryInstance(); scenes && scenes->ActiveSceneName() == "_Game")
            return false;
        if (Covered(*id, *screenHandle)) return false;
        auto* dialogs = ApplicationDialogManager::TryInstance();
        if (dialogs != nullptr) {
            auto& question = dialogs->ConfirmationDialog();
            if (question.ActiveInHierarchy() && question.CloseButton().ActiveInHierarchy()) {
                question.CloseButton().Press();
                return true;
            }
        }
        if (backHandle && backHandle->ActiveInHierarchy() && backHandle->IsInteractable()) {
            backHandle->Press();
            return true;
        }
        // The screen is on top but its button cannot be pressed, so the dialog layer decides;
        // without that layer the key is swallowed.
        if (dialogs != nullptr) return dialogs->OnBackKey();
        return true;
    });
    Screens()[*id] = screenHandle;
    return *id;
}

void BackKey::Remove(std::uint64_t& id) {
    if (id == 0) return;
    Screens().erase(id);
    if (auto* engine = engine::Engine::TryInstance()) engine->RemoveBackKeyListener(id);
    id = 0;
}

}  // namespace pellino::app
