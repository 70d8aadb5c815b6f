#pragma once
// The Ludo controllers' calls into the in-game screens library, the sound and scene services and the
// device, in one place: the rest of the game code stays free of those libraries' headers.
#include "game/ludo/LudoTable.h"
#include <functional>
#include <string>

#include "engine/Math.h"

namespace pellino::ludo {

class LGameController;

struct GameUiBridge {
    // Finds the in-game screens among the controller's scene (menu, messages, countdown, banner, dialogs).
    static void BindScreens(LGameController& game);
    static void ConnectMenu(LGameController& game);
    static void OpenRemovePlayerDialog(LGameController& game, std::function<void(const std::string&)> onRemove);
    // Hand hint at a slot: left-hand picture when `isLeft`, rest and swing points in world space.
    static void PlaceHand(LPlayerController& seat, bool isLeft, engine::Vec2 handWorld, engine::Vec2 animWorld);
    static void StopBackgroundMusic();
    static void LoadLobby();
    static void OpenGameRules(LGameController& game);
    static void Vibrate();
};

}  // namespace pellino::ludo
