/*
 * Turns a level's 1-based snake and ladder list into marks on a fixed 0-based path, then answers
 * what a walk's last cell does to a pawn. Applying a level wipes the old marks first, so lookups
 * see one level at a time.
 */
#include "game/snakes/rules/SBoard.h"

#include <algorithm>

namespace pellino::snakes {

// Id and Type stay untouched, so the win box set by the constructor survives every level change.
void SPathCell::ResetLevelInfo() {
    IsSnake = false;
    IsLadder = false;
    FromPos = -1;
    ToPos = -1;
    LadderJump = 0;
    SnakeIndex = -1;
}

SBoard::SBoard() {
    for (int i = 0; i < static_cast<int>(path_.size()); ++i) {
        path_[i].Id = i;
        path_[i].Type = i == TotalPosition ? SCellType::WinBox : SCellType::None;
    }
}

void SBoard::ClearLevel() {
    for (SPathCell& c : path_) c.ResetLevelInfo();
    level_ = -1;
}

bool SBoard::ApplyLevel(int level) {
    const SLevel* info = SLevelTable::GetLevelInfo(level);
    if (info == nullptr) {
        ClearLevel();
        return false;
    }
    ApplyLevel(*info);
    return true;
}

void SBoard::ApplyLevel(const SLevel& level) {
    ClearLevel();
    level_ = level.Level;
    auto valid = [](int number) { return number >= 1 && number <= 100; };
    for (const Info& s : level.Snakes) {
        // An entry with either end outside 1..100 is skipped whole, which keeps the array index
        // below in range.
        if (!valid(s.From) || !valid(s.To)) continue;
        // Level 0's snake 22 to 2 marks path_[21] with ToPos 1.
        SPathCell& c = path_[s.From - 1];
        c.FromPos = s.From - 1;
        c.IsSnake = true;
        c.ToPos = s.To - 1;
        c.SnakeIndex = s.Index;
    }
    for (const Info& l : level.Ladders) {
        if (!valid(l.From) || !valid(l.To)) continue;
        SPathCell& c = path_[l.From - 1];
        c.FromPos = l.From - 1;
        c.ToPos = l.To - 1;
        c.IsLadder = true;
        c.LadderJump = l.JumpCount;
    }
}

const SPathCell& SBoard::Cell(int index) const {
    // Out-of-range indexes give the nearest end cell here, whereas SlideAt answers them with no
    // slide.
    return path_[std::clamp(index, 0, TotalPosition)];
}

SSlide SBoard::SlideAt(int index) const {
    if (index < 0 || index > TotalPosition) return {};
    const SPathCell& c = path_[index];
    // A head wins over a foot, as the game checks the snake first; the table
    // never puts both on one cell.
    if (c.IsSnake) return {SSlideKind::Snake, c.FromPos, c.ToPos, 0, c.SnakeIndex};
    if (c.IsLadder) return {SSlideKind::Ladder, c.FromPos, c.ToPos, c.LadderJump, -1};
    return {};
}

}  // namespace pellino::snakes
