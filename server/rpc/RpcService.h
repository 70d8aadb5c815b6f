#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rooms/RoomManager.h"
#include "rpc/ServerSettings.h"
#include "rpc/Throttle.h"
#include "store/Store.h"

namespace pellino::server {

using Json = nlohmann::ordered_json;

// Who makes a call: the connection's bound user (if any) and its address.
struct RpcCaller {
    std::optional<UserKey> User;
    std::string Address;
};

struct RpcReply {
    std::string Method;  // usually the call's name; "getleaderboardlistprevious" for last month
    bool Status = false;
    std::string Message;
    Json Data;  // null when the record has no body
    // Set by a successful login or registration: the connection now speaks for this user.
    std::optional<UserKey> Bind;
};

// The server calls: each name answered with its reply record from the store. Calls that act
// for a user need a bound user, and a "UserId" in the body must be that user; PINs are only
// ever compared with salted hashes and never sent back (replies carry a placeholder that is
// all digits exactly when the PIN is).
class RpcService {
public:
    RpcService(Store& store, RoomManager& rooms, const ServerSettings& settings, std::function<std::int64_t()> clock);

    // name in lower case. Unknown names are refused.
    RpcReply Handle(const std::string& name, const Json& data, const RpcCaller& caller);

    // The profile record as the client stores it.
    Json Profile(const Account& account, bool forceDigitsPin = false);
    // The address a profile shows for a stored picture name.
    std::string PictureAddress(const std::string& stored) const;
    // Replies a fresh code would be written with (also used by tests to read the outbox).
    static std::string RandomDigits(int count);
    // Names that need no login.
    static bool IsPublic(const std::string& name);

    // Who a Facebook access token was issued to (the Facebook user id), or nothing for a token
    // that is unknown or expired. Without a check every Facebook registration is refused.
    using FacebookTokenCheck = std::function<std::optional<std::string>(const std::string& accessToken)>;
    void SetFacebookTokenCheck(FacebookTokenCheck check) { facebookTokenCheck_ = std::move(check); }

private:
    using Handler = RpcReply (RpcService::*)(const Json&, UserKey);
    RpcReply Login(const Json& data, const RpcCaller& caller);
    RpcReply Register(const Json& data, const RpcCaller& caller);
    RpcReply GetOtp(const Json& data, const RpcCaller& caller);
    RpcReply RetrievePin(const Json& data, const RpcCaller& caller);
    RpcReply ContactUs(const Json& data, const RpcCaller& caller);
    RpcReply LeaderboardRules(const Json& data, const RpcCaller& caller);

    RpcReply PinChange(const Json& data, UserKey user);
    RpcReply GetProfile(const Json& data, UserKey user);
    RpcReply EditProfile(const Json& data, UserKey user);
    RpcReply CoinBalance(const Json& data, UserKey user);
    RpcReply BetList(const Json& data, UserKey user);
    RpcReply OnlinePlayers(const Json& data, UserKey user);
    RpcReply Leaderboard(const Json& data, UserKey user);
    RpcReply CreatePrivateTable(const Json& data, UserKey user);
    RpcReply JoinPrivateTable(const Json& data, UserKey user);
    RpcReply GameInfo(const Json& data, UserKey user);
    RpcReply UpdateUserPeer(const Json& data, UserKey user);
    RpcReply GiftList(const Json& data, UserKey user);
    RpcReply ClaimGift(const Json& data, UserKey user);
    RpcReply WithdrawalList(const Json& data, UserKey user);
    RpcReply KycData(const Json& data, UserKey user);
    RpcReply CurrentGameOf(const Json& data, UserKey user);
    RpcReply GameWinDetails(const Json& data, UserKey user);
    RpcReply Notice(const Json& data, UserKey user);
    RpcReply FcmToken(const Json& data, UserKey user);
    RpcReply CollectReward(const Json& data, UserKey user);
    RpcReply ValidateReward(const Json& data, UserKey user);
    RpcReply WithdrawOtp(const Json& data, UserKey user);
    RpcReply WithdrawStatus(const Json& data, UserKey user);
    RpcReply WithdrawAmount(const Json& data, UserKey user);
    RpcReply ShopPlans(const Json& data, UserKey user);

    // Verifies a PIN or one of the account's login keys; "temporary" when a recovery password matched.
    std::optional<std::string> CheckCredential(const Account& account, const std::string& pin, const std::string& deviceId);
    // Sends a message to the development outbox; one-time passwords are shown in the log too,
    // passwords never.
    void Deliver(const std::string& target, const std::string& text, bool showInLog);
    // Charge and GST of a withdrawal from the contact record's charge table; false without a row.
    bool Charges(const std::string& type, Cents amount, Cents& charge, Cents& gst);
    std::vector<std::int64_t> AllowedWithdrawals(UserKey user, std::string& refusal);

    Store& store_;
    RoomManager& rooms_;
    const ServerSettings& settings_;
    std::function<std::int64_t()> clock_;
    // Per account or target: a few free tries. Per address (several players may share one):
    // more free tries, shorter waits.
    Throttle loginThrottle_{3, 2, 300, 900};
    Throttle otpThrottle_{3, 30, 3600, 3600};
    Throttle addressThrottle_{20, 1, 60, 900};
    std::map<std::string, Handler> userHandlers_;
    FacebookTokenCheck facebookTokenCheck_;
};

// Helpers shared by the hub and the web pages.
std::string JsonText(const Json& value, const char* key);  // "" when absent, null or not a scalar
bool IsMobileNumber(const std::string& text);
bool IsEmailAddress(const std::string& text);
bool IsValidPassword(const std::string& text);
std::string Trim(const std::string& text);
double ToWire(Cents cents);
std::string FormatDate(std::int64_t seconds);  // "YYYY-MM-DD HH:MM" (UTC); "" for 0
std::string MonthOf(std::int64_t seconds);     // "YYYY-MM" (UTC)
std::string PreviousMonth(const std::string& month);
std::string MaskTarget(const std::string& target);

}  // namespace pellino::server
