// The emoji a player throws at another seat are played from numbered frames
// ("Emoji/<name>_emoji/0", "/1", ...) that the game loads until the next one is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"
#include "engine/resources/Sprite.h"

namespace pellino::engine {
namespace {

constexpr int kFrames = 12;
constexpr int kSide = 64;  // rasterised size: enough to see the drawing, quick for 120 frames

// Mean absolute difference per channel between two pictures of the same size.
double Difference(const PixelImage& a, const PixelImage& b) {
    uint64_t sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) sum += static_cast<uint64_t>(std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return static_cast<double>(sum) / static_cast<double>(a.rgba.size());
}

// Each emoji, in the order of its value: twelve frames 0..11 and no thirteenth (a stray frame
// would be played), every one a 128 x 128 vector sprite that draws on a transparent ground,
// neighbouring frames differ (the emoji moves) and the step from the last frame back to the
// first is neither nothing nor bigger than the steps inside the loop (it repeats without a
// stutter or a jump).
TEST(EmojiFrames, EveryEmojiHasTwelveFramesThatLoop) {
    Resources res(PELLINO_TEST_ASSET_DIR);
    const char* names[] = {"like", "kiss", "angry", "claping", "cry", "music", "smile", "oops", "smoking", "tea"};
    for (const char* name : names) {
        const std::string folder = std::string("Emoji/") + name + "_emoji/";
        SCOPED_TRACE(folder);
        EXPECT_FALSE(res.HasSprite(folder + std::to_string(kFrames)));
        std::vector<PixelImage> frames;
        for (int k = 0; k < kFrames; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(res.HasSprite(folder + std::to_string(k)));
            auto sprite = res.GetSprite(folder + std::to_string(k));
            ASSERT_TRUE(sprite);
            ASSERT_TRUE(sprite->IsVector());
            EXPECT_EQ(sprite->NaturalSize().x, 128);
            EXPECT_EQ(sprite->NaturalSize().y, 128);
            auto img = sprite->Rasterise(kSide, kSide);
            ASSERT_TRUE(img);
            auto alpha = [&](int x, int y) { return img->rgba[(static_cast<size_t>(y) * kSide + x) * 4 + 3]; };
            EXPECT_EQ(alpha(0, 0), 0);
            EXPECT_EQ(alpha(kSide - 1, 0), 0);
            EXPECT_EQ(alpha(0, kSide - 1), 0);
            EXPECT_EQ(alpha(kSide - 1, kSide - 1), 0);
            int opaque = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) opaque += alpha(x, y) > 200;
            EXPECT_GT(opaque, kSide * kSide / 8) << "too little drawn";
            frames.push_back(std::move(*img));
        }
        double largestStep = 0;
        for (int k = 0; k + 1 < kFrames; ++k) {
            const double step = Difference(frames[k], frames[k + 1]);
            EXPECT_GT(step, 0.05) << "frames " << k << " and " << k + 1 << " are the same";
            largestStep = std::max(largestStep, step);
        }
        const double wrap = Difference(frames[kFrames - 1], frames[0]);
        EXPECT_GT(wrap, 0.05) << "the last frame repeats the first: the loop stutters";
        EXPECT_LE(wrap, largestStep * 1.25) << "the loop jumps";
    }
}

}  // namespace
}  // namespace pellino::engine
