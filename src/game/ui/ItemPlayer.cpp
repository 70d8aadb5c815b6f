/*
 * Shows one seat's name and offers its removal, with SetData resetting the row through Clear
 * before filling it.
 */
#include "game/ui/ItemPlayer.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace pellino::gameui {

using namespace engine;

ItemPlayer::ItemPlayer(std::string name) : Node(std::move(name)) {}

void ItemPlayer::OnLayoutLoaded(const nlohmann::json&) {
    txtName_ = &Bind<Text>(*this, "TxtName");
    btnRemove_ = &Bind<Button>(*this, "BtnRemove");
}

std::unique_ptr<Node> ItemPlayer::CloneSelf() const {
    auto copy = std::make_unique<ItemPlayer>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ItemPlayer::Clear() {
    txtName_->SetText("");
    btnRemove_->OnClick.RemoveAllListeners();
    btnRemove_->SetInteractable(false);
}

void ItemPlayer::SetData(const RemovePlayerEntry& player, std::function<void(const std::string&)> OnPlayerRemove) {
    // Clearing drops the listener of the previous entry, so a reused row reports one user id per
    // press and not those of earlier entries too.
    Clear();
    txtName_->SetText(player.IsPlaying ? player.Name : std::string());
    btnRemove_->SetInteractable(player.IsPlaying);
    if (!player.IsPlaying) return;
    // The id is copied into the listener, which can run long after the caller's entry is gone.
    btnRemove_->OnClick.AddListener([userId = player.UserId, cb = std::move(OnPlayerRemove)] {
        if (cb) cb(userId);
    });
}

}  // namespace pellino::gameui
