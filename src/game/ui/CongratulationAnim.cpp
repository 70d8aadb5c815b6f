/*
 * Plays the entrance of one of three result banners. Loading the layout records where each banner
 * rests; each Init method then passes its banner to Play, which resets all three, leaves one
 * visible and starts its tween sequence. The layout must be loaded before any Init call, since the
 * banners are dereferenced unchecked.
 */
#include "game/ui/CongratulationAnim.h"

#include <nlohmann/json.hpp>

#include "engine/Tween.h"
#include "engine/scene/LoadContext.h"

namespace pellino::gameui {

using namespace engine;

namespace {
constexpr float ArriveSeconds = 0.3f;
constexpr float ArriveScale = 1.3f;
constexpr float SettleSeconds = 0.2f;
}  // namespace

CongratulationAnim::CongratulationAnim(std::string name) : Node(std::move(name)) {}

void CongratulationAnim::OnLayoutLoaded(const nlohmann::json&) {
    destination = &Bind<Node>(*this, "destination");
    YouWinPanel = &Bind<Node>(*this, "YouWinPanel");
    YouLosePanel = &Bind<Node>(*this, "YouLosePanel");
    VictoryPanel = &Bind<Node>(*this, "VictoryPanel");
    // Taken once, before any tween moves a banner, so that every replay can start from the same
    // place.
    for (Node* banner : {YouWinPanel, YouLosePanel, VictoryPanel}) startPositions_[banner] = banner->Position();
}

std::unique_ptr<Node> CongratulationAnim::CloneSelf() const {
    auto copy = std::make_unique<CongratulationAnim>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void CongratulationAnim::InitWinPanel() { Play(*YouWinPanel); }
void CongratulationAnim::InitLosePanel() { Play(*YouLosePanel); }
void CongratulationAnim::InitVictoryPanel() { Play(*VictoryPanel); }

void CongratulationAnim::Play(Node& banner) {
    SetActive(true);
    for (Node* other : {YouWinPanel, YouLosePanel, VictoryPanel}) {
        // Killed before the reset, or a tween left from an earlier Play would keep changing the
        // position and scale set below.
        TweenManager::Instance().KillTweensOf(*other);
        other->SetActive(other == &banner);
        if (auto it = startPositions_.find(other); it != startPositions_.end()) other->SetPosition(it->second);
        other->SetScale(1.0f);
    }
    auto seq = Tween::Sequence(banner);
    seq.Append(Tween::MoveWorld(banner, destination->WorldPosition(), ArriveSeconds));
    // Joined to the move, so both run from 0 to 0.3 s; the appended settling follows from 0.3 to
    // 0.5 s.
    seq.Join(Tween::Scale(banner, ArriveScale, ArriveSeconds).Ease(Ease::OutBounce));
    seq.Append(Tween::Scale(banner, 1.0f, SettleSeconds).Ease(Ease::InBounce));
}

}  // namespace pellino::gameui
