#pragma once
// Registers the layout types of the in-game screens (GameMenuController, GameMessage,
// GameStartController, YourTurnItem, HandIcon, ItemPlayer, RemovePlayerDialogController,
// WinnerItem, CongratulationAnim, WinParticle, GameWinDialogController,
// PlayerHudDialogController, PrivateRoomInfoDialogController, ChatDialogController, ChatPanelItem,
// EmojiItem) with a scene's type registry.
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::gameui {

void RegisterGameUiTypes(engine::TypeRegistry& registry);

}  // namespace pellino::gameui
