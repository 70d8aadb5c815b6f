/*
 * Shows one chat message in a bubble that destroys itself when its time is up. Bubbles may be
 * clones of a laid-out template, and a clone starts with no bound parts, so ShowMessage and
 * SetSide look them up by name before use. A part that can't be found is skipped, and the
 * countdown runs all the same.
 */
#include "game/ui/ChatPanelItem.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::gameui {

using namespace engine;

ChatPanelItem::ChatPanelItem(std::string name) : Node(std::move(name)) {}

void ChatPanelItem::OnLayoutLoaded(const nlohmann::json&) {
    TxtMessage = &Bind<Text>(*this, "TxtMessage");
    imgChatBg = &Bind<Image>(*this, "imgChatBg");
}

void ChatPanelItem::BindOwnParts() {
    // A copy finds its own parts (the layout bound only the template's).
    if (!TxtMessage || TxtMessage->IsDestroyed()) TxtMessage = FindDeepAs<Text>("TxtMessage");
    if (!imgChatBg || imgChatBg->IsDestroyed()) imgChatBg = FindDeepAs<Image>("imgChatBg");
}

std::unique_ptr<Node> ChatPanelItem::CloneSelf() const {
    auto copy = std::make_unique<ChatPanelItem>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ChatPanelItem::ShowMessage(const std::string& Message) {
    BindOwnParts();
    if (TxtMessage) TxtMessage->SetText(Message);
    SetActive(true);
    StartRoutine(Expire());
}

void ChatPanelItem::SetSide(bool tailLeft) {
    BindOwnParts();
    if (imgChatBg) imgChatBg->SetSprite(tailLeft ? "GamePlay/chat_bubble_left" : "GamePlay/chat_bubble_right");
}

// Looks nothing up itself: a clone returns an empty string until ShowMessage or SetSide has bound
// its text.
std::string ChatPanelItem::Message() const { return TxtMessage ? TxtMessage->GetText() : std::string(); }

Routine ChatPanelItem::Expire() {
    co_await WaitRealtime(LifeSeconds);
    Destroy();
}

}  // namespace pellino::gameui
