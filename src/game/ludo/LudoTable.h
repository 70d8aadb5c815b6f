/*
 * Lets the Ludo code use the shared table types without the table prefix. The controllers and
 * other node classes are only forward declared, which is enough for pointers and references and
 * keeps their headers out; a source that creates one or calls its methods must include that
 * class's own header.
 */
#pragma once
// The table pieces the Ludo screen builds on, named in this game's namespace.
#include "game/table/TableModels.h"

namespace pellino::table {
class ActionTimeController;
class DiceController;
class GameSound;
class LBaseGameController;
class LPlayerBaseController;
class LPlayerController;
class LPlayerPositionController;
class Pawn;
class Rotater;
}  // namespace pellino::table

namespace pellino::ludo {

using table::ActionTimeController;
using table::BoardColor;
using table::ChatPanel;
using table::DiceController;
using table::DiceRollData;
using table::GameSound;
using table::LBaseGameController;
using table::LPlayerBaseController;
using table::LPlayerController;
using table::LPlayerPositionController;
using table::LTurnModel;
using table::LWinningDataModel;
using table::MsgModel;
using table::NumbersAlign;
using table::Pawn;
using table::PawnClickData;
using table::PlayerInfoModel;
using table::PlayerPositionModel;
using table::PlayerRankModel;
using table::PositionIndex;
using table::Rotater;

}  // namespace pellino::ludo
