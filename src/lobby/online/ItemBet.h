#pragma once
// ItemBet: one offered bet of the online set-up, a button showing the stake and, in brackets,
// the players waiting at it. The item's picture takes ActiveColor while someone waits there and
// NormalColor otherwise; a waiting count that is not a whole number shows "(-)" in NormalColor.
//
// Parts: TxtOnlinePlayers, TxtBetAmount. Layout properties: "activeColor", "normalColor",
// plus Button's.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Toggle.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Text;
}

namespace pellino::lobby {

class ItemBet : public engine::Button {
public:
    explicit ItemBet(std::string name = "ItemBet");
    std::string_view TypeName() const override { return "ItemBet"; }

    void SetData(const net::OnlineGameBetResModel& bet);
    const net::OnlineGameBetResModel& Data() const { return bet_; }

    engine::Color ActiveColor = engine::Color::Hex("#0DB257");
    engine::Color NormalColor = engine::Color::Hex("#FFFFFF");

    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void BindParts();
    engine::Text* TxtOnlinePlayers = nullptr;
    engine::Text* TxtBetAmount = nullptr;
    net::OnlineGameBetResModel bet_;
};

// ItemPrivateGameBet: one bet of the private-table set-up, a toggle showing the stake; the items
// share the toggle group of the bet list, so one at most is on.
//
// Parts: TxtBetAmount.
class ItemPrivateGameBet : public engine::Toggle {
public:
    explicit ItemPrivateGameBet(std::string name = "ItemPrivateGameBet");
    std::string_view TypeName() const override { return "ItemPrivateGameBet"; }

    void SetData(std::int64_t bet);
    std::int64_t Bet() const { return bet_; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void BindParts();
    engine::Text* TxtBetAmount = nullptr;
    std::int64_t bet_ = 0;
};

}  // namespace pellino::lobby
