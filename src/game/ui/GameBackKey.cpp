#include "game/ui/GameBackKey.h"

#include <array>

#include "app/dialogs/DataLoaderDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "app/dialogs/PopDialog.h"
#include "engine/widgets/Button.h"

namespace pellino::gameui {

using namespace engine;

namespace {
bool IsLoader(const Node& n) {
    return dynamic_cast<const app::LoaderDialogController*>(&n) || dynamic_cast<const app::DataLoaderDialogController*>(&n);
}

// A dialog carries its pop-in animation on itself or on its panel.
bool IsDialog(const Node& n) {
    for (const auto& child : n.Children()) {
        if (dynamic_cast<const app::PopDialog*>(child.get())) return true;
        for (const auto& grandChild : child->Children())
            if (dynamic_cast<const app::PopDialog*>(grandChild.get())) return true;
    }
    return false;
}

// The open dialog (or blocking loader) drawn on top of everything under `layer`: later
// siblings are drawn above earlier ones, so the walk goes from the last child back.
Node* TopDialog(Node& layer) {
    for (size_t i = layer.ChildCount(); i-- > 0;) {
        Node* child = layer.ChildAt(i);
        if (!child || !child->ActiveSelf() || child->IsDestroyed()) continue;
        if (IsLoader(*child) || IsDialog(*child)) return child;
        if (Node* inner = TopDialog(*child)) return inner;
    }
    return nullptr;
}

Button* UsableButton(Node& dialog, std::string_view name) {
    auto* b = dialog.FindDeepAs<Button>(name);
    return b && b->ActiveInHierarchy() && b->IsInteractable() ? b : nullptr;
}
}  // namespace

GameBackKey::GameBackKey(std::string name) : Node(std::move(name)) {}

GameBackKey::~GameBackKey() { Unlisten(); }

std::unique_ptr<Node> GameBackKey::CloneSelf() const {
    auto copy = std::make_unique<GameBackKey>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void GameBackKey::OnEnable() {
    if (listener_ != 0) return;
    // The back key comes from the running engine: without one this stops loudly.
    listener_ = Engine::Instance().AddBackKeyListener([this] { return OnBackKey(); });
}

void GameBackKey::OnDisable() { Unlisten(); }

void GameBackKey::Unlisten() {
    if (listener_ == 0) return;
    // A screen torn down after the engine: its listeners went with it, so there is nothing to remove.
    if (auto* engine = Engine::TryInstance()) engine->RemoveBackKeyListener(listener_);
    listener_ = 0;
}

bool GameBackKey::OnBackKey() {
    Node* root = this;
    while (root->Parent()) root = root->Parent();
    if (Node* dialog = TopDialog(*root)) {
        if (IsLoader(*dialog)) return true;  // waiting for something: the key waits too
        // The dialog's own way out: its close button, else cancel, else its single action, else its
        // way back to the lobby (which asks first where leaving closes something).
        for (std::string_view name : std::array<std::string_view, 4>{"BtnClose", "BtnCancel", "BtnAction", "BtnBackToLobby"})
            if (Button* b = UsableButton(*dialog, name)) {
                b->OnClick.Invoke();
                return true;
            }
        dialog->SetActive(false);
        return true;
    }
    if (auto* menu = root->FindDeepAs<Button>("BtnMenu"); menu && menu->ActiveInHierarchy() && menu->IsInteractable())
        menu->OnClick.Invoke();
    return true;
}

}  // namespace pellino::gameui
