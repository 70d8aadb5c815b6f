/*
 * Plays the start countdown as a chain of tweens: StartAnimation shows one digit and, when its
 * sequence completes, calls itself with the next lower number until 0 brings in the words.
 * Enabling the panel starts the chain and disabling it clears the tweens and the pending voice.
 * The completion callbacks hold handles instead of raw pointers, so a panel destroyed in the
 * meantime is left alone. The images come from the layout, and until they are bound both
 * StartAnimation and KillAll return without doing anything.
 */
#include "game/ui/GameStartController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/audio/AudioManager.h"
#include "engine/Tween.h"
#include "engine/scene/LayoutJson.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Image.h"

namespace pellino::gameui {

using namespace engine;

namespace {
constexpr float DigitHold = 0.4f;
constexpr float DigitFade = 0.5f;
constexpr float DigitAlpha = 0.2f;
constexpr Vec2 DigitEndScale{0.7f, 0.5f};
constexpr float DigitOutFade = 0.2f;
// Counted from the moment the words appear, so the voice begins 0.1 s before they start to fade at
// WordsHold.
constexpr float VoiceDelay = 1.2f;
constexpr float WordsMove = 0.5f;
constexpr float WordsHold = 1.3f;
constexpr float WordsFade = 0.7f;
}  // namespace

GameStartController::GameStartController(std::string name) : Node(std::move(name)) {}

void GameStartController::ReadProperties(const nlohmann::json& props) {
    layout::Read(props, "gamePositionStart", GamePositionStart);
    layout::Read(props, "gamePositionEnd", GamePositionEnd);
    layout::Read(props, "startPositionStart", StartPositionStart);
    layout::Read(props, "startPositionEnd", StartPositionEnd);
}

void GameStartController::OnLayoutLoaded(const nlohmann::json&) {
    TimerCount = &Bind<Image>(*this, "TimerCount");
    Game = &Bind<Image>(*this, "Game");
    Start = &Bind<Image>(*this, "Start");
}

std::unique_ptr<Node> GameStartController::CloneSelf() const {
    auto copy = std::make_unique<GameStartController>(Name());
    CopyNodeStateTo(*copy);
    copy->sprites = sprites;
    copy->GamePositionStart = GamePositionStart;
    copy->GamePositionEnd = GamePositionEnd;
    copy->StartPositionStart = StartPositionStart;
    copy->StartPositionEnd = StartPositionEnd;
    return copy;
}

void GameStartController::OnEnable() {
    SetAsLastSibling();
    StartAnimation(3);
}

void GameStartController::OnDisable() { KillAll(); }

// TimerCount stands for all three images, which are bound together. This node is in the list as
// well because the closing sequence of the words is attached to it.
void GameStartController::KillAll() {
    if (!TimerCount) return;
    auto& tweens = TweenManager::Instance();
    for (Node* n : {static_cast<Node*>(TimerCount), static_cast<Node*>(Game), static_cast<Node*>(Start),
                    static_cast<Node*>(this)})
        tweens.KillTweensOf(*n);
    CancelInvoke("LetsPlay");
}

void GameStartController::StartAnimation(int TimerCounter) {
    if (!TimerCount) return;
    if (TimerCounter > 0) {
        // Only a fresh start clears what is running; 2 and 1 arrive from the completion of the
        // digit before.
        if (TimerCounter == 3) {
            KillAll();
            Game->SetActive(false);
            Start->SetActive(false);
        }
        // Counts 3, 2, 1 give the indexes 0, 1, 2. A higher count is clamped: 5 gives -2 and so
        // index 0, the sprite of the 3.
        const size_t index = static_cast<size_t>(std::clamp(3 - TimerCounter, 0, 2));
        TimerCount->SetActive(true);
        TimerCount->SetSprite(std::string_view(sprites[index]));
        // The previous digit ended at alpha 0.2 and scale (0.7, 0.5), so both are reset for each
        // digit.
        TimerCount->SetAlpha(1.0f);
        TimerCount->SetScale(1.0f);
        auto seq = Tween::Sequence(*TimerCount);
        seq.AppendInterval(DigitHold);
        seq.Append(Tween::Fade(*TimerCount, DigitAlpha, DigitFade));
        // Inserted at time 0, the scaling runs beside the hold and the fade instead of after them.
        seq.Insert(0.0f, Tween::Scale(*TimerCount, DigitEndScale, DigitHold + DigitFade));
        seq.OnComplete([self = GetHandleAs<GameStartController>(), TimerCounter] {
            if (self) self->StartAnimation(TimerCounter - 1);
        });
        return;
    }

    Tween::Fade(*TimerCount, 0.0f, DigitOutFade);
    for (auto [word, from] : {std::pair{Game, GamePositionStart}, std::pair{Start, StartPositionStart}}) {
        word->SetPosition(from);
        word->SetAlpha(1.0f);
        word->SetActive(true);
    }
    // The name must match the one in CancelInvoke, or the voice would still play after the panel
    // is hidden.
    Invoke("LetsPlay", VoiceDelay, [] { app::AudioManager::PlaySound(app::AUDIO::LETS_PLAY); });
    Tween::Move(*Game, GamePositionEnd, WordsMove);
    Tween::Move(*Start, StartPositionEnd, WordsMove);
    auto seq = Tween::Sequence(*this);
    // The hold starts together with the 0.5 s move, so the words rest at their end positions for
    // 0.8 s before fading.
    seq.AppendInterval(WordsHold);
    seq.Append(Tween::Fade(*Game, 0.0f, WordsFade));
    seq.Join(Tween::Fade(*Start, 0.0f, WordsFade));
    seq.OnComplete([self = GetHandle()] {
        if (self) self->SetActive(false);
    });
}

}  // namespace pellino::gameui
