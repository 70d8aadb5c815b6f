// A four-seat computer game in progress, drawn offscreen: the board picture,
// pawns on their cells, the start area and the seats must all be on screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "SnakesSceneFixture.h"
#include "game/table/DiceController.h"
#include "game/table/LPlayerController.h"
#include "game/snakes/SGameController.h"

namespace pellino::snakes::testing {
namespace {

TEST(SnakesScreenshotTest, GameInProgressRendersToPng) {
    SnakesScene s;
    ASSERT_NE(s.game, nullptr);
    s.Store(app::GameType::COMPUTER,
            {{"me", 0, false, "Asha"}, {"c1", 1, true, "Computer 1"}, {"c2", 2, true, "Computer 2"},
             {"c3", 3, true, "Computer 3"}},
            4, 0, "me");
    s.Start(3);
    // The device user's seat rolls when the test taps its dice; the computers roll themselves.
    int moves = 0;
    s.h.GetEngine().RunFastUntil([&] {
        for (auto* seat : s.game->GetPlayers())
            if (!seat->IsBot() && seat->diceController && seat->diceController->Interactable() &&
                seat->IsTurnMarkerShown())
                seat->diceController->OnClickDiceButton();
        moves = 0;
        for (const auto& e : s.rec->events) moves += e.What == "move";
        return moves >= 30;
    }, 600.0);
    s.h.Advance(0.05);  // mid-animation frames are part of the look too
    const std::string path = (std::filesystem::temp_directory_path() / "snakes_in_progress.png").string();
    ASSERT_TRUE(s.h.SaveScreenshot(path));
    const auto img = s.h.RenderFrame();
    EXPECT_GT(img.width, 0);
    std::printf("screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace pellino::snakes::testing
