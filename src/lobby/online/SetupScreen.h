#pragma once
// What the online and private-table set-up screens share: toasts and loaders, the stored
// profile, the balance button of a play type, and the screen's place in its scene.
#include <functional>
#include <string>
#include <string_view>

#include "app/Enums.h"
#include "app/models/UserProfileModel.h"

namespace pellino::engine {
class Button;
class Node;
}  // namespace pellino::engine

namespace pellino::lobby::setup_screen {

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

}  // namespace pellino::lobby::setup_screen
