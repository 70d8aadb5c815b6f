/*
 * Exercises the windowless backend through its public interfaces: drawing, textures, clips, PNG
 * files, clock, scripted input and audio log. The fixture gives each test a new 64x48 backend;
 * drawing tests issue calls on its renderer, read the frame back and compare single pixels with
 * values worked out by hand. Time moves only through AdvanceClock and input comes only from queued
 * events, so results do not depend on the machine's speed.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "engine/backend/common/ImageFiles.h"
#include "support/TempDir.h"

namespace pellino::engine {
namespace {

struct Rgba {
    int r, g, b, a;
};

// Pixels are stored row by row with four bytes each: in a 64-pixel-wide frame, (15, 15) starts at
// byte (15 * 64 + 15) * 4 = 3900. There is no bounds check, so x and y have to lie inside the
// image.
Rgba At(const PixelImage& img, int x, int y) {
    const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Checks each channel separately so that a failure shows which one is off; the tolerance absorbs
// rounding to 8 bits.
void ExpectNear(Rgba got, Rgba want, int tolerance, const char* where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
    EXPECT_NEAR(got.a, want.a, tolerance) << where;
}

// Corners run top-left, top-right, bottom-right, bottom-left, with y growing downwards.
std::array<Vec2, 4> Box(float x, float y, float w, float h) {
    return {Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}};
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        BackendOptions options;
        options.width = 64;
        options.height = 48;
        options.assetDir = PELLINO_TEST_ASSET_DIR;
        backend = CreateHeadlessBackend(options);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use backend
        // without checking it.
        ASSERT_NE(backend, nullptr);
    }
    PixelImage Frame() {
        PixelImage img;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(backend->GetRenderer().ReadPixels(img));
        return img;
    }
    // Held by pointer so that a test can destroy the backend early while its textures live on.
    std::unique_ptr<HeadlessBackend> backend;
};

TEST_F(HeadlessTest, ReportsItsSizeAndName) {
    EXPECT_EQ(backend->Name(), "headless");
    EXPECT_TRUE(backend->IsHeadless());
    EXPECT_EQ(backend->WindowSize(), Vec2(64, 48));
    EXPECT_EQ(backend->GetRenderer().OutputSize(), Vec2(64, 48));
}

TEST(HeadlessFactory, RefusesSizesThatAreNotPositive) {
    // The third pair is positive but too wide, so there is an upper limit as well as a lower one.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{100000, 10}}) {
        BackendOptions options;
        options.width = w;
        options.height = h;
        EXPECT_EQ(CreateHeadlessBackend(options), nullptr) << w << "x" << h;
    }
}

TEST_F(HeadlessTest, FlatQuadFillsExactlyItsPixelsAndBlendsStraightAlpha) {
    Renderer& r = backend->GetRenderer();
    r.Clear(Color(0, 0, 1, 1));
    // Covers x 10 to 29 and y 10 to 19. The checks below take the first and last pixel inside, and
    // x = 30 and y = 20 as the first ones outside.
    r.DrawQuad(nullptr, Box(10, 10, 20, 10), Rect{0, 0, 1, 1}, Color(1, 0, 0, 1));
    // half-transparent white over the blue background
    r.DrawQuad(nullptr, Box(40, 30, 10, 10), Rect{0, 0, 1, 1}, Color(1, 1, 1, 0.5f));
    PixelImage img = Frame();
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 48);
    ExpectNear(At(img, 15, 15), {255, 0, 0, 255}, 1, "inside red");
    ExpectNear(At(img, 10, 10), {255, 0, 0, 255}, 1, "red top-left pixel");
    ExpectNear(At(img, 29, 19), {255, 0, 0, 255}, 1, "red bottom-right pixel");
    ExpectNear(At(img, 30, 15), {0, 0, 255, 255}, 1, "right of red");
    ExpectNear(At(img, 15, 20), {0, 0, 255, 255}, 1, "below red");
    // Red and green are 0.5 * 255 + 0.5 * 0, about 128, while blue stays 255 because both layers
    // have it in full.
    ExpectNear(At(img, 45, 35), {128, 128, 255, 255}, 3, "half white over blue");
}

TEST_F(HeadlessTest, TexturedQuadSamplesTheImageAndMultipliesTheTint) {
    // 2x2: red, green / blue, transparent white
    PixelImage src;
    src.width = 2;
    src.height = 2;
    src.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    Renderer& r = backend->GetRenderer();
    auto tex = r.CreateTexture(src);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), 2);
    EXPECT_EQ(tex->Height(), 2);
    r.Clear(Color::Black());
    // Each texel spreads over 10x10 pixels, and the samples at 4 and 15 lie well inside one texel,
    // away from the seams.
    r.DrawQuad(tex.get(), Box(0, 0, 20, 20), Rect{0, 0, 1, 1}, Color::White());
    // only the green texel, tinted half
    r.DrawQuad(tex.get(), Box(30, 0, 10, 10), Rect{0.5f, 0, 0.5f, 0.5f}, Color(0.5f, 0.5f, 0.5f, 1));
    PixelImage img = Frame();
    ExpectNear(At(img, 4, 4), {255, 0, 0, 255}, 2, "red texel");
    ExpectNear(At(img, 15, 4), {0, 255, 0, 255}, 2, "green texel");
    ExpectNear(At(img, 4, 15), {0, 0, 255, 255}, 2, "blue texel");
    ExpectNear(At(img, 15, 15), {0, 0, 0, 255}, 2, "transparent texel shows the background");
    // The source rectangle picks the top-right quarter of the image, which is green; 255 * 0.5
    // gives 128, and the full tint alpha keeps the pixel opaque.
    ExpectNear(At(img, 35, 5), {0, 128, 0, 255}, 3, "sub-rectangle with tint");
}

TEST_F(HeadlessTest, IndexedTrianglesAndBadIndicesAreRefused) {
    Renderer& r = backend->GetRenderer();
    r.Clear(Color::Black());
    const std::array<Vertex, 3> tri{{{{0, 0}, Color::Green(), {}}, {{40, 0}, Color::Green(), {}}, {{0, 40}, Color::Green(), {}}}};
    // Index 7 points past the three vertices. The whole call is dropped, although the first two
    // indices are valid.
    const std::array<int, 3> bad{0, 1, 7};
    r.DrawTriangles(nullptr, tri, bad);
    ExpectNear(At(Frame(), 5, 5), {0, 0, 0, 255}, 1, "out-of-range index draws nothing");
    // With no indices the vertices are taken in order, three to a triangle.
    r.DrawTriangles(nullptr, tri, {});
    PixelImage img = Frame();
    ExpectNear(At(img, 5, 5), {0, 255, 0, 255}, 1, "inside triangle");
    // The long edge is the line x + y = 40: (5, 5) adds up to 10 and is inside, (35, 35) to 70 and
    // is outside.
    ExpectNear(At(img, 35, 35), {0, 0, 0, 255}, 1, "outside the hypotenuse");
}

TEST_F(HeadlessTest, NestedClipsIntersectAndPopRestores) {
    Renderer& r = backend->GetRenderer();
    r.Clear(Color::Black());
    r.PushClip(Rect{0, 0, 32, 48});
    r.PushClip(Rect{16, 0, 48, 24});  // intersection: x 16..32, y 0..24
    r.DrawQuad(nullptr, Box(0, 0, 64, 48), Rect{0, 0, 1, 1}, Color::Red());
    // Brings back the outer clip alone, not an unclipped target, which the green bar below shows.
    r.PopClip();
    r.DrawQuad(nullptr, Box(0, 40, 64, 8), Rect{0, 0, 1, 1}, Color::Green());  // left half only
    r.PopClip();
    r.DrawQuad(nullptr, Box(60, 0, 4, 4), Rect{0, 0, 1, 1}, Color(0, 0, 1, 1));  // no clip
    PixelImage img = Frame();
    ExpectNear(At(img, 20, 10), {255, 0, 0, 255}, 1, "inside both clips");
    ExpectNear(At(img, 10, 10), {0, 0, 0, 255}, 1, "outside the inner clip");
    // x = 40 is within the second rectangle (16 to 64) but beyond the first (0 to 32), so this
    // pixel would turn red if a push replaced the clip instead of intersecting it.
    ExpectNear(At(img, 40, 10), {0, 0, 0, 255}, 1, "outside the outer clip");
    ExpectNear(At(img, 20, 30), {0, 0, 0, 255}, 1, "below the inner clip");
    ExpectNear(At(img, 10, 44), {0, 255, 0, 255}, 1, "outer clip after pop");
    ExpectNear(At(img, 40, 44), {0, 0, 0, 255}, 1, "outer clip still holds");
    ExpectNear(At(img, 62, 2), {0, 0, 255, 255}, 1, "no clip after the last pop");
}

TEST_F(HeadlessTest, DisjointClipsDrawNothing) {
    Renderer& r = backend->GetRenderer();
    r.Clear(Color::Black());
    r.PushClip(Rect{0, 0, 10, 10});
    r.PushClip(Rect{20, 20, 10, 10});
    // An empty intersection has to block everything; treating it as "no clip" would paint the
    // whole frame red.
    r.DrawQuad(nullptr, Box(0, 0, 64, 48), Rect{0, 0, 1, 1}, Color::Red());
    r.PopClip();
    r.PopClip();
    r.PopClip();  // unbalanced pop is ignored
    PixelImage img = Frame();
    // One point inside each rectangle and one in neither.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{25, 25}, std::pair{50, 40}}) {
        ExpectNear(At(img, x, y), {0, 0, 0, 255}, 1, "empty clip");
    }
}

TEST_F(HeadlessTest, EmptyImagesMakeNoTexture) {
    EXPECT_EQ(backend->GetRenderer().CreateTexture(PixelImage{}), nullptr);
    PixelImage shortData;
    shortData.width = 4;
    shortData.height = 4;
    // A 4x4 image needs 4 * 4 * 4 = 64 bytes, so 8 do not match the stated size.
    shortData.rgba.resize(8);
    EXPECT_EQ(backend->GetRenderer().CreateTexture(shortData), nullptr);
}

TEST_F(HeadlessTest, TexturesOutlivingTheBackendAreSafe) {
    PixelImage src;
    src.width = 1;
    src.height = 1;
    src.rgba = {1, 2, 3, 4};
    auto tex = backend->GetRenderer().CreateTexture(src);
    ASSERT_NE(tex, nullptr);
    // Destroys the renderer while the texture is still held; the width has to remain readable
    // afterwards.
    backend.reset();
    EXPECT_EQ(tex->Width(), 1);
    tex.reset();  // must not touch the freed renderer
}

TEST_F(HeadlessTest, ScreenshotIsAReadablePngOfTheFrame) {
    Renderer& r = backend->GetRenderer();
    r.Clear(Color(0, 1, 0, 1));
    r.DrawQuad(nullptr, Box(0, 0, 8, 8), Rect{0, 0, 1, 1}, Color::Red());
    const TempDir dir;
    const std::string path = dir.File("shot.png");
    ASSERT_TRUE(backend->SaveScreenshot(path));
    auto loaded = backend::LoadImageFile(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->width, 64);
    EXPECT_EQ(loaded->height, 48);
    // The file is decoded again, so this checks the written pixels: (2, 2) lies in the red square,
    // (30, 30) on the green background.
    ExpectNear(At(*loaded, 2, 2), {255, 0, 0, 255}, 1, "png red");
    ExpectNear(At(*loaded, 30, 30), {0, 255, 0, 255}, 1, "png green");
}

TEST_F(HeadlessTest, SavePngKeepsStraightAlphaAndFailsCleanly) {
    PixelImage img;
    img.width = 3;
    img.height = 2;
    img.rgba.assign(3 * 2 * 4, 0);
    img.rgba[0] = 200;
    img.rgba[3] = 100;  // semi-transparent red at (0,0)
    const TempDir dir;
    const std::string path = dir.File("alpha.png");
    ASSERT_TRUE(backend->SavePng(img, path));
    auto loaded = backend::LoadImageFile(path);
    ASSERT_TRUE(loaded.has_value());
    // No tolerance: if colour were multiplied by alpha on saving, red would come back as about 200
    // * 100 / 255 = 78.
    ExpectNear(At(*loaded, 0, 0), {200, 0, 0, 100}, 0, "straight alpha kept");
    std::filesystem::remove(path);
    // A missing folder is not created for the caller; an empty image is refused as well.
    EXPECT_FALSE(backend->SavePng(img, dir.File("no-such-folder/x.png")));
    EXPECT_FALSE(backend->SavePng(PixelImage{}, path));
}

TEST_F(HeadlessTest, VirtualClockMovesOnlyWhenAdvanced) {
    EXPECT_EQ(backend->RealSeconds(), 0.0);
    // Waiting returns without moving time, so a loop that only waits never sees the clock advance.
    backend->WaitFor(5.0);
    EXPECT_EQ(backend->RealSeconds(), 0.0);
    backend->AdvanceClock(0.25);
    // Negative steps are ignored: 0.25 + 0.5 gives the 0.75 below, where adding -3 would give
    // -2.25.
    backend->AdvanceClock(-3.0);
    backend->AdvanceClock(0.5);
    EXPECT_DOUBLE_EQ(backend->RealSeconds(), 0.75);
}

TEST_F(HeadlessTest, ScriptedEventsArriveInOrderOnce) {
    backend->Click({12, 34});
    backend->PressKey(Key::Escape);
    backend->TypeText("नमस्ते");
    InputEvent quit;
    quit.kind = InputEvent::Kind::Quit;
    backend->PushEvent(quit);
    std::vector<InputEvent> events;
    backend->PollEvents(events);
    // Four calls make five events, because Click queues a press and a release at the same
    // position.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::PointerDown);
    EXPECT_EQ(events[0].position, Vec2(12, 34));
    EXPECT_EQ(events[1].kind, InputEvent::Kind::PointerUp);
    EXPECT_EQ(events[1].position, Vec2(12, 34));
    EXPECT_EQ(events[2].kind, InputEvent::Kind::KeyDown);
    EXPECT_EQ(events[2].key, Key::Escape);
    EXPECT_EQ(events[3].kind, InputEvent::Kind::TextInput);
    EXPECT_EQ(events[3].text, "नमस्ते");
    EXPECT_EQ(events[4].kind, InputEvent::Kind::Quit);
    std::vector<InputEvent> again;
    // Polling empties the queue, so a second poll finds nothing.
    backend->PollEvents(again);
    EXPECT_TRUE(again.empty());
}

TEST_F(HeadlessTest, AudioLogRecordsCallsWithVirtualTime) {
    const TempDir dir;
    const std::string wav = dir.File("beep.wav");
    // Four bytes are not a playable sound, but loading succeeds, so the tests need no real audio
    // file.
    TempDir::Write(wav, "RIFF");
    AudioDevice& audio = backend->Audio();
    EXPECT_FALSE(audio.Load("/no/such/sound.wav").has_value());
    auto id = audio.Load(wav);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(audio.Load(wav), id) << "loaded once";
    // An id that was never handed out is refused, and the attempt leaves no log entry.
    EXPECT_FALSE(audio.Play(*id + 5, 1.0f, false).has_value());

    backend->AdvanceClock(1.5);
    auto music = audio.Play(*id, 0.4f, true);
    ASSERT_TRUE(music.has_value());
    backend->AdvanceClock(0.5);
    auto click = audio.Play(*id, 2.0f, false);  // volume clamps to 1
    ASSERT_TRUE(click.has_value());
    EXPECT_NE(*music, *click);
    audio.SetVolume(*music, 0.1f);
    audio.Stop(*music);
    audio.PauseAll(true);
    audio.StopAll();

    const auto& log = backend->AudioLog();
    // Two plays, then volume, stop, pause and stop-all. Loads and the refused play are not among
    // them.
    ASSERT_EQ(log.size(), 6u);
    using K = AudioLogEntry::Kind;
    EXPECT_EQ(log[0].kind, K::Play);
    EXPECT_DOUBLE_EQ(log[0].time, 1.5);
    EXPECT_EQ(log[0].file, wav);
    EXPECT_FLOAT_EQ(log[0].volume, 0.4f);
    EXPECT_TRUE(log[0].loop);
    EXPECT_EQ(log[1].kind, K::Play);
    // 1.5 + 0.5: entries carry the virtual time at which the call was made.
    EXPECT_DOUBLE_EQ(log[1].time, 2.0);
    EXPECT_FLOAT_EQ(log[1].volume, 1.0f);
    EXPECT_FALSE(log[1].loop);
    EXPECT_EQ(log[2].kind, K::SetVolume);
    EXPECT_EQ(log[2].channel, *music);
    EXPECT_EQ(log[3].kind, K::Stop);
    // Stop was given only a channel; the log still names the file that was playing on it.
    EXPECT_EQ(log[3].file, wav);
    EXPECT_EQ(log[4].kind, K::Pause);
    EXPECT_EQ(log[5].kind, K::StopAll);
    backend->ClearAudioLog();
    EXPECT_TRUE(backend->AudioLog().empty());
}

TEST_F(HeadlessTest, AudioWithRecordingOffLogsNothingButStillPlays) {
    const TempDir dir;
    const std::string wav = dir.File("beep.wav");
    TempDir::Write(wav, "RIFF");
    AudioDevice& audio = backend->Audio();
    auto id = audio.Load(wav);
    ASSERT_TRUE(id.has_value());
    // ActiveChannels is called on the concrete type, so the cast relies on the headless backend's
    // audio device being a RecordingAudioDevice.
    auto& device = static_cast<RecordingAudioDevice&>(audio);

    backend->SetAudioRecording(false);
    auto a = audio.Play(*id, 0.5f, true);
    auto b = audio.Play(*id, 0.5f, false);
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_NE(*a, *b);
    EXPECT_EQ(device.ActiveChannels(), 2u);
    audio.SetVolume(*a, 0.2f);
    audio.Stop(*a);
    // Channels are tracked even while nothing is logged, so stopping one leaves the other active.
    EXPECT_EQ(device.ActiveChannels(), 1u);
    audio.PauseAll(true);
    audio.StopAll();
    EXPECT_EQ(device.ActiveChannels(), 0u);
    EXPECT_TRUE(backend->AudioLog().empty());

    backend->SetAudioRecording(true);
    auto c = audio.Play(*id, 1.0f, false);
    ASSERT_TRUE(c.has_value());
    EXPECT_NE(*c, *b) << "channel numbers keep counting while not recording";
    // Only the new play is there: calls made while recording was off are dropped, not held back
    // for later.
    ASSERT_EQ(backend->AudioLog().size(), 1u);
    EXPECT_EQ(backend->AudioLog()[0].channel, *c);
}

TEST_F(HeadlessTest, TextInputAndSafeAreaAreObservable) {
    EXPECT_FALSE(backend->TextInputActive());
    backend->StartTextInput();
    EXPECT_TRUE(backend->TextInputActive());
    backend->StopTextInput();
    EXPECT_FALSE(backend->TextInputActive());
    backend->SetSafeAreaInsets(Rect{0, 30, 0, 20});
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(backend->SafeAreaInsets(), (Rect{0, 30, 0, 20}));
}

}  // namespace
}  // namespace pellino::engine
