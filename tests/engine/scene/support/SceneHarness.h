#pragma once
// SceneHarness: the real engine, headless backend, resources and scene
// manager in one object, for tests that drive screens.
//
//   SceneHarness h;                          // real assets, 540 x 960 window
//   ASSERT_TRUE(h.Load("_Splash"));
//   h.Advance(1.5);                          // exactly 1.5 s of virtual time
//   EXPECT_TRUE(h.Click("BtnLogin"));        // through real input routing
//   h.SaveScreenshot(dir.File("splash.png"));  // dir: a TempDir
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneManager.h"

namespace pellino::engine::testing {

class SceneHarness {
public:
    struct Options {
        std::filesystem::path assetDir;  // empty = the repository's assets/
        int width = 540;
        int height = 960;
        // Registers extra layout types (widgets, controllers) before loading.
        std::function<void(TypeRegistry&)> registerTypes;
    };

    SceneHarness();
    explicit SceneHarness(Options options);
    ~SceneHarness();
    SceneHarness(const SceneHarness&) = delete;
    SceneHarness& operator=(const SceneHarness&) = delete;

    Engine& GetEngine() { return *engine_; }
    HeadlessBackend& Backend() { return *backend_; }
    Resources& Res() { return *resources_; }
    SceneManager& Scenes() { return *scenes_; }
    Canvas& GetCanvas() { return scenes_->GetCanvas(); }

    // Loads a scene at once (errors in the result).
    LoadResult Load(const std::string& scene);
    // An empty scene named "_Blank", for tests that build their own nodes:
    // they do not change when the program's screens do.
    LoadResult LoadBlank();
    // Runs frames (at most 1/60 s each) until exactly `seconds` have passed.
    void Advance(double seconds);
    // One frame of 1/60 s.
    void Frame() { Advance(1.0 / 60.0); }

    // First node of that name in the scene, then in the persistent root
    // (inactive nodes included); a name with '/' is a path from the scene root.
    Node* Find(std::string_view name) const;
    template <class T>
    T* FindAs(std::string_view name) const {
        return dynamic_cast<T*>(Find(name));
    }
    // Canvas point at the centre of a node's rectangle.
    Vec2 CenterOf(const Node& node) const;
    // Presses and releases the pointer on the centre of the named node and
    // runs one frame. False when the node is missing or hidden, or another
    // node would get the click there.
    bool Click(std::string_view name);
    // Down and up at a canvas point, then one frame.
    void ClickAt(Vec2 canvasPoint);
    void PressKey(Key key);
    void TypeText(std::string utf8);

    // Draws the current state and reads the pixels back.
    PixelImage RenderFrame();
    bool SaveScreenshot(const std::string& path);

private:
    std::unique_ptr<HeadlessBackend> backend_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<SceneManager> scenes_;
};

}  // namespace pellino::engine::testing
