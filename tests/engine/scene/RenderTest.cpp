#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SceneHarness.h"
#include "TempAssets.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "support/TempDir.h"

namespace pellino::engine {
namespace {

using testing::BlankSceneAssets;
using testing::SceneHarness;

struct Rgba {
    int r, g, b, a;
};
Rgba At(const PixelImage& img, int x, int y) {
    const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A splash-like test layout: gradient background, logo, coloured dots, text.
constexpr const char* kShowcase = R"({"name":"_Showcase","children":[
    {"type":"Image","name":"Background","sprite":"background","stretch":true},
    {"type":"Image","name":"Logo","sprite":"logo","size":[816,288],"pos":[0,-160],"preserveAspect":true},
    {"name":"LoadingDots","size":[180,40],"pos":[0,200],"children":[
      {"type":"Image","name":"Dot1","sprite":"loading_dot","size":[32,32],"pos":[-60,0],"color":"#BC1419"},
      {"type":"Image","name":"Dot2","sprite":"loading_dot","size":[32,32],"pos":[0,0],"color":"#039543"},
      {"type":"Image","name":"Dot3","sprite":"loading_dot","size":[32,32],"pos":[60,0],"color":"#0F95E4"}]},
    {"type":"Text","name":"TxtVersion","text":"Version <b>1.0.0</b>","fontSize":36,"color":"#6B6790",
     "anchorMin":[0.5,1],"anchorMax":[0.5,1],"pivot":[0.5,1],"pos":[0,-60],"size":[800,60],"align":"LowerCenter"}]})";

TEST(RenderTest, ScreenshotOfALayoutIsNotBlank) {
    testing::TempAssets assets;
    assets.WriteScreen("_Showcase.json", kShowcase);
    SceneHarness::Options o;
    o.assetDir = assets.Dir();
    SceneHarness h(o);
    ASSERT_TRUE(h.Load("_Showcase"));
    h.Frame();
    const PixelImage img = h.RenderFrame();
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);
    std::set<uint32_t> colours;
    for (int y = 0; y < img.height; y += 4)
        for (int x = 0; x < img.width; x += 4) {
            const Rgba c = At(img, x, y);
            colours.insert(static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b));
        }
    EXPECT_GT(colours.size(), 50u);  // background gradient, logo, dots, text
    // The three dots are drawn in their colours on the dots' row.
    const Vec2 dot = h.GetCanvas().CanvasToPixels(h.CenterOf(*h.Find("Dot1")));
    const Rgba red = At(img, static_cast<int>(dot.x), static_cast<int>(dot.y));
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 80);
    // PELLINO_SCREENSHOT_DIR keeps the picture for a look by eye.
    const char* keep = std::getenv("PELLINO_SCREENSHOT_DIR");
    const TempDir temp;
    const auto path = std::filesystem::path(keep ? keep : temp.Path()) / "pellino_showcase_test.png";
    ASSERT_TRUE(h.SaveScreenshot(path.string()));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

TEST(RenderTest, FilledImageDrawsOnlyItsFilledPart) {
    SceneHarness h;
    ASSERT_TRUE(h.LoadBlank());
    const auto layout = nlohmann::json::parse(R"({"name":"T","stretch":true,"children":[
        {"type":"Image","name":"Back","stretch":true,"color":"#FFFFFF"},
        {"type":"Image","name":"Bar","size":[800,200],"color":"#0000FF","imageType":"Filled",
         "fillMethod":"Horizontal","fillOrigin":"Left","fillAmount":0.5}]})");
    ASSERT_TRUE(h.Scenes().BuildFromJson(layout, *h.Scenes().SceneRoot(), "test"));
    const PixelImage img = h.RenderFrame();
    // Bar spans canvas x 140..940 at y 860..1060; pixels are half of that.
    const Rgba left = At(img, 140, 480), right = At(img, 400, 480);
    EXPECT_GT(left.b, 200);
    EXPECT_LT(left.r, 40);
    EXPECT_GT(right.r, 200);  // white background: not filled
    // Half-transparent group alpha blends with what is below.
    h.Find("Bar")->SetAlpha(0.5f);
    const Rgba blended = At(h.RenderFrame(), 140, 480);
    EXPECT_NEAR(blended.r, 128, 20);
    EXPECT_GT(blended.b, 200);
}

// A flat sliced panel, half transparent over black, must come out flat: a gap between
// two slices shows the black through, an overlap doubles the alpha; either is a seam.
// Window sizes other than the reference one give fractional pixel scales.
TEST(RenderTest, SlicedPanelHasNoSeamsAtAnyWindowSize) {
    struct Size {
        int w, h;
    };
    struct Case {
        Size size;
        int rotation;  // a plate turned for the players across the table
    };
    for (const auto& [size, rotation] : {Case{{540, 960}, 0}, Case{{613, 1089}, 0}, Case{{437, 777}, 0},
                                         Case{{731, 1300}, 0}, Case{{613, 1089}, 180}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " turned " + std::to_string(rotation));
        SceneHarness::Options o;
        o.width = size.w;
        o.height = size.h;
        o.assetDir = BlankSceneAssets();
        SceneHarness h(o);
        ASSERT_TRUE(h.LoadBlank());
        auto layout = nlohmann::json::parse(R"({"name":"T","stretch":true,"children":[
            {"type":"Image","name":"Back","stretch":true,"color":"#000000"},
            {"type":"Image","name":"Panel","sprite":"rounded_rect","imageType":"Sliced","size":[611,377],
             "pos":[3.3,-41.7],"color":"#FFFFFF80"}]})");
        layout["children"][1]["rotation"] = rotation;
        ASSERT_TRUE(h.Scenes().BuildFromJson(layout, *h.Scenes().SceneRoot(), "test"));
        const PixelImage img = h.RenderFrame();
        const Node& panel = *h.Find("Panel");
        const Rect r = panel.LocalRect();
        auto pixel = [&](Vec2 local) {
            const Vec2 p = h.GetCanvas().CanvasToPixels(panel.LocalToWorld(local));
            return At(img, static_cast<int>(p.x), static_cast<int>(p.y));
        };
        const Rgba middle = pixel(r.Center());
        EXPECT_NEAR(middle.r, 128, 10);
        // Across the whole panel, corners left out, through every slice edge.
        for (int i = 0; i <= 200; ++i) {
            const float t = static_cast<float>(i) / 200.0f;
            const Rgba across = pixel({r.x + 4.0f + t * (r.w - 8.0f), r.y + r.h * 0.5f});
            const Rgba down = pixel({r.x + r.w * 0.5f, r.y + 4.0f + t * (r.h - 8.0f)});
            ASSERT_NEAR(across.r, middle.r, 3) << "seam across at " << t;
            ASSERT_NEAR(down.r, middle.r, 3) << "seam down at " << t;
        }
    }
}

TEST(RenderTest, LetterboxBarsArePaintedOutsideTheCanvas) {
    testing::TempAssets assets;
    assets.WriteScreen("_Showcase.json", kShowcase);
    SceneHarness::Options o;
    o.assetDir = assets.Dir();
    o.width = 800;  // wider than 9:16 at 960 high: bars left and right
    o.height = 960;
    SceneHarness h(o);
    ASSERT_TRUE(h.Load("_Showcase"));
    const PixelImage img = h.RenderFrame();
    const Rgba bar = At(img, 10, 480);
    const Color expected = h.GetCanvas().LetterboxColor();
    EXPECT_NEAR(bar.r, expected.r * 255, 2);
    EXPECT_NEAR(bar.g, expected.g * 255, 2);
    EXPECT_EQ(h.GetCanvas().Viewport().x, 130);
}

}  // namespace
}  // namespace pellino::engine
