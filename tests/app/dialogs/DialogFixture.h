#pragma once
// A headless run with the dialog manager on the persistent root, as the first scene
// makes it. Extra layout types (the game screens) can be registered on top.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SceneHarness.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/DialogTypes.h"
#include "engine/scene/TypeRegistry.h"
#include "support/TempDir.h"

namespace pellino::testing {

// An asset folder with the real art, sounds, fonts, texts and templates (linked) and
// four plain scenes of the real names, so the overlays are tested apart from the
// screens that later fill those scenes.
class OverlayAssets {
public:
    OverlayAssets() : dir_(temp_.Path()) {
        std::filesystem::create_directories(dir_ / "screens");
        const std::filesystem::path real = PELLINO_TEST_ASSET_DIR;
        for (const char* sub : {"sprites", "fonts", "sounds", "text", "data"})
            if (std::filesystem::exists(real / sub)) std::filesystem::create_directory_symlink(real / sub, dir_ / sub);
        std::filesystem::create_directory_symlink(real / "screens" / "prefabs", dir_ / "screens" / "prefabs");
        for (const char* scene : {"_Splash", "_Login", "_Lobby", "_Game"}) {
            std::ofstream(dir_ / "screens" / (std::string(scene) + ".json"))
                << R"({"type": "Node", "name": ")" << scene
                << R"(", "children": [{"type": "Image", "name": "Background", "sprite": "background", "stretch": true, "raycastTarget": false}]})";
        }
    }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    TempDir temp_;
    std::filesystem::path dir_;
};

class DialogFixture : public ::testing::Test {
protected:
    using Harness = engine::testing::SceneHarness;

    static Harness::Options MakeOptions(const OverlayAssets& assets, std::function<void(engine::TypeRegistry&)> extra) {
        Harness::Options o;
        o.assetDir = assets.Dir();
        o.registerTypes = [extra = std::move(extra)](engine::TypeRegistry& r) {
            app::RegisterDialogTypes(r);
            if (extra) extra(r);
        };
        return o;
    }

    explicit DialogFixture(std::function<void(engine::TypeRegistry&)> extra = {})
        : h(std::make_unique<Harness>(MakeOptions(assets, std::move(extra)))) {}

    void SetUp() override {
        ASSERT_TRUE(h->Load("_Lobby")) << Errors();
        manager = app::ApplicationDialogManager::Create(h->Scenes());
        ASSERT_NE(manager, nullptr) << "dialog layout failed to build";
        h->Frame();
        ASSERT_EQ(app::ApplicationDialogManager::TryInstance(), manager);
    }

    std::string Errors() const {
        std::string out;
        for (const auto& e : h->Scenes().LastLoadErrors()) out += e + "\n";
        return out;
    }

    // A click through the real input routing on the centre of a node.
    void ClickNode(const engine::Node& node) {
        h->ClickAt(h->CenterOf(node));
    }

    OverlayAssets assets;
    std::unique_ptr<Harness> h;
    app::ApplicationDialogManager* manager = nullptr;
};

}  // namespace pellino::testing
