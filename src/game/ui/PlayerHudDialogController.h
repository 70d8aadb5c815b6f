#pragma once
// PlayerHudDialogController: the player dialog opened by tapping a seat in an online or
// private game: picture, "Name (UserId)", chips, the seat's statistics and the emoji
// buttons. Without statistics only picture, name and chips are shown.
//
// The emoji buttons are named "Emoji<n>" in the layout (each shows the first frame of emoji n
// through its EmojiItem); pressing one calls OnClickEmoji with n and the emoji cost, then
// closes the dialog. With emoji turned off it asks first ("Emoji Setting").
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "game/ui/GameUiRecords.h"

namespace pellino::engine {
class Button;
class Image;
class Text;
}

namespace pellino::gameui {

class PlayerHudDialogController : public engine::Node {
public:
    explicit PlayerHudDialogController(std::string name = "PlayerHudDialogController");
    std::string_view TypeName() const override { return "PlayerHudDialogController"; }

    void InitDialog(const PlayerHudEntry& player, std::function<void(int emoji, int cost)> OnClickEmoji);
    void Hide();
    // An emoji button: sends with emoji on; otherwise asks whether to turn emoji on (and then sends).
    void OnEmojiButton(int value);

    int emojiCost = 0;

    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Text* txtName = nullptr;
    engine::Image* ImgProfilePic = nullptr;
    engine::Text* txtCoin = nullptr;
    engine::Text* txtEmojiCost = nullptr;
    engine::Text* txtTotalEarningValue = nullptr;
    engine::Text* txtWinRateValue = nullptr;
    engine::Text* txt2PlayerWinValue = nullptr;
    engine::Text* txt4PlayerWinValue = nullptr;
    engine::Text* txtPrivateTableWin = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Button* BtnOff = nullptr;
    std::vector<std::pair<int, engine::Button*>> emojiItems;
    std::function<void(int, int)> OnClickEmoji_;
};

}  // namespace pellino::gameui
