/*
 * Builds the node tree of the Ludo screen in code and leaves alone the parts that are already
 * there. Build works in a fixed order: the board with its homes, cells and pawn layer, then the
 * slots, then the seats, whose pawns go into the board's pawn layer. Names tie the parts together:
 * "Cell" plus id, "HomePanel" plus area, "Player" plus seat and "Pawn" plus seat and index are
 * used both to create nodes and to find them again, so a name must change in all these places at
 * once. Sizes under the board are in board units, those of slots and seats in canvas units.
 */
#include "game/ludo/LudoSceneBuilder.h"

#include "game/ludo/LudoBoardGeometry.h"

#include <string>

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/table/ActionTimeController.h"
#include "game/ludo/Cell.h"
#include "game/table/DiceController.h"
#include "game/ludo/HomePanel.h"
#include "game/table/LPlayerController.h"
#include "game/table/LPlayerPositionController.h"
#include "game/table/Pawn.h"
#include "game/ludo/rules/LudoBoardLayout.h"
#include "game/ui/HandIcon.h"

namespace pellino::ludo {

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::Vec2;
using rules::LudoBoardLayout;

namespace {

constexpr float kCell = LudoBoardGeometry::CellSize;
constexpr float kHomeSize = 6 * kCell;
const Color kInk = Color::Hex("#2B2D42");

Vec2 V(rules::Vec2 v) { return {v.X, v.Y}; }

// Returns the existing child if there is one, so asking twice for the same name does not make a
// second node.
Node& Child(Node& parent, const char* name) {
    if (Node* n = parent.FindChild(name)) return *n;
    return parent.Add<Node>(name);
}

// Adds a new image on each call, without looking for one of that name. A null sprite leaves the
// image without one, and the raycast target is off so that pictures do not take touches meant for
// the buttons.
Image& Picture(Node& parent, const char* name, const char* sprite, Vec2 size, Vec2 pos = {}) {
    auto& img = parent.Add<Image>(name);
    if (sprite) img.SetSprite(sprite);
    img.SetSize(size);
    img.SetPosition(pos);
    img.SetRaycastTarget(false);
    return img;
}

Text& Label(Node& parent, const char* name, float fontSize, Vec2 size, Vec2 pos, Color color, bool bold) {
    auto& t = parent.Add<Text>(name);
    t.SetFontSize(fontSize);
    t.SetSize(size);
    t.SetPosition(pos);
    t.SetColor(color);
    t.SetBold(bold);
    t.SetWordWrap(false);
    t.SetRaycastTarget(false);
    return t;
}

// The area's centre is the mean of its four home spots, each weighted 0.25. The spots become
// children of the panel, so the centre is subtracted from their positions again.
void BuildHome(Node& homes, int area) {
    const auto spots = LudoBoardGeometry::HomeSpots(area);
    Vec2 centre{};
    for (const auto& s : spots) centre += V(s) * 0.25f;
    auto& home = homes.Add<HomePanel>("HomePanel" + std::to_string(area));
    home.id = area;
    home.SetPosition(centre);
    home.SetSize({kHomeSize, kHomeSize});
    // An opaque backing of the same shape: the turn blink fades the coloured area towards
    // white instead of showing the board frame and its shadow through it.
    Picture(home, "ImgBacking", "GamePlay/home_area", {kHomeSize, kHomeSize});
    home.ImgBackground = &Picture(home, "ImgBackground", "GamePlay/home_area", {kHomeSize, kHomeSize});
    Picture(home, "ImgInner", "GamePlay/home_area_inner", {4.1f * kCell, 4.1f * kCell});
    for (int i = 0; i < rules::PawnsPerSeat; ++i) {
        auto& spot = Picture(home, ("HomeSpot" + std::to_string(i)).c_str(), "GamePlay/home_spot_bg",
                             {1.35f * kCell, 1.35f * kCell}, V(spots[static_cast<std::size_t>(i)]) - centre);
        Picture(spot, "ImgSpot", "GamePlay/home_spot", {1.05f * kCell, 1.05f * kCell});
        // Pushed in index order, so pawnPositions[i] is the place of spot i.
        home.pawnPositions.push_back(&spot);
    }
    // The name sits in the coloured band on the screen-outer side of the area.
    const bool bottom = centre.y > 0.0f;
    auto& namePanel = Child(home, "NamePanel");
    // The area reaches 3 cells from its centre and the inner picture 2.05, so 2.55 cells lies
    // about midway in the band between them. With y pointing down, the plus sign is the lower
    // edge.
    namePanel.SetPosition({0.0f, (bottom ? 1.0f : -1.0f) * 2.55f * kCell});
    // Text is laid out in canvas units: the panel undoes the board's scale.
    namePanel.SetScale(1.0f / LudoSceneBuilder::BoardScale);
    // The panel's scale of 1/140 cancels a board scale of 140, so the font size is in canvas
    // units. The width is multiplied by BoardScale for the same reason, and still spans 5.2 cells
    // on the board.
    home.TxtName = &Label(namePanel, "TxtName", 30.0f, {5.2f * kCell * LudoSceneBuilder::BoardScale, 44.0f}, {},
                          Color::White(), true);
    namePanel.SetActive(false);
    auto& winner = Child(home, "WinnerPanel");
    home.WinnerPanel = &winner;
    home.ImgRank = &Picture(winner, "ImgRank", "GamePlay/Rank/1", {2.4f * kCell, 2.4f * kCell});
    home.ImgCrown = &Picture(winner, "ImgCrown", "GamePlay/crown", {1.5f * kCell, 1.5f * kCell}, {0.0f, -1.55f * kCell});
    winner.SetActive(false);
    home.ExitPlayerPanel = &Picture(home, "ExitPlayerPanel", "GamePlay/left_mark", {2.6f * kCell, 2.6f * kCell});
    home.ExitPlayerPanel->SetActive(false);
}

// Copies the layout data into the cell node and places it. The id in the name is what BuildBoard
// later uses to link the paths.
void BuildCell(Node& cells, const rules::CellInfo& info) {
    auto& cell = cells.Add<Cell>("Cell" + std::to_string(info.Id));
    cell.id = info.Id;
    cell.homeId = info.HomeId;
    cell.sortIndex = info.SortIndex;
    cell.type = info.Type;
    cell.arrow = info.ArrowDir;
    cell.isColored = info.IsColored;
    cell.isSafe = info.IsSafe;
    cell.IsVertical = LudoBoardGeometry::IsVertical(info);
    cell.IsSecondAdjusted = LudoBoardGeometry::IsSecondAdjusted(info);
    cell.SetPosition(V(LudoBoardGeometry::CellPosition(info)));
    if (info.Type == CellType::WinBox) {
        // One triangle of the centre square, apex at the board centre; the cell's point is where its
        // pawns stand, two thirds of the way from apex to base.
        cell.SetSprite("GamePlay/win_triangle");
        // Four such triangles, 3 cells wide and 1.5 high, fill the centre square of 3 by 3 cells.
        cell.SetSize({3.0f * kCell, 1.5f * kCell});
        // Two thirds of 1.5 cells puts the pivot 1 cell from the apex and half a cell from the
        // base.
        cell.SetPivot({0.5f, 2.0f / 3.0f});
        // A quarter turn for each step of the home id: id 2 gives 180 degrees.
        cell.SetRotation(90.0f * static_cast<float>(info.HomeId));
    } else {
        cell.SetSprite("GamePlay/cell");
        cell.SetSize({kCell, kCell});
    }
    cell.EnsureParts();
    if (cell.ImgBackground) cell.ImgBackground->SetActive(false);
    // Takes the cell's own rotation off the icon, so that the icon does not turn with a win
    // triangle: in a cell at 90 degrees, an icon at 0 is set to -90.
    if (cell.ImgIcon) cell.ImgIcon->SetRotation(cell.ImgIcon->Rotation() - cell.Rotation());
}

void BuildBoard(Node& board) {
    const auto& layout = LudoBoardLayout::Classic();
    const float full = LudoBoardLayout::GridSize * kCell;
    // The frame is 1.075 times the grid and the background 1.02 times, so the frame shows past the
    // background by 0.0275 of the grid's width on each side.
    Picture(board, "BoardFrame", "GamePlay/board_frame", {full * 1.075f, full * 1.075f});
    Picture(board, "BoardBg", "GamePlay/board_bg", {full * 1.02f, full * 1.02f});
    auto& homes = Child(board, "Homes");
    for (int area = 0; area < rules::SeatCount; ++area) BuildHome(homes, area);
    auto& cells = Child(board, "Cells");
    for (const auto& info : layout.Cells()) BuildCell(cells, info);
    // Paths in order, from the layout data.
    for (int area = 0; area < rules::SeatCount; ++area) {
        // This needs a second pass, because a path holds pointers to cells and the cells are made
        // after the homes.
        auto* home = homes.FindChild("HomePanel" + std::to_string(area));
        auto* panel = dynamic_cast<HomePanel*>(home);
        if (!panel) continue;
        panel->Path.clear();
        for (int id : layout.Path(area)) panel->Path.push_back(cells.FindAs<Cell>("Cell" + std::to_string(id)));
    }
    Child(board, "Pawns");
}

void BuildSlots(Node& slots) {
    // Relative to the canvas centre: below (slots 0 and 3) and above (1 and 2) the board's corners.
    const std::array<Vec2, 4> at{Vec2{-290.0f, 615.0f}, Vec2{-290.0f, -728.0f}, Vec2{290.0f, -728.0f},
                                 Vec2{290.0f, 615.0f}};
    for (int k = 0; k < 4; ++k) {
        auto& slot = slots.Add<LPlayerPositionController>("PlayerPosition" + std::to_string(k));
        // Relies on PositionIndex using the values 0 to 3 in the order of the table above.
        slot.positionIndex = static_cast<PositionIndex>(k);
        slot.SetPosition(at[static_cast<std::size_t>(k)]);
        // True for the two slots on the left, at x = -290.
        slot.EnsureAnchors(k == 0 || k == 1);
    }
}

// Makes one seat's panels, dice and pawns. Parts that depend on the state of the game, such as the
// winner panel or the hand, start inactive. The pawns are added to pawnLayer and not to the seat,
// so they share the board's units and scale; the seat only keeps pointers to them.
void BuildSeat(LPlayerController& seat, Node& pawnLayer, int k) {
    auto& profile = Child(seat, "ProfilePanel");
    profile.SetSize({150.0f, 150.0f});
    auto& glow = Picture(profile, "LocalTurnPanel", "GamePlay/turn_glow", {190.0f, 190.0f});
    glow.SetActive(false);
    auto& timer = profile.Add<ActionTimeController>("ActionTimeLayer");
    timer.SetSprite("GamePlay/timer_ring");
    timer.SetSize({158.0f, 158.0f});
    timer.SetActive(false);
    Picture(profile, "ImgProfilePic", "default/User/user-profile", {112.0f, 112.0f}).SetPreserveAspect(true);
    Picture(profile, "ImgProfileFrame", "GamePlay/profile_frame", {132.0f, 132.0f});
    Label(profile, "txtName", 28.0f, {200.0f, 36.0f}, {0.0f, 88.0f}, kInk, true);
    Label(profile, "txtChips", 22.0f, {160.0f, 28.0f}, {0.0f, 118.0f}, kInk, false).SetActive(false);
    auto& btn = profile.Add<engine::Button>("BtnProfile");
    btn.SetSize({132.0f, 132.0f});
    btn.SetTransition(engine::SelectableTransition::None);
    // The button is a clear touch area over the profile pictures, which take no touches
    // themselves.
    btn.SetColor(Color::Clear());
    auto& winner = Child(profile, "WinnerPanel");
    Picture(winner, "ImgRank", "GamePlay/Rank/1", {64.0f, 64.0f}, {52.0f, -48.0f});
    Picture(winner, "ImgCrown", "GamePlay/crown", {70.0f, 56.0f}, {0.0f, -78.0f});
    winner.SetActive(false);
    Picture(profile, "LeftPanel", "GamePlay/left_mark", {90.0f, 90.0f}).SetActive(false);
    Picture(profile, "SittingOutTag", "GamePlay/sitting_out_tag", {120.0f, 36.0f}, {0.0f, 50.0f}).SetActive(false);
    Child(profile, "EmojiPanel");

    auto& take = Child(seat, "TakeSeatPanel");
    Picture(take, "EmptyIcon", "GamePlay/empty_seat", {110.0f, 110.0f});
    auto& takeBtn = take.Add<engine::Button>("BtnTakeSeat");
    takeBtn.SetSize({120.0f, 120.0f});
    takeBtn.SetTransition(engine::SelectableTransition::None);
    // Clear for the same reason: EmptyIcon is what the player sees.
    takeBtn.SetColor(Color::Clear());
    Label(take, "TxtPosition", 24.0f, {60.0f, 30.0f}, {0.0f, 72.0f}, kInk, true);
    take.SetActive(false);

    auto& dicePanel = Child(seat, "DicePanel");
    Picture(dicePanel, "DicePanelBg", "GamePlay/dice_panel", {132.0f, 132.0f});
    auto& dice = seat.Add<DiceController>("Dice");
    dice.SetSize({92.0f, 92.0f});
    Child(seat, "DiceNumberPanel");
    auto& skip = Child(seat, "SkipTurnPanel");
    // The marks stand at x = -42, -14, 14 and 42, centred on the panel; at 22 wide and 28 apart
    // they leave gaps of 6.
    for (int i = 0; i < 4; ++i)
        Picture(skip, ("SkipMark" + std::to_string(i)).c_str(), "GamePlay/skip_mark_off", {22.0f, 22.0f},
                {-42.0f + 28.0f * static_cast<float>(i), 0.0f});
    skip.SetActive(false);
    Picture(seat, "ReadyPanel", "GamePlay/ready_mark", {64.0f, 64.0f}).SetActive(false);
    auto& hand = seat.Add<gameui::HandIcon>("HandIcon");
    hand.SetSprite("GamePlay/hand_icon_right");
    hand.SetSize({84.0f, 84.0f});
    hand.SetPreserveAspect(true);
    hand.SetActive(false);

    seat.Pawns.clear();
    for (int i = 0; i < rules::PawnsPerSeat; ++i) {
        // Build looks pawns up by this name, for example "Pawn2_0" for the first pawn of seat 2.
        auto& pawn = pawnLayer.Add<Pawn>("Pawn" + std::to_string(k) + "_" + std::to_string(i));
        pawn.id = i;
        pawn.EnsureParts();
        pawn.SetAsActive(false);
        seat.Pawns.push_back(&pawn);
    }
}

}  // namespace

// Can be called again on a finished tree: each root is filled only when its content is missing.
// The pawn layer must exist before the seats, since BuildSeat puts pawns into it.
void LudoSceneBuilder::Build(Node& game) {
    Node* board = game.FindChild("Board");
    // Only a board created here gets the default place and scale; one that is already there keeps
    // its own.
    if (!board) {
        board = &game.Add<Node>("Board");
        board->SetPosition({BoardCentreX, BoardCentreY});
        board->SetScale(BoardScale);
    }
    // "Cells" stands for the whole content, so a bare "Board" node is still filled.
    if (!board->FindChild("Cells")) BuildBoard(*board);
    Node& pawnLayer = Child(*board, "Pawns");

    Node& slots = Child(game, "Slots");
    // A single child is enough for the slots to count as present; a partly filled root is not
    // completed. The same goes for the seats below.
    if (slots.ChildCount() == 0) BuildSlots(slots);

    Node& seats = Child(game, "Seats");
    if (seats.ChildCount() == 0)
        for (int k = 0; k < rules::SeatCount; ++k) {
            auto& seat = seats.Add<LPlayerController>("Player" + std::to_string(k));
            BuildSeat(seat, pawnLayer, k);
        }
    for (int k = 0; k < rules::SeatCount; ++k) {
        auto* seat = seats.FindAs<LPlayerController>("Player" + std::to_string(k));
        if (!seat) continue;
        // Runs for seats that were already in the tree as well as for those just built.
        seat->BindParts();
        // Seats made by BuildSeat already hold their pawns, and the test keeps them from being
        // listed twice.
        if (seat->Pawns.empty())
            for (int i = 0; i < rules::PawnsPerSeat; ++i)
                if (auto* p = pawnLayer.FindAs<Pawn>("Pawn" + std::to_string(k) + "_" + std::to_string(i)))
                    seat->Pawns.push_back(p);
    }
}

// Panels that are not found are left out, so an index in the result equals the area number only
// when all four exist.
std::vector<HomePanel*> LudoSceneBuilder::HomePanelsOf(Node& game) {
    std::vector<HomePanel*> out;
    if (Node* homes = game.Find("Board/Homes"))
        for (int k = 0; k < 4; ++k)
            if (auto* h = homes->FindAs<HomePanel>("HomePanel" + std::to_string(k))) out.push_back(h);
    return out;
}

// Lists the slots in order of their number and skips those not found, so the list can be shorter
// than four and is empty without "Slots".
std::vector<LPlayerPositionController*> LudoSceneBuilder::SlotsOf(Node& game) {
    std::vector<LPlayerPositionController*> out;
    if (Node* slots = game.FindChild("Slots"))
        for (int k = 0; k < 4; ++k)
            if (auto* s = slots->FindAs<LPlayerPositionController>("PlayerPosition" + std::to_string(k)))
                out.push_back(s);
    return out;
}

// Follows the same rule as SlotsOf: seat order, without null entries.
std::vector<LPlayerController*> LudoSceneBuilder::SeatsOf(Node& game) {
    std::vector<LPlayerController*> out;
    if (Node* seats = game.FindChild("Seats"))
        for (int k = 0; k < 4; ++k)
            if (auto* s = seats->FindAs<LPlayerController>("Player" + std::to_string(k))) out.push_back(s);
    return out;
}

}  // namespace pellino::ludo
