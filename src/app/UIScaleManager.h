#pragma once

#include <vector>

#include "app/Event.h"
#include "app/SingleInstance.h"

namespace pellino::app {

class ApplicationManager;

// A canvas whose UI scale can be set (the engine's canvas implements it).
class ICanvasScaler {
public:
    virtual ~ICanvasScaler() = default;
    // Constant pixel size with this scale factor.
    virtual void SetConstantPixelScale(float factor) = 0;
};

// Every canvas of the loaded scenes, shown or hidden.
class ICanvasRegistry {
public:
    virtual ~ICanvasRegistry() = default;
    virtual std::vector<ICanvasScaler*> AllCanvases() = 0;
};

// The scale of the screens' user interface: a default factor from the screen size when first
// shown, then the server's factor whenever the application manager passes one on.
class UIScaleManager : public SingleInstance<UIScaleManager> {
public:
    UIScaleManager(ApplicationManager& app, ICanvasRegistry& canvases);
    ~UIScaleManager();

    // The default factor for a screen; landscape sizes are looked up as portrait.
    static float DefaultFactor(int width, int height);
    // First show: applies the default factor for the screen.
    void OnFirstShown(int screenWidth, int screenHeight);
    void Apply(float factor);

private:
    ApplicationManager& app_;
    ICanvasRegistry& canvases_;
    Event<float>::Token token_ = 0;
    bool shown_ = false;
};

}  // namespace pellino::app
