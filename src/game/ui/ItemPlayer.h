#pragma once
// ItemPlayer: one row of the remove-player dialog: the seat's name and a remove button
// that is usable only while the seat is playing.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "game/ui/GameUiRecords.h"

namespace pellino::engine {
class Button;
class Text;
}

namespace pellino::gameui {

class ItemPlayer : public engine::Node {
public:
    explicit ItemPlayer(std::string name = "ItemPlayer");
    std::string_view TypeName() const override { return "ItemPlayer"; }

    void SetData(const RemovePlayerEntry& player, std::function<void(const std::string&)> OnPlayerRemove);
    // Empty name, button unusable.
    void Clear();

    engine::Text& TxtName() const { return *txtName_; }
    engine::Button& BtnRemove() const { return *btnRemove_; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Text* txtName_ = nullptr;
    engine::Button* btnRemove_ = nullptr;
};

}  // namespace pellino::gameui
