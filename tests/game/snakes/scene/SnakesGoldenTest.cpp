// Golden games: a whole four-player computer game per level, played by the match alone (no screen)
// and through the controllers on the headless scene, gives one trace, kept in the tests.
#include <gtest/gtest.h>

#include "SnakesSceneFixture.h"
#include "app/PreferenceManager.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SnakesLocalSource.h"
#include "game/table/GameTrace.h"
#include "support/Golden.h"

namespace pellino::snakes::testing {
namespace {

struct TraceText {
    std::string text;
    table::GameTrace trace{[this](const std::string& line) { text += line + "\n"; }};
};

TEST(SnakesGolden, MatchAloneAndScreenPlayTheRecordedGame) {
    const std::vector<PlayerSpec> players{{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}};
    for (const auto& [level, seed] : std::vector<std::pair<int, std::uint64_t>>{{0, 1}, {3, 2}, {6, 3}}) {
        SnakesScene s;
        s.Store(app::GameType::COMPUTER, players, 4, level);
        TraceText alone;
        {
            pellino::rules::SeededRandom random(seed);
            auto source = SnakesLocalSource::FromRecords(*app::PreferenceManager::GetPlayersGameData(),
                                                         *app::PreferenceManager::GetTableInfo(), random.AsFunction());
            source->SetObserver(&alone.trace);
            ASSERT_TRUE(table::PlayToEnd(*source));
        }
        TraceText screen;
        s.game->SetObserver(&screen.trace);
        s.Start(seed);
        ASSERT_TRUE(s.h.GetEngine().RunFastUntil([&] { return s.game->IsGameOver(); }, 6 * 3600.0)) << level;
        EXPECT_EQ(screen.text, alone.text) << "level " << level;
        testsupport::ExpectGolden("snakes_4p_level" + std::to_string(level) + "_seed" + std::to_string(seed) + ".jsonl",
                                  alone.text);
    }
}

}  // namespace
}  // namespace pellino::snakes::testing
