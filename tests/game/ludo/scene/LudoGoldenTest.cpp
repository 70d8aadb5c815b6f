// Golden games: a whole four-player computer game, played by the match alone (no screen) and through
// the controllers on the headless scene, gives one trace, and that trace is the one kept in the tests.
#include <gtest/gtest.h>

#include "LudoSceneFixture.h"
#include "game/ludo/LudoLocalSource.h"
#include "game/table/GameTrace.h"
#include "support/Golden.h"

namespace pellino::ludo::testing {
namespace {

struct TraceText {
    std::string text;
    table::GameTrace trace{[this](const std::string& line) { text += line + "\n"; }};
};

std::string PlayedAlone(const app::TableInfoModel& table, const std::vector<app::LPlayerData>& players,
                        std::uint64_t seed) {
    pellino::rules::SeededRandom random(seed);
    auto source = LudoLocalSource::FromRecords(players, table, random.AsFunction());
    TraceText out;
    source->SetObserver(&out.trace);
    EXPECT_TRUE(table::PlayToEnd(*source));
    return out.text;
}

std::string PlayedOnScreen(const app::TableInfoModel& table, const std::vector<app::LPlayerData>& players,
                           std::uint64_t seed) {
    LudoScene scene;
    TraceText out;
    scene.Start(table, players, seed);
    scene.Game().SetObserver(&out.trace);
    EXPECT_TRUE(scene.RunUntil([&] { return scene.Game().IsGameOver(); }, 6 * 3600.0, 0.25));
    return out.text;
}

TEST(LudoGolden, MatchAloneAndScreenPlayTheRecordedGame) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const auto table = LudoScene::Table(4);
        const auto players = LudoScene::Players(4, true);
        const std::string alone = PlayedAlone(table, players, seed);
        ASSERT_NE(alone.find("\"ev\":\"end\""), std::string::npos) << seed;
        EXPECT_EQ(PlayedOnScreen(table, players, seed), alone) << "seed " << seed;
        testsupport::ExpectGolden("ludo_4p_seed" + std::to_string(seed) + ".jsonl", alone);
    }
}

}  // namespace
}  // namespace pellino::ludo::testing
