/*
 * Lists the seats of a game with a remove button each. Init resets the four rows, fills those
 * named by the given entries and wires each button to hide the dialog before reporting the user
 * id.
 */
#include "game/ui/RemovePlayerDialogController.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "game/ui/ItemPlayer.h"

namespace pellino::gameui {

using namespace engine;

RemovePlayerDialogController::RemovePlayerDialogController(std::string name) : Node(std::move(name)) {}

void RemovePlayerDialogController::OnLayoutLoaded(const nlohmann::json&) {
    for (size_t i = 0; i < itemPlayers.size(); ++i)
        itemPlayers[i] = &Bind<ItemPlayer>(*this, "ItemPlayer" + std::to_string(i));
    BtnClose = &Bind<Button>(*this, "BtnClose");
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose->OnClick.AddListener([this] { Hide(); });
    BtnOff->OnClick.AddListener([this] { Hide(); });
}

std::unique_ptr<Node> RemovePlayerDialogController::CloneSelf() const {
    auto copy = std::make_unique<RemovePlayerDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void RemovePlayerDialogController::Init(const std::vector<RemovePlayerEntry>& players,
                                        std::function<void(const std::string&)> OnPlayerRemove) {
    SetActive(true);
    SetAsLastSibling();
    // Rows are cleared up front so that a seat missing from the list appears empty and not with
    // its earlier player.
    for (ItemPlayer* item : itemPlayers) item->Clear();
    for (const RemovePlayerEntry& player : players) {
        // Only positions 0 to 3 have a row; entries outside that range are skipped. If two entries
        // share a position, the later one replaces the earlier, because SetData clears the row.
        if (player.Pos < 0 || player.Pos >= static_cast<int>(itemPlayers.size())) continue;
        // Each row gets its own copy of the callback, so the buttons keep working after Init
        // returns.
        itemPlayers[static_cast<size_t>(player.Pos)]->SetData(player, [this, OnPlayerRemove](const std::string& id) {
            Hide();
            if (OnPlayerRemove) OnPlayerRemove(id);
        });
    }
}

void RemovePlayerDialogController::Hide() { SetActive(false); }

}  // namespace pellino::gameui
