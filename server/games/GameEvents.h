#pragma once

// The numbered game events of a table (the client's LEventCode): requests from the clients and
// the events the table sends.

namespace pellino::server::games {

enum class EventCode : int {
    GAME_INIT = 1,
    TABLE_INFO = 2,
    SEAT_POSITION = 3,
    FLASH_MESSAGE = 4,
    SET_PLAYER_DATA = 5,
    SET_PLAYER_TURN = 7,
    ON_DICE_ROLL = 8,
    ON_PAWN_CLICK = 9,
    GAME_LEAVE_REQUEST = 10,
    TURN_SKIP = 12,
    SET_WINNER = 13,
    PAWN_SELECTION_TIMER = 14,
    SET_PRIVATE_GAME_INFO = 15,
    ON_APPLICATION_FOCUS = 16,
    GAME_HAND_ID = 22,
    SYNC_GAME_DATA = 23,
    GAME_START_RESPONSE = 106,
    ON_DICE_ROLL_RESPONSE = 108,
    ON_PAWN_CLICK_RESPONSE = 109,
    GAME_LEAVE_RESPONSE = 110,
    STANDUP_RESPONSE = 111,
    ON_APPLICATION_FOCUS_RESPONSE = 116,
};

}  // namespace pellino::server::games
