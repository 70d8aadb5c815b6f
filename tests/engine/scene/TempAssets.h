#pragma once
// A throw-away asset folder for tests: the real sprites, fonts and sounds
// (linked) plus layout files written by the test.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace pellino::engine::testing {

class TempAssets {
public:
    TempAssets() : dir_(temp_.Path()) {
        std::filesystem::create_directories(dir_ / "screens" / "prefabs");
        const std::filesystem::path real = PELLINO_TEST_ASSET_DIR;
        for (const char* sub : {"sprites", "fonts", "sounds", "text"})
            if (std::filesystem::exists(real / sub)) std::filesystem::create_directory_symlink(real / sub, dir_ / sub);
    }
    const std::filesystem::path& Dir() const { return dir_; }
    // Writes <dir>/screens/<relative>.
    void WriteScreen(const std::string& relative, const std::string& text) const {
        const auto path = dir_ / "screens" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

private:
    TempDir temp_;
    std::filesystem::path dir_;
};

// Real sprites and fonts with a blank "_Login" screen (the background only), for tests that need a
// loaded scene to build their own layout into: the program's own screens need their controllers.
inline const std::filesystem::path& BlankSceneAssets() {
    static const TempAssets assets;
    static const bool written = (assets.WriteScreen("_Login.json", R"({"type": "Node", "name": "_Login", "children": [
  {"type": "Image", "name": "Background", "sprite": "background", "stretch": true, "raycastTarget": false}]})"),
                                 true);
    (void)written;
    return assets.Dir();
}

}  // namespace pellino::engine::testing
