// The desktop side of the picture picker: where the pictures folder is, which files the in-app
// chooser lists, the desktop's chooser as a separate program (a stand-in script here), and
// reading, fitting and JPEG encoding of the picked picture.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/picker/DesktopFileChooser.h"
#include "platform/picker/PictureFile.h"
#include "platform/picker/PictureFolder.h"
#include "support/TempDir.h"

namespace pellino::testing {
namespace {

namespace fs = std::filesystem;
using platform::picker::DesktopFileChooser;
using platform::picker::PictureFile;
using platform::picker::PictureFolder;
using platform::picker::RgbaPicture;

// Exercises the picker's parts without a real desktop chooser: finding and listing the pictures
// folder, running a chooser program, and loading or encoding pictures. Folder lookup gets its
// environment through a function, so its cases need no process-wide changes. The Chooser fixture
// instead writes a shell script that plays the desktop program and leaves its arguments and
// environment in files, which the tests compare after polling to the end. Picture tests make their
// own JPEG from a two-coloured image, so size and colour can be checked after a round trip.
TEST(PictureFolder, FromTheEnvironmentTheUserDirsFileOrHome) {
    TempDir dir;
    fs::create_directories(dir.File("config"));
    // $HOME is written literally here, so Locate has to replace it: with HOME=/home/a the answer
    // is /home/a/Bilder.
    std::ofstream(dir.File("config/user-dirs.dirs")) << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // The cases run from the strongest source to none: the variable wins, then the user-dirs file,
    // then Pictures under HOME, and without HOME there is no folder.
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::optional<std::string> want;
    } cases[] = {
        {"the variable", {{"XDG_PICTURES_DIR", "/srv/pics"}, {"HOME", "/home/a"}}, "/srv/pics"},
        {"the user-dirs file", {{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", dir.File("config")}}, "/home/a/Bilder"},
        {"no file: ~/Pictures", {{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", dir.File("none")}}, "/home/a/Pictures"},
        {"no home", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Plays getenv: a name the case does not list comes back as nullopt, not as an empty
        // string.
        auto env = [&](const std::string& k) -> std::optional<std::string> {
            auto it = c.env.find(k);
            return it == c.env.end() ? std::nullopt : std::optional(it->second);
        };
        EXPECT_EQ(PictureFolder::Locate(env), c.want) << c.what;
    }
}

TEST(PictureFolder, ListsPngAndJpegFilesDownToTheDepthSkippingHiddenOnes) {
    TempDir dir;
    for (const char* d : {"a", "a/b", "a/b/c", ".hidden"}) fs::create_directories(dir.File(d));
    for (const char* f : {"top.PNG", "notes.txt", "a/one.jpg", "a/b/two.jpeg", "a/b/c/deep.png", ".hidden/secret.png", ".dot.png"})
        std::ofstream(dir.File(f)) << "x";
    // Following this link would list one.jpg and two.jpeg a second time under link/, and the exact
    // comparison below would fail.
    fs::create_directory_symlink(dir.File("a"), dir.File("link"));
    // Depth counts folders below the start: a/b/two.jpeg is two down and listed, a/b/c/deep.png is
    // three down and left out. The order is by path, so a/b comes before a/one.jpg.
    EXPECT_EQ(PictureFolder::List(dir.Path(), 2),
              (std::vector<std::string>{dir.File("a/b/two.jpeg"), dir.File("a/one.jpg"), dir.File("top.PNG")}));
    // Depth 0 still reads the folder itself.
    EXPECT_EQ(PictureFolder::List(dir.Path(), 0), (std::vector<std::string>{dir.File("top.PNG")}));
    // Depth 5 reaches four pictures, so the size of 2 comes from the third argument, a cap on the
    // number of results.
    EXPECT_EQ(PictureFolder::List(dir.Path(), 5, 2).size(), 2u);
    EXPECT_TRUE(PictureFolder::List(dir.File("missing")).empty());
}

class Chooser : public ::testing::Test {
protected:
    // A stand-in for the desktop's chooser: records its arguments and environment, prints its
    // answer and ends with the status given.
    DesktopFileChooser::Program Script(const std::string& answer, int status) {
        const std::string path = dir.File("chooser.sh");
        // printf repeats its format for each argument, giving one line per argument; a title split
        // at its blanks would show up as several lines.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << dir.File("args") << "\nenv > " << dir.File("env")
                            << "\nprintf '%s\\n' '" << answer << "'\nexit " << status << "\n";
        // The new file has no execute permission until this call, and the chooser starts it as a
        // program.
        chmod(path.c_str(), 0700);
        return {path, DesktopFileChooser::Kind::Zenity};
    }
    // Polls without sleeping until the program ends. After 20 seconds it gives up and returns
    // Running, which then fails the caller's comparison instead of hanging the test run.
    DesktopFileChooser::State RunToEnd(DesktopFileChooser& c) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (c.Poll() == DesktopFileChooser::State::Running && std::chrono::steady_clock::now() < end) {
        }
        return c.GetState();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    TempDir dir;
};

TEST_F(Chooser, APickedFileComesBackAndTheProgramGetsArgumentsNotAShellLine) {
    // Set before the chooser starts, because a child process normally inherits the whole
    // environment.
    setenv("PELLINO_PAYLOAD_KEY", "must-not-reach-the-chooser-0000", 1);
    // The title holds a semicolon and a command, which a shell line would split and run. As a
    // plain argument it arrives unchanged, as the recorded args show.
    DesktopFileChooser chooser(Script("/home/a/Pictures/me.jpg", 0), "Pick Image; rm -rf ~", "/home/a/Pictures");
    EXPECT_EQ(RunToEnd(chooser), DesktopFileChooser::State::Picked) << chooser.Error();
    EXPECT_EQ(chooser.Path(), "/home/a/Pictures/me.jpg");
    // The folder was given without a final slash and is passed on with one, so that it names a
    // folder to open and not a file.
    EXPECT_EQ(Read(dir.File("args")),
              "--file-selection\n--title=Pick Image; rm -rf ~\n--file-filter=Pictures | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG\n"
              "--filename=/home/a/Pictures/\n");
    // Looks for the prefix, so any other variable beginning with PELLINO_ would fail the test as
    // well.
    EXPECT_EQ(Read(dir.File("env")).find("PELLINO_"), std::string::npos);
    unsetenv("PELLINO_PAYLOAD_KEY");
}

TEST_F(Chooser, CancelFailureAndMissingProgramAreToldApart) {
    // Exit status 1 means the user cancelled; another nonzero status, such as 5 below, is a
    // failure.
    DesktopFileChooser cancelled(Script("", 1), "Pick Image", "");
    EXPECT_EQ(RunToEnd(cancelled), DesktopFileChooser::State::Cancelled);
    DesktopFileChooser broken(Script("", 5), "Pick Image", "");
    EXPECT_EQ(RunToEnd(broken), DesktopFileChooser::State::Failed);
    // Exit status 0 is not enough: the answer must also be an absolute path.
    DesktopFileChooser relative(Script("not/absolute.png", 0), "Pick Image", "");
    EXPECT_EQ(RunToEnd(relative), DesktopFileChooser::State::Failed);
    // There is no polling here, so a program that cannot be started has to be reported by the
    // constructor.
    DesktopFileChooser missing({dir.File("no-such-program"), DesktopFileChooser::Kind::KDialog}, "Pick Image", "");
    EXPECT_EQ(missing.GetState(), DesktopFileChooser::State::Failed);
    EXPECT_FALSE(missing.Error().empty());
}

TEST_F(Chooser, FoundOnlyWithADisplayAndByAbsolutePath) {
    auto script = Script("", 1);
    const char* display = std::getenv("DISPLAY");
    // The text is copied because the pointer from getenv may no longer be valid after setenv or
    // unsetenv. Later the pointer only tells whether the variable was set.
    const std::string saved = display ? display : "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland ? wayland : "";
    // Both variables go, so that the session running the tests cannot supply a display.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_FALSE(DesktopFileChooser::Find({script}));
    setenv("DISPLAY", ":99", 1);
    // The first candidate is a bare name and is passed over, although a program of that name was
    // just written; the search goes on to the absolute one.
    EXPECT_EQ(DesktopFileChooser::Find({{"chooser.sh", DesktopFileChooser::Kind::Zenity}, script})->path, script.path);
    EXPECT_FALSE(DesktopFileChooser::Find({{dir.File("none"), DesktopFileChooser::Kind::Zenity}}));
    // The environment belongs to the whole process, so later tests would see the changed display.
    // An unset variable is removed again, not set to an empty string.
    if (display) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
    if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

// Red upper half and blue lower half, fully opaque, so that a flipped picture or swapped colour
// channels would be noticed after decoding.
RgbaPicture Stripes(int w, int h) {
    RgbaPicture p{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding, four bytes per pixel: with w = 2000, the
            // pixel x = 5, y = 1 starts at byte 8020.
            auto* px = &p.pixels[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            const bool top = y < h / 2;
            px[0] = top ? 230 : 20;
            px[1] = 40;
            px[2] = top ? 20 : 230;
            px[3] = 255;
        }
    return p;
}

TEST(PictureFile, ALargePhotoIsFittedWhileReadAndSurvivesJpeg) {
    TempDir dir;
    auto jpeg = PictureFile::EncodeJpeg(Stripes(2000, 1000));
    ASSERT_TRUE(jpeg);
    ASSERT_GE(jpeg->size(), 3u);
    // FF D8 is the marker that begins a JPEG.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    std::ofstream(dir.File("photo.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                                 static_cast<std::streamsize>(jpeg->size()));
    std::string error;
    // The limit applies to the longer side and the shape is kept: 2000 by 1000 becomes 1024 by
    // 512.
    auto picture = PictureFile::Load(dir.File("photo.jpg"), 1024, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 1024);
    EXPECT_EQ(picture->height, 512);
    // The fixed 1024 is the row width checked just above.
    auto at = [&](int x, int y) { return &picture->pixels[(static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 4]; };
    // JPEG and scaling shift the values, so 180 leaves room below the 230 that was drawn. Rows 100
    // and 400 lie well away from the colour border at 256.
    EXPECT_GT(at(500, 100)[0], 180);  // red above
    EXPECT_GT(at(500, 400)[2], 180);  // blue below
    // A small picture is not enlarged.
    auto pixel = PictureFile::Load(PELLINO_TEST_FIXTURE_DIR "/server/pixel.png", 1024, error);
    ASSERT_TRUE(pixel) << error;
    EXPECT_LE(pixel->width, 16);
}

TEST(PictureFile, NonPicturesAndMissingFilesAreRefusedWithAReason) {
    TempDir dir;
    // The name says PNG but the content does not, so the refusal has to come from the bytes.
    std::ofstream(dir.File("fake.png")) << "GIF89a not a png";
    std::string error;
    EXPECT_FALSE(PictureFile::Load(dir.File("fake.png"), 1024, error));
    EXPECT_EQ(error, "only PNG and JPEG pictures can be used");
    EXPECT_FALSE(PictureFile::Load(dir.File("missing.png"), 1024, error));
    EXPECT_FALSE(error.empty());
    // A truncated JPEG.
    auto jpeg = PictureFile::EncodeJpeg(Stripes(64, 64));
    ASSERT_TRUE(jpeg);
    // The start marker survives in these 20 bytes, but no picture data does, so the failure has to
    // come from decoding.
    jpeg->resize(20);
    EXPECT_FALSE(PictureFile::Decode(*jpeg, 1024, error));
}

}  // namespace
}  // namespace pellino::testing
