/*
 * Fills and runs the end-of-game result dialog and makes sure it leads back to the lobby. The
 * shorter InitDialog picks a banner from the device user's rank and hands on to the longer one,
 * which sets the texts, rebuilds the result lines from a template, starts the effects and launches
 * the AutoClose countdown. The countdown and the two buttons end the same way: effects at rest,
 * then a copy of the stored callback is run. OnLayoutLoaded has to bind the widgets before
 * InitDialog, which uses them without null checks.
 */
#include "game/ui/GameWinDialogController.h"

#include <nlohmann/json.hpp>

#include "app/PreferenceManager.h"
#include "game/services/GameServices.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/GridLayoutGroup.h"
#include "engine/widgets/Text.h"
#include "game/ui/CongratulationAnim.h"
#include "game/ui/WinParticle.h"
#include "game/ui/WinnerItem.h"

namespace pellino::gameui {

using namespace engine;

namespace {
constexpr float OnlineTopInset = 70.0f;
}

GameWinDialogController::GameWinDialogController(std::string name) : Node(std::move(name)) {}

void GameWinDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnBackToLobby = &Bind<Button>(*this, "BtnBackToLobby");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    winnerItem = &Bind<WinnerItem>(*this, "winnerItem");
    TxtHandId = &Bind<Text>(*this, "TxtHandId");
    TxtTableCommisstion = &Bind<Text>(*this, "TxtTableCommisstion");
    winPartical_1 = &Bind<WinParticle>(*this, "winPartical_1");
    winPartical_2 = &Bind<WinParticle>(*this, "winPartical_2");
    WinLosePanel = &Bind<CongratulationAnim>(*this, "WinLosePanel");
    GridLayoutPanel = &Bind<GridLayoutGroup>(*this, "GridLayoutPanel");
    BtnBackToLobby->OnClick.AddListener([this] { BackToLobby(); });
    BtnClose->OnClick.AddListener([this] { BackToLobby(); });
}

// Carries over the node state only. Widget pointers, callback, result rows, countdown and the set
// user id start out empty in the copy.
std::unique_ptr<Node> GameWinDialogController::CloneSelf() const {
    auto copy = std::make_unique<GameWinDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// An id given through SetLocalUserId wins; otherwise the stored profile is asked. Without
// preferences, a profile or an id in it, the result is empty, which InitDialog takes as "no device
// user".
std::string GameWinDialogController::LocalUserId() const {
    if (!localUserId_.empty()) return localUserId_;
    if (!game::GameServices::PreferencesPresent("the user id")) return {};
    auto profile = app::PreferenceManager::GetUserProfile();
    return profile && profile->UserId ? *profile->UserId : std::string();
}

void GameWinDialogController::InitDialog(const std::vector<LWinningDataModel>& dataList,
                                         std::function<void()> OnBackToLobby, const std::string& HandId,
                                         const std::string& TableCommission, bool IsLocalGame) {
    const std::string me = LocalUserId();
    // Rank 0 means the device user is not in the list. An empty id is never compared, so a record
    // without an id cannot match it; if an id occurs twice, the later record counts.
    int myRank = 0;
    for (const LWinningDataModel& data : dataList)
        if (!me.empty() && data.UserId == me) myRank = data.Rank;
    // A local game shows Victory whatever the ranks. Online, rank 1 gives Win, while rank 2, or 0
    // for a user not found, gives Lose.
    const Banner banner = IsLocalGame ? Banner::Victory : myRank == 1 ? Banner::Win : Banner::Lose;
    InitDialog(dataList, std::move(OnBackToLobby), HandId, TableCommission, IsLocalGame, banner);
}

void GameWinDialogController::InitDialog(const std::vector<LWinningDataModel>& dataList,
                                         std::function<void()> OnBackToLobby, const std::string& HandId,
                                         const std::string& TableCommission, bool IsLocalGame, Banner banner) {
    SetActive(true);
    SetAsLastSibling();
    // Both texts and the top padding are reset first because the dialog can be opened again: a
    // local game after an online one must not keep the old game id, commission or 70-unit inset.
    TxtHandId->SetText("");
    TxtTableCommisstion->SetText("");
    auto padding = GridLayoutPanel->GetPadding();
    padding.top = 0;
    if (!IsLocalGame) {
        // Room for the game id line above the results.
        padding.top = OnlineTopInset;
        TxtHandId->SetText("Game Id: " + HandId);
        TxtTableCommisstion->SetText(TableCommission);
    }
    GridLayoutPanel->SetPadding(padding);

    OnBackToLobby_ = std::move(OnBackToLobby);
    // ClearItem also empties rows_, so it has to run before the new records are stored.
    ClearItem();
    rows_ = dataList;

    // New lines become siblings of the template, so they land in the same container; a template
    // without a parent falls back to the dialog itself.
    Node* holder = winnerItem->Parent() ? winnerItem->Parent() : this;
    for (const LWinningDataModel& data : dataList) {
        // The cast relies on the template's clone being a WinnerItem again. items keeps a handle
        // to each line so that ClearItem can remove it on the next opening.
        auto& line = static_cast<WinnerItem&>(holder->AddChild(winnerItem->Clone()));
        line.SetName("WinnerLine");
        line.SetData(data, IsLocalGame);
        items.push_back(line.GetHandleAs<WinnerItem>());
    }

    // Both effects stop before the banner is chosen, so a Lose or Victory shown after a Win does
    // not inherit running particles.
    winPartical_1->Stop();
    winPartical_2->Stop();
    switch (banner) {
        case Banner::Victory: WinLosePanel->InitVictoryPanel(); break;
        case Banner::Win:
            winPartical_1->Play();
            winPartical_2->Play();
            WinLosePanel->InitWinPanel();
            break;
        case Banner::Lose: WinLosePanel->InitLosePanel(); break;
    }

    // A countdown from an earlier opening is stopped first; otherwise two would run and the older
    // one would call the new callback too early.
    if (autoClose_.IsRunning()) StopRoutine(autoClose_);
    autoClose_ = StartRoutine(AutoClose());
}

Routine GameWinDialogController::AutoClose() {
    // Thirty waits of one second each. Stopping the routine, as BackToLobby and OnDisable do, ends
    // it between two waits and the callback below is not reached.
    for (int second = 0; second < AutoCloseSeconds; ++second) co_await Wait(1.0f);
    // This routine is ending; forget it rather than stopping itself from inside.
    autoClose_ = {};
    RestWinPartical();
    auto action = OnBackToLobby_;
    if (action) action();
}

void GameWinDialogController::BackToLobby() {
    if (autoClose_.IsRunning()) StopRoutine(autoClose_);
    RestWinPartical();
    // Called through a copy, since the callback may open the dialog again and InitDialog would
    // then replace OnBackToLobby_ while it is still running.
    auto action = OnBackToLobby_;
    if (action) action();
}

void GameWinDialogController::ClearItem() {
    // Handles are tested first, so a line that has already gone is skipped.
    for (auto& line : items)
        if (line) line->Destroy();
    items.clear();
    rows_.clear();
}

void GameWinDialogController::RestWinPartical() {
    for (WinParticle* effect : {winPartical_1, winPartical_2}) {
        if (!effect) continue;
        effect->SetActive(true);
        effect->Stop();
    }
}

// A dialog hidden by other code must not send the player to the lobby later, so hiding ends the
// countdown.
void GameWinDialogController::OnDisable() {
    if (autoClose_.IsRunning()) StopRoutine(autoClose_);
}

}  // namespace pellino::gameui
