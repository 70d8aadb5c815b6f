// The window backend on a real display (scripts/test runs these under Xvfb;
// without a display they are skipped, or fail when PELLINO_REQUIRE_DISPLAY is
// set so a test run that promised a display cannot pass by skipping).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "SdlBackendChecks.h"
#include "engine/backend/sdl/SdlBackend.h"

namespace pellino::engine {
namespace {

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

#define PELLINO_NEED_DISPLAY()                                                     \
    do {                                                                           \
        if (!HasDisplay()) {                                                       \
            if (std::getenv("PELLINO_REQUIRE_DISPLAY") != nullptr) {               \
                FAIL() << "PELLINO_REQUIRE_DISPLAY is set but there is no DISPLAY"; \
            }                                                                      \
            GTEST_SKIP() << "no DISPLAY or WAYLAND_DISPLAY";                       \
        }                                                                          \
    } while (false)

BackendOptions SmallWindow() {
    BackendOptions options;
    options.width = 90;
    options.height = 160;
    options.assetDir = PELLINO_TEST_ASSET_DIR;
    return options;
}

TEST(SdlBackend, OpensARealWindow) {
    PELLINO_NEED_DISPLAY();
    for (bool gpu : {false, true}) {
        BackendOptions options = SmallWindow();
        options.forceGpu = gpu;
        const auto start = std::chrono::steady_clock::now();
        // Now and then SDL's X11 driver cannot open the display again right
        // after the previous window of the same process closed it (the
        // client opens one window per process); a few tries are allowed.
        std::unique_ptr<Backend> backend;
        for (int attempt = 0; attempt < 5 && !backend; ++attempt) {
            if (attempt > 0) SDL_Delay(200);
            backend = CreateSdlBackend(options);
        }
        ASSERT_NE(backend, nullptr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s renderer \"%s\" created in %.3f s\n", gpu ? "gpu" : "software",
                    static_cast<SdlBackend&>(*backend).RendererName().c_str(), seconds);
        if (!gpu) {
            EXPECT_EQ(static_cast<SdlBackend&>(*backend).RendererName(), "software");
        }
        ExerciseBackend(*backend);
    }
}

// The default portrait window on whatever screen the test runs on: it and
// its title bar fit the usable area, with the shape of the reference screen.
TEST(SdlBackend, TheFirstWindowFitsTheUsableScreen) {
    PELLINO_NEED_DISPLAY();
    BackendOptions options;
    options.assetDir = PELLINO_TEST_ASSET_DIR;
    auto backend = CreateSdlBackend(options);
    ASSERT_NE(backend, nullptr);
    SDL_Window* window = static_cast<SdlBackend&>(*backend).NativeWindow();
    ASSERT_NE(window, nullptr);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable), 0) << SDL_GetError();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);  // zero where unknown
    std::printf("usable %dx%d, window %dx%d, borders %d/%d/%d/%d\n", usable.w, usable.h, w, h, top, left, bottom,
                right);
    EXPECT_LE(h + top + bottom, usable.h);
    EXPECT_LE(w + left + right, usable.w);
    EXPECT_NEAR(static_cast<double>(w) / h, 540.0 / 960.0, 0.01);
    if (usable.h >= 960 + top + bottom && usable.w >= 540 + left + right) {
        EXPECT_EQ(h, 960) << "a screen with room keeps the full size";
    }
}

}  // namespace
}  // namespace pellino::engine
