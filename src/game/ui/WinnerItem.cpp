/*
 * Fills one result line from a winning record: the texts are set at once, the picture follows
 * through a callback. Loading a layout binds the four parts by name, while a clone starts with
 * null part pointers and finds the parts in its own subtree when SetData first runs.
 */
#include "game/ui/WinnerItem.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/PictureView.h"
#include "app/ApplicationManager.h"
#include "app/Extensions.h"
#include "engine/resources/Resources.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/services/GameServices.h"

namespace pellino::gameui {

using namespace engine;

WinnerItem::WinnerItem(std::string name) : Node(std::move(name)) {}

void WinnerItem::OnLayoutLoaded(const nlohmann::json&) {
    txtName = &Bind<Text>(*this, "txtName");
    txtWinAmount = &Bind<Text>(*this, "txtWinAmount");
    txtRank = &Bind<Text>(*this, "txtRank");
    ImgProfilePic = &Bind<Image>(*this, "ImgProfilePic");
}

void WinnerItem::RebindParts() {
    // A line copied from the template binds its parts on first use.
    txtName = FindDeepAs<Text>("txtName");
    txtWinAmount = FindDeepAs<Text>("txtWinAmount");
    txtRank = FindDeepAs<Text>("txtRank");
    ImgProfilePic = FindDeepAs<Image>("ImgProfilePic");
}

std::unique_ptr<Node> WinnerItem::CloneSelf() const {
    auto copy = std::make_unique<WinnerItem>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

std::string WinnerItem::FormatWinAmount(double amount) {
    if (amount > 0) return fmt::format("+{}", amount);
    return fmt::format("<color=red>{}</color>", amount);
}

void WinnerItem::SetData(const LWinningDataModel& data, bool IsLocalGame) {
    // One null pointer is enough to search for the four parts again; if one is still missing, the
    // line is left as it was and is not activated.
    if (!txtName || !txtWinAmount || !txtRank || !ImgProfilePic) RebindParts();
    if (!txtName || !txtWinAmount || !txtRank || !ImgProfilePic) return;
    SetActive(true);
    txtRank->SetText(std::to_string(data.Rank));
    txtName->SetText(data.Name);
    // Cleared first, so a line reused for a local game doesn't keep an earlier amount.
    txtWinAmount->SetText("");
    if (!IsLocalGame) {
        txtWinAmount->SetRichText(true);
        txtWinAmount->SetText(FormatWinAmount(data.WinAmt));
    }

    // The picture may come after the line is destroyed, so the callback checks a handle instead of
    // holding a raw pointer.
    auto picture = ImgProfilePic->GetHandleAs<Image>();
    game::GameServices::ShowPicture(app::PictureView::SourceOf(data.PicUrl), [picture](const app::PictureSource& pic) {
        if (picture) app::PictureView::Show(*picture, pic);
    });
}

}  // namespace pellino::gameui
