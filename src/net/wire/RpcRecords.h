/*
 * Plain data records carry the bodies of server calls and their answers between the game code and
 * the JSON layer. Each record pairs its members with a static Fields(), whose tuple tells generic
 * code which members to visit and in what order, so no record has conversion code of its own.
 * RpcRequestModel and RpcResponseModel are the envelopes, and their Data member leaves room for a
 * body of another shape. A new member takes part only once it is also added to the tuple, and the
 * tuple's order counts, not the declaration order.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/Serialization.h"

// Request and reply records of the server calls, fields in wire order.
namespace pellino::net {

using app::NullableString;
using app::RawJson;

// A server call waiting for the connection.
struct RpcRequestModel {
    // Method and ActionCode both belong to the call: the text starts out null and the number 0, so
    // whoever queues a request has to fill them in.
    NullableString Method;
    int ActionCode = 0;
    // Kept as RawJson and not as a typed record, so one queue can hold calls whose bodies have
    // different shapes.
    RawJson Data;

    // Static and constexpr, so the field list can be had from the type alone, without a record at
    // hand. A member left out of the tuple still compiles; it is simply not visited.
    static constexpr auto Fields() {
        using T = RpcRequestModel;
        return std::make_tuple(PELLINO_FIELD(T, Method), PELLINO_FIELD(T, ActionCode), PELLINO_FIELD(T, Data));
    }
};

// The reply form of the web endpoints.
struct RpcResponseModel {
    NullableString Method;
    // Starts as false, so a reply that was never filled in does not pass for a success.
    bool Status = false;
    int ActionCode = 0;
    NullableString Message;
    RawJson Data;

    static constexpr auto Fields() {
        using T = RpcResponseModel;
        // Status stands between Method and ActionCode here, so this tuple does not line up by
        // position with the one of RpcRequestModel beyond its first entry.
        return std::make_tuple(PELLINO_FIELD(T, Method), PELLINO_FIELD(T, Status), PELLINO_FIELD(T, ActionCode),
                               PELLINO_FIELD(T, Message), PELLINO_FIELD(T, Data));
    }
};

// A registration (mobile, guest or social). Holds a PIN (and, for Facebook, the sign-in's access
// token, which the server checks instead of trusting the id sent): never logged.
struct RegisterReqModel {
    NullableString MobNo;
    NullableString UName;
    NullableString PIN;
    NullableString Otp;
    NullableString DeviceId;
    NullableString DeviceToken;
    NullableString AgentCode;
    NullableString ReferralCode;
    NullableString Email;
    // A record that nobody touches is a mobile registration; guest and social sign-ins have to set
    // this themselves. The type is written with its namespace because the member carries the same
    // name.
    app::RegType RegType = app::RegType::MOBILE;
    NullableString AccessToken;

    static constexpr auto Fields() {
        using T = RegisterReqModel;
        // Ten of the eleven entries are strings, so two swapped entries would still compile.
        // Compare the order with the server's when changing it.
        return std::make_tuple(PELLINO_FIELD(T, MobNo), PELLINO_FIELD(T, UName), PELLINO_FIELD(T, PIN),
                               PELLINO_FIELD(T, Otp), PELLINO_FIELD(T, DeviceId), PELLINO_FIELD(T, DeviceToken),
                               PELLINO_FIELD(T, AgentCode), PELLINO_FIELD(T, ReferralCode), PELLINO_FIELD(T, Email),
                               PELLINO_FIELD(T, RegType), PELLINO_FIELD(T, AccessToken));
    }
};

// A request for a registration one-time password. Holds a PIN: never logged.
struct OtpReqModel {
    // These seven fields also occur in RegisterReqModel, in the same relative order. That record
    // adds Otp, DeviceId, DeviceToken and AccessToken, so a change to a shared field usually
    // concerns both.
    NullableString MobNo;
    NullableString UName;
    NullableString PIN;
    NullableString AgentCode;
    NullableString ReferralCode;
    NullableString Email;
    app::RegType RegType = app::RegType::MOBILE;

    static constexpr auto Fields() {
        using T = OtpReqModel;
        return std::make_tuple(PELLINO_FIELD(T, MobNo), PELLINO_FIELD(T, UName), PELLINO_FIELD(T, PIN),
                               PELLINO_FIELD(T, AgentCode), PELLINO_FIELD(T, ReferralCode), PELLINO_FIELD(T, Email),
                               PELLINO_FIELD(T, RegType));
    }
};

// A forgotten-PIN request.
struct RetrievePinReqModel {
    NullableString MobNo;

    static constexpr auto Fields() {
        using T = RetrievePinReqModel;
        // Even a single field is wrapped in a tuple, so code that walks Fields() needs no special
        // case for it.
        return std::make_tuple(PELLINO_FIELD(T, MobNo));
    }
};

// A PIN change. Holds PINs: never logged.
struct ChangePinReqModel {
    NullableString UserId;
    // The old and the new PIN have the same type, so the compiler will not notice if they are
    // exchanged; assign them by name.
    NullableString CurrentPin;
    NullableString NewPin;

    static constexpr auto Fields() {
        using T = ChangePinReqModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, CurrentPin), PELLINO_FIELD(T, NewPin));
    }
};

// A change of name, country or picture.
struct EditProfileReqModel {
    // The same four fields, in the same order, come back in EditProfileResModel, which lets a
    // caller compare what it sent with what was stored.
    NullableString UserId;
    NullableString UName;
    NullableString CountryId;
    NullableString PPic;

    static constexpr auto Fields() {
        using T = EditProfileReqModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, UName), PELLINO_FIELD(T, CountryId),
                               PELLINO_FIELD(T, PPic));
    }
};

// The bets of one lobby.
struct OnlineGameBetReqModel {
    NullableString UserId;
    NullableString Lobby;

    static constexpr auto Fields() {
        using T = OnlineGameBetReqModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Lobby));
    }
};

// A new private table.
struct CreatePvtTblReqModel {
    // NONE is only the starting value; a caller picks the game before sending.
    app::Game Game = app::Game::NONE;
    NullableString UserId;
    // The bet is a double here, a 64-bit integer in OnlineGameBetResModel and a string in
    // GameDetails. Passing a bet from one record to another therefore needs a conversion.
    double BetAmount = 0;
    int Players = 0;

    static constexpr auto Fields() {
        using T = CreatePvtTblReqModel;
        return std::make_tuple(PELLINO_FIELD(T, Game), PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, BetAmount),
                               PELLINO_FIELD(T, Players));
    }
};

// Joining a private table by its code.
struct JoinPvtTblReqModel {
    NullableString UserId;
    // Has the same type and name as the code in CreatePvtTblResModel, so the code received there
    // can be handed on unchanged.
    NullableString TblId;

    static constexpr auto Fields() {
        using T = JoinPvtTblReqModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, TblId));
    }
};

// A withdrawal (and, in part, its one-time password request).
struct WithdrawAmountReqModel {
    // The one-time password request fills only part of this record, so code that reads it has to
    // expect members that are still null or 0.
    NullableString UserId;
    NullableString Type;
    NullableString PaytmNo;
    NullableString Upi;
    NullableString AccountHolderName;
    NullableString AccountNumber;
    NullableString IfscCode;
    // The amount travels as text while the two charges below are numbers, so any sum over the
    // three has to parse this one first and deal with null.
    NullableString Amount;
    float ServiceCharge = 0;
    float Gst = 0;
    NullableString Otp;

    static constexpr auto Fields() {
        using T = WithdrawAmountReqModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Type), PELLINO_FIELD(T, PaytmNo),
                               PELLINO_FIELD(T, Upi), PELLINO_FIELD(T, AccountHolderName),
                               PELLINO_FIELD(T, AccountNumber), PELLINO_FIELD(T, IfscCode), PELLINO_FIELD(T, Amount),
                               PELLINO_FIELD(T, ServiceCharge), PELLINO_FIELD(T, Gst), PELLINO_FIELD(T, Otp));
    }
};

// A balance request.
struct UserCoinBalanceReqModel {
    NullableString UserId;

    static constexpr auto Fields() {
        using T = UserCoinBalanceReqModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId));
    }
};

// A one-time password reply.
struct OtpResModel {
    // The phone number is called MobileNo here but MobNo in the other records that hold one.
    // PELLINO_FIELD is given the member name, so renaming it for uniformity is not a local change.
    NullableString Otp;
    NullableString MobileNo;

    static constexpr auto Fields() {
        using T = OtpResModel;
        return std::make_tuple(PELLINO_FIELD(T, Otp), PELLINO_FIELD(T, MobileNo));
    }
};

// The reply to a forgotten-PIN request.
struct RetrievePinResModel {
    // Spelled Pin in the replies and PIN in the registration requests; keep each spelling as it
    // is.
    NullableString Pin;

    static constexpr auto Fields() {
        using T = RetrievePinResModel;
        return std::make_tuple(PELLINO_FIELD(T, Pin));
    }
};

// The reply to a PIN change.
struct ChangePinResModel {
    NullableString Pin;
    NullableString MobNo;
    NullableString UserId;

    static constexpr auto Fields() {
        using T = ChangePinResModel;
        return std::make_tuple(PELLINO_FIELD(T, Pin), PELLINO_FIELD(T, MobNo), PELLINO_FIELD(T, UserId));
    }
};

// The stored profile fields after an edit.
struct EditProfileResModel {
    // Mirrors EditProfileReqModel field by field, but as a separate type, so either side can gain
    // a field without changing the other.
    NullableString UserId;
    NullableString UName;
    NullableString CountryId;
    NullableString PPic;

    static constexpr auto Fields() {
        using T = EditProfileResModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, UName), PELLINO_FIELD(T, CountryId),
                               PELLINO_FIELD(T, PPic));
    }
};

// Both balances.
struct UserCoinBalanceResModel {
    // Both start at 0, so a default record cannot be told from a user who really has nothing.
    // AdRewardModel begins with the same pair.
    double Coins = 0;
    double FunCoins = 0;

    static constexpr auto Fields() {
        using T = UserCoinBalanceResModel;
        return std::make_tuple(PELLINO_FIELD(T, Coins), PELLINO_FIELD(T, FunCoins));
    }
};

// One bet of a lobby.
struct OnlineGameBetResModel {
    NullableString BetId;
    // A whole number: a bet of 2.5 has no exact place here, although CreatePvtTblReqModel could
    // carry it.
    std::int64_t BetAmt = 0;
    NullableString OnlinePlayer;

    static constexpr auto Fields() {
        using T = OnlineGameBetResModel;
        return std::make_tuple(PELLINO_FIELD(T, BetId), PELLINO_FIELD(T, BetAmt), PELLINO_FIELD(T, OnlinePlayer));
    }
};

// Players online per game mode.
struct OnlinePlayerModel {
    // The counts are strings and may be null, so parse them before adding them up or comparing
    // them.
    NullableString Classic;
    NullableString OneGoti;
    NullableString TwoGoti;

    static constexpr auto Fields() {
        using T = OnlinePlayerModel;
        return std::make_tuple(PELLINO_FIELD(T, Classic), PELLINO_FIELD(T, OneGoti), PELLINO_FIELD(T, TwoGoti));
    }
};

// The code of a new private table.
struct CreatePvtTblResModel {
    NullableString TblId;

    static constexpr auto Fields() {
        using T = CreatePvtTblResModel;
        return std::make_tuple(PELLINO_FIELD(T, TblId));
    }
};

// The (empty) reply to joining a private table.
struct JoinPvtTblResModel {
    // There is nothing to carry, yet the record still offers Fields(), so generic code can treat
    // it like the others. The empty tuple makes it visit nothing.
    static constexpr auto Fields() { return std::tuple<>(); }
};

// The user's running game, if any.
struct CurrentGameDataModel {
    // LobbyId and RoomId are the two values that RoomRequests::ReJoinRoom takes, so this record
    // holds what is needed to go back to the table. When no game is running, there may be nothing
    // in them to use.
    NullableString RoomName;
    NullableString LobbyId;
    NullableString RoomId;
    // Written in lower case, unlike Game in CreatePvtTblReqModel. The macro receives the name as
    // spelled here, so keep the case.
    app::Game game = app::Game::NONE;

    static constexpr auto Fields() {
        using T = CurrentGameDataModel;
        return std::make_tuple(PELLINO_FIELD(T, RoomName), PELLINO_FIELD(T, LobbyId), PELLINO_FIELD(T, RoomId),
                               PELLINO_FIELD(T, game));
    }
};

// The CASH balance after a withdrawal.
struct WithdrawAmountResModel {
    // Carries one balance only; the FunCoins of UserCoinBalanceResModel has no counterpart here
    // and must not be reset from this reply.
    double Coins = 0;

    static constexpr auto Fields() {
        using T = WithdrawAmountResModel;
        return std::make_tuple(PELLINO_FIELD(T, Coins));
    }
};

// One withdrawal or claim of the history.
struct WithdrawHistoryModel {
    // All ten fields are text, the cost and the dates included, so sorting or adding up the
    // history needs parsing first.
    NullableString Name;
    NullableString Cost;
    NullableString Pic;
    NullableString ShippingDetail;
    NullableString Action;
    NullableString ActionOn;
    NullableString Remark;
    NullableString TxnType;
    NullableString ReqstdOn;
    NullableString ApprvdOn;

    static constexpr auto Fields() {
        using T = WithdrawHistoryModel;
        return std::make_tuple(PELLINO_FIELD(T, Name), PELLINO_FIELD(T, Cost), PELLINO_FIELD(T, Pic),
                               PELLINO_FIELD(T, ShippingDetail), PELLINO_FIELD(T, Action), PELLINO_FIELD(T, ActionOn),
                               PELLINO_FIELD(T, Remark), PELLINO_FIELD(T, TxnType), PELLINO_FIELD(T, ReqstdOn),
                               PELLINO_FIELD(T, ApprvdOn));
    }
};

// Identity verification: documents on upload (Base64 JPEG), state in replies.
struct KycModel {
    NullableString UserId;
    NullableString Name;
    NullableString Address;
    // The three document fields grow by a third as Base64: a picture of 300,000 bytes becomes
    // 400,000 characters, before any encryption of the whole body.
    NullableString PanCard;
    NullableString AdhaarCardFront;
    NullableString AdhaarCardBack;
    NullableString KycStatus;

    static constexpr auto Fields() {
        using T = KycModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Name), PELLINO_FIELD(T, Address),
                               PELLINO_FIELD(T, PanCard), PELLINO_FIELD(T, AdhaarCardFront),
                               PELLINO_FIELD(T, AdhaarCardBack), PELLINO_FIELD(T, KycStatus));
    }
};

// Balances after a rewarded video.
struct AdRewardModel {
    double Coins = 0;
    double FunCoins = 0;
    // Stands beside the two balances as a separate figure, which the record itself does not add to
    // either of them.
    double RewardCoins = 0;

    static constexpr auto Fields() {
        using T = AdRewardModel;
        return std::make_tuple(PELLINO_FIELD(T, Coins), PELLINO_FIELD(T, FunCoins), PELLINO_FIELD(T, RewardCoins));
    }
};

// One coin-shop plan.
struct PlanModel {
    NullableString Id;
    NullableString PlanName;
    // Price and Coin are strings, as are the other members, so the record itself guarantees no
    // number format.
    NullableString Price;
    NullableString Coin;
    NullableString Descr;

    static constexpr auto Fields() {
        using T = PlanModel;
        return std::make_tuple(PELLINO_FIELD(T, Id), PELLINO_FIELD(T, PlanName), PELLINO_FIELD(T, Price),
                               PELLINO_FIELD(T, Coin), PELLINO_FIELD(T, Descr));
    }
};

// A notice or rules text with an optional promotion address.
struct NoticeModel {
    NullableString Msg;
    // Can be null, so test it before offering a link.
    NullableString PromoUrl;

    static constexpr auto Fields() {
        using T = NoticeModel;
        return std::make_tuple(PELLINO_FIELD(T, Msg), PELLINO_FIELD(T, PromoUrl));
    }
};

// One row of this month's leaderboard.
struct LeaderboardModel {
    NullableString UserId;
    NullableString Name;
    // Rank and Points are text here but 64-bit integers in LeaderboardModelPrevious, so the two
    // row types cannot share code that compares or formats them directly.
    NullableString Rank;
    NullableString Points;
    NullableString Pic;
    NullableString MobNo;

    static constexpr auto Fields() {
        using T = LeaderboardModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Name), PELLINO_FIELD(T, Rank),
                               PELLINO_FIELD(T, Points), PELLINO_FIELD(T, Pic), PELLINO_FIELD(T, MobNo));
    }
};

// This month's leaderboard.
struct LeaderboardDataModel {
    NullableString Img;
    NullableString Rules;
    // The optional keeps a list that is absent apart from one that is present but empty. Check it
    // before looping; a default record has no list.
    std::optional<std::vector<LeaderboardModel>> LeaderBoardData;

    static constexpr auto Fields() {
        using T = LeaderboardDataModel;
        return std::make_tuple(PELLINO_FIELD(T, Img), PELLINO_FIELD(T, Rules), PELLINO_FIELD(T, LeaderBoardData));
    }
};

// One winner of an earlier month.
struct LeaderboardModelPrevious {
    NullableString Name;
    NullableString MonthYear;
    // Starts at 0, so a row without a rank reads as rank 0 and not as null, as it would in
    // LeaderboardModel.
    std::int64_t Rank = 0;
    std::int64_t Points = 0;
    NullableString Pic;
    NullableString MobNo;
    NullableString UserId;

    static constexpr auto Fields() {
        using T = LeaderboardModelPrevious;
        return std::make_tuple(PELLINO_FIELD(T, Name), PELLINO_FIELD(T, MonthYear), PELLINO_FIELD(T, Rank),
                               PELLINO_FIELD(T, Points), PELLINO_FIELD(T, Pic), PELLINO_FIELD(T, MobNo),
                               PELLINO_FIELD(T, UserId));
    }
};

// Winners of an earlier month.
struct LeaderBoardPrevious {
    NullableString Img;
    NullableString MonthYear;
    // Holds rows of LeaderboardModelPrevious, not LeaderboardModel, and like the list of the
    // current month it may be absent altogether.
    std::optional<std::vector<LeaderboardModelPrevious>> Players;

    static constexpr auto Fields() {
        using T = LeaderBoardPrevious;
        return std::make_tuple(PELLINO_FIELD(T, Img), PELLINO_FIELD(T, MonthYear), PELLINO_FIELD(T, Players));
    }
};

// One game of the history.
struct GameDetails {
    // A string, not the app::Game value used by CreatePvtTblReqModel and CurrentGameDataModel, so
    // it cannot be compared with the enum.
    NullableString Game;
    NullableString UserId;
    NullableString Bet;
    NullableString WinRank;
    NullableString WinAmt;
    NullableString Date;
    NullableString WinDate;

    static constexpr auto Fields() {
        using T = GameDetails;
        return std::make_tuple(PELLINO_FIELD(T, Game), PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Bet),
                               PELLINO_FIELD(T, WinRank), PELLINO_FIELD(T, WinAmt), PELLINO_FIELD(T, Date),
                               PELLINO_FIELD(T, WinDate));
    }
};
}  // namespace pellino::net
