/*
 * Drives one live Backend through a fixed sequence, from drawing and reading back to presenting,
 * waiting and polling. The caller creates and owns the backend; the frame read before Present
 * gives the pixels to check and the size that the saved screenshot must match.
 */
#pragma once
// Checks every SDL backend test runs on a live backend: drawing, read-back,
// a PNG screenshot, fonts, waiting and polling.
#include <gtest/gtest.h>

#include <string>

#include "engine/Backend.h"
#include "engine/backend/common/ImageFiles.h"
#include "support/TempDir.h"

namespace pellino::engine {

inline void ExerciseBackend(Backend& backend) {
    EXPECT_EQ(backend.Name(), "sdl");
    EXPECT_FALSE(backend.IsHeadless());
    Renderer& r = backend.GetRenderer();
    const Vec2 size = r.OutputSize();
    EXPECT_GE(size.x, 90.0f);
    EXPECT_GE(size.y, 160.0f);
    EXPECT_EQ(backend.WindowSize(), size);
    r.Clear(Color(0, 0, 1, 1));
    r.DrawQuad(nullptr, {Vec2{0, 0}, Vec2{20, 0}, Vec2{20, 20}, Vec2{0, 20}}, Rect{0, 0, 1, 1}, Color::Red());
    PixelImage frame;
    ASSERT_TRUE(r.ReadPixels(frame));
    ASSERT_EQ(frame.width, static_cast<int>(size.x));
    // The index is (y * width + x) * 4 + channel. These two read red and blue at pixel (10, 10),
    // inside the 20x20 red quad; the next reads blue at (50, 50), outside it, where the clear
    // colour must remain.
    EXPECT_EQ(frame.rgba[(10 * frame.width + 10) * 4 + 0], 255);
    EXPECT_EQ(frame.rgba[(10 * frame.width + 10) * 4 + 2], 0);
    EXPECT_EQ(frame.rgba[(50 * frame.width + 50) * 4 + 2], 255);
    const TempDir dir;
    const std::string path = dir.File("shot.png");
    ASSERT_TRUE(backend.SaveScreenshot(path));
    auto loaded = backend::LoadImageFile(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->width, frame.width);
    EXPECT_EQ(loaded->height, frame.height);
    backend.Present();
    EXPECT_TRUE(backend.Fonts().Measure(FontStyle{}, "हिन्दी Ludo").has_value());

    const double t0 = backend.RealSeconds();
    backend.WaitFor(0.02);
    const double waited = backend.RealSeconds() - t0;
    EXPECT_GE(waited, 0.0);
    EXPECT_LT(waited, 1.0);
    std::vector<InputEvent> events;
    backend.PollEvents(events);  // whatever the window system sent; must not crash
}

}  // namespace pellino::engine
