/*
 * Shows one built-in picture from its own copy of a DefaultPicModel, with a badge that mirrors the
 * toggle. The badge is not tied to the toggle by a listener here, so SyncBadge has to follow a
 * change of the toggle.
 */
#include "account/profile/ItemDefaultPic.h"

#include "engine/widgets/Image.h"
#include "engine/widgets/Toggle.h"

namespace pellino::account {

ItemDefaultPic::ItemDefaultPic(std::string name) : Node(std::move(name)) {}

std::unique_ptr<engine::Node> ItemDefaultPic::CloneSelf() const {
    auto copy = std::make_unique<ItemDefaultPic>(Name());
    CopyNodeStateTo(*copy);
    copy->data_ = data_;
    return copy;
}

// Depends on the child order: null as well when the first child is of another type.
engine::Toggle* ItemDefaultPic::GetToggle() const { return dynamic_cast<engine::Toggle*>(ChildAt(0)); }
engine::Image* ItemDefaultPic::Picture() const { return FindDeepAs<engine::Image>("ImgPicture"); }

void ItemDefaultPic::SyncBadge() {
    auto* toggle = GetToggle();
    if (auto* badge = FindDeep("Badge")) badge->SetActive(toggle && toggle->IsOn());
}

void ItemDefaultPic::SetData(const DefaultPicModel& data) {
    data_ = data;
    // Id "4" gives the sprite "Default/User/4".
    if (auto* picture = Picture()) picture->SetSprite("Default/User/" + data.Id.value_or(""));
    SyncBadge();
}

}  // namespace pellino::account
