#pragma once
// TestAdvertController: the full-screen test advert the desktop advert service shows in place
// of a real rewarded video. It counts down ("Reward in 5"), offers a skip button after a short
// while, and at the end of the countdown grants the reward and offers a close button. Skipping
// before the end closes without a reward. The device's back key is swallowed while the advert
// runs and acts as skip/close once one of them is offered.
//
// Parts: "TxtAdTitle", "TxtAdCountdown", "ImgAdProgress" (a filled image), "BtnAdSkip", "BtnAdClose".
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Image;
class Text;
}  // namespace pellino::engine

namespace pellino::app {

class TestAdvertController : public engine::Node {
public:
    struct Timing {
        float rewardSeconds = 5.0f;     // length of the countdown
        float skipAfterSeconds = 2.0f;  // when the skip button appears
    };
    struct Events {
        std::function<void()> rewarded;
        std::function<void()> closed;
    };

    explicit TestAdvertController(std::string name = "TestAdvert");
    ~TestAdvertController() override;
    std::string_view TypeName() const override { return "TestAdvertController"; }

    // Starts the countdown (once); the events fire on the update thread.
    void Play(Timing timing, Events events);
    // Skip (before the reward) or close (after it): reports closed and destroys the overlay.
    void Close();
    // Drops the events, so a service going away hears nothing more.
    void Detach() { events_ = {}; }

    bool CanSkip() const { return canSkip_; }
    bool IsRewarded() const { return rewarded_; }
    bool IsClosed() const { return closed_; }
    engine::Text& CountdownText() const { return *TxtCountdown; }
    engine::Button& SkipButton() const { return *BtnSkip; }
    engine::Button& CloseButton() const { return *BtnClose; }

    void Update(float deltaTime) override;
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void AllowSkip();
    void Reward();
    void ShowCountdown();
    void RemoveBackKey();

    engine::Text* TxtTitle = nullptr;
    engine::Text* TxtCountdown = nullptr;
    engine::Image* ImgProgress = nullptr;
    engine::Button* BtnSkip = nullptr;
    engine::Button* BtnClose = nullptr;

    Timing timing_;
    Events events_;
    float elapsed_ = 0.0f;
    bool playing_ = false;
    bool canSkip_ = false;
    bool rewarded_ = false;
    bool closed_ = false;
    std::uint64_t backKeyListener_ = 0;
};

}  // namespace pellino::app
