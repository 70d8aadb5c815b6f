/*
 * Shows one seat's name and its latest chat line. EnsureParts takes the label and bubble from the
 * loaded children or builds them, and the other methods work through the pointers it stores, doing
 * nothing while those are null. The name plate is the label's parent, so showing or hiding the
 * plate goes through that parent. The stored bubble is a hidden template: a message is shown on a
 * clone of it.
 */
#include "game/snakes/SHomePanel.h"

#include <nlohmann/json.hpp>

#include "engine/Tween.h"
#include "engine/scene/LayoutJson.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::snakes {

namespace {
// PlayerName returns a reference, so the case without a label needs a string that outlives the
// call.
const std::string kEmpty;
}

SHomePanel::SHomePanel(std::string name) : Node(std::move(name)) {}

void SHomePanel::ReadProperties(const nlohmann::json& p) { engine::layout::Read(p, "id", id); }

void SHomePanel::EnsureParts() {
    if (!TxtName) TxtName = FindDeepAs<engine::Text>("TxtName");
    if (!TxtName) {
        auto& plate = Add<engine::Image>("NamePlate");
        plate.SetSprite("rounded_rect");
        plate.SetType(engine::ImageType::Sliced);
        plate.SetColor(engine::Color::Hex("#1E2A4ACC"));
        plate.SetSize({260.0f, 56.0f});
        plate.SetRaycastTarget(false);
        auto& text = plate.Add<engine::Text>("TxtName");
        text.SetSize({240.0f, 50.0f});
        text.SetFontSize(30.0f);
        text.SetBold(true);
        text.SetAlignment(engine::TextAlign::MiddleCenter);
        text.SetColor(engine::Color::White());
        text.SetRaycastTarget(false);
        TxtName = &text;
    }
    if (!chatPanel) chatPanel = FindDeep("chatPanel");
    if (!chatPanel) {
        auto& bubble = Add<engine::Image>("chatPanel");
        bubble.SetSprite("GamePlay/chat_bubble_left");
        bubble.SetType(engine::ImageType::Sliced);
        bubble.SetSize({300.0f, 80.0f});
        bubble.SetPosition({0.0f, -70.0f});
        bubble.SetRaycastTarget(false);
        auto& text = bubble.Add<engine::Text>("TxtMessage");
        text.SetSize({280.0f, 70.0f});
        text.SetFontSize(26.0f);
        text.SetColor(engine::Color::Hex("#1E2A4A"));
        text.SetAlignment(engine::TextAlign::MiddleCenter);
        text.SetRaycastTarget(false);
        chatPanel = &bubble;
    }
    // The template is hidden whether it was found or built; only its clones are shown.
    chatPanel->SetActive(false);
    // A label that already carries text from the layout keeps its plate as it is.
    if (TxtName && TxtName->Parent() && TxtName->GetText().empty()) TxtName->Parent()->SetActive(false);
}

void SHomePanel::SetName(const std::string& value) {
    if (!TxtName) return;
    TxtName->SetText(value);
    if (TxtName->Parent()) TxtName->Parent()->SetActive(!value.empty());
}

const std::string& SHomePanel::PlayerName() const { return TxtName ? TxtName->GetText() : kEmpty; }

bool SHomePanel::IsNamePlateShown() const {
    return TxtName && TxtName->Parent() && TxtName->Parent()->ActiveSelf();
}

void SHomePanel::SetNameRotation(float z) {
    if (TxtName) engine::Tween::Rotate(*TxtName, z, NameRotationTime);
}

void SHomePanel::SetChatMessage(const std::string& value) {
    // The old bubble goes before the template is checked, so a call that cannot show a new one
    // still clears the last.
    for (engine::Node* item : ChatItemList) item->Destroy();
    ChatItemList.clear();
    if (!chatPanel || !chatPanel->Parent()) return;
    // The clone becomes a sibling of the template, since a child of the hidden template would be
    // hidden too.
    engine::Node& bubble = chatPanel->Parent()->AddChild(chatPanel->Clone());
    bubble.SetName("ChatItem");
    bubble.SetActive(true);
    if (auto* text = bubble.FindDeepAs<engine::Text>("TxtMessage")) text->SetText(value);
    ChatItemList.push_back(&bubble);
}

std::unique_ptr<engine::Node> SHomePanel::CloneSelf() const {
    auto copy = std::make_unique<SHomePanel>(Name());
    CopyNodeStateTo(*copy);
    // The part pointers are not copied, as they name the source's children; the copy binds its own
    // in EnsureParts.
    copy->id = id;
    return copy;
}

}  // namespace pellino::snakes
