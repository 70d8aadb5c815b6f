/*
 * Gives the wire names of the server calls and of two room broadcasts as compile-time string
 * views, with no state and no order of use. The text in quotes is what counts on the wire, so an
 * identifier can be renamed freely while a changed value makes a different name. Each view points
 * to a string literal, so it stays valid for the whole run.
 */
#pragma once

#include <string_view>

namespace pellino::net {

// Names of the server calls; replies come back with the same name (matched without regard to case).
struct RPC {
    static constexpr std::string_view PIN_CHANGE = "pinchange";
    static constexpr std::string_view GET_CONTACT_US_DATA = "getcontactusdata";
    // The value is not the identifier in lower case, which would give "getshopplan", so never
    // derive one from the other.
    static constexpr std::string_view GET_SHOP_PLAN = "shopplanlist";
    static constexpr std::string_view GET_OTP = "getotp";
    static constexpr std::string_view REGISTER_USER = "registeruser";
    static constexpr std::string_view LOGIN_USER = "loginuser";
    static constexpr std::string_view RETRIEVE_PIN = "retrievepin";
    static constexpr std::string_view EDIT_PROFILE = "editprofile";
    static constexpr std::string_view GET_USER_COIN_BALANCE = "getusercoinbalance";
    static constexpr std::string_view GET_ONLINE_GAME_BETLIST = "getonlinegamebetlist";
    static constexpr std::string_view GET_ONLINE_PLAYERS = "getonlineplayers";
    static constexpr std::string_view LEADER_BOARD_RULES = "leaderboardrules";
    static constexpr std::string_view GET_LEADERBOARD_LIST = "getleaderboardlist";
    // The first 18 characters equal "getleaderboardlist", so replies must be matched on the whole
    // name, since a prefix test would confuse the two.
    static constexpr std::string_view LEADER_BOARD_PREVIOUS = "getleaderboardlistprevious";
    static constexpr std::string_view CREATE_PVT_TABLE = "createpvttable";
    static constexpr std::string_view JOIN_PVT_TABLE = "joinpvttable";
    static constexpr std::string_view GET_GAME_INFO = "getgameinfo";
    static constexpr std::string_view UPDATE_USER_PEER = "updateuserpeer";
    static constexpr std::string_view GET_PROFILE = "getprofile";
    static constexpr std::string_view GIFT_LIST = "giftlist";
    static constexpr std::string_view WITHDRAWAL_REQUEST = "withdrawalrequest";
    static constexpr std::string_view WITHDRAWAL_LIST = "withdrawallist";
    static constexpr std::string_view GET_KYC_DATA = "getkycdata";
    static constexpr std::string_view CURRENT_GAME = "currentgame";
    static constexpr std::string_view GET_GAME_WIN_DETAILS = "getgamewindetails";
    static constexpr std::string_view GET_NOTICE = "notice";
    static constexpr std::string_view UPDATE_FCM_TOKEN = "updatefcmtoken";
    static constexpr std::string_view COLLECT_REWARD = "collectreward";
    static constexpr std::string_view VALIDATE_REWARD_COLLECTION = "validaterewardcollection";
    static constexpr std::string_view GET_WITHDRAW_OTP = "getwithdrawotp";
    static constexpr std::string_view GET_WITHDRAW_STATUS = "getwithdrawstatus";
    static constexpr std::string_view WITHDRAW_AMOUNT = "withdrawamount";
    // The underscore belongs to the name: ignoring case does not make "nlogout" equal to it.
    static constexpr std::string_view N_LOGOUT = "n_logout";
    // Methods of room broadcasts, not calls.
    static constexpr std::string_view SEND_CHAT_MESSAGE = "ChatMessage";
    // Mixed case, unlike the call names; an exact comparison with "sendemoji" fails.
    static constexpr std::string_view SEND_EMOJI = "SendEmoji";
};

}  // namespace pellino::net
