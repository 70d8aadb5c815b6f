// `cmake --install` into a temporary prefix: the installed tree has the binaries, the assets,
// the desktop entry and the icon, and the installed client draws with the installed assets
// (not the source tree's) when started from elsewhere.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/SignedPackage.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using pellino::test::RunProgram;

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The pixel at (x, y) of a PNG file; nothing when it cannot be read.
std::optional<Rgb> PixelOf(const fs::path& file, int x, int y) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
    if (x >= static_cast<int>(image.width) || y >= static_cast<int>(image.height)) return std::nullopt;
    std::size_t i = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3;
    return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
}

// Runs the installed client headless from `cwd`, without PELLINO_ASSET_DIR; its exit status.
// A fresh data folder per run, so nothing drawn by an earlier run is reused.
int Screenshot(const fs::path& binary, const TempDir& work, const fs::path& out) {
    std::string command = "cd '" + work.Path() + "' && env -u PELLINO_ASSET_DIR PELLINO_PAYLOAD_KEY=install-test-key-0123456789abcde '" +
                          binary.string() + "' --headless --data-dir '" + (out.string() + ".data") + "' --scene _Splash --screenshot '" +
                          out.string() + "' --at 0.5 >/dev/null 2>'" + work.File("stderr") + "'";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(Install, InstalledTreeAndItsClientUseTheInstalledAssets) {
    TempDir prefix, work;
    ASSERT_EQ(RunProgram({PELLINO_CMAKE_COMMAND, "--install", PELLINO_BUILD_DIR, "--prefix", prefix.Path()}), 0);
    const fs::path p = prefix.Path();
    for (const char* file : {"bin/pellino", "bin/pellino-server", "share/pellino/assets/screens/_Splash.json",
                             "share/pellino/assets/fonts/LICENSE", "share/applications/pellino.desktop",
                             "share/icons/hicolor/scalable/apps/pellino.svg"})
        EXPECT_TRUE(fs::is_regular_file(p / file)) << file;
    // The folder READMEs stay in the source tree.
    for (const auto& entry : fs::recursive_directory_iterator(p / "share/pellino"))
        EXPECT_NE(entry.path().extension(), ".md") << entry.path();
    std::string desktop = TempDir::ReadAll((p / "share/applications/pellino.desktop").string());
    EXPECT_NE(desktop.find("\nExec=pellino\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=pellino\n"), std::string::npos);

    const fs::path shot = work.File("installed.png");
    ASSERT_EQ(Screenshot(p / "bin/pellino", work, shot), 0) << TempDir::ReadAll(work.File("stderr"));
    auto before = PixelOf(shot, 20, 20);
    ASSERT_TRUE(before);

    // The same client with the installed background replaced by plain magenta draws magenta: the
    // picture comes from the installed tree.
    TempDir::Write((p / "share/pellino/assets/sprites/background.svg").string(),
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 900 1600\" width=\"900\" height=\"1600\">"
                   "<rect width=\"900\" height=\"1600\" fill=\"#FF00FF\"/></svg>");
    const fs::path magentaShot = work.File("magenta.png");
    ASSERT_EQ(Screenshot(p / "bin/pellino", work, magentaShot), 0) << TempDir::ReadAll(work.File("stderr"));
    auto after = PixelOf(magentaShot, 20, 20);
    ASSERT_TRUE(after);
    EXPECT_GT(after->r, 200);
    EXPECT_LT(after->g, 60);
    EXPECT_GT(after->b, 200);
    EXPECT_LT(before->r - before->g, 60) << "the installed background is not magenta to begin with";
}
