// A four-seat computer game in progress, drawn offscreen at several window sizes: every
// pawn shows its seat's colour where it stands, every cell number not covered by a pawn
// is dark print on a light plate, and the seats show their name plates and coloured dice
// panels. And the particle effect of cell 100 when a pawn arrives there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "SnakesSceneFixture.h"
#include "app/ApplicationManager.h"
#include "engine/widgets/Text.h"
#include "game/snakes/SCell.h"
#include "game/table/DiceController.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SHomePanel.h"
#include "game/snakes/board/SBoardGeometry.h"
#include "game/ui/WinBoxBurst.h"
#include "support/ScreenPixels.h"
#include "support/TempDir.h"

namespace pellino::snakes::testing {
namespace {

using pellino::testing::MajorityHue;
using pellino::testing::PixelAt;
using pellino::testing::Rgb;

std::array<Rgb, 4> Pins() {
    std::array<Rgb, 4> pins{};
    for (int k = 0; k < 4; ++k) {
        const auto c = app::ApplicationManager::GetColor(static_cast<app::PinColor>(k));
        pins[static_cast<size_t>(k)] = {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
    }
    return pins;
}

// Each size plays its own game from the same seed up to the 30th move, draws one frame, and then
// judges the picture by sampling pixels at places worked out from the nodes.
TEST(SnakesScreenshotTest, GameInProgressShowsPawnsNumbersAndSeatsAtSeveralWindowSizes) {
    const auto pins = Pins();
    TempDir dir;
    struct Size {
        int w, h;
    };
    // The first two sizes share one shape, 9:16; 450x960 is narrower and 800x1000 is wider, so the
    // layout is also tested away from that ratio.
    for (const Size size : {Size{540, 960}, Size{720, 1280}, Size{450, 960}, Size{800, 1000}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        SnakesScene s(size.w, size.h);
        ASSERT_NE(s.game, nullptr);
        s.Store(app::GameType::COMPUTER,
                {{"me", 0, false, "Asha"}, {"c1", 1, true, "Computer 1"}, {"c2", 2, true, "Computer 2"},
                 {"c3", 3, true, "Computer 3"}},
                4, 0, "me");
        s.Start(3);
        // The device user's seat rolls when the test taps its dice; the computers roll themselves.
        s.h.GetEngine().RunFastUntil([&] {
            for (auto* seat : s.game->GetPlayers())
                if (!seat->IsBot() && seat->diceController && seat->diceController->Interactable() &&
                    seat->IsTurnMarkerShown())
                    seat->diceController->OnClickDiceButton();
            return s.Count("move") >= 30;
        }, 600.0);
        // A move is reported as its walk begins, and the timing tests measure 0.27 s per cell, so
        // a pawn may be between two cells in this picture. The checks therefore start from where
        // the icon is, not from the cell the pawn belongs to.
        s.h.Advance(0.05);
        const auto file = dir.File("snakes_" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".png");
        ASSERT_TRUE(s.h.SaveScreenshot(file));
        // The fixture's hooks skip drawing during normal frames, so the picture is rendered on
        // request.
        const auto img = s.h.RenderFrame();
        ASSERT_EQ(img.width, size.w);
        // Goes from a node's own space through the canvas to pixels, which keeps every sample
        // point right whatever the window size and scale.
        auto px = [&](const engine::Node& n, engine::Vec2 local) {
            return s.h.GetCanvas().CanvasToPixels(n.LocalToWorld(local));
        };
        auto centre = [&](const engine::Node& n) { return px(n, n.LocalRect().Center()); };

        // Pawns: each seat's pawn, on the board or waiting beside it, in the seat's colour.
        std::vector<engine::Vec2> figures;
        for (auto* seat : s.game->GetPlayers()) figures.push_back(centre(*seat->Pawns[0]->ImgPawnIcon));
        const SCell& first = *s.game->Path[0];
        // Width of one cell in pixels, as right edge minus left edge. Only the difference counts,
        // so it does not matter where the cell's local origin lies.
        const float cellPx = px(first, {first.LocalRect().w * 0.5f, 0}).x - px(first, {-first.LocalRect().w * 0.5f, 0}).x;
        int onBoard = 0;
        for (auto* seat : s.game->GetPlayers()) {
            const table::Pawn& pawn = *seat->Pawns[0];
            const auto at = centre(*pawn.ImgPawnIcon);
            // The list includes the pawn itself at distance 0, so a count of 1 means no other
            // figure is within 0.8 of a cell. Pawns closer than that can cover each other and are
            // not judged by colour.
            const bool alone = std::count_if(figures.begin(), figures.end(), [&](engine::Vec2 q) {
                                   return std::hypot(at.x - q.x, at.y - q.y) < 0.8f * cellPx;
                               }) == 1;
            if (!alone) continue;
            // A pawn that has not entered yet has position -1; it is still checked for colour but
            // not counted here.
            onBoard += pawn.Position() >= 0 ? 1 : 0;
            EXPECT_EQ(MajorityHue(img, at, 1, pins), static_cast<int>(seat->PlayerColor()))
                << seat->UserId() << " at " << pawn.Position() << " shows " << PixelAt(img, at).Hex();
        }
        // Keeps the colour check from passing on waiting pawns alone.
        EXPECT_GE(onBoard, 1);

        // Numbers: the top-left corner of every free cell holds a light plate with dark print.
        int readable = 0, free = 0;
        for (const SCell* cell : s.game->Path) {
            // A radius of 1.2 cells rules out the cell under a pawn and its four side neighbours,
            // but not the diagonal ones, about 1.41 away.
            const auto crowded = std::any_of(figures.begin(), figures.end(), [&](engine::Vec2 q) {
                const auto c = centre(*cell);
                return std::hypot(c.x - q.x, c.y - q.y) < 1.2f * cellPx;
            });
            if (crowded) continue;
            ++free;
            const engine::Rect r = cell->LocalRect();
            const float unit = r.w / SBoardGeometry::CellSize;  // one board unit in the cell's space
            const auto a = px(*cell, {r.x + 0.035f * unit, r.y + 0.035f * unit});
            // The label is Id() + 1, and the sampled box follows its length: Id 8 prints 9 and
            // uses 0.13, Id 9 prints 10 and uses the wider 0.23.
            const auto b = px(*cell, {r.x + (cell->Id() + 1 < 10 ? 0.13f : 0.23f) * unit, r.y + 0.225f * unit});
            int light = 0, dark = 0, all = 0;
            for (int y = static_cast<int>(a.y); y <= static_cast<int>(b.y); ++y)
                for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); ++x) {
                    const Rgb c = PixelAt(img, {static_cast<float>(x), static_cast<float>(y)});
                    ++all;
                    // Light needs all three channels above 200, while dark needs an average below
                    // 140. A grey of 170 has a sum of 510 and counts as neither, so blurred edges
                    // of the print help neither side.
                    light += std::min({c.r, c.g, c.b}) > 200 ? 1 : 0;
                    dark += c.r + c.g + c.b < 420 ? 1 : 0;
                }
            // At least a third of the box must be plate and two pixels print: of 30 pixels, 10
            // light and 2 dark are enough. Failures do not stop the loop, so every unreadable
            // number is listed.
            if (all > 0 && light * 3 >= all && dark >= 2) ++readable;
            else ADD_FAILURE() << "number " << cell->Id() + 1 << " unreadable: " << light << " light, " << dark
                               << " dark of " << all;
        }
        // A pawn centred on a cell rules out at most five cells, so four pawns leave about 80 of
        // the 100. The limit of 60 gives slack for figures drawn off centre and still proves that
        // most of the board was examined.
        EXPECT_GE(free, 60);
        EXPECT_EQ(readable, free);

        // Seats: a shown name plate with the seat's name, and the dice panel rim in the seat's colour.
        for (auto* seat : s.game->GetPlayers()) {
            const SHomePanel* home = s.game->GetHomePanel(seat->HomePosition());
            ASSERT_NE(home, nullptr);
            ASSERT_NE(home->TxtName, nullptr);
            EXPECT_TRUE(home->TxtName->ActiveInHierarchy()) << seat->UserId();
            // Samples the name's parent node 5% in from its right edge, level with the centre, to
            // hit the plate rather than the lettering.
            const Rgb plate = PixelAt(img, px(*home->TxtName->Parent(), home->TxtName->Parent()->LocalRect().Center() +
                                                                             engine::Vec2{home->TxtName->Parent()->LocalRect().w * 0.45f, 0}));
            EXPECT_LT(plate.r + plate.g + plate.b, 330) << seat->UserId() << " plate shows " << plate.Hex();
            ASSERT_NE(seat->DicePanelBg, nullptr);
            const engine::Rect r = seat->DicePanelBg->LocalRect();
            // A point 8% in from the left edge at half height, on the coloured border instead of
            // the dice in the middle.
            const auto rim = px(*seat->DicePanelBg, {r.x + r.w * 0.08f, r.y + r.h * 0.5f});
            EXPECT_EQ(MajorityHue(img, rim, 1, pins, 0.08f), static_cast<int>(seat->PlayerColor()))
                << seat->UserId() << " dice panel shows " << PixelAt(img, rim).Hex();
        }
    }
}

// Positions count from 0, so "a" starts on cell 94 and a six takes it from 93 to 99, which is cell
// 100. "b" stays far away on 40.
TEST(SnakesScreenshotTest, ReachingCellHundredPlaysItsParticlesWhichThenClearAway) {
    SnakesScene s;
    s.Store(app::GameType::LOCAL, {{"a", 0, false, "Anu", 93}, {"b", 2, false, "Ben", 40}}, 2);
    s.Start(1);
    s.RunToFirstTurn();
    auto* burst = s.game->Path[99]->FindAs<gameui::WinBoxBurst>("WinParticle");
    ASSERT_NE(burst, nullptr);
    // Checked before the roll, so that playing later can only come from the pawn's arrival.
    EXPECT_FALSE(burst->IsPlaying());
    s.Roll(6);
    ASSERT_TRUE(s.h.GetEngine().RunFastUntil([&] { return burst->IsPlaying(); }, 10.0));
    // Read at the moment the burst starts: the pawn must already be on the last cell, not still
    // walking there.
    EXPECT_EQ(s.PawnOf("a")->Position(), 99);
    EXPECT_GT(burst->PieceCount(), 8);
    // Pieces fly out of the cell's centre.
    s.h.Advance(0.3);
    // Holds the distance of the farthest piece; one piece beyond half the burst's width is enough
    // to show that they move outwards.
    float spread = 0.0f;
    for (const auto& piece : burst->Children())
        spread = std::max(spread, std::hypot(piece->Position().x - burst->LocalRect().Center().x,
                                             piece->Position().y - burst->LocalRect().Center().y));
    EXPECT_GT(spread, burst->LocalRect().w * 0.5f);
    // 0.3 s have already passed since the start, so a full Life on top goes safely past the end,
    // when the pieces must be removed and not just hidden.
    s.h.Advance(gameui::WinBoxBurst::Life);
    EXPECT_FALSE(burst->IsPlaying());
    EXPECT_EQ(burst->PieceCount(), 0);
}

}  // namespace
}  // namespace pellino::snakes::testing
