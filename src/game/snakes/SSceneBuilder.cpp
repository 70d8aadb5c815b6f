/*
 * Assembles the Snakes and Ladders table under a game controller and hands it pointers to the
 * parts. Each part is searched for first and built only if the search finds none, so the same code
 * completes a loaded layout or fills an empty controller. The board comes first, because its space
 * holds the pawn layer that the last step fills; the start area, slots, name plates and seats
 * follow. Cells, slots and plates are sorted by their own number, so their place in the
 * controller's lists does not depend on the order in which they were found.
 */
#include "game/snakes/SSceneBuilder.h"

#include <algorithm>
#include <string>

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/table/ActionTimeController.h"
#include "game/table/DiceController.h"
#include "game/table/LPlayerController.h"
#include "game/table/LPlayerPositionController.h"
#include "game/table/Pawn.h"
#include "game/ui/HandIcon.h"
#include "game/ui/WinBoxBurst.h"
#include "game/snakes/LevelTransform.h"
#include "game/snakes/SBoardSizePanel.h"
#include "game/snakes/SCell.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SHomePanel.h"
#include "game/snakes/SLevelController.h"
#include "game/snakes/SPinPositionPanel.h"
#include "game/snakes/board/SBoardGeometry.h"
#include "game/snakes/rules/SLevelTable.h"

namespace pellino::snakes {

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::Vec2;

namespace {

// Canvas layout (reference canvas 1080 x 1920, origin at the centre, y down).
constexpr Vec2 kBoardCentre{0.0f, -20.0f};
// Below the board centre, since y grows downwards; the lower name plates at y 656 and the lower
// seats at y 770 come beneath it.
constexpr Vec2 kStartArea{0.0f, 578.0f};
// Player slots: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
constexpr Vec2 kSlots[4] = {{-300.0f, 770.0f}, {-300.0f, -740.0f}, {300.0f, -740.0f}, {300.0f, 770.0f}};
// Name plates sit between the seats and the board.
constexpr Vec2 kPlates[4] = {{-300.0f, 656.0f}, {-300.0f, -618.0f}, {300.0f, -618.0f}, {300.0f, 656.0f}};

// The search goes through all descendants, but a new node becomes a direct child of parent, so a
// layout may nest the part deeper than the code would.
template <class T>
T& FindOrAdd(Node& parent, const std::string& name) {
    if (auto* found = parent.FindDeepAs<T>(name)) return *found;
    return parent.Add<T>(name);
}

// Pictures made here ignore raycasts, so they do not take taps meant for a button or the dice.
Image& AddImage(Node& parent, const std::string& name, const std::string& sprite, Vec2 size, Vec2 pos = {}) {
    auto& img = parent.Add<Image>(name);
    if (!sprite.empty()) img.SetSprite(sprite);
    img.SetSize(size);
    img.SetPosition(pos);
    img.SetRaycastTarget(false);
    return img;
}

// A seat panel with the parts the shared seat class binds by name.
table::LPlayerController& BuildSeat(Node& parent, int index) {
    auto& seat = parent.Add<table::LPlayerController>("Player_" + std::to_string(index));
    // The seat has no area of its own; it is a point around which its panels are placed.
    seat.SetSize({0.0f, 0.0f});

    auto& profile = seat.Add<Node>("ProfilePanel");
    profile.SetSize({170.0f, 170.0f});
    auto& glow = AddImage(profile, "LocalTurnPanel", "GamePlay/turn_glow", {200.0f, 200.0f});
    // The glow, timer, winner, crown and left marks all start hidden, so a fresh seat shows only
    // its picture, frame and dice.
    glow.SetActive(false);
    // The ring of a timed turn at a room's table, around the picture.
    auto& timer = profile.Add<table::ActionTimeController>("ActionTimeLayer");
    timer.SetSprite("GamePlay/timer_ring");
    timer.SetSize({196.0f, 196.0f});
    timer.SetColor(Color(0.96f, 0.55f, 0.13f));  // the used share in a warm orange around the white frame
    timer.SetRaycastTarget(false);
    timer.SetActive(false);
    AddImage(profile, "ImgProfileFrame", "GamePlay/profile_frame", {170.0f, 170.0f});
    AddImage(profile, "ImgProfilePic", "default/User/1", {136.0f, 136.0f}).SetPreserveAspect(true);
    // The seat's name is shown on its name plate (SHomePanel), so the panel itself carries none.
    auto& winner = profile.Add<Node>("WinnerPanel");
    winner.SetActive(false);
    AddImage(winner, "ImgRank", "", {96.0f, 96.0f}, {58.0f, -58.0f}).SetPreserveAspect(true);
    auto& crown = AddImage(winner, "ImgCrown", "GamePlay/crown", {90.0f, 64.0f}, {0.0f, -104.0f});
    crown.SetPreserveAspect(true);
    crown.SetActive(false);
    auto& left = AddImage(profile, "LeftPanel", "GamePlay/left_mark", {120.0f, 120.0f});
    left.SetActive(false);
    // Emoji thrown at the seat start and land here; tapping the picture opens the player dialog (online).
    profile.Add<Node>("EmojiPanel");
    // The button is clear and has no transition, so it is an unseen tap area, at 150 a little
    // larger than the 136 picture. The pictures above ignore raycasts and leave the taps to it.
    auto& picture = profile.Add<engine::Button>("BtnProfile");
    picture.SetSize({150.0f, 150.0f});
    picture.SetTransition(engine::SelectableTransition::None);
    picture.SetColor(engine::Color::Clear());

    auto& dicePanel = seat.Add<Node>("DicePanel");
    dicePanel.SetSize({150.0f, 150.0f});
    auto& bg = AddImage(dicePanel, "DicePanelBg", "GamePlay/dice_panel", {150.0f, 150.0f});
    bg.SetType(engine::ImageType::Sliced);
    auto& dice = dicePanel.Add<table::DiceController>("Dice");
    dice.SetSize({108.0f, 108.0f});

    // The hand hint points at a person's dice while it waits for the tap.
    auto& hand = seat.Add<gameui::HandIcon>("HandIcon");
    hand.SetSize({84.0f, 84.0f});
    hand.SetPreserveAspect(true);
    hand.SetRaycastTarget(false);
    hand.SetActive(false);

    // The turns a seat has missed at a room's table, and its ready mark before the game starts.
    auto& skip = seat.Add<Node>("SkipTurnPanel");
    // Four marks 30 apart, centred on the panel: x is -45, -15, 15 and 45.
    for (int i = 0; i < 4; ++i)
        AddImage(skip, "SkipMark" + std::to_string(i), "GamePlay/skip_mark_off", {24.0f, 24.0f},
                 {-45.0f + 30.0f * static_cast<float>(i), 0.0f});
    skip.SetActive(false);
    AddImage(seat, "ReadyPanel", "GamePlay/ready_mark", {64.0f, 64.0f}).SetActive(false);
    // Binding goes by name, so it has to wait until every part above has been added.
    seat.BindParts();
    return seat;
}

}  // namespace

// For cells, level waypoints, slots, plates and seats the choice is all or nothing: if the search
// finds even one, no others are built, so a layout that holds some must hold the full set.
void SSceneBuilder::Build(SGameController& c) {
    c.SetSize({1080.0f, 1920.0f});

    // ---- board ----------------------------------------------------------
    auto& sizePanel = FindOrAdd<SBoardSizePanel>(c, "BoardSizePanel");
    // The default place is given only to a direct child that still sits at the origin without
    // anchors; a position set by a layout is kept.
    if (sizePanel.Parent() == &c && sizePanel.Position() == Vec2{} && !sizePanel.HasAnchors())
        sizePanel.SetPosition(kBoardCentre);
    c.boardSizePanel = &sizePanel;
    Node& boardPanel = FindOrAdd<Node>(sizePanel, "BoardPanel");
    Node* space = boardPanel.FindDeep("BoardSpace");
    if (!space) {
        space = &boardPanel.Add<Node>("BoardSpace");
        // Only a new space gets the default scale, while the size below is set on a loaded one
        // too.
        space->SetScale(DefaultBoardScale);
    }
    space->SetSize({SBoardGeometry::PictureSize, SBoardGeometry::PictureSize});

    auto* level = space->FindDeepAs<SLevelController>("SLevelController");
    if (!level) level = &space->Add<SLevelController>("SLevelController");
    level->EnsureParts();
    c.sLevelController = level;

    Node& cells = FindOrAdd<Node>(*space, "BoardCellPanel");
    // Sized so that the cell-size rule of the sizing panel gives exactly one square of the picture.
    const float ppu = space->Scale().x;
    // The margins are divided by the space's scale so that they come out as 28 and 23 once it is
    // applied. At a scale of 2, 28 / 2 adds 14 local units, which measure 28 outside. The scale
    // must not be zero.
    cells.SetSize({SBoardGeometry::BoardSize + 28.0f / ppu, SBoardGeometry::BoardSize + 23.0f / ppu});
    c.Path = cells.FindAllOfType<SCell>();
    if (c.Path.empty()) {
        for (int i = 0; i < SBoardGeometry::CellCount; ++i) {
            auto& cell = cells.Add<SCell>("Cell_" + std::to_string(i + 1));
            // Ids count from 0 while names count from 1: id 0 is "Cell_1". The sort index runs
            // against the row number, so row 0 gets Rows - 1 and the last row gets 0.
            cell.id = i;
            // Lower rows draw later: a pawn standing on a lower row covers the one behind it.
            cell.sortIndex = SBoardGeometry::Rows - 1 - SBoardGeometry::RowOf(i);
            cell.type = i == SBoardGeometry::CellCount - 1 ? SCellType::WinBox : SCellType::None;
            const SPoint at = SBoardGeometry::CellCenter(i);
            cell.SetPosition({at.X, at.Y});
            cell.SetSize({SBoardGeometry::CellSize, SBoardGeometry::CellSize});
            cell.EnsureParts();
            // Only the last cell is the win box, so the burst is made once.
            if (cell.type == SCellType::WinBox) {
                auto& burst = cell.Add<gameui::WinBoxBurst>("WinParticle");
                burst.SetSize({SBoardGeometry::CellSize, SBoardGeometry::CellSize});
            }
            c.Path.push_back(&cell);
        }
    }
    // After this the path runs in id order even if a layout lists its cells differently; a path
    // built above is already in order.
    std::stable_sort(c.Path.begin(), c.Path.end(), [](SCell* a, SCell* b) { return a->Id() < b->Id(); });
    sizePanel.BoardCellPanel = &cells;
    sizePanel.BoardPanel = &boardPanel;

    Node& waypoints = FindOrAdd<Node>(*space, "LevelsTransform");
    c.LevelsTransform = waypoints.FindAllOfType<LevelTransform>();
    if (c.LevelsTransform.empty()) {
        // The level number is both the list index and the argument to Build, so LevelsTransform[l]
        // belongs to level l.
        for (int l = 0; l < SLevelTable::LevelCount; ++l) {
            auto& t = waypoints.Add<LevelTransform>("Level_" + std::to_string(l));
            t.Build(l);
            c.LevelsTransform.push_back(&t);
        }
    }

    Node& pawns = FindOrAdd<Node>(*space, "PawnLayer");
    // Moved to the end on every build, so the pawns come after the picture, cells and waypoints
    // even if a layout lists the layer earlier. This has to follow the adding of those parts.
    pawns.SetAsLastSibling();
    c.PawnLayer = &pawns;

    // ---- start area -------------------------------------------------------
    auto* start = c.FindDeepAs<SPinPositionPanel>("StartArea");
    if (!start) {
        start = &c.Add<SPinPositionPanel>("StartArea");
        start->SetPosition(kStartArea);
        // The size must be set before EnsureParts, which copies it to a new layout group.
        start->SetSize({1040.0f, SPinPositionPanel::SlotHeight});
    }
    start->EnsureParts();
    // The area starts hidden, also when it came from a layout.
    start->SetActive(false);
    c.defaultPinPosition = start;

    // ---- slots, seats, name plates ---------------------------------------
    c.PlayerPositions = c.FindAllOfType<table::LPlayerPositionController>();
    if (c.PlayerPositions.empty()) {
        auto& slots = c.Add<Node>("PlayerPositions");
        for (int i = 0; i < 4; ++i) {
            auto& slot = slots.Add<table::LPlayerPositionController>("PlayerPosition_" + std::to_string(i));
            slot.positionIndex = static_cast<table::PositionIndex>(i);
            slot.SetPosition(kSlots[i]);
            // Dice numbers and chat open towards the middle of the screen: slot 0 at x -300 uses
            // RIGHT, slot 2 at x 300 uses LEFT.
            slot.diceNumberAlign = kSlots[i].x < 0.0f ? table::NumbersAlign::RIGHT : table::NumbersAlign::LEFT;
            slot.chatPanelPosition = kSlots[i].x < 0.0f ? table::ChatPanel::RIGHT : table::ChatPanel::LEFT;
            slot.EnsureAnchors(kSlots[i].x < 0.0f);
            c.PlayerPositions.push_back(&slot);
        }
    }
    std::stable_sort(c.PlayerPositions.begin(), c.PlayerPositions.end(),
                     [](auto* a, auto* b) { return a->Index() < b->Index(); });

    c.homePanels = c.FindAllOfType<SHomePanel>();
    if (c.homePanels.empty()) {
        auto& plates = c.Add<Node>("HomePanels");
        for (int i = 0; i < 4; ++i) {
            auto& panel = plates.Add<SHomePanel>("SHomePanel_" + std::to_string(i));
            panel.id = i;
            panel.SetPosition(kPlates[i]);
            c.homePanels.push_back(&panel);
        }
    }
    // Plates from a layout need this as well as new ones, since the name and chat calls do nothing
    // until the parts are bound.
    for (SHomePanel* panel : c.homePanels) panel->EnsureParts();
    std::stable_sort(c.homePanels.begin(), c.homePanels.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });

    c.Players = c.FindAllOfType<table::LPlayerController>();
    if (c.Players.empty()) {
        auto& seats = c.Add<Node>("Players");
        for (int i = 0; i < 4; ++i) c.Players.push_back(&BuildSeat(seats, i));
    }

    // One pawn per seat, all in the board's pawn layer.
    c.Pawns.clear();
    // The controller's list is emptied first and refilled seat by seat, so a second build does not
    // list a pawn twice.
    for (std::size_t i = 0; i < c.Players.size(); ++i) {
        table::LPlayerController& seat = *c.Players[i];
        // A seat that already has pawns keeps them. A new pawn has id 0 in every seat, so the id
        // alone does not tell the seats' pawns apart; it stays hidden for now.
        if (seat.Pawns.empty()) {
            auto& pawn = pawns.Add<table::Pawn>("Pawn_" + std::to_string(i));
            pawn.id = 0;
            pawn.EnsureParts();
            pawn.SetActive(false);
            seat.Pawns.push_back(&pawn);
        }
        for (table::Pawn* p : seat.Pawns) c.Pawns.push_back(p);
    }

}

}  // namespace pellino::snakes
