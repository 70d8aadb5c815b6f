#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "engine/resources/Sprite.h"
#include "engine/widgets/Image.h"
#include "support/TempDir.h"

namespace pellino::engine {
namespace {

class CountingTexture final : public Texture {
public:
    CountingTexture(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }

private:
    int w_, h_;
};

class CountingRenderer final : public Renderer {
public:
    int created = 0;
    std::vector<const Texture*> drawn;  // texture of each DrawTriangles call
    PixelImage lastCreated;
    Vec2 OutputSize() const override { return {100, 100}; }
    std::shared_ptr<Texture> CreateTexture(const PixelImage& image) override {
        ++created;
        lastCreated = image;
        return std::make_shared<CountingTexture>(image.width, image.height);
    }
    void Clear(Color) override {}
    void DrawTriangles(const Texture* t, std::span<const Vertex>, std::span<const int>) override { drawn.push_back(t); }
    void PushClip(Rect) override {}
    void PopClip() override {}
    bool ReadPixels(PixelImage&) override { return false; }
};

TEST(ResourcesTest, SpritesAreSharedAndSizedFromTheirViewBox) {
    Resources res(PELLINO_TEST_ASSET_DIR);
    auto logo = res.GetSprite("logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->NaturalSize(), Vec2(680, 240));
    EXPECT_EQ(res.GetSprite("logo"), logo);
    EXPECT_TRUE(logo->IsVector());
    // Nine-slice borders come from sprites/slices.json.
    auto button = res.GetSprite("button_primary");
    ASSERT_TRUE(button);
    EXPECT_FLOAT_EQ(button->Border().left, 30);
    EXPECT_FLOAT_EQ(button->Border().bottom, 34);
    EXPECT_FALSE(logo->Border().Any());
}

TEST(ResourcesTest, MissingResourcesReturnNothingAndAreReportedOnce) {
    Resources res(PELLINO_TEST_ASSET_DIR);
    EXPECT_EQ(res.GetSprite("GamePlay/no_such_sprite"), nullptr);
    EXPECT_EQ(res.GetSprite("GamePlay/no_such_sprite"), nullptr);
    EXPECT_EQ(res.MissingCount(), 1u);
    EXPECT_FALSE(res.GetText("no_such_text"));
    EXPECT_FALSE(res.SoundPath("no_such_sound"));
    EXPECT_EQ(res.MissingCount(), 3u);
    EXPECT_TRUE(res.SoundPath("button_click"));
}

TEST(ResourcesTest, PathsCannotLeaveTheAssetFolder) {
    Resources res(PELLINO_TEST_ASSET_DIR);
    for (const char* p : {"../sprites/logo", "/etc/passwd", "GamePlay/../../CMakeLists", "", "a//b", "./logo"})
        EXPECT_EQ(res.GetSprite(p), nullptr) << p;
    EXPECT_FALSE(res.ReadAssetFile("../CMakeLists.txt"));
    EXPECT_FALSE(res.GetText("../../README.md"));
}

TEST(ResourcesTest, QuantisedSizesNeverShrinkAndStepCoarserWhenLarge) {
    struct Case {
        float in;
        int out;
    };
    const Case cases[] = {{0.2f, 8}, {1, 8}, {8, 8}, {9, 16}, {64, 64}, {65, 80}, {128, 128}, {129, 160}, {300, 320},
                          {1000, 1024}, {1025, 1280}};
    for (const auto& c : cases) EXPECT_EQ(Sprite::QuantiseSize(c.in), c.out) << c.in;
}

TEST(ResourcesTest, TexturesAreCachedPerQuantisedSize) {
    Resources res(PELLINO_TEST_ASSET_DIR);
    auto sprite = res.GetSprite("circle");
    ASSERT_TRUE(sprite);
    CountingRenderer r;
    auto a = sprite->TextureFor(r, 100, 100);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Width(), 112);
    // A tween that grows the sprite a little reuses the texture.
    for (float s = 100; s < 112; s += 0.5f) EXPECT_EQ(sprite->TextureFor(r, s, s), a);
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(sprite->RasterCount(), 1);
    auto big = sprite->TextureFor(r, 500, 500);
    EXPECT_NE(big, a);
    EXPECT_EQ(sprite->TextureFor(r, 100, 100), a);
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(sprite->TextureFor(r, 0, 100), nullptr);
}

// A zoom that grows a sprite and shrinks it back rasterises on the way up
// only: on the way down the renderer scales a cached raster that is at most
// twice the size. Once the size stands still the sprite gets an exact raster.
TEST(ResourcesTest, ShrinkingTweenReusesLargerRasters) {
    Resources res(PELLINO_TEST_ASSET_DIR);
    auto sprite = res.GetSprite("circle");
    ASSERT_TRUE(sprite);
    CountingRenderer r;
    for (float s = 100; s <= 500; s += 3) ASSERT_TRUE(sprite->TextureFor(r, s, s));
    const int grown = sprite->RasterCount();
    EXPECT_GE(grown, 4);
    for (float s = 500; s >= 100; s -= 3) {
        auto tex = sprite->TextureFor(r, s, s);
        ASSERT_TRUE(tex);
        const int q = Sprite::QuantiseSize(s);
        EXPECT_GE(tex->Width(), q) << s;
        EXPECT_LE(tex->Width(), 2 * q) << s;
    }
    // The growth leaves its four largest rasters (320 to 512) cached; they
    // serve every step down to 160, and one new raster serves the rest.
    EXPECT_EQ(sprite->RasterCount() - grown, 1);
    for (int i = 0; i < 3; ++i) sprite->TextureFor(r, 101, 101);
    auto steady = sprite->TextureFor(r, 101, 101);
    ASSERT_TRUE(steady);
    EXPECT_EQ(steady->Width(), 101);
    // A larger size than anything cached is rasterised, never upscaled.
    auto bigger = sprite->TextureFor(r, 700, 700);
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->Width(), Sprite::QuantiseSize(700));
}

TEST(ResourcesTest, RasterisedSvgHasItsShapeAndStraightAlpha) {
    auto sprite = Sprite::FromSvg(
        "half", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">
                     <rect x="0" y="0" width="10" height="10" fill="#FF0000" fill-opacity="0.5"/></svg>)");
    ASSERT_TRUE(sprite);
    auto img = sprite->Rasterise(40, 20);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 40);
    auto px = [&](int x, int y) { return &img->rgba[(static_cast<size_t>(y) * 40 + x) * 4]; };
    EXPECT_NEAR(px(5, 10)[0], 255, 2);  // straight colour, not premultiplied
    EXPECT_NEAR(px(5, 10)[3], 128, 2);
    EXPECT_EQ(px(35, 10)[3], 0);        // right half empty
    EXPECT_EQ(Sprite::FromSvg("bad", "not svg at all"), nullptr);
}

// Asset sprites keep their text until first drawn; the size read from the
// viewBox and the pixels must be those of a fully parsed sprite.
TEST(ResourcesTest, DeferredSvgMatchesEagerSizeAndPixels) {
    const std::string svg = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="5" height="5"
     viewBox = '0,0  20.5 10'><rect x="0" y="0" width="10" height="10" fill="#00FF00" opacity="0.5"/></svg>)";
    auto eager = Sprite::FromSvg("e", svg);
    auto lazy = Sprite::FromSvgDeferred("l", svg);
    ASSERT_TRUE(eager && lazy);
    EXPECT_TRUE(lazy->IsVector());
    EXPECT_EQ(lazy->NaturalSize(), eager->NaturalSize());
    EXPECT_EQ(lazy->NaturalSize(), Vec2(20.5f, 10));
    auto a = eager->Rasterise(41, 20), b = lazy->Rasterise(41, 20);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rgba, b->rgba);

    // No viewBox (or one hidden behind a comment): parsed at once, like FromSvg.
    for (const char* text : {"not svg at all", "<!-- <svg viewBox=\"0 0 1 1\"> --><p/>",
                             "<svg viewBox=\"0 0 0 4\"></svg>", "<svgx viewBox=\"0 0 4 4\"></svgx>"})
        EXPECT_EQ(Sprite::FromSvgDeferred("bad", text), nullptr) << text;
    auto sized = Sprite::FromSvgDeferred("wh", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6"/>)");
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->NaturalSize(), Vec2(8, 6));

    // A readable viewBox on a broken document: no pixels of its own, the placeholder is drawn.
    auto broken = Sprite::FromSvgDeferred("broken", R"(<svg viewBox="0 0 4 4"><rect</svg>)");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Rasterise(4, 4), std::nullopt);
    CountingRenderer r;
    EXPECT_NE(broken->TextureFor(r, 4, 4), nullptr);
    EXPECT_EQ(r.created, 1);
}

std::string EncodePng(int w, int h, uint32_t argb) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    for (int i = 0; i < w * h; ++i) data[i] = argb;
    cairo_surface_mark_dirty(s);
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* d, unsigned int len) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(d), len);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

TEST(ResourcesTest, DecodesPngAndJpegPictures) {
    // Premultiplied half-transparent green.
    auto png = Resources::SpriteFromEncoded("png", EncodePng(6, 4, 0x80008000u));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->NaturalSize(), Vec2(6, 4));
    EXPECT_FALSE(png->IsVector());
    auto img = png->Rasterise(6, 4);
    ASSERT_TRUE(img);
    EXPECT_NEAR(img->rgba[1], 255, 2);
    EXPECT_NEAR(img->rgba[3], 128, 1);

    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 8);
    gdk_pixbuf_fill(pb, 0x2040C0FFu);
    gchar* buf = nullptr;
    gsize len = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buf, &len, "jpeg", nullptr, "quality", "95", nullptr));
    auto jpg = Resources::SpriteFromEncoded("jpg", std::string_view(buf, len));
    g_free(buf);
    g_object_unref(pb);
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->NaturalSize(), Vec2(16, 8));
    auto j = jpg->Rasterise(16, 8);
    ASSERT_TRUE(j);
    EXPECT_NEAR(j->rgba[0], 0x20, 6);
    EXPECT_NEAR(j->rgba[2], 0xC0, 6);
    EXPECT_EQ(j->rgba[3], 255);

    EXPECT_EQ(Resources::SpriteFromEncoded("junk", "\x89PNG but not really"), nullptr);
    EXPECT_EQ(Resources::SpriteFromEncoded("junk", "\xFF\xD8\xFF truncated"), nullptr);
    EXPECT_EQ(Resources::SpriteFromEncoded("junk", "GIF89a"), nullptr);
}

// Share of pixels that are the placeholder's magenta.
double MagentaShare(const PixelImage& img) {
    int n = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        if (img.rgba[i] > 180 && img.rgba[i + 1] < 80 && img.rgba[i + 2] > 100 && img.rgba[i + 3] > 200) ++n;
    const int pixels = img.width * img.height;
    return pixels > 0 ? static_cast<double>(n) / pixels : 0;
}

TEST(ResourcesTest, AMissingOrBrokenSpriteDrawsAPlaceholderAndIsLoggedOnce) {
    TempDir assets;
    std::filesystem::create_directories(assets.File("sprites/GamePlay"));
    TempDir::Write(assets.File("sprites/GamePlay/pawn_green.png"), "\x89PNG broken");
    TempDir::Write(assets.File("sprites/GamePlay/pawn_blue.svg"), R"(<svg viewBox="0 0 4 4"><rect</svg>)");
    TempDir::Write(assets.File("sprites/GamePlay/pawn_yellow.svg"), "no svg, no size");
    Resources res(assets.Path());
    // pawn_red was deleted; the others are there but are no pictures.
    CountingRenderer r;
    for (const char* path : {"GamePlay/pawn_red", "GamePlay/pawn_green", "GamePlay/pawn_blue", "GamePlay/pawn_yellow"}) {
        SCOPED_TRACE(path);
        Image pawn("ImgPawnIcon");
        pawn.SetSize({40, 40});
        pawn.SetSprite(std::string_view(path));
        pawn.SetSprite(std::string_view(path));  // asked again: no second log line
        r.drawn.clear();
        pawn.Draw(r, Transform2D{}, 1.0f);
        ASSERT_EQ(r.drawn.size(), 1u);
        EXPECT_NE(r.drawn[0], nullptr);
    }
    // All four draw the one placeholder texture, which is plainly visible.
    EXPECT_EQ(r.created, 1);
    EXPECT_GT(MagentaShare(r.lastCreated), 0.3);
    EXPECT_EQ(res.MissingCount(), 3u);  // the blue one is found, and fails when first drawn
}

TEST(ResourcesTest, PictureSizesAreReadFromTheHeader) {
    EXPECT_EQ(ReadPictureSize(EncodePng(6, 4, 0xFF000000u))->width, 6);
    EXPECT_EQ(ReadPictureSize(EncodePng(6, 4, 0xFF000000u))->height, 4);
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 33, 17);
    gdk_pixbuf_fill(pb, 0x808080FFu);
    gchar* buf = nullptr;
    gsize len = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buf, &len, "jpeg", nullptr, nullptr));
    const std::string jpeg(buf, len);
    g_free(buf);
    g_object_unref(pb);
    auto size = ReadPictureSize(jpeg);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 33);
    EXPECT_EQ(size->height, 17);
    for (const std::string& bad : {std::string("GIF89a"), std::string("\xFF\xD8\xFF\xD9", 4), std::string("\x89PNG\r\n\x1a\n", 8)})
        EXPECT_FALSE(ReadPictureSize(bad));
}

// A small real picture whose header claims another size (what a hostile player can send).
std::string WithClaimedSize(std::string picture, uint32_t w, uint32_t h) {
    auto put16 = [&](size_t at, uint32_t v) {
        picture[at] = static_cast<char>(v >> 8);
        picture[at + 1] = static_cast<char>(v);
    };
    if (picture[0] == '\x89') {
        put16(16, w >> 16), put16(18, w), put16(20, h >> 16), put16(22, h);
        return picture;
    }
    for (size_t i = 2; i + 9 < picture.size(); ++i)
        if (static_cast<unsigned char>(picture[i]) == 0xFF && (static_cast<unsigned char>(picture[i + 1]) & 0xF0) == 0xC0 &&
            picture[i + 1] != '\xC4') {
            put16(i + 5, h), put16(i + 7, w);
            return picture;
        }
    ADD_FAILURE() << "no frame header";
    return picture;
}

TEST(ResourcesTest, PicturesBeyondTheLimitsAreRefusedBeforeDecoding) {
    const std::string png = EncodePng(8, 8, 0xFF336699u);
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 8, 8);
    gdk_pixbuf_fill(pb, 0x336699FFu);
    gchar* buf = nullptr;
    gsize len = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buf, &len, "jpeg", nullptr, nullptr));
    const std::string jpeg(buf, len);
    g_free(buf);
    g_object_unref(pb);
    ASSERT_TRUE(Resources::SpriteFromEncoded("ok", png));
    ASSERT_TRUE(Resources::SpriteFromEncoded("ok", jpeg));

    struct Case {
        uint32_t w, h;
    };
    // 20000 x 20000 would ask for about 1.5 GiB; a long thin picture is refused by its side.
    for (const auto& c : {Case{20000, 20000}, Case{kMaxPictureSide + 1, 1}, Case{1, 65535}, Case{2049, 2048}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_FALSE(DecodePng(WithClaimedSize(png, c.w, c.h)));
        EXPECT_FALSE(DecodeJpeg(WithClaimedSize(jpeg, c.w, c.h)));
    }
    // Too many bytes, whatever the header says.
    std::string big = png;
    big.resize(kMaxPictureBytes + 1, '\0');
    EXPECT_FALSE(DecodePng(big));
    // At the limit the header check lets a picture through to the decoder.
    EXPECT_EQ(ReadPictureSize(WithClaimedSize(png, 2048, 2048))->width, 2048);
}

// Lettering in the art is drawn as outlines: a <text> would start fontconfig and pango in
// every client that shows the sprite (tools/svg-text-paths converts one).
TEST(Sprites, NoPictureNeedsTheTextEngine) {
    std::vector<std::string> withText;
    int pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(PELLINO_TEST_ASSET_DIR) + "/sprites")) {
        if (entry.path().extension() != ".svg") continue;
        ++pictures;
        if (TempDir::ReadAll(entry.path().string()).find("<text") != std::string::npos)
            withText.push_back(entry.path().filename().string());
    }
    EXPECT_GT(pictures, 50);
    EXPECT_EQ(withText, std::vector<std::string>{});
}

}  // namespace
}  // namespace pellino::engine
