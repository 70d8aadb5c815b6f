/*
 * Links the Ludo controller to the screens around it. BindScreens fills the controller's screen
 * and button pointers by searching the scene, and it has to run before ConnectMenu and
 * OpenRemovePlayerDialog, which return quietly when their dialog is not bound. Control comes back
 * from the menu through callbacks that hold a handle to the controller. The remaining functions
 * pass single requests on to services or back to the controller.
 */
#include "game/ludo/GameUiBridge.h"

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "game/services/GameServices.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "game/ludo/LGameController.h"
#include "game/table/LPlayerController.h"

#include "game/ui/GameMenuController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameRuleDialogController.h"
#include "game/ui/GameStartController.h"
#include "game/ui/GameWinDialogController.h"
#include "game/ui/HandIcon.h"
#include "game/ui/PlayerHudDialogController.h"
#include "game/ui/RemovePlayerDialogController.h"
#include "game/ui/YourTurnItem.h"

namespace pellino::ludo {

namespace {
// The scene root above the controller (the screens sit beside the game roots).
engine::Node& SceneTop(engine::Node& n) {
    // Climbs until the parent is the topmost node, so the result lies one level below it: in Root
    // > Scene > Canvas > Game, starting at Game gives Scene. A node without a parent is returned
    // itself.
    engine::Node* top = &n;
    while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
    return *top;
}
template <class T>
T* First(engine::Node& root) {
    // Several matches are allowed; the first in search order is taken, and null means there is
    // none.
    auto all = root.FindAllOfType<T>();
    return all.empty() ? nullptr : all.front();
}
}  // namespace

void GameUiBridge::BindScreens(LGameController& game) {
    engine::Node& root = SceneTop(game);
    // The screen pointers are searched anew on each call and become null when nothing is found,
    // while the buttons and settings dialog below keep a value already set.
    game.MenuDialog = First<gameui::GameMenuController>(root);
    game.gameMessage = First<gameui::GameMessage>(root);
    game.GameStartPanel = First<gameui::GameStartController>(root);
    game.YourTurn = First<gameui::YourTurnItem>(root);
    game.GameWinDialog = First<gameui::GameWinDialogController>(root);
    game.RemovePlayerDialog = First<gameui::RemovePlayerDialogController>(root);
    game.PlayerHudDialog = First<gameui::PlayerHudDialogController>(root);
    if (!game.BtnMenu) game.BtnMenu = root.FindDeepAs<engine::Button>("BtnMenu");
    if (!game.BtnRemovePlayer) game.BtnRemovePlayer = root.FindDeepAs<engine::Button>("BtnRemovePlayer");
    if (!game.BtnChat) game.BtnChat = root.FindDeepAs<engine::Button>("BtnChat");
    if (!game.settingsDialog) game.settingsDialog = root.FindDeep("SettingsDialog");
}

void GameUiBridge::ConnectMenu(LGameController& game) {
    if (!game.MenuDialog) return;
    gameui::GameMenuController::Actions actions;
    // The menu keeps these actions, so they test a handle on each use instead of relying on the
    // controller still being alive.
    auto handle = game.GetHandleAs<LGameController>();
    actions.GameRules = [handle] {
        if (handle) handle->GameRules();
    };
    actions.LeaveNow = [handle] {
        if (handle) handle->LeavePlayerResponse();
    };
    // Online tables raise the leave request through the event layer.
    actions.RequestLeave = [handle] {
        if (handle) handle->RequestLeaveTable();
    };
    game.MenuDialog->SetActions(app::Game::LUDO, std::move(actions));
}

void GameUiBridge::OpenRemovePlayerDialog(LGameController& game, std::function<void(const std::string&)> onRemove) {
    auto* dialog = dynamic_cast<gameui::RemovePlayerDialogController*>(game.RemovePlayerDialog);
    if (!dialog) return;
    std::vector<gameui::RemovePlayerEntry> entries;
    // Each seat is listed, including those not playing, with the playing flag passed along in its
    // entry.
    for (const LPlayerController* seat : game.GetPlayers())
        entries.push_back({seat->PlayerName(), seat->UserId(), seat->Position(), seat->IsPlaying()});
    dialog->Init(entries, std::move(onRemove));
}

void GameUiBridge::PlaceHand(LPlayerController& seat, bool isLeft, engine::Vec2 handWorld, engine::Vec2 animWorld) {
    engine::Node* hand = seat.handIcon;
    if (!hand) return;
    engine::Node* parent = hand->Parent();
    // Node positions are relative to the parent, so both world points are converted into the
    // hand's parent space. Without a parent the world point serves as it is.
    const engine::Vec2 rest = parent ? parent->WorldToLocal(handWorld) : handWorld;
    const engine::Vec2 swing = parent ? parent->WorldToLocal(animWorld) : animWorld;
    // A HandIcon takes the side and both points itself. For any other node the swing point is
    // unused: it is placed at the rest point, and an image also gets the picture for its side.
    if (auto* icon = dynamic_cast<gameui::HandIcon*>(hand)) {
        icon->SetPosition(isLeft, rest, swing);
        return;
    }
    if (auto* img = dynamic_cast<engine::Image*>(hand)) img->SetSprite(app::ApplicationManager::GetHandIcon(isLeft));
    hand->SetPosition(rest);
}

void GameUiBridge::StopBackgroundMusic() { game::GameServices::StopMusic(); }

void GameUiBridge::LoadLobby() { game::GameServices::Load(std::string(app::Constant::SCENE_LOBBY)); }

void GameUiBridge::OpenGameRules(LGameController& game) {
    game.OpenGameRulesPage(app::Game::LUDO);
}

void GameUiBridge::Vibrate() { game::GameServices::VibrateDevice(); }

}  // namespace pellino::ludo
