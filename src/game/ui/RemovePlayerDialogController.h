#pragma once
// RemovePlayerDialogController: lets the device's players take a seat out of a game on
// the device. Only the device acts on it: no request reaches the server.
//
// Init fills the ItemPlayer at each given seat's position (name when playing, empty
// otherwise; remove button usable only when playing) and shows the dialog. Pressing a
// remove button hides the dialog and calls OnPlayerRemove with that seat's user id.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "game/ui/GameUiRecords.h"

namespace pellino::engine {
class Button;
}

namespace pellino::gameui {

class ItemPlayer;

class RemovePlayerDialogController : public engine::Node {
public:
    explicit RemovePlayerDialogController(std::string name = "RemovePlayerDialogController");
    std::string_view TypeName() const override { return "RemovePlayerDialogController"; }

    void Init(const std::vector<RemovePlayerEntry>& players, std::function<void(const std::string&)> OnPlayerRemove);
    void Hide();

    // The rows by seat position (ItemPlayer0..3 in the layout).
    ItemPlayer& Item(int pos) const { return *itemPlayers[static_cast<size_t>(pos)]; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    std::array<ItemPlayer*, 4> itemPlayers{};
    engine::Button* BtnClose = nullptr;
    engine::Button* BtnOff = nullptr;
};

}  // namespace pellino::gameui
