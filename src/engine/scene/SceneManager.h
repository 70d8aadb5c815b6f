#pragma once
// SceneManager: the scene layer of the engine (it is the engine's
// EngineHooks).
//
// Tree: one canvas root sized to the canvas holds the loaded scene (first
// child) and the persistent root (last child, drawn on top: dialogs and
// services that survive loads). Scenes "_Splash", "_Login", "_Lobby" and
// "_Game" are built from assets/screens/<name>.json; LoadScene takes effect
// at the end of the frame, and a load whose file or parts are broken keeps
// the current scene and reports "<file>: <part>" lines.
//
// Frame work: input (pointer routing, keyboard focus, back key, window
// resize), FixedUpdate and Update over active nodes (Start first), deferred
// scene loads, then drawing in sibling order, depth first, with group alpha
// and clipping.
//
// Pointer routing: a down goes to the topmost raycast target under the
// pointer (later in draw order = on top; clipping parents hide what is
// outside them; a fade group can let the pointer through). Plain Node, Image
// and Text nodes pass the event up to the nearest ancestor of another class
// (a button, a pawn, a controller). The node pressed captures the pointer: it
// gets the up wherever that happens, and a click when the up lands on it
// again. Nodes that are not interactable block but receive nothing.
//
// Keyboard focus: keys and text go to the focused node (see Focusable).
// Tab / Shift+Tab move it, in layout order, among the focusable nodes that
// accept it in the topmost modal layer: the nodes drawn after the topmost
// active raycast target that covers the whole canvas (a dialog's backdrop, a
// screen's background). What lies behind such a backdrop cannot be reached
// with the pointer, so it is not reached with Tab either, and a focused node
// that a newly opened dialog covers loses the focus at the next frame.
// Enter and Space go to the focused node (a button presses, a field
// submits); Escape and the back key not used by it go to the engine's
// back-key listeners. The focused node gets a focus ring drawn around it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/Node.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/LayoutLoader.h"
#include "engine/scene/TypeRegistry.h"

namespace pellino::engine {

class Resources;
class Focusable;

struct LoadResult {
    bool ok = false;
    std::vector<std::string> errors;  // "<file>: <part>" lines
    explicit operator bool() const { return ok; }
};

class SceneManager final : public EngineHooks {
public:
    static SceneManager& Instance();  // asserts that one exists
    static SceneManager* TryInstance();

    // Registers itself as the engine's hooks (and unregisters on destruction).
    SceneManager(Engine& engine, Backend& backend, Resources& resources);
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    TypeRegistry& Types() { return types_; }
    Canvas& GetCanvas() { return canvas_; }
    // The UI scale (see Canvas::SetScaleFactor), applied to the layout now.
    void SetScaleFactor(float factor);
    Backend& GetBackend() { return backend_; }

    // ---- scenes ---------------------------------------------------------
    // Loads assets/screens/<name>.json at the end of the current frame (at
    // once when no frame is running). A later request in the same frame wins.
    void LoadScene(std::string name);
    // Loads right away (start-up, tests). On failure the current scene stays.
    LoadResult LoadSceneNow(const std::string& name);
    // Loads a scene built from a layout object instead of a file, at once
    // (tests and tools: a blank screen that does not follow the program's).
    LoadResult LoadSceneFromLayout(const std::string& name, const nlohmann::json& layout);
    const std::string& ActiveSceneName() const { return sceneName_; }
    // The loaded scene's root (nullptr before the first load).
    Node* SceneRoot() const;
    // Children of this node survive scene loads.
    Node& PersistentRoot() const { return *persistentRoot_; }
    // Moves a node (and its subtree) under the persistent root.
    void DontDestroyOnLoad(Node& node);
    // Errors of the most recent failed load (empty after a good one).
    const std::vector<std::string>& LastLoadErrors() const { return lastErrors_; }
    using ListenerId = uint64_t;
    // Called after each successful load with the scene name.
    ListenerId AddSceneLoadedListener(std::function<void(const std::string&)> fn);
    void RemoveSceneLoadedListener(ListenerId id);

    // ---- templates ------------------------------------------------------
    // Builds assets/screens/prefabs/<path>.json as the last child of parent.
    // nullptr (errors logged, and recorded in the current load if any) when
    // the file or a part is broken.
    Node* Instantiate(std::string_view prefabPath, Node& parent);
    template <class T>
    T* InstantiateAs(std::string_view prefabPath, Node& parent) {
        return dynamic_cast<T*>(Instantiate(prefabPath, parent));
    }
    // Builds a layout object (not from a file) under parent; tests and tools.
    Node* BuildFromJson(const nlohmann::json& layout, Node& parent, std::string fileLabel,
                        std::vector<std::string>* errors = nullptr);
    LayoutLoader& Loader() { return loader_; }

    // ---- input ----------------------------------------------------------
    // Topmost raycast target at a canvas point (nullptr when none), and the
    // node that would receive the event there after passing it up.
    Node* RaycastAt(Vec2 canvasPoint) const;
    Node* ReceiverAt(Vec2 canvasPoint) const;
    // Handles one event as if the backend had delivered it.
    void HandleEvent(const InputEvent& event);
    // Keyboard focus (nullptr clears). Only nodes that are Focusable accept.
    void SetFocus(Node* node);
    Node* Focused() const { return focus_.Get(); }
    // The nodes Tab moves among now, in order (see above).
    std::vector<Node*> FocusOrder() const;
    // Whether the node is active and lies in the topmost modal layer (drawn
    // after its backdrop).
    bool InFocusLayer(const Node& node) const;
    // Colours of the focus ring (a bright band with a dark rim for contrast).
    void SetFocusRingColors(Color ring, Color rim) {
        focusRing_ = ring;
        focusRim_ = rim;
    }
    // Pointer moves farther than this (canvas units) start a drag.
    void SetDragThreshold(float units) { dragThreshold_ = units; }
    // Re-reads window size and safe area; re-lays out when they changed.
    void RefreshLayout(bool force = false);

    // ---- EngineHooks ----------------------------------------------------
    void DispatchInput() override;
    void FixedUpdate(float fixedDeltaTime) override;
    void Update(float deltaTime) override;
    void LateUpdate() override;
    void Draw() override;
    void EndOfFrame() override;

    // Draws the frame into the backend's renderer (Draw does this and then
    // presents when PresentAfterDraw is on).
    void Render();
    void SetPresentAfterDraw(bool on) { presentAfterDraw_ = on; }
    // Off: the Draw hook draws nothing (simulations; screenshots still Render).
    void SetDrawEnabled(bool on) { drawEnabled_ = on; }

private:
    void RouteInput(const InputEvent& e);
    void PointerDown(Vec2 canvas, int button);
    void PointerMove(Vec2 canvas);
    void PointerUp(Vec2 canvas, int button);
    void KeyDown(const InputEvent& e);
    void MoveFocus(bool backwards);
    // Drops a focus that the topmost modal layer covers.
    void DropCoveredFocus();
    void CollectFocusLayer(Node& node, const Transform2D& parentWorld, float alpha, std::vector<Node*>& out) const;
    // Whether the node's rectangle (world transform given) covers the canvas.
    bool CoversCanvas(const Node& node, const Transform2D& world) const;
    void DrawFocusRing(Renderer& r, const Node& node, const Transform2D& px, float alpha) const;
    void DrawTree(Node& node, const Transform2D& parentPixels, float parentAlpha);
    Node* RaycastIn(Node& node, Vec2 point) const;
    void LayoutRoots();
    // Shows a built scene root in place of the current scene.
    void ShowScene(std::unique_ptr<Node> root, const std::string& name);

    Engine& engine_;
    Backend& backend_;
    Resources& resources_;
    TypeRegistry types_;
    LayoutLoader loader_;
    Canvas canvas_;
    std::unique_ptr<Node> canvasRoot_;
    Node* persistentRoot_ = nullptr;
    std::string sceneName_;
    std::optional<std::string> pendingLoad_;
    std::vector<std::string> lastErrors_;
    ListenerId nextListener_ = 1;
    std::vector<std::pair<ListenerId, std::function<void(const std::string&)>>> loadedListeners_;

    // Pointer state.
    NodeHandle pressed_;
    NodeHandle pressHit_;
    NodeHandle sceneRoot_;
    Vec2 pressPoint_;
    Vec2 lastPointer_;
    bool pointerDown_ = false;
    NodeHandle dragging_;
    bool dragStarted_ = false;
    float dragThreshold_ = 12.0f;
    NodeHandle focus_;
    bool textInputOn_ = false;
    Color focusRing_{1.0f, 0.79f, 0.24f, 1.0f};   // the game's gold
    Color focusRim_{0.106f, 0.094f, 0.22f, 0.55f};  // the dialogs' deep indigo
    bool presentAfterDraw_ = true;
    bool drawEnabled_ = true;
    SceneManager* previous_ = nullptr;
};

}  // namespace pellino::engine
