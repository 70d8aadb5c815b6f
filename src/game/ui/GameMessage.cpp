/*
 * Shows two kinds of message that exclude each other in one direction: a new toast closes the
 * waiting panel, while opening the panel leaves a toast alone. Toasts are clones of a hidden
 * template and are tracked through handles, so one that has gone by itself is simply skipped. The
 * waiting panel is a single node whose text a coroutine rewrites each second; countDown_ holds
 * that coroutine so that it can be stopped before the text changes owner.
 */
#include "game/ui/GameMessage.h"

#include <nlohmann/json.hpp>

#include "app/audio/AudioManager.h"
#include "app/dialogs/ToastController.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Text.h"

namespace pellino::gameui {

using namespace engine;

GameMessage::GameMessage(std::string name) : Node(std::move(name)) {}

void GameMessage::OnLayoutLoaded(const nlohmann::json&) {
    Toast = &Bind<app::ToastController>(*this, "Toast");
    GameWaitingToastPanel = &Bind<Node>(*this, "GameWaitingToastPanel");
    TxtWaitingMessage = &Bind<Text>(*this, "TxtWaitingMessage");
}

std::unique_ptr<Node> GameMessage::CloneSelf() const {
    auto copy = std::make_unique<GameMessage>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void GameMessage::ShowToast(const std::string& Message, bool IsAutoHide) {
    if (IsWaitingToastShown()) HideGameWaitingToast();
    for (auto& toast : toastObjects_)
        if (toast) toast->Destroy();
    toastObjects_.clear();
    // The copy joins the template's own parent, so it appears in the same place in the tree; a
    // template without a parent falls back to this node.
    Node* holder = Toast->Parent() ? Toast->Parent() : this;
    auto& copy = static_cast<app::ToastController&>(holder->AddChild(Toast->Clone()));
    copy.SetName("ToastCopy");
    copy.Show(Message, IsAutoHide);
    toastObjects_.push_back(copy.GetHandleAs<app::ToastController>());
}

void GameMessage::ShowGameWaitingToast(const std::string& Message, int WaitSeconds) {
    GameWaitingToastPanel->SetActive(true);
    // A countdown still running belongs to the previous message: it would overwrite this one.
    StopCountDown();
    TxtWaitingMessage->SetText(Message);
    // Zero or a negative number starts no countdown, and the message stands without a number.
    if (WaitSeconds > 0) countDown_ = StartRoutine(CountDown(Message, WaitSeconds));
}

void GameMessage::HideGameWaitingToast() {
    StopCountDown();
    GameWaitingToastPanel->SetActive(false);
}

void GameMessage::StopCountDown() {
    if (countDown_.IsRunning()) StopRoutine(countDown_);
    countDown_ = {};
}

// The message is taken by value because the coroutine outlives the call that started it. With
// "Wait " and 2 the text becomes "Wait 2", "Wait 1", "Wait 0", and the routine ends one second
// after the 0.
Routine GameMessage::CountDown(std::string message, int seconds) {
    for (int n = seconds; n >= 0; --n) {
        app::AudioManager::PlaySound(app::AUDIO::CLOCK_TICK);
        TxtWaitingMessage->SetText(message + std::to_string(n));
        co_await Wait(1.0f);
    }
}

std::vector<Handle<app::ToastController>> GameMessage::ToastObjectList() const {
    std::vector<Handle<app::ToastController>> out;
    for (const auto& t : toastObjects_)
        if (t && !t->IsDestroyed()) out.push_back(t);
    return out;
}

// False as well before the layout has bound the panel.
bool GameMessage::IsWaitingToastShown() const {
    return GameWaitingToastPanel && GameWaitingToastPanel->ActiveSelf();
}

std::string GameMessage::WaitingText() const { return TxtWaitingMessage ? TxtWaitingMessage->GetText() : ""; }

}  // namespace pellino::gameui
