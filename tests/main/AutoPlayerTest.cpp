// --autoplay inside the client: it plays the human seat of a game against the computer by taps
// through the real input routing, and leaves alone a control that something else covers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/SceneManager.h"
#include "main/AutoPlayer.h"
#include "support/ClientDriver.h"

using namespace pellino;
using pellino::testing::ClientDriver;

namespace {

main::AutoPlayer* FindAutoPlayer(ClientDriver& d) {
    auto found = d.Scenes().PersistentRoot().FindAllOfType<main::AutoPlayer>();
    return found.empty() ? nullptr : found.front();
}

// The human seat's dice, once it may be tapped.
engine::Node* TappableDice(ClientDriver& d) {
    for (auto* n : d.Scenes().SceneRoot()->FindAllOfType<engine::Node>())
        if (n->TypeName() == "DiceController" && n->RaycastTarget() && main::AutoPlayer::IsTappable(d.Scenes(), *n))
            return n;
    return nullptr;
}

}  // namespace

TEST(AutoPlayer, TapsOnlyWhatIsNotCoveredAndPlaysOnWhenUncovered) {
    ClientDriver::Options o;
    o.client.play = main::PlayOptions{"computer", "ludo", 2, "red"};
    o.client.seed = 11;
    o.client.autoplay = true;
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    auto* player = FindAutoPlayer(d);
    ASSERT_NE(player, nullptr) << "--autoplay installs no player";

    // The first roll: cover the screen the moment the dice may be tapped.
    engine::Node* dice = nullptr;
    ASSERT_TRUE(d.AdvanceUntil([&] { return (dice = TappableDice(d)) != nullptr; }, 30, "the dice on turn"));
    const auto cover = nlohmann::json::parse(R"({"type": "Image", "name": "Cover", "stretch": true, "color": "#00000080"})");
    engine::Node* sheet = d.Scenes().BuildFromJson(cover, d.Scenes().PersistentRoot(), "cover");
    ASSERT_NE(sheet, nullptr);
    d.Frame();
    EXPECT_FALSE(main::AutoPlayer::IsTappable(d.Scenes(), *dice));
    const int before = player->Taps();
    d.Advance(5);
    EXPECT_EQ(player->Taps(), before) << "a covered dice was tapped";

    // Uncovered, the game goes on by its taps alone: rolls and moves.
    sheet->Destroy();
    ASSERT_TRUE(d.AdvanceUntil([&] { return player->Taps() >= before + 10; }, 600, "ten taps of the human seat"));
}

TEST(AutoPlayer, TheResultLineHasTheFourMembers) {
    struct Case {
        main::GameOutcome outcome;
        const char* line;
    } cases[] = {
        {{std::nullopt, 1, 0, 2}, R"({"room":null,"rank":1,"amount":0,"players":2})"},
        {{std::string("ROOM-7"), 2, 18, 4}, R"({"room":"ROOM-7","rank":2,"amount":18,"players":4})"},
        {{std::string("r\"1"), 1, 17.5, 3}, R"({"room":"r\"1","rank":1,"amount":17.5,"players":3})"},
    };
    for (const auto& c : cases) EXPECT_EQ(main::OutcomeJson(c.outcome), c.line);
}
