/*
 * Drives a countdown overlay through one-way states: Play arms the timers and listeners, Reward
 * ends the countdown, and Close tears the overlay down. The flags playing_, rewarded_ and closed_
 * guard each step, so repeated clicks fall through. OnLayoutLoaded must have bound the widgets
 * before Play, which uses them unchecked. The reward comes from its own timer; elapsed_, advanced
 * by Update, feeds only the text and the bar.
 */
#include "app/ads/TestAdvertController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::app {

using namespace engine;

TestAdvertController::TestAdvertController(std::string name) : Node(std::move(name)) {}

TestAdvertController::~TestAdvertController() { RemoveBackKey(); }

void TestAdvertController::OnLayoutLoaded(const nlohmann::json&) {
    TxtTitle = &Bind<Text>(*this, "TxtAdTitle");
    TxtCountdown = &Bind<Text>(*this, "TxtAdCountdown");
    ImgProgress = &Bind<Image>(*this, "ImgAdProgress");
    BtnSkip = &Bind<Button>(*this, "BtnAdSkip");
    BtnClose = &Bind<Button>(*this, "BtnAdClose");
}

std::unique_ptr<Node> TestAdvertController::CloneSelf() const {
    auto copy = std::make_unique<TestAdvertController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void TestAdvertController::Play(Timing timing, Events events) {
    if (playing_ || closed_) return;
    playing_ = true;
    timing_ = timing;
    events_ = std::move(events);
    elapsed_ = 0.0f;
    SetActive(true);
    SetAsLastSibling();
    BtnSkip->SetActive(false);
    BtnClose->SetActive(false);
    ImgProgress->SetFillAmount(0.0f);
    ShowCountdown();

    // Captured as a handle and tested on each use, so a click or key press that comes after the
    // node has gone does nothing.
    const auto self = GetHandleAs<TestAdvertController>();
    BtnSkip->OnClick.AddListener([self] { if (self) self->Close(); });
    BtnClose->OnClick.AddListener([self] { if (self) self->Close(); });
    // A skip time at or past the end never shows the skip button: the close button takes over.
    if (timing_.skipAfterSeconds < timing_.rewardSeconds)
        Invoke("AllowSkip", std::max(timing_.skipAfterSeconds, 0.0f), [this] { AllowSkip(); });
    Invoke("Reward", std::max(timing_.rewardSeconds, 0.0f), [this] { Reward(); });

    // The advert covers the whole screen, so the back key must not reach the screens below it.
    if (auto* engine = Engine::TryInstance()) {
        backKeyListener_ = engine->AddBackKeyListener([self] {
            if (self && (self->canSkip_ || self->rewarded_)) self->Close();
            return true;
        });
    }
}

void TestAdvertController::Update(float deltaTime) {
    if (!playing_ || rewarded_ || closed_) return;
    elapsed_ = std::min(elapsed_ + deltaTime, timing_.rewardSeconds);
    ShowCountdown();
}

void TestAdvertController::ShowCountdown() {
    if (rewarded_) return;
    // With a 5 s countdown and 1.2 s elapsed, 3.8 is left and the text says 4. Taking 1e-4 off
    // before rounding up keeps float residue such as 3.00005 at 3 instead of 4.
    const float left = std::max(timing_.rewardSeconds - elapsed_, 0.0f);
    // Whole seconds, rounded up: "Reward in 1" stays until the reward itself.
    const int seconds = std::max(1, static_cast<int>(std::ceil(left - 1e-4f)));
    TxtCountdown->SetText("Reward in " + std::to_string(seconds));
    // A countdown of zero length shows a full bar instead of dividing by zero.
    ImgProgress->SetFillAmount(timing_.rewardSeconds > 0 ? elapsed_ / timing_.rewardSeconds : 1.0f);
}

void TestAdvertController::AllowSkip() {
    if (rewarded_ || closed_) return;
    canSkip_ = true;
    BtnSkip->SetActive(true);
}

void TestAdvertController::Reward() {
    if (rewarded_ || closed_) return;
    rewarded_ = true;
    canSkip_ = false;
    elapsed_ = timing_.rewardSeconds;
    BtnSkip->SetActive(false);
    BtnClose->SetActive(true);
    TxtCountdown->SetText("Reward earned");
    TxtCountdown->SetColor(Color::Hex("#039543"));
    ImgProgress->SetFillAmount(1.0f);
    if (events_.rewarded) {
        // Close empties events_, which would destroy this function in the middle of its own call
        // without the copy.
        auto rewarded = events_.rewarded;  // the handler may close the advert
        rewarded();
    }
}

// The order matters: closed_ is set first so a nested call returns at once, and the handler is
// moved out before events_ is emptied. It runs last, when timers and back key are released, and no
// member is touched after it.
void TestAdvertController::Close() {
    if (closed_ || !playing_) return;
    closed_ = true;
    CancelInvoke();
    RemoveBackKey();
    auto closed = std::move(events_.closed);
    events_ = {};
    Destroy();
    if (closed) closed();
}

void TestAdvertController::RemoveBackKey() {
    if (backKeyListener_ == 0) return;
    if (auto* engine = Engine::TryInstance()) engine->RemoveBackKeyListener(backKeyListener_);
    backKeyListener_ = 0;
}

}  // namespace pellino::app
