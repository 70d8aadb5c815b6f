/*
 * Ties the type names of the in-game screens to their C++ classes in one registry, so nodes can be
 * made from a name alone. It keeps no state of its own; everything goes into the registry that the
 * caller passes in.
 */
#include "game/ui/GameUiTypes.h"

#include <nlohmann/json.hpp>

#include "engine/scene/TypeRegistry.h"
#include "game/ui/ChatDialogController.h"
#include "game/ui/ChatPanelItem.h"
#include "game/ui/CongratulationAnim.h"
#include "game/ui/EmojiItem.h"
#include "game/ui/GameBackKey.h"
#include "game/ui/GameMenuController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameRuleDialogController.h"
#include "game/ui/GameStartController.h"
#include "game/ui/GameWinDialogController.h"
#include "game/ui/HandIcon.h"
#include "game/ui/ItemPlayer.h"
#include "game/ui/PlayerHudDialogController.h"
#include "game/ui/PrivateRoomInfoDialogController.h"
#include "game/ui/RemovePlayerDialogController.h"
#include "game/ui/WinBoxBurst.h"
#include "game/ui/WinParticle.h"
#include "game/ui/WinnerItem.h"
#include "game/ui/YourTurnItem.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::gameui {

// Call this before anything asks the registry for one of these names. A new node class of the game
// screen needs its include above and a line here.
void RegisterGameUiTypes(engine::TypeRegistry& registry) {
    registry.Register<GameMenuController>("GameMenuController");
    registry.Register<GameBackKey>("GameBackKey");
    registry.Register<GameMessage>("GameMessage");
    // The key is the type name, as TypeName returns it, and not the node's default name, which for
    // this class is "GameRuleDialog".
    registry.Register<GameRuleDialogController>("GameRuleDialogController");
    registry.Register<GameStartController>("GameStartController");
    registry.Register<YourTurnItem>("YourTurnItem");
    registry.Register<HandIcon>("HandIcon");
    registry.Register<ItemPlayer>("ItemPlayer");
    registry.Register<RemovePlayerDialogController>("RemovePlayerDialogController");
    registry.Register<WinnerItem>("WinnerItem");
    registry.Register<CongratulationAnim>("CongratulationAnim");
    registry.Register<WinParticle>("WinParticle");
    registry.Register<WinBoxBurst>("WinBoxBurst");
    registry.Register<GameWinDialogController>("GameWinDialogController");
    registry.Register<PlayerHudDialogController>("PlayerHudDialogController");
    registry.Register<PrivateRoomInfoDialogController>("PrivateRoomInfoDialogController");
    registry.Register<ChatDialogController>("ChatDialogController");
    registry.Register<ChatPanelItem>("ChatPanelItem");
    // The string and the template argument are not checked against each other by the compiler, so
    // a renamed class needs both changed, along with its TypeName.
    registry.Register<EmojiItem>("EmojiItem");
    // The game screen carries the settings dialog that its menu opens.
    wallet::RegisterSettingsTypes(registry);
}

}  // namespace pellino::gameui
