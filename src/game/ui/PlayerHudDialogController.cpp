/*
 * Shows a seat's profile and statistics and sends an emoji to that seat's callback. OnLayoutLoaded
 * finds the emoji buttons by name and ties each to its number; InitDialog stores the callback and
 * fills the fields. A press goes through OnEmojiButton, which either sends at once or first asks
 * to enable emoji, and both paths end in the same send step that runs the callback and hides the
 * dialog.
 */
#include "game/ui/PlayerHudDialogController.h"

#include <cmath>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "app/ApplicationManager.h"
#include "app/Extensions.h"
#include "app/PreferenceManager.h"
#include "app/models/HudDataModel.h"
#include "engine/scene/LayoutJson.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/services/GameServices.h"

namespace pellino::gameui {

using namespace engine;

PlayerHudDialogController::PlayerHudDialogController(std::string name) : Node(std::move(name)) {}

void PlayerHudDialogController::ReadProperties(const nlohmann::json& props) { layout::Read(props, "emojiCost", emojiCost); }

void PlayerHudDialogController::OnLayoutLoaded(const nlohmann::json&) {
    txtName = &Bind<Text>(*this, "txtName");
    ImgProfilePic = &Bind<Image>(*this, "ImgProfilePic");
    txtCoin = &Bind<Text>(*this, "txtCoin");
    txtEmojiCost = &Bind<Text>(*this, "txtEmojiCost");
    txtTotalEarningValue = &Bind<Text>(*this, "txtTotalEarningValue");
    txtWinRateValue = &Bind<Text>(*this, "txtWinRateValue");
    txt2PlayerWinValue = &Bind<Text>(*this, "txt2PlayerWinValue");
    txt4PlayerWinValue = &Bind<Text>(*this, "txt4PlayerWinValue");
    txtPrivateTableWin = &Bind<Text>(*this, "txtPrivateTableWin");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose->OnClick.AddListener([this] { Hide(); });
    BtnOff->OnClick.AddListener([this] { Hide(); });
    // Emoji buttons are named "Emoji<value>".
    for (Button* b : FindAllOfType<Button>()) {
        const std::string& n = b->Name();
        // Needs at least one character after the five of "Emoji", so a node named just "Emoji" is
        // passed over.
        if (n.size() <= 5 || n.rfind("Emoji", 0) != 0) continue;
        int value = 0;
        try {
            // "Emoji12" gives 12. A name such as "EmojiPanel" makes stoi throw and the button is
            // skipped, while "Emoji3b" still gives 3 because stoi stops at the first non-digit.
            value = std::stoi(n.substr(5));
        } catch (...) {
            continue;
        }
        emojiItems.emplace_back(value, b);
        b->OnClick.AddListener([this, value] { OnEmojiButton(value); });
    }
}

std::unique_ptr<Node> PlayerHudDialogController::CloneSelf() const {
    auto copy = std::make_unique<PlayerHudDialogController>(Name());
    CopyNodeStateTo(*copy);
    // emojiCost comes from the layout properties and is not part of the node state, so it is
    // copied separately. Buttons and callback are not carried over.
    copy->emojiCost = emojiCost;
    return copy;
}

void PlayerHudDialogController::InitDialog(const PlayerHudEntry& player, std::function<void(int, int)> OnClickEmoji) {
    SetActive(true);
    SetAsLastSibling();
    OnClickEmoji_ = std::move(OnClickEmoji);
    txtEmojiCost->SetText(std::to_string(emojiCost));

    {
        // A built-in picture name is turned into an image path first; other values are passed on
        // unchanged as the picture source.
        const bool builtIn = app::Extensions::IsBuiltInPictureName(player.ProfilePicUrl);
        const std::string source = builtIn
                                       ? app::ApplicationManager::GetDefaultUserImagePath(player.ProfilePicUrl,
                                                                                          player.ProfilePicUrl)
                                       : player.ProfilePicUrl;
        // The picture callback holds a handle and not a raw pointer, so a result that arrives
        // after the image is gone is ignored.
        auto picture = ImgProfilePic->GetHandleAs<Image>();
        game::GameServices::ShowPicture(source, [picture](const app::PictureSource& pic) {
            if (picture && !pic.builtInPath.empty()) picture->SetSprite(std::string_view(pic.builtInPath));
        });
    }
    txtName->SetText(player.Name + " (" + player.UserId + ")");
    // Rounds down before formatting: 1250.75 shows as 1250, where the format alone would round it
    // up to 1251.
    txtCoin->SetText(fmt::format("{:.0f}", std::floor(player.Coins)));

    // All five statistics are blanked before the early returns below, so a seat with missing or
    // unreadable data does not show the numbers of the seat opened before it.
    for (Text* t : {txtTotalEarningValue, txtWinRateValue, txt2PlayerWinValue, txt4PlayerWinValue, txtPrivateTableWin})
        t->SetText("");
    if (player.HudData.empty()) return;
    auto hud = app::ParseRecord<app::HudDataModel>(player.HudData);
    if (!hud) return;
    // A field absent from the record becomes an empty text.
    auto value = [](const app::NullableString& s) { return s.value_or(std::string()); };
    txtTotalEarningValue->SetText(value(hud->Earnings));
    // The percent sign is added only to an existing value: "62" becomes "62%", a missing rate
    // stays blank instead of showing a lone "%".
    txtWinRateValue->SetText(hud->WinR ? *hud->WinR + "%" : std::string());
    txt2PlayerWinValue->SetText(value(hud->TwoPWin));
    txt4PlayerWinValue->SetText(value(hud->FourPWin));
    txtPrivateTableWin->SetText(value(hud->PvtTblWin));
}

void PlayerHudDialogController::OnEmojiButton(int value) {
    // This may run only after the user has answered the question, so it captures a handle and the
    // emoji number by value and does nothing if the dialog no longer exists.
    auto send = [handle = GetHandleAs<PlayerHudDialogController>(), value] {
        if (!handle) return;
        // Copied first: the callback may open the dialog again for another seat.
        auto onClick = handle->OnClickEmoji_;
        const int cost = handle->emojiCost;
        if (onClick) onClick(value, cost);
        handle->Hide();
    };
    const bool present = game::GameServices::PreferencesPresent("the emoji setting");
    // Without preferences there is no setting to consult, so the emoji is sent without asking.
    if (!present || app::PreferenceManager::GetEmojiStatus()) {
        send();
        return;
    }
    game::GameServices::Confirm("Emoji Setting",
                                "When Game Emoji is enable, then you can able to send. Do you want to enable Game "
                                "Emoji option?",
                                "Yes", "No", [send] {
                                    // A failed save is only logged; the emoji the user just agreed
                                    // to is still sent, and the setting is consulted again at the
                                    // next press.
                                    if (!app::PreferenceManager::SetEmojiStatus(app::EnableStatus::ENABLE))
                                        spdlog::error("PlayerHudDialogController::the emoji setting could not be saved");
                                    send();
                                });
}

void PlayerHudDialogController::Hide() { SetActive(false); }

}  // namespace pellino::gameui
