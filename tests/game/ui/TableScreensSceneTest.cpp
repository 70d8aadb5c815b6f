// The chat bubbles and flying emoji on the real game screen of both games: the scene's layers are
// found, a bubble sits at the sender's home area (Ludo) or name plate (Snakes and Ladders), and an
// emoji starts at the sender's seat.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LudoSceneFixture.h"
#include "SnakesSceneFixture.h"
#include "app/PreferenceManager.h"
#include "game/ludo/HomePanel.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SHomePanel.h"
#include "game/table/LPlayerController.h"
#include "game/ui/ChatPanelItem.h"
#include "game/ui/EmojiItem.h"
#include "game/ui/GameUiTypes.h"

namespace pellino::testing {
namespace {

// Builds the JSON payload that ShowChatMessage takes; dump() escapes the text, so quotes in a
// message can't break it.
std::string Chat(const std::string& user, const std::string& text) {
    return nlohmann::json{{"UserId", user}, {"Message", text}}.dump();
}
// The target is given by position alone, as ToUserId stays empty; the emoji type is fixed because
// the tests check only where the emoji starts.
std::string Throw(const std::string& from, int toPos) {
    return nlohmann::json{{"FromUserId", from}, {"ToUserId", ""}, {"ToUserPosition", toPos}, {"emojiType", "Kiss"}}.dump();
}

// Takes a fresh snapshot of the visible bubbles under root. The name check keeps out other
// ChatPanelItem nodes, and destroyed or inactive ones don't count, so an empty result means no
// bubble is showing. The pointers are borrowed from the scene: call this again after advancing
// time.
std::vector<gameui::ChatPanelItem*> Bubbles(engine::Node& root) {
    std::vector<gameui::ChatPanelItem*> out;
    for (auto* b : root.FindAllOfType<gameui::ChatPanelItem>())
        if (b->Name() == "ChatItem" && !b->IsDestroyed() && b->ActiveSelf()) out.push_back(b);
    return out;
}
// Works like Bubbles, but without the active check: a copy that is merely hidden still counts as
// flying, so an empty result needs every copy destroyed or gone from the tree.
std::vector<gameui::EmojiItem*> Flying(engine::Node& root) {
    std::vector<gameui::EmojiItem*> out;
    for (auto* e : root.FindAllOfType<gameui::EmojiItem>())
        if (e->Name() == "EmojiCopy" && !e->IsDestroyed()) out.push_back(e);
    return out;
}

// The bubble's tail corner lies at the anchor (or the bubble was pushed back onto the screen).
void ExpectBubbleAt(const gameui::ChatPanelItem& bubble, engine::Vec2 anchor) {
    // Across, the anchor may lie anywhere within the bubble's width plus 1 unit, which leaves room
    // for the push back onto the screen. A bubble 200 wide centred at x = 300 accepts anchors from
    // 199 to 401. Vertically, the edge at c.y + half.y must be within 10 units of the anchor.
    const engine::Vec2 c = bubble.WorldPosition(), half = bubble.Size() * 0.5f;
    EXPECT_LE(std::abs(c.x - anchor.x), half.x + 1.0f);
    EXPECT_NEAR(c.y + half.y, anchor.y, 10.0f);
}

TEST(TableScreensScene, LudoBubblesSitOnTheSendersHomeAreaAndEmojiStartAtItsSeat) {
    ludo::testing::LudoScene s;
    s.Start(ludo::testing::LudoScene::Table(4), ludo::testing::LudoScene::Players(4, true), 7);
    s.Advance(0.5);
    engine::Node& root = *s.H().Scenes().SceneRoot();
    auto& game = s.Game();
    table::LPlayerController* sender = game.GetPlayer("u2");
    ASSERT_NE(sender, nullptr);

    game.ShowChatMessage(Chat("u2", "Nice move!"));
    s.Advance(0.1);
    auto bubbles = Bubbles(root);
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->Message(), "Nice move!");
    // Guards the index below: a failed ASSERT leaves the test before homePanels is read out of
    // range.
    ASSERT_LT(sender->HomePosition(), static_cast<int>(game.homePanels.size()));
    ExpectBubbleAt(*bubbles[0], game.homePanels[static_cast<std::size_t>(sender->HomePosition())]->WorldPosition());

    game.SendEmoji(Throw("u2", 0));
    // Looked up with no Advance in between, so the position checked is the starting point and not
    // one along the flight.
    auto flying = Flying(root);
    ASSERT_EQ(flying.size(), 1u);
    ASSERT_NE(sender->EmojiPanel, nullptr);
    EXPECT_NEAR(flying[0]->WorldPosition().x, sender->EmojiPanel->WorldPosition().x, 0.5f);
    // The wait grows with the emoji's own frame count: 10 frames give 0.3 + 0.05 + 0.6 + 0.1 =
    // 1.05 seconds. FrameCount() is read before time moves, while the emoji still exists.
    s.Advance(0.3 + 0.05 + 3 * 0.02 * static_cast<double>(flying[0]->FrameCount()) + 0.1);
    EXPECT_TRUE(Flying(root).empty());
    s.Advance(4.0);
    EXPECT_TRUE(Bubbles(root).empty());
}

TEST(TableScreensScene, SnakesBubblesSitAtTheSendersNamePlate) {
    snakes::testing::SnakesScene s;
    s.Store(app::GameType::COMPUTER, {{"c0", 0}, {"c1", 1}, {"me", 2, false, "Me"}, {"c3", 3}}, 4, 0, "me");
    ASSERT_TRUE(app::PreferenceManager::SetChatStatus(app::EnableStatus::ENABLE));
    ASSERT_TRUE(app::PreferenceManager::SetEmojiStatus(app::EnableStatus::ENABLE));
    // This fixture builds the Snakes and Ladders root alone: the layers of the game screen go beside it.
    engine::Node* top = s.game;
    while (top->Parent()) top = top->Parent();
    engine::Node& root = *top;
    // Registered before the prefabs are instantiated, so that their nodes can be created as the
    // game UI types.
    gameui::RegisterGameUiTypes(s.h.Scenes().Types());
    for (const char* prefab : {"GameUI/ChatLayer", "GameUI/EmojiLayer"})
        ASSERT_NE(s.h.Scenes().Instantiate(prefab, root), nullptr) << prefab;
    s.Start(3);
    s.h.Advance(0.5);
    table::LPlayerController* sender = s.Seat("c1");
    ASSERT_NE(sender, nullptr);

    s.game->ShowChatMessage(Chat("c1", "Good luck!"));
    s.h.Advance(0.1);
    auto bubbles = Bubbles(root);
    ASSERT_EQ(bubbles.size(), 1u);
    // Keeps the seat index within the four plates, 0 to 3; at() then throws if the panel list is
    // shorter.
    const int home = std::clamp(sender->HomePosition(), 0, 3);
    snakes::SHomePanel* plate = s.game->homePanels.at(static_cast<std::size_t>(home));
    ASSERT_NE(plate->chatPanel, nullptr);
    ExpectBubbleAt(*bubbles[0], plate->chatPanel->WorldPosition());

    s.game->SendEmoji(Throw("c1", 2));
    auto flying = Flying(root);
    ASSERT_EQ(flying.size(), 1u);
    EXPECT_NEAR(flying[0]->WorldPosition().x, sender->EmojiPanel->WorldPosition().x, 0.5f);
}

}  // namespace
}  // namespace pellino::testing
