/*
 * Fills one shared dialog with the rules of the requested game and shows it. OpenIn is the way in
 * for code that holds just some node of the scene: it climbs to the root, finds the dialog and
 * hands over to InitDialog. The title and the text follow the same test, Ludo or else Snakes and
 * Ladders, so the two must be changed together. Both buttons lead to HideDialog, which leaves the
 * texts in place until the next InitDialog overwrites them.
 */
#include "game/ui/GameRuleDialogController.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace pellino::gameui {

using namespace engine;
using app::Game;

namespace {
// Adjacent literals join into one string, so only a \n starts a new line in the dialog. The piece
// about stars and start cells is split in the source but reads as a single line.
constexpr std::string_view kLudoRules =
    "Each player has four pawns that start at home.\n"
    "Roll a 6 to bring a pawn out onto your start cell.\n"
    "Move one pawn by the number rolled, clockwise round the board and up your own home column.\n"
    "A 6 gives another roll, but three 6s in a row end the turn.\n"
    "Landing on an opponent's pawn sends it back home and gives another roll; pawns on a star or a "
    "start cell are safe.\n"
    "A pawn must reach the centre with an exact roll, which also gives another roll.\n"
    "The first player with all four pawns in the centre wins; the others play on for the next places.";

constexpr std::string_view kSnakesRules =
    "Each player has one pawn that waits beside the board.\n"
    "Roll a 6 to enter the board on cell 1 and move on from there.\n"
    "Move forward by the number rolled. A 6 gives another roll, but three 6s in a row end the turn.\n"
    "Land on the foot of a ladder to climb to its top; land on a snake's head to slide down to its "
    "tail.\n"
    "Cell 100 must be reached with an exact roll; a roll that would go past it is lost.\n"
    "The first player on cell 100 wins; the others play on for the next places.";
}  // namespace

GameRuleDialogController::GameRuleDialogController(std::string name) : Node(std::move(name)) {}

void GameRuleDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    TxtTitle = &Bind<Text>(*this, "TxtTitle");
    TxtRules = &Bind<Text>(*this, "TxtRules");
    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
}

std::unique_ptr<Node> GameRuleDialogController::CloneSelf() const {
    auto copy = std::make_unique<GameRuleDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// The view points at string literals, which live as long as the program, so callers may keep it.
// Game::NONE gets the Snakes and Ladders text too.
std::string_view GameRuleDialogController::RulesText(Game game) {
    return game == Game::LUDO ? kLudoRules : kSnakesRules;
}

// Needs the layout loaded, since the text pointers are null until then. Both texts are set before
// the dialog is activated, so it does not open with the rules of the previous game.
void GameRuleDialogController::InitDialog(Game game) {
    TxtTitle->SetText(game == Game::LUDO ? "Ludo Rules" : "Snakes and Ladders Rules");
    TxtRules->SetText(std::string(RulesText(game)));
    SetActive(true);
    SetAsLastSibling();
}

void GameRuleDialogController::HideDialog() { SetActive(false); }

bool GameRuleDialogController::OpenIn(Node& anyNode, Game game) {
    Node* root = &anyNode;
    while (root->Parent()) root = root->Parent();
    // Finding the dialog by type keeps callers independent of its name and place; if the scene
    // holds several, the first one found is used.
    auto dialogs = root->FindAllOfType<GameRuleDialogController>();
    if (dialogs.empty()) {
        spdlog::error("GameRuleDialogController::OpenIn::no rules dialog in the scene");
        return false;
    }
    dialogs.front()->InitDialog(game);
    return true;
}

}  // namespace pellino::gameui
