/*
 * Shows one stake as an entry: a button with the waiting players for online tables, a toggle with
 * the amount alone for private ones. An entry can be cloned from a template, and SetData then
 * fills the copy. Both classes keep the bet they were last given.
 */
#include "lobby/online/ItemBet.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Text.h"
#include "lobby/online/OnlineTableSetup.h"

namespace pellino::lobby {

using namespace engine;

namespace {
// A missing or non-string value gives nullopt, so the caller keeps the colour it had.
std::optional<Color> ColorProp(const nlohmann::json& props, const char* key) {
    auto it = props.find(key);
    if (it == props.end() || !it->is_string()) return std::nullopt;
    return Color::FromHex(it->get<std::string>());
}
}  // namespace

ItemBet::ItemBet(std::string name) : Button(std::move(name)) {}

void ItemBet::ReadProperties(const nlohmann::json& props) {
    Button::ReadProperties(props);
    if (auto c = ColorProp(props, "activeColor")) ActiveColor = *c;
    if (auto c = ColorProp(props, "normalColor")) NormalColor = *c;
}

void ItemBet::OnLayoutLoaded(const nlohmann::json&) {
    TxtOnlinePlayers = &Bind<Text>(*this, "TxtOnlinePlayers");
    TxtBetAmount = &Bind<Text>(*this, "TxtBetAmount");
}

void ItemBet::BindParts() {
    // A copy made from the template finds its own texts.
    TxtOnlinePlayers = FindDeepAs<Text>("TxtOnlinePlayers");
    TxtBetAmount = FindDeepAs<Text>("TxtBetAmount");
}

// The text pointers are left out, since they would lead into the template; SetData finds the
// copy's own.
std::unique_ptr<Node> ItemBet::CloneSelf() const {
    auto copy = std::make_unique<ItemBet>(Name());
    CopySelectableStateTo(*copy);
    copy->SetPressedScale(PressedScale());
    copy->SetPressDuration(PressDuration());
    copy->ActiveColor = ActiveColor;
    copy->NormalColor = NormalColor;
    copy->bet_ = bet_;
    return copy;
}

void ItemBet::SetData(const net::OnlineGameBetResModel& bet) {
    BindParts();
    bet_ = bet;
    SetActive(true);
    const auto waiting = WaitingCount(bet);
    // Without a usable count the label is "(-)"; otherwise the server's own text is shown, so "12"
    // reads "(12)".
    if (TxtOnlinePlayers) TxtOnlinePlayers->SetText(waiting ? "(" + bet.OnlinePlayer.value_or("") + ")" : "(-)");
    if (TxtBetAmount) TxtBetAmount->SetText(std::to_string(bet.BetAmt));
    // A count of 0 is still printed but keeps NormalColor; it takes 1 or more for ActiveColor.
    SetColor(waiting && *waiting > 0 ? ActiveColor : NormalColor);
}

ItemPrivateGameBet::ItemPrivateGameBet(std::string name) : Toggle(std::move(name)) {}

void ItemPrivateGameBet::OnLayoutLoaded(const nlohmann::json&) { TxtBetAmount = &Bind<Text>(*this, "TxtBetAmount"); }

void ItemPrivateGameBet::BindParts() { TxtBetAmount = FindDeepAs<Text>("TxtBetAmount"); }

std::unique_ptr<Node> ItemPrivateGameBet::CloneSelf() const {
    auto copy = std::make_unique<ItemPrivateGameBet>(Name());
    CopyToggleStateTo(*copy);
    copy->bet_ = bet_;
    return copy;
}

void ItemPrivateGameBet::SetData(std::int64_t bet) {
    // Comes before the text is set, because a fresh clone has not looked up its label yet.
    BindParts();
    bet_ = bet;
    SetActive(true);
    if (TxtBetAmount) TxtBetAmount->SetText(std::to_string(bet));
}

}  // namespace pellino::lobby
