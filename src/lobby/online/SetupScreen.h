#pragma once
// What the game set-up screens (online, private table, this device) share: toasts and loaders,
// the stored profile, the balance button of a play type, the game's artwork, the back, like,
// rules and settings buttons, the bet list request, and the screen's place in its scene.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Enums.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class Node;
class Toggle;
}  // namespace pellino::engine

namespace pellino::lobby::setup_screen {

inline constexpr const char* kNoInternet = "Please check internet connection!";

void Toast(std::string_view message);
void ShowLoader(std::string_view text);
void HideDataLoader();
// The stored profile (an empty one when none is stored).
app::UserProfileModel StoredProfile();
// Hides both balance buttons and shows the one of the play type with that balance in the text
// of its first child (the number's default text form).
void ShowBalanceButton(engine::Button& coin, engine::Button& funCoin, app::PlayType playType,
                       const app::UserProfileModel& profile);
// Asks the server for the profile ("getprofile"); the reply (stored by the call controller) is
// handed on. Nothing without a call controller or a user id.
void RequestProfile(std::function<void(const app::UserProfileModel&)> onProfile);
// The coin pictures ("Coin") of a bet item show the chips it is played for.
void ShowChipOfPlayType(engine::Node& item, app::PlayType playType);
// The scene root above a node: the screens it opens are its siblings or theirs.
engine::Node& SceneTop(engine::Node& n);

// Shows the Ludo or the Snakes and Ladders artwork of a screen; true for Snakes and Ladders.
bool ShowGameArt(engine::Node& ludo, engine::Node& snakes, app::Game game);
// A fresh record of the game and play type (the set-up fields at their defaults).
app::TableInfoModel FreshRecord(app::Game game, app::PlayType playType);
// Turns the first toggle of a group on (which switches the others off), then the others off.
void TurnOnFirst(std::initializer_list<engine::Toggle*> toggles);
// The seat toggles: each one turning on hands its number of players on; turning off does nothing.
void OnSeatsChosen(std::initializer_list<std::pair<engine::Toggle*, int>> toggles, std::function<void(int)> chosen);
// The mode toggles (classic, one goti, two goti): each one turning on hands its mode on.
void OnModeChosen(engine::Toggle& classic, engine::Toggle& oneGoti, engine::Toggle& twoGoti,
                  std::function<void(app::GameMode)> chosen);
// A fresh record's set-up fields (game type, mode, bet, pin colour, seats) into the screen's record.
void TakeFreshFields(app::TableInfoModel& record, const app::TableInfoModel& fresh);
// Leaving a set-up screen: the stored game type and game are forgotten, the data loader goes
// down when asked, and the screen hides.
void LeaveScreen(engine::Node& screen, bool hideDataLoader);
// The in-app browser: an address and a title.
using OpenBrowserFn = std::function<void(const std::string& url, const std::string& title)>;
// The like, rules and settings buttons of a screen: like the app, the game's rules in the
// browser, the settings dialog. `game` is read when a button is tapped.
void ListenToToolButtons(engine::Button& like, engine::Button& rule, engine::Button& settings, engine::Node& screen,
                         const app::Game& game, const OpenBrowserFn& openBrowser);
// The address of a game's rules: the contact data's rule address with the game's name as query.
std::string RulesUrl(std::string_view gameRuleUrl, app::Game game);
// The game's rules in the browser (a toast without internet).
void OpenRules(const engine::Node& screen, app::Game game, const OpenBrowserFn& openBrowser);
// The scene's settings dialog (one made beside the screen when the scene has none).
void OpenSettings(engine::Node& screen);
// Asks the server for the bets of a pool for the stored user; the reply is handed on. Without
// a server connection only a warning naming the screen.
void RequestBetList(const engine::Node& screen, const std::string& lobbyName,
                    std::function<void(const std::vector<net::OnlineGameBetResModel>&)> onBets);

}  // namespace pellino::lobby::setup_screen
