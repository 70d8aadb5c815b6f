/*
 * Applies one user-interface scale to every registered canvas. The first show looks up a default
 * factor by screen size, and scene-change events from the application manager bring later factors.
 * Both go through Apply, which asks the registry for its canvases afresh each time.
 */
#include "app/UIScaleManager.h"

#include <algorithm>

#include "app/ApplicationManager.h"

namespace pellino::app {
namespace {

constexpr int Any = -1;
struct Row {
    int width;
    int height;  // Any: every other height
    float factor;
};

// Rows of one width list the exact heights first, then the catch-all.
constexpr Row kTable[] = {
    {320, Any, 0.14f},   {338, Any, 0.2f},    {360, Any, 0.17f},   {480, 854, 0.31f},   {480, Any, 0.29f},
    {540, Any, 0.34f},   {600, Any, 0.37f},   {622, Any, 0.3f},    {640, 1136, 0.4f},   {640, Any, 0.34f},
    {720, Any, 0.45f},   {750, Any, 0.47f},   {768, 1280, 0.47f},  {768, Any, 0.37f},   {800, Any, 0.46f},
    {828, Any, 0.51f},   {1048, Any, 0.67f},  {1080, 2340, 0.7f},  {1080, Any, 0.68f},  {1125, Any, 0.7f},
    {1200, 1920, 0.7f},  {1200, Any, 0.57f},  {1242, Any, 0.78f},  {1440, 2560, 0.9f},  {1440, 2960, 0.9f},
    {1440, Any, 0.78f},  {1536, Any, 0.75f},  {1600, Any, 0.93f},  {1668, Any, 0.8f},   {1824, Any, 1.0f},
    {2048, 2732, 1.0f},  {2048, Any, 0.65f},
};
constexpr float kOtherSizes = 0.8f;

}  // namespace

UIScaleManager::UIScaleManager(ApplicationManager& app, ICanvasRegistry& canvases) : app_(app), canvases_(canvases) {
    // The callback captures this, so the destructor must unsubscribe, and the application manager
    // must outlive this object.
    token_ = app_.OnSceneChanged.Subscribe([this](float factor) { Apply(factor); });
}

UIScaleManager::~UIScaleManager() { app_.OnSceneChanged.Unsubscribe(token_); }

float UIScaleManager::DefaultFactor(int width, int height) {
    int w = std::min(width, height);
    int h = std::max(width, height);
    // Widths match exactly, with no nearest row: 1920 by 1080 becomes width 1080, height 1920,
    // skips the 2340 row and gets 0.68, while a width of 1000 gets kOtherSizes.
    for (const Row& r : kTable)
        if (r.width == w && (r.height == Any || r.height == h)) return r.factor;
    return kOtherSizes;
}

void UIScaleManager::OnFirstShown(int screenWidth, int screenHeight) {
    // A second show must not overwrite a factor that the event brought in the meantime.
    if (shown_) return;
    shown_ = true;
    Apply(DefaultFactor(screenWidth, screenHeight));
}

void UIScaleManager::Apply(float factor) {
    // A factor of 0 leaves the canvases at their current scale.
    if (factor == 0) return;
    for (ICanvasScaler* c : canvases_.AllCanvases())
        if (c) c->SetConstantPixelScale(factor);
}

}  // namespace pellino::app
