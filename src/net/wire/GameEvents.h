#pragma once
// The numbered game events of a room's table, shared by the client's event layer and the server's
// tables. Requests (client to server) and events (server to client) travel inside the room
// connection's envelope with the code in decimal text as the method.
#include <string_view>

namespace pellino::net {

enum class LEventCode : int {
    GAME_INIT = 1,
    TABLE_INFO = 2,
    SEAT_POSITION = 3,
    FLASH_MESSAGE = 4,
    SET_PLAYER_DATA = 5,
    GAME_START = 6,
    SET_PLAYER_TURN = 7,
    ON_DICE_ROLL = 8,
    ON_PAWN_CLICK = 9,
    GAME_LEAVE_REQUEST = 10,
    STANDUP_REQUEST = 11,
    TURN_SKIP = 12,
    SET_WINNER = 13,
    PAWN_SELECTION_TIMER = 14,
    SET_PRIVATE_GAME_INFO = 15,
    ON_APPLICATION_FOCUS = 16,
    PURCHASES_EVEN_ODD = 17,
    SET_EVEN_ODD = 18,
    SET_READY_BUTTON_IS_ENABLE = 19,
    SET_PLAYER_READY_STATUS = 20,
    SET_AUTO_DICE_ROLL = 21,
    GAME_HAND_ID = 22,
    SYNC_GAME_DATA = 23,
    SELECT_DICE_NUMBER = 24,
    GAME_START_RESPONSE = 106,
    ON_DICE_ROLL_RESPONSE = 108,
    ON_PAWN_CLICK_RESPONSE = 109,
    GAME_LEAVE_RESPONSE = 110,
    STANDUP_RESPONSE = 111,
    ON_APPLICATION_FOCUS_RESPONSE = 116,
    PURCHASES_EVEN_ODD_RESPONSE = 117,
    UPDATE_EVEN_ODD_COUNT = 118,
    PLAYER_READY_STATUS_RESPONSE = 120,
};

// The name of a code for logs; "UNKNOWN" for a code the table does not have.
constexpr std::string_view GetEventName(int code) {
    switch (static_cast<LEventCode>(code)) {
#define PELLINO_EVENT_NAME(n) \
    case LEventCode::n: return #n;
        PELLINO_EVENT_NAME(GAME_INIT)
        PELLINO_EVENT_NAME(TABLE_INFO)
        PELLINO_EVENT_NAME(SEAT_POSITION)
        PELLINO_EVENT_NAME(FLASH_MESSAGE)
        PELLINO_EVENT_NAME(SET_PLAYER_DATA)
        PELLINO_EVENT_NAME(GAME_START)
        PELLINO_EVENT_NAME(SET_PLAYER_TURN)
        PELLINO_EVENT_NAME(ON_DICE_ROLL)
        PELLINO_EVENT_NAME(ON_PAWN_CLICK)
        PELLINO_EVENT_NAME(GAME_LEAVE_REQUEST)
        PELLINO_EVENT_NAME(STANDUP_REQUEST)
        PELLINO_EVENT_NAME(TURN_SKIP)
        PELLINO_EVENT_NAME(SET_WINNER)
        PELLINO_EVENT_NAME(PAWN_SELECTION_TIMER)
        PELLINO_EVENT_NAME(SET_PRIVATE_GAME_INFO)
        PELLINO_EVENT_NAME(ON_APPLICATION_FOCUS)
        PELLINO_EVENT_NAME(PURCHASES_EVEN_ODD)
        PELLINO_EVENT_NAME(SET_EVEN_ODD)
        PELLINO_EVENT_NAME(SET_READY_BUTTON_IS_ENABLE)
        PELLINO_EVENT_NAME(SET_PLAYER_READY_STATUS)
        PELLINO_EVENT_NAME(SET_AUTO_DICE_ROLL)
        PELLINO_EVENT_NAME(GAME_HAND_ID)
        PELLINO_EVENT_NAME(SYNC_GAME_DATA)
        PELLINO_EVENT_NAME(SELECT_DICE_NUMBER)
        PELLINO_EVENT_NAME(GAME_START_RESPONSE)
        PELLINO_EVENT_NAME(ON_DICE_ROLL_RESPONSE)
        PELLINO_EVENT_NAME(ON_PAWN_CLICK_RESPONSE)
        PELLINO_EVENT_NAME(GAME_LEAVE_RESPONSE)
        PELLINO_EVENT_NAME(STANDUP_RESPONSE)
        PELLINO_EVENT_NAME(ON_APPLICATION_FOCUS_RESPONSE)
        PELLINO_EVENT_NAME(PURCHASES_EVEN_ODD_RESPONSE)
        PELLINO_EVENT_NAME(UPDATE_EVEN_ODD_COUNT)
        PELLINO_EVENT_NAME(PLAYER_READY_STATUS_RESPONSE)
#undef PELLINO_EVENT_NAME
    }
    return "UNKNOWN";
}

// The public broadcasts of a table (not numbered events).
inline constexpr std::string_view BroadcastChatMessage = "ChatMessage";
inline constexpr std::string_view BroadcastSendEmoji = "SendEmoji";

}  // namespace pellino::net
