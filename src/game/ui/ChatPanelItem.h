#pragma once
// ChatPanelItem: one chat bubble at a seat. ShowMessage shows the text and removes the bubble
// LifeSeconds of real time later (a pause of game time does not keep it longer). The bubble's
// background follows the side of the seat it points from (SetSide).
//
// Parts: TxtMessage, imgChatBg.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/Routine.h"

namespace pellino::engine {
class Image;
class Text;
}  // namespace pellino::engine

namespace pellino::gameui {

class ChatPanelItem : public engine::Node {
public:
    static constexpr float LifeSeconds = 4.0f;

    explicit ChatPanelItem(std::string name = "ChatPanelItem");
    std::string_view TypeName() const override { return "ChatPanelItem"; }

    void ShowMessage(const std::string& Message);
    // Tail at the bottom left (the bubble opens to the right of its seat) or the bottom right.
    void SetSide(bool tailLeft);
    std::string Message() const;

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Routine Expire();
    void BindOwnParts();

    engine::Text* TxtMessage = nullptr;
    engine::Image* imgChatBg = nullptr;
};

}  // namespace pellino::gameui
