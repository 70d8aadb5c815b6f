/*
 * Picks the computer's pawn for a roll by trying simple tests in a fixed order over the movable
 * pawns. OpponentIndices first translates opponent cells into indices on the computer's own path,
 * so the helpers can compare positions by plain subtraction. ChooseAiPawn settles forced choices,
 * then asks the helpers in turn and returns the first hit with its reason. Nothing is kept between
 * calls, and the order of the movable list decides ties.
 */
#include "game/ludo/rules/LudoAi.h"

#include <algorithm>

#include "game/ludo/rules/LudoBoardLayout.h"

namespace pellino::ludo::rules {

std::vector<int> OpponentIndices(const LudoBoardLayout& layout, int area, std::span<const int> opponentCellIds) {
    std::vector<int> result;
    result.reserve(opponentCellIds.size());
    // Ids that are not on the path stay in as -1, so the result lines up entry by entry with
    // opponentCellIds.
    for (int id : opponentCellIds) result.push_back(layout.PathIndexOf(area, id));
    return result;
}

std::optional<int> GetAIPawnToKillOpponent(std::span<const AiPawn> movable, std::span<const int> opponents, int roll) {
    if (opponents.empty()) return std::nullopt;
    for (const auto& p : movable)
        if (std::find(opponents.begin(), opponents.end(), p.Position + roll) != opponents.end()) return p.Id;
    return std::nullopt;
}

std::optional<int> GetAIPawnToOpen(std::span<const AiPawn> movable) {
    for (const auto& p : movable)
        if (p.Position == HomePosition) return p.Id;
    return std::nullopt;
}

std::optional<int> GetAIPawnToSetWinBox(std::span<const AiPawn> movable, int roll) {
    for (const auto& p : movable)
        if (p.Position + roll == TotalPosition) return p.Id;
    return std::nullopt;
}

std::optional<int> GetAIInsecurePawn(std::span<const AiPawn> movable, std::span<const int> opponents) {
    if (opponents.empty()) return std::nullopt;
    // A seat has four pawns: an insertion sort (stable) costs less than the
    // buffer of a general stable sort.
    std::vector<AiPawn> candidates;
    candidates.reserve(movable.size());
    for (const auto& p : movable) {
        // Pawns at home carry IsSafe = true, so they drop out here along with pawns on safe cells.
        if (p.IsSafe) continue;
        auto at = candidates.end();
        while (at != candidates.begin() && (at - 1)->Position > p.Position) --at;
        candidates.insert(at, p);
    }
    // Equal indices cannot be told apart, so an unstable sort gives the same list.
    std::vector<int> desc(opponents.begin(), opponents.end());
    std::sort(desc.begin(), desc.end(), std::greater<>());

    int best = TotalPosition;
    std::optional<int> chosen;
    for (const auto& p : candidates) {
        for (int x : desc) {
            const int g = p.Position - x;
            // A pawn at 2 with an opponent at 50 gives g = -48 and is taken. best then turns
            // negative, so no gap of 0..5 can replace the choice; only another gap below -47 can.
            if (g < -47) {
                chosen = p.Id;
                best = g;
            } else if (g >= 0 && g <= 5 && g < best) {
                chosen = p.Id;
                best = g;
            }
        }
    }
    return chosen;
}

std::optional<int> GetAIPawnToMoveSafeCell(std::span<const AiPawn> movable, int roll) {
    // The strict comparison below keeps the earlier pawn when two stand at the same index.
    std::optional<AiPawn> best;
    for (const auto& p : movable)
        if (IsSafePosition(p.Position + roll) && (!best || p.Position > best->Position)) best = p;
    if (!best) return std::nullopt;
    return best->Id;
}

std::optional<int> GetAIPawnToFollowOpponent(std::span<const AiPawn> movable, std::span<const int> opponents) {
    if (opponents.empty()) return std::nullopt;
    int best = TotalPosition;
    std::optional<int> chosen;
    for (const auto& p : movable) {
        for (int x : opponents) {
            // Only opponents strictly behind count, so g is at least 1 below and a shared cell
            // gives no hit.
            if (x >= p.Position) continue;
            const int g = p.Position - x;
            if (g < 5 && g < best) {
                chosen = p.Id;
                best = g;
            }
        }
    }
    return chosen;
}

std::optional<int> GetAIHighestIndexPawn(std::span<const AiPawn> movable) {
    std::optional<AiPawn> best;
    for (const auto& p : movable)
        if (!best || p.Position > best->Position) best = p;
    if (!best) return std::nullopt;
    return best->Id;
}

std::optional<AiChoice> ChooseAiPawn(std::span<const AiPawn> movable, std::span<const int> opponents, int roll) {
    if (movable.empty()) return std::nullopt;
    int onPath = 0;
    bool sameCell = true;
    for (const auto& p : movable) {
        if (p.Position != HomePosition) ++onPath;
        if (p.Position != movable.front().Position) sameCell = false;
    }
    // Pawns stacked on one path cell are interchangeable, so the first stands for all. Several
    // pawns all at home give onPath 0 and go on through the chain instead.
    if (movable.size() == 1 || (onPath > 1 && sameCell)) return AiChoice{movable.front().Id, AiReason::SingleChoice};

    if (auto id = GetAIPawnToKillOpponent(movable, opponents, roll)) return AiChoice{*id, AiReason::Kill};
    if (roll == OpeningRoll)
        if (auto id = GetAIPawnToOpen(movable)) return AiChoice{*id, AiReason::Open};
    if (auto id = GetAIPawnToSetWinBox(movable, roll)) return AiChoice{*id, AiReason::WinBox};
    if (auto id = GetAIInsecurePawn(movable, opponents)) return AiChoice{*id, AiReason::Flee};
    if (auto id = GetAIPawnToMoveSafeCell(movable, roll)) return AiChoice{*id, AiReason::SafeCell};
    if (auto id = GetAIPawnToFollowOpponent(movable, opponents)) return AiChoice{*id, AiReason::Follow};
    // The list is not empty here, so the helper returns a value and the dereference is valid.
    return AiChoice{*GetAIHighestIndexPawn(movable), AiReason::Highest};
}

}  // namespace pellino::ludo::rules
