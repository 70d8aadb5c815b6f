/*
 * Builds the engine on a headless backend and drives it the way a player would: it loads scenes,
 * moves time on, and sends clicks, keys and text. Input is given to the backend first, and one
 * frame is then run so that the engine handles it. Time moves only through Advance, which makes
 * runs repeatable.
 */
#include "SceneHarness.h"

#include <cassert>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace pellino::engine::testing {

SceneHarness::SceneHarness() : SceneHarness(Options{}) {}

SceneHarness::SceneHarness(Options options) {
    if (options.assetDir.empty()) options.assetDir = PELLINO_DEFAULT_ASSET_DIR;
    BackendOptions bo;
    bo.width = options.width;
    bo.height = options.height;
    bo.assetDir = options.assetDir.string();
    backend_ = CreateHeadlessBackend(bo);
    if (!backend_) throw std::runtime_error("headless backend could not start");
    engine_ = std::make_unique<Engine>();
    resources_ = std::make_unique<Resources>(options.assetDir);
    resources_->SetFontService(&backend_->Fonts());
    // Built from the three objects above, so it comes last here and is the first to be released in
    // the destructor.
    scenes_ = std::make_unique<SceneManager>(*engine_, *backend_, *resources_);
    // Has to happen before any load, because layouts look their types up by name.
    if (options.registerTypes) options.registerTypes(scenes_->Types());
}

SceneHarness::~SceneHarness() {
    // Scene objects first: their destructors talk to the engine's scheduler.
    scenes_.reset();
    resources_.reset();
    engine_.reset();
    backend_.reset();
}

LoadResult SceneHarness::Load(const std::string& scene) { return scenes_->LoadSceneNow(scene); }

LoadResult SceneHarness::LoadBlank() {
    return scenes_->LoadSceneFromLayout("_Blank", nlohmann::json{{"name", "_Blank"}});
}

void SceneHarness::Advance(double seconds) {
    if (seconds <= 0) return;
    // The backend clock and the engine move by the same amount, so both agree on the time; zero or
    // negative steps leave both untouched.
    backend_->AdvanceClock(seconds);
    engine_->AdvanceBy(seconds);
}

Node* SceneHarness::Find(std::string_view name) const {
    if (Node* root = scenes_->SceneRoot()) {
        if (name.find('/') != std::string_view::npos) {
            if (Node* n = root->Find(name)) return n;
        } else if (root->Name() == name) {
            return root;
        } else if (Node* n = root->FindDeep(name)) {
            return n;
        }
    }
    Node& persistent = scenes_->PersistentRoot();
    return name.find('/') != std::string_view::npos ? persistent.Find(name) : persistent.FindDeep(name);
}

Vec2 SceneHarness::CenterOf(const Node& node) const { return node.LocalToWorld(node.LocalRect().Center()); }

bool SceneHarness::Click(std::string_view name) {
    Node* node = Find(name);
    if (!node || !node->ActiveInHierarchy()) return false;
    const Vec2 point = CenterOf(*node);
    // The click counts only when the named node (or a child of it that
    // passes the event up to it) is what the pointer lands on.
    Node* receiver = scenes_->ReceiverAt(point);
    bool reaches = false;
    // Climbs from the node that was hit: a label lying on a button still counts as hitting the
    // button.
    for (Node* n = receiver; n != nullptr; n = n->Parent())
        if (n == node) reaches = true;
    // The other direction: a label may be named while the button around it takes the click. With
    // no receiver at all, neither loop matches and the click is refused.
    if (!reaches) {
        for (Node* n = node; n != nullptr; n = n->Parent())
            if (n == receiver) reaches = true;
    }
    if (!reaches) return false;
    ClickAt(point);
    return true;
}

void SceneHarness::ClickAt(Vec2 canvasPoint) {
    backend_->Click(GetCanvas().CanvasToPixels(canvasPoint));
    Frame();
}

void SceneHarness::PressKey(Key key) {
    backend_->PressKey(key);
    Frame();
}

void SceneHarness::TypeText(std::string utf8) {
    backend_->TypeText(std::move(utf8));
    Frame();
}

PixelImage SceneHarness::RenderFrame() {
    // Draws without advancing time, so a screenshot does not move animations on.
    scenes_->Render();
    PixelImage img;
    backend_->GetRenderer().ReadPixels(img);
    return img;
}

bool SceneHarness::SaveScreenshot(const std::string& path) {
    PixelImage img = RenderFrame();
    // An empty image is reported as failure before any file is written.
    return !img.Empty() && backend_->SavePng(img, path);
}

}  // namespace pellino::engine::testing
