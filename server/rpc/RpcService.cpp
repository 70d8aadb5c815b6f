/*
 * Answers the clients' named requests: login and registration, profile, lobby, gifts, rewards and
 * withdrawals. Handle is the way in: it serves the public calls directly and checks the caller's
 * login and account before it runs a handler from the userHandlers_ table. Handlers read loosely
 * typed JSON through JsonText, work on the store and the rooms, and answer with Ok or Fail. Money
 * is held in cents and converted only at the edges. Credentials, one-time codes and throttles are
 * shared between calls, so a code made by GetOtp or WithdrawOtp is consumed later by Register or
 * WithdrawAmount.
 */
#include "rpc/RpcService.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

#include "platform/crypto/Crypto.h"
#include "store/PinHash.h"

namespace pellino::server {

using platform::Crypto;

// ---- helpers

std::string JsonText(const Json& value, const char* key) {
    // Lets a request send a value as text or as a number: both "5" and 5 give "5", and true gives
    // "True". A missing key, null, an array, an object or a body that is not an object gives empty
    // text, so callers need only one test for "not given".
    if (!value.is_object()) return {};
    auto it = value.find(key);
    if (it == value.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    if (it->is_number()) return it->dump();
    if (it->is_boolean()) return it->get<bool>() ? "True" : "False";
    return {};
}

std::string Trim(const std::string& text) {
    auto b = text.find_first_not_of(" \t\r\n");
    // Text made up only of white space has no first character to keep and gives empty text. Past
    // this point the search from the end must find something, so the length below is at least 1:
    // for " ab " b is 1, e is 2 and two characters are kept.
    if (b == std::string::npos) return {};
    auto e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

bool IsMobileNumber(const std::string& text) {
    // Exactly ten digits, with no country code, spaces or plus sign.
    return text.size() == 10 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsEmailAddress(const std::string& text) {
    if (text.size() > 254) return false;
    auto at = text.find('@');
    // Exactly one @ is allowed, and it may not be the first character.
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos) return false;
    std::string domain = text.substr(at + 1);
    auto dot = domain.find('.');
    // The order of the tests matters: an empty domain has no dot and is refused before back() is
    // called, which needs at least one character.
    if (dot == std::string::npos || dot == 0 || domain.back() == '.') return false;
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

bool IsValidPassword(const std::string& text) {
    // Length is counted in bytes, 8 to 14 inclusive. "abcd1234" passes, while "12345678" fails for
    // want of a letter and "abc123" for its length.
    if (text.size() < 8 || text.size() > 14) return false;
    bool letter = std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); });
    bool digit = std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    return letter && digit;
}

// Clients get chips as a decimal number while the server counts in cents: 1250 becomes 12.5. Only
// for output; sums and comparisons stay in Cents.
double ToWire(Cents cents) { return static_cast<double>(cents) / 100.0; }

std::string FormatDate(std::int64_t seconds) {
    // Zero or less means that the event has not happened, such as a withdrawal nobody has decided
    // yet, and gives empty text instead of a date in 1970. Other times are written in UTC: 86400
    // gives "1970-01-02 00:00".
    if (seconds <= 0) return {};
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

std::string MonthOf(std::int64_t seconds) {
    // The month is taken in UTC and written as "YYYY-MM". PreviousMonth and MonthName cut that
    // text at fixed positions, so the layout must not change here alone.
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m", &tm);
    return buf;
}

std::string PreviousMonth(const std::string& month) {
    // Expects the "YYYY-MM" text of MonthOf; std::stoi throws on anything without digits in those
    // places. "2024-01" counts down to month 0, which becomes 12 of the year before, "2023-12";
    // "2024-10" becomes "2024-09", with the leading zero put back.
    int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2));
    if (--m == 0) {
        m = 12;
        --y;
    }
    std::string mm = std::to_string(m);
    return std::to_string(y) + "-" + (m < 10 ? "0" + mm : mm);
}

namespace {
std::string MonthName(const std::string& month) {
    static const char* names[] = {"January", "February", "March", "April", "May", "June",
                                  "July", "August", "September", "October", "November", "December"};
    // "2024-03" gives month 3, index 2, and so "March 2024".
    int m = std::stoi(month.substr(5, 2));
    return std::string(names[(m - 1) % 12]) + " " + month.substr(0, 4);
}

bool AllDigits(const std::string& s) {
    // Empty text is refused on its own because all_of is true for an empty range. Callers rely on
    // this when they pass the text on to std::stoll.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string ChipsText(Cents cents) {
    // Whole amounts are written without decimals, others with two: 1200 gives "12" and 1250 gives
    // "12.50".
    if (cents % 100 == 0) return std::to_string(cents / 100);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", ToWire(cents));
    return buf;
}

std::string WinRatio(const Stats& s) {
    // A user without games would otherwise cause a division by zero. The share is rounded to the
    // nearest whole number: 2 wins of 3 games are 66.67 and give "67%".
    if (s.Played == 0) return "0%";
    return std::to_string(static_cast<int>(std::lround(100.0 * static_cast<double>(s.Won) / static_cast<double>(s.Played)))) + "%";
}

RpcReply Ok(const std::string& method, Json data = nullptr, std::string message = {}) {
    // Login and Register set Bind on the reply afterwards; every other handler leaves it unset, so
    // only those two calls tie a user to the caller.
    return {method, true, std::move(message), std::move(data), std::nullopt};
}
RpcReply Fail(const std::string& method, std::string message) { return {method, false, std::move(message), nullptr, std::nullopt}; }

std::string WaitText(int seconds) {
    return "Too many attempts. Please try again in " + std::to_string(seconds) + " seconds.";
}

// Picture names a profile may point at: a built-in avatar (a name of at most six characters
// such as "3" or "3.png") or a file this server stored for the same user.
bool AcceptablePicture(const std::string& pic, UserKey user) {
    // Short names are taken as built-in avatars: letters, digits and dots, without two dots in a
    // row. PictureAddress uses the same limit of six to tell avatars from uploads, so the two must
    // change together.
    if (pic.size() <= 6)
        return pic.find("..") == std::string::npos &&
               std::all_of(pic.begin(), pic.end(), [](unsigned char c) { return std::isalnum(c) || c == '.'; });
    // The user's id in the prefix keeps a profile from pointing at another user's upload. The dash
    // closes the number: "u4-" does not match a name that starts with "u42-".
    std::string prefix = "u" + std::to_string(user) + "-";
    if (pic.rfind(prefix, 0) != 0 || pic.size() > 80) return false;
    return std::all_of(pic.begin(), pic.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}
}  // namespace

std::string MaskTarget(const std::string& target) {
    // Up to four characters are hidden completely, since two shown at each end would reveal them
    // all.
    if (target.size() <= 4) return std::string(target.size(), '*');
    auto at = target.find('@');
    // A mail address keeps at most the first two characters before the @, and its domain. A
    // one-character name shows just that character, because min stops at the @.
    if (at != std::string::npos) return target.substr(0, std::min<std::size_t>(2, at)) + "***" + target.substr(at);
    // Two characters stay at each end and the length is kept: "1234567890" becomes "12xxxxxx90".
    return target.substr(0, 2) + std::string(target.size() - 4, 'x') + target.substr(target.size() - 2);
}

std::string RpcService::RandomDigits(int count) {
    std::string out;
    while (static_cast<int>(out.size()) < count) {
        auto bytes = Crypto::RandomBytes(16);
        // Without random bytes the loop could not end, so the result is empty text. The callers
        // test for that before they use a code.
        if (bytes.empty()) return {};
        // Bytes 250 to 255 are thrown away so that each digit comes from exactly 25 byte values.
        // Taking all 256 would give the digits 0 to 5 a 26th value and make them more frequent.
        for (auto b : bytes)
            if (b < 250 && static_cast<int>(out.size()) < count) out.push_back(static_cast<char>('0' + b % 10));
    }
    return out;
}

bool RpcService::IsPublic(const std::string& name) {
    // These are the names that Handle serves before it looks for a logged-in user. Keep both lists
    // the same when a public call is added or removed.
    return name == "loginuser" || name == "registeruser" || name == "getotp" || name == "retrievepin" ||
           name == "getcontactusdata" || name == "leaderboardrules";
}

RpcService::RpcService(Store& store, RoomManager& rooms, const ServerSettings& settings, std::function<std::int64_t()> clock)
    : store_(store), rooms_(rooms), settings_(settings), clock_(std::move(clock)) {
    // Each handler listed here runs only after Handle has checked the login, the user named in the
    // body and the account. The keys are lower case, and Handle looks the name up as it comes,
    // without changing its case.
    userHandlers_ = {
        {"pinchange", &RpcService::PinChange},
        {"getprofile", &RpcService::GetProfile},
        {"editprofile", &RpcService::EditProfile},
        {"getusercoinbalance", &RpcService::CoinBalance},
        {"getonlinegamebetlist", &RpcService::BetList},
        {"getonlineplayers", &RpcService::OnlinePlayers},
        {"getleaderboardlist", &RpcService::Leaderboard},
        {"createpvttable", &RpcService::CreatePrivateTable},
        {"joinpvttable", &RpcService::JoinPrivateTable},
        {"getgameinfo", &RpcService::GameInfo},
        {"updateuserpeer", &RpcService::UpdateUserPeer},
        {"giftlist", &RpcService::GiftList},
        {"withdrawalrequest", &RpcService::ClaimGift},
        {"withdrawallist", &RpcService::WithdrawalList},
        {"getkycdata", &RpcService::KycData},
        {"currentgame", &RpcService::CurrentGameOf},
        {"getgamewindetails", &RpcService::GameWinDetails},
        {"notice", &RpcService::Notice},
        {"updatefcmtoken", &RpcService::FcmToken},
        {"collectreward", &RpcService::CollectReward},
        {"validaterewardcollection", &RpcService::ValidateReward},
        {"getwithdrawotp", &RpcService::WithdrawOtp},
        {"getwithdrawstatus", &RpcService::WithdrawStatus},
        {"withdrawamount", &RpcService::WithdrawAmount},
        {"shopplanlist", &RpcService::ShopPlans},
    };
}

RpcReply RpcService::Handle(const std::string& name, const Json& data, const RpcCaller& caller) {
    if (name == "loginuser") return Login(data, caller);
    if (name == "registeruser") return Register(data, caller);
    if (name == "getotp") return GetOtp(data, caller);
    if (name == "retrievepin") return RetrievePin(data, caller);
    if (name == "getcontactusdata") return ContactUs(data, caller);
    if (name == "leaderboardrules") return LeaderboardRules(data, caller);
    auto it = userHandlers_.find(name);
    // The name is tested before the login, so an unknown request gets the same answer with or
    // without a user.
    if (it == userHandlers_.end()) return Fail(name, "Unknown request");
    if (!caller.User) return Fail(name, "Please log in first");
    // A body that names a user must name the caller.
    if (data.is_object() && data.contains("UserId") && !data["UserId"].is_null()) {
        // The id may come as a number or as text, since JsonText brings both to the same form. A
        // UserId of another kind, such as an array, gives empty text and is refused.
        if (JsonText(data, "UserId") != std::to_string(*caller.User)) return Fail(name, "Not allowed");
    }
    // Handlers such as GetProfile and PinChange use their own GetAccount result without testing
    // it, and depend on this check having passed.
    auto account = store_.GetAccount(*caller.User);
    if (!account) return Fail(name, "Account not found");
    // A disabled user may still call getprofile, which sends the profile together with the message
    // that the account is disabled. Every other call in the table stops here.
    if (!account->Active && name != "getprofile") return Fail(name, "Your account has been disabled");
    return (this->*(it->second))(data, *caller.User);
}

std::string RpcService::PictureAddress(const std::string& stored) const {
    // Built-in avatars travel by name; an uploaded picture by its full address (the
    // leaderboard rows carry the bare file name, which the client puts after the upload path).
    return stored.size() > 6 ? settings_.PublicUrl + "uploads/profile/" + stored : stored;
}

// forceDigitsPin is set by Login after a temporary password, which is six digits even when the
// account's own password is not, so the placeholder fits what the user typed. Counts and earnings
// travel as text while the two balances travel as numbers; the client's format depends on these
// types.
Json RpcService::Profile(const Account& a, bool forceDigitsPin) {
    Stats s = store_.StatsOf(a.Id);
    Balances b = store_.BalanceOf(a.Id);
    auto kyc = store_.KycOf(a.Id);
    Json p;
    p["MobNo"] = a.Login;
    p["PPic"] = PictureAddress(a.Picture);
    // Never the PIN: a placeholder that keeps only whether it is all digits.
    p["Pin"] = (a.PinDigitsOnly || forceDigitsPin) ? "000000" : "********";
    p["UName"] = a.Name;
    p["UserId"] = std::to_string(a.Id);
    p["CountryId"] = a.CountryId;
    p["Earnings"] = ChipsText(s.Earnings);
    p["Coins"] = ToWire(b.Coins);
    p["FunCoins"] = ToWire(b.FunCoins);
    p["GWon"] = std::to_string(s.Won);
    p["WinR"] = WinRatio(s);
    p["TwoPWin"] = std::to_string(s.TwoPlayerWins);
    p["FourPWin"] = std::to_string(s.FourPlayerWins);
    p["PvtTblWin"] = std::to_string(s.PrivateWins);
    p["IsKYC"] = kyc && kyc->Status == "Approved";
    p["userType"] = "Registered";
    p["IsActive"] = a.Active;
    p["RefferalCode"] = a.ReferralCode;
    p["FcmToken"] = a.FcmToken;
    p["MinWithdrawalAmt"] = settings_.MinWithdrawal;
    p["MaxWithdrawalAmt"] = settings_.MaxWithdrawal;
    return p;
}

void RpcService::Deliver(const std::string& target, const std::string& text, bool showInLog) {
    // The message is stored whichever way showInLog is set; the flag only decides whether its text
    // also appears in the log. RetrievePin passes false, so a temporary password is not logged.
    store_.AddOutbox(target, text, clock_());
    // Development server: the outbox stands in for SMS and mail.
    if (showInLog) spdlog::info("outbox: to {}: {}", MaskTarget(target), text);
    else spdlog::info("outbox: a message to {} (see the outbox page)", MaskTarget(target));
}

// Tells which kind of credential matched, or nullopt when none did. Callers use the kind: Login
// adapts the profile to "temporary", and PinChange accepts only "pin" and "temporary".
std::optional<std::string> RpcService::CheckCredential(const Account& account, const std::string& pin, const std::string& deviceId) {
    if (pin.empty()) return std::nullopt;
    // The account's own password is tried first and ends the search, so the other keys matter only
    // when it does not match.
    if (PinHash::Verify(pin, store_.PinHashOf(account.Id))) return "pin";
    for (const auto& key : store_.LoginKeys(account.Id, clock_())) {
        // Tokens and device ids are stored as a plain digest and compared by value. A temporary
        // password is stored with PinHash::Make instead, and therefore has to go through Verify
        // below.
        if (key.Kind == "token" && key.Hash == PinHash::FastDigest(pin)) return "token";
        // The device credential a registration leaves: the device's id, from that device only.
        if (key.Kind == "device" && pin == deviceId && key.Hash == PinHash::FastDigest(pin)) return "device";
        if (key.Kind == "temporary" && PinHash::Verify(pin, key.Hash)) return "temporary";
    }
    return std::nullopt;
}

// ---- account calls

RpcReply RpcService::Login(const Json& data, const RpcCaller& caller) {
    const std::string name = "loginuser";
    std::string login = Trim(JsonText(data, "MobNo"));
    // The login name may come in either field; Email counts only when MobNo is empty.
    if (login.empty()) login = Trim(JsonText(data, "Email"));
    std::string pin = Trim(JsonText(data, "Pin"));
    std::string deviceId = JsonText(data, "DeviceId");
    if (login.empty() || pin.empty()) return Fail(name, "Both fields are mandatory!");
    std::int64_t now = clock_();
    const std::string accountKey = "login:" + login, addressKey = "addr:" + caller.Address;
    // Failures are counted per login name and per address, and the longer wait applies: 0 and 30
    // seconds give 30. Checking before the credentials means that even the right password has to
    // wait.
    int wait = std::max(loginThrottle_.RetryAfter(accountKey, now), addressThrottle_.RetryAfter(addressKey, now));
    if (wait > 0) return Fail(name, WaitText(wait));
    auto account = store_.FindAccount(login);
    // An unknown name and a wrong password both leave this empty and get the same counting and the
    // same message, so the reply does not tell whether an account exists.
    auto how = account ? CheckCredential(*account, pin, deviceId) : std::nullopt;
    if (!how) {
        loginThrottle_.Failure(accountKey, now);
        addressThrottle_.Failure(addressKey, now);
        spdlog::info("login refused for {}", MaskTarget(login));
        return Fail(name, "Invalid Mobile No. or PIN!");
    }
    // Only the counter of this login name is cleared. The address keeps its failures, so logging
    // in to one account does not wipe out failed attempts on others from the same address.
    loginThrottle_.Success(accountKey);
    // Tested after the credentials, so only someone who knows them learns that the account is
    // disabled.
    if (!account->Active) return Fail(name, "Your account has been disabled");
    store_.SetDevice(account->Id, deviceId, JsonText(data, "DeviceToken"));
    // Read again after SetDevice so that the profile is built from the stored record and not from
    // the copy loaded before the change.
    account = store_.GetAccount(account->Id);
    RpcReply reply = Ok(name, Profile(*account, *how == "temporary"), "Login successful");
    reply.Bind = account->Id;
    return reply;
}

// First step of a registration by mobile number or mail address. It checks the form as Register
// will, so that a code is not sent for details that would be refused later. The name and password
// are not kept; the client sends them again with the code.
RpcReply RpcService::GetOtp(const Json& data, const RpcCaller& caller) {
    const std::string name = "getotp";
    std::string target = Trim(JsonText(data, "MobNo"));
    if (target.empty()) target = Trim(JsonText(data, "Email"));
    if (target.empty() || Trim(JsonText(data, "UName")).empty() || Trim(JsonText(data, "PIN")).empty())
        return Fail(name, "All fields are mandatory, except EmailId!");
    // Text of digits alone is judged as a mobile number and anything else as a mail address.
    // "12345" is therefore refused for its length and never tried as mail.
    if (AllDigits(target) ? !IsMobileNumber(target) : !IsEmailAddress(target)) return Fail(name, "Invalid Mobile No. or Email Id!");
    if (!IsValidPassword(Trim(JsonText(data, "PIN"))))
        return Fail(name, "*The password must contain both digits and letters with 8 to 14 characters.");
    if (store_.FindAccount(target)) return Fail(name, "This Mobile No. or Email Id is already registered!");
    std::int64_t now = clock_();
    int wait = std::max(otpThrottle_.RetryAfter("otp:" + target, now), addressThrottle_.RetryAfter("otpaddr:" + caller.Address, now));
    if (wait > 0) return Fail(name, WaitText(wait));
    // Failure is called for a request that is about to succeed: here the throttle counts the codes
    // asked for, both per target and per address, and so limits how many are sent.
    otpThrottle_.Failure("otp:" + target, now);
    addressThrottle_.Failure("otpaddr:" + caller.Address, now);
    std::string code = RandomDigits(4);
    if (code.empty()) return Fail(name, "Something went wrong");
    // Register consumes the code under the same purpose and the same trimmed target. If either is
    // changed in one place only, no code will match any more.
    store_.CreateOtp("register", target, code, now + settings_.OtpTtl, now);
    // The lifetime is a number of seconds cut down to whole minutes: 300 gives "5 minutes".
    Deliver(target, "Your Pellino registration OTP is " + code + ". It is valid for " + std::to_string(settings_.OtpTtl / 60) +
                        " minutes.",
            true);
    Json r;
    r["Otp"] = "";  // the user types the code they received
    r["MobileNo"] = MaskTarget(target);
    return Ok(name, r, "OTP sent successfully!");
}

// Three kinds of registration share one ending. Facebook and guest sign-ins return early when the
// account already exists and so also serve as logins; the third kind needs a one-time code from
// GetOtp. What is left is a new account: its password is hashed, the account is created and the
// device is remembered.
RpcReply RpcService::Register(const Json& data, const RpcCaller& caller) {
    const std::string name = "registeruser";
    std::string regType = JsonText(data, "RegType");
    std::string deviceId = Trim(JsonText(data, "DeviceId"));
    std::string uname = Trim(JsonText(data, "UName"));
    std::string pin = Trim(JsonText(data, "PIN"));
    std::int64_t now = clock_();
    if (uname.size() > 40) uname.resize(40);
    NewAccount a;
    // The default name is for guest and Facebook accounts; a registration by number or mail
    // address refuses an empty name further down.
    a.Name = uname.empty() ? "Guest" : uname;
    a.Email = Trim(JsonText(data, "Email"));
    a.DeviceId = deviceId;
    a.DeviceToken = JsonText(data, "DeviceToken");
    a.ReferredBy = Trim(JsonText(data, "ReferralCode"));
    a.AgentCode = Trim(JsonText(data, "AgentCode"));
    // The settings hold whole chips and the account holds cents, so 50 chips become 5000.
    a.WelcomeCoins = settings_.WelcomeCoins * 100;
    a.WelcomeFunCoins = settings_.WelcomeFunCoins * 100;

    bool facebook = false;
    if (regType == "FACEBOOK" || regType == "2") {
        // The Facebook id comes from the access token the sign-in produced, never from the
        // request: anyone can name someone else's id, nobody else holds their token.
        facebook = true;
        std::string token = Trim(JsonText(data, "AccessToken"));
        const std::string key = "fbaddr:" + caller.Address;
        // Counted per address because no account is known until the token has been checked.
        int wait = addressThrottle_.RetryAfter(key, now);
        if (wait > 0) return Fail(name, WaitText(wait));
        std::optional<std::string> fbId;
        // With no check installed, fbId stays empty and the sign-in is refused like one with a bad
        // token. Empty tokens and those over 512 bytes are not passed to the check.
        if (!token.empty() && token.size() <= 512 && facebookTokenCheck_) fbId = facebookTokenCheck_(token);
        if (!fbId || fbId->empty()) {
            addressThrottle_.Failure(key, now);
            spdlog::info("facebook registration refused: {}", token.empty() ? "no access token" : "access token not valid");
            return Fail(name, "Facebook sign-in failed. Please try again.");
        }
        // The device id becomes a login key of the account, so it cannot be missing.
        if (deviceId.empty()) return Fail(name, "Device not recognised");
        // The prefix keeps a Facebook id apart from a mobile number made of the same digits.
        a.Login = "fb:" + *fbId;
        a.Kind = "FACEBOOK";
        if (auto existing = store_.FindAccount(a.Login)) {
            if (!existing->Active) return Fail(name, "Your account has been disabled");
            // The same Facebook user on this or another device: the token is the proof. This
            // device may log in again by itself with its remembered device credential.
            bool known = false;
            // Looks for this device among the account's keys first, so that repeated sign-ins from
            // one device do not add the same key again.
            for (const auto& k : store_.LoginKeys(existing->Id, now))
                known = known || (k.Kind == "device" && k.Hash == PinHash::FastDigest(deviceId));
            if (!known) store_.AddLoginKey(existing->Id, {0, "device", PinHash::FastDigest(deviceId), 0});
            store_.SetDevice(existing->Id, deviceId, a.DeviceToken);
            auto account = store_.GetAccount(existing->Id);
            RpcReply reply = Ok(name, Profile(*account), "Welcome back!");
            reply.Bind = existing->Id;
            return reply;
        }
        // No PIN of its own: the sign-in and the device credential are the ways in.
        pin = Crypto::ToHex(Crypto::RandomBytes(24));
        if (pin.empty()) return Fail(name, "Something went wrong");
    } else if (regType == "GUEST" || regType == "1") {
        std::string id = Trim(JsonText(data, "MobNo"));
        // The client's id names the guest account and the PIN proves it, so both are required.
        if (id.empty() || id.size() > 128 || pin.empty()) return Fail(name, "Device not recognised");
        a.Login = "guest:" + id;
        a.Kind = "GUEST";
        // The same device again: its own account, if the device credential matches.
        if (auto existing = store_.FindAccount(a.Login)) {
            // The same form of key that Login uses for this login name, so wrong attempts through
            // either call add to one count.
            const std::string key = "login:" + a.Login;
            int wait = loginThrottle_.RetryAfter(key, now);
            if (wait > 0) return Fail(name, WaitText(wait));
            // Knowing the guest id is not enough to get the account back: the PIN must match the
            // stored password or one of the login keys, such as the device id sent from that same
            // device.
            if (!CheckCredential(*existing, pin, deviceId)) {
                loginThrottle_.Failure(key, now);
                return Fail(name, "This account is registered on another device");
            }
            if (!existing->Active) return Fail(name, "Your account has been disabled");
            RpcReply reply = Ok(name, Profile(*existing), "Welcome back!");
            reply.Bind = existing->Id;
            return reply;
        }
    } else {
        std::string login = Trim(JsonText(data, "MobNo"));
        if (login.empty()) login = a.Email;
        if (login.empty() || uname.empty() || pin.empty()) return Fail(name, "All fields are mandatory, except EmailId!");
        // The same rule as in GetOtp, so the login accepted here has the form a code could have
        // been sent to.
        if (AllDigits(login) ? !IsMobileNumber(login) : !IsEmailAddress(login)) return Fail(name, "Invalid Mobile No. or Email Id!");
        if (!IsValidPassword(pin)) return Fail(name, "*The password must contain both digits and letters with 8 to 14 characters.");
        // The code is consumed after the other fields have been checked, so a mistyped password
        // does not use up a code the user has just received.
        Outcome otp = store_.ConsumeOtp("register", login, Trim(JsonText(data, "Otp")), now);
        if (otp == Outcome::LimitReached) return Fail(name, "Too many wrong OTPs. Please request a new OTP.");
        if (otp != Outcome::Done) return Fail(name, "Invalid or expired OTP!");
        a.Login = login;
        a.Kind = AllDigits(login) ? "MOBILE" : "EMAIL";
        if (a.Email.empty() && a.Kind == "EMAIL") a.Email = login;
    }
    a.PinHash = PinHash::Make(pin, settings_.PinIterations);
    if (a.PinHash.empty()) return Fail(name, "Something went wrong");
    // The random Facebook password could by chance be all digits, so that kind is left out
    // explicitly.
    a.PinDigitsOnly = !facebook && AllDigits(pin);
    auto id = store_.CreateAccount(a, now);
    // For a number or mail address this is the first place where a login that is already taken
    // shows up, for example when it was registered after the code was sent.
    if (!id) return Fail(name, "This Mobile No. or Email Id is already registered!");
    // The client remembers the device id as this account's password after a registration;
    // it is accepted only together with the same device id.
    if (!deviceId.empty()) store_.AddLoginKey(*id, {0, "device", PinHash::FastDigest(deviceId), 0});
    auto account = store_.GetAccount(*id);
    spdlog::info("registered user {} ({})", *id, a.Kind);
    RpcReply reply = Ok(name, Profile(*account), "Registration successful");
    reply.Bind = *id;
    return reply;
}

RpcReply RpcService::RetrievePin(const Json& data, const RpcCaller& caller) {
    const std::string name = "retrievepin";
    std::string login = Trim(JsonText(data, "MobNo"));
    if (login.empty()) return Fail(name, "Please enter mobile or email!");
    std::int64_t now = clock_();
    int wait = std::max(otpThrottle_.RetryAfter("pin:" + login, now), addressThrottle_.RetryAfter("pinaddr:" + caller.Address, now));
    if (wait > 0) return Fail(name, WaitText(wait));
    // Counted before the account is looked up, so existing and unknown names run into the same
    // waiting times.
    otpThrottle_.Failure("pin:" + login, now);
    addressThrottle_.Failure("pinaddr:" + caller.Address, now);
    // The same answer whether or not the account exists. The old PIN keeps working: a recovery
    // password is an extra, short-lived credential, so nobody can lock a user out by asking.
    auto account = store_.FindAccount(login);
    // Guest and Facebook accounts have no number or mail address to send to. They are passed over
    // without a word, and the reply is the same as for a name that was found.
    if (account && (account->Kind == "MOBILE" || account->Kind == "EMAIL")) {
        std::string temporary = RandomDigits(6);
        if (temporary.empty()) return Fail(name, "Something went wrong");
        // Removes earlier temporary passwords first, so only the newest one works however often
        // the user asks.
        store_.DeleteLoginKeys(account->Id, "temporary");
        // Hashed like a real password because it has just six digits, and stored with the time at
        // which it ends.
        store_.AddLoginKey(account->Id, {0, "temporary", PinHash::Make(temporary, settings_.PinIterations), now + settings_.TemporaryPinTtl});
        Deliver(login, "Your temporary Pellino password is " + temporary + ". Log in with it and choose a new password.", false);
    }
    Json r;
    r["Pin"] = nullptr;
    return Ok(name, r, "If this account exists, a temporary password has been sent to it.");
}

RpcReply RpcService::PinChange(const Json& data, UserKey user) {
    const std::string name = "pinchange";
    std::string current = Trim(JsonText(data, "CurrentPin")), next = Trim(JsonText(data, "NewPin"));
    if (current.empty() || next.empty()) return Fail(name, "All fields are mandatory!");
    if (!IsValidPassword(next)) return Fail(name, "*The password must contain both digits and letters with 8 to 14 characters.");
    std::int64_t now = clock_();
    const std::string key = "pinchange:" + std::to_string(user);
    // Wrong current passwords are counted under a key of their own, apart from the failures at
    // login.
    int wait = loginThrottle_.RetryAfter(key, now);
    if (wait > 0) return Fail(name, WaitText(wait));
    auto account = store_.GetAccount(user);
    // The empty device id rules out a match by device key, because an empty password has already
    // been refused.
    auto how = CheckCredential(*account, current, "");
    // A remembered login token opens the account but may not replace the password; for that the
    // user must enter the password itself or a temporary one.
    if (!how || (*how != "pin" && *how != "temporary")) {
        loginThrottle_.Failure(key, now);
        return Fail(name, "Current password is wrong!");
    }
    loginThrottle_.Success(key);
    std::string hash = PinHash::Make(next, settings_.PinIterations);
    auto tokenBytes = Crypto::RandomBytes(24);
    // The hash and the token bytes are both ready before the first write. If either fails, the old
    // password and the existing keys stay as they were.
    if (hash.empty() || tokenBytes.empty()) return Fail(name, "Something went wrong");
    // IsValidPassword has already demanded a letter, so AllDigits is false here and later profiles
    // show the placeholder for a password that is not all digits.
    store_.SetPin(user, hash, AllDigits(next));
    store_.DeleteLoginKeys(user, "temporary");
    // Removing the tokens ends automatic logins that use one from an earlier password change.
    // Device keys are not touched.
    store_.DeleteLoginKeys(user, "token");
    // The client remembers the reply's "Pin" for its next automatic login: a fresh random
    // login token stands in for the new password, which is never sent back.
    std::string token = "t" + Crypto::ToHex(tokenBytes);
    // The token is "t" followed by 48 hexadecimal characters. Only its digest is stored, so the
    // reply below is the one time its text is available.
    store_.AddLoginKey(user, {0, "token", PinHash::FastDigest(token), 0});
    Json r;
    r["Pin"] = token;
    r["MobNo"] = account->Login;
    r["UserId"] = std::to_string(user);
    return Ok(name, r, "Password changes successfully!");
}

RpcReply RpcService::ContactUs(const Json&, const RpcCaller&) {
    auto text = store_.Setting("contact");
    if (!text) return Fail("getcontactusdata", "No contact data");
    // Parses without exceptions: a setting that is not valid JSON comes back as discarded and is
    // answered like a missing one. Charges reads its table of fees from this same setting.
    Json contact = Json::parse(*text, nullptr, false);
    if (contact.is_discarded()) return Fail("getcontactusdata", "No contact data");
    return Ok("getcontactusdata", contact);
}

RpcReply RpcService::LeaderboardRules(const Json&, const RpcCaller&) {
    Json r;
    r["Msg"] = settings_.LeaderboardRules;
    r["PromoUrl"] = "";
    return Ok("leaderboardrules", r);
}

// ---- profile and lobby

RpcReply RpcService::GetProfile(const Json&, UserKey user) {
    auto account = store_.GetAccount(user);
    Json p = Profile(*account);
    // The call still counts as a success here, so the client gets the profile, with IsActive
    // false, along with the message.
    if (!account->Active) return Ok("getprofile", p, "Your account has been disabled");
    return Ok("getprofile", p);
}

RpcReply RpcService::EditProfile(const Json& data, UserKey user) {
    const std::string name = "editprofile";
    // Each value stays unset unless the request brings an acceptable one. The fields are all
    // checked before the single update, so one bad field leaves the whole profile unchanged.
    std::optional<std::string> uname, country, pic;
    if (data.contains("UName") && data["UName"].is_string()) {
        std::string v = Trim(data["UName"].get<std::string>());
        if (v.empty() || v.size() > 40) return Fail(name, "Please enter a name of 1 to 40 characters");
        uname = v;
    }
    if (data.contains("CountryId") && !data["CountryId"].is_null()) {
        std::string v = Trim(JsonText(data, "CountryId"));
        // An empty country is treated as not given and is not an error.
        if (!v.empty()) {
            if (!AllDigits(v) || v.size() > 4) return Fail(name, "Invalid country");
            country = v;
        }
    }
    if (data.contains("PPic") && data["PPic"].is_string()) {
        std::string v = Trim(data["PPic"].get<std::string>());
        // The client sends back the address this server gave for an upload; no other address.
        const std::string own = settings_.PublicUrl + "uploads/profile/";
        // Turns the full address from PictureAddress back into the bare file name that is stored.
        // A slash still in the text after this means some other address or a path, which the next
        // line refuses.
        if (v.rfind(own, 0) == 0) v = v.substr(own.size());
        if (v.find('/') != std::string::npos) return Fail(name, "Invalid picture");
        if (!AcceptablePicture(v, user)) return Fail(name, "Invalid picture");
        pic = v;
    }
    store_.UpdateProfile(user, uname, country, pic);
    // Read back after the update, so the reply shows the stored values, including the fields the
    // request did not mention.
    auto a = store_.GetAccount(user);
    Json r;
    r["UserId"] = std::to_string(user);
    r["UName"] = a->Name;
    r["CountryId"] = a->CountryId;
    r["PPic"] = PictureAddress(a->Picture);
    return Ok(name, r, "Profile updated successfully!");
}

RpcReply RpcService::CoinBalance(const Json&, UserKey user) {
    Balances b = store_.BalanceOf(user);
    Json r;
    r["Coins"] = ToWire(b.Coins);
    r["FunCoins"] = ToWire(b.FunCoins);
    return Ok("getusercoinbalance", r);
}

RpcReply RpcService::BetList(const Json& data, UserKey) {
    std::string pool = Trim(JsonText(data, "Lobby"));
    if (pool.empty() || pool.size() > 100) return Fail("getonlinegamebetlist", "Lobby name missing");
    auto bets = store_.BetsOf(pool);
    Json list = Json::array();
    if (bets.empty()) {
        // A pool the configuration does not list offers the default bets.
        std::int64_t i = 0;
        // Default bets get the ids -1, -2 and so on, which the reply turns into "d1" and "d2". The
        // sign is what keeps them apart from configured bets, whose ids are above zero.
        for (auto amount : settings_.DefaultBets) bets.push_back({--i, amount});
    }
    for (const auto& b : bets) {
        Json item;
        item["BetId"] = b.Id > 0 ? std::to_string(b.Id) : "d" + std::to_string(-b.Id);
        item["BetAmt"] = b.Amount;
        // Players are counted per pool and amount, under the pool name, an underscore and the bet:
        // pool "A" with bet 50 asks for "A_50". The rooms must use the same form or the count will
        // not match.
        item["OnlinePlayer"] = std::to_string(rooms_.Waiting(pool + "_" + std::to_string(b.Amount)));
        list.push_back(item);
    }
    return Ok("getonlinegamebetlist", list);
}

RpcReply RpcService::OnlinePlayers(const Json&, UserKey) {
    Json r;
    r["Classic"] = std::to_string(rooms_.PlayersInMode("CLASSIC"));
    // The reply's names and the rooms' mode names differ: OneGoti counts the players of mode
    // QUICK.
    r["OneGoti"] = std::to_string(rooms_.PlayersInMode("QUICK"));
    r["TwoGoti"] = std::to_string(rooms_.PlayersInMode("TWOGOTI"));
    return Ok("getonlineplayers", r);
}

RpcReply RpcService::Leaderboard(const Json& data, UserKey) {
    std::string period = JsonText(data, "Time");
    std::string month = MonthOf(clock_());
    if (period == "LastMonth" || period == "1") {
        std::string last = PreviousMonth(month);
        auto rows = store_.Leaderboard(last, 100);
        auto prizes = store_.PrizesOf(last);
        Json list = Json::array();
        // The number of places shown follows the prizes set for that month. Without any it is the
        // configured number, and each place then has an empty picture.
        std::size_t winners = prizes.empty() ? static_cast<std::size_t>(settings_.PrizeRanks) : prizes.size();
        // Stops at the shorter of the two lists, so three prizes but two ranked players give two
        // entries.
        for (std::size_t i = 0; i < rows.size() && i < winners; ++i) {
            Json player;
            player["Name"] = rows[i].Name;
            player["MonthYear"] = MonthName(last);
            player["Rank"] = rows[i].Rank;
            player["Points"] = rows[i].Points;
            player["Pic"] = rows[i].Picture;
            player["MobNo"] = "";
            player["UserId"] = std::to_string(rows[i].User);
            Json prize;
            prize["Img"] = i < prizes.size() ? prizes[i].Picture : "";
            prize["MonthYear"] = MonthName(last);
            prize["Players"] = Json::array({player});
            list.push_back(prize);
        }
        // Last month goes out under its own method name and with another shape: a list of prizes,
        // each holding one player, with rank and points passed on as they are and not as text.
        return Ok("getleaderboardlistprevious", list);
    }
    // No period at all means the current month; an unknown word is refused.
    if (!period.empty() && period != "CurrentMonth" && period != "0") return Fail("getleaderboardlist", "Unknown period");
    Json rows = Json::array();
    for (const auto& r : store_.Leaderboard(month, 100)) {
        Json row;
        row["UserId"] = std::to_string(r.User);
        row["Name"] = r.Name;
        row["Rank"] = std::to_string(r.Rank);
        row["Points"] = std::to_string(r.Points);
        row["Pic"] = r.Picture;
        row["MobNo"] = "";  // other players' numbers are not shown
        rows.push_back(row);
    }
    Json r;
    r["Img"] = settings_.LeaderboardImage;
    r["Rules"] = settings_.LeaderboardRules;
    r["LeaderBoardData"] = rows;
    return Ok("getleaderboardlist", r);
}

RpcReply RpcService::CreatePrivateTable(const Json& data, UserKey user) {
    const std::string name = "createpvttable";
    std::string game = JsonText(data, "Game");
    // The game may come as its number or by name; both end up as the name that is stored with the
    // table.
    if (game == "1") game = "LUDO";
    if (game == "2") game = "SNAKE_AND_LADDERS";
    if (game != "LUDO" && game != "SNAKE_AND_LADDERS") return Fail(name, "Please choose a game");
    int players = data.value("Players", 0);
    if (players < 2 || players > 4) return Fail(name, "Please choose 2 to 4 players");
    // A missing bet or one that is not a number becomes -1, which the range test below refuses. A
    // bet of 0 is allowed.
    double bet = data.contains("BetAmount") && data["BetAmount"].is_number() ? data["BetAmount"].get<double>() : -1;
    if (!(bet >= 0 && bet <= 10000000)) return Fail(name, "Please choose a bet");
    // Rounded to the nearest cent, so 2.5 chips are stored as 250.
    PrivateTable t{"", user, game, static_cast<Cents>(std::llround(bet * 100)), players, clock_()};
    for (int attempt = 0; attempt < 20; ++attempt) {
        t.Code = RandomDigits(6);
        // Codes with a leading zero are skipped, so the code keeps all six digits even when it is
        // handled as a number. A failed draw is also skipped and uses up one of the 20 attempts.
        if (t.Code.empty() || t.Code[0] == '0') continue;
        // A refused code is simply drawn again; after 20 attempts in all, the request fails
        // instead of looping on.
        if (store_.CreatePrivateTable(t)) {
            Json r;
            r["TblId"] = t.Code;
            return Ok(name, r);
        }
    }
    return Fail(name, "Something went wrong");
}

RpcReply RpcService::JoinPrivateTable(const Json& data, UserKey) {
    std::string code = Trim(JsonText(data, "TblId"));
    // Only checks that the code exists and gives the user no seat. The cheap tests on the text
    // come first, so malformed codes do not reach the store.
    if (!AllDigits(code) || code.size() > 10 || !store_.FindPrivateTable(code)) return Fail("joinpvttable", "Invalid table code!");
    return Ok("joinpvttable", Json::object());
}

RpcReply RpcService::GameInfo(const Json&, UserKey user) {
    const Room* room = rooms_.RoomOf(user);
    if (!room) return Ok("getgameinfo", nullptr, "You are not in a game");
    for (const auto& [k, v] : room->CustomProperties)
        if (k == "TableInfo") {
            // The table's state is kept in the room as JSON text. Text that does not parse is
            // answered with null, the same as a room without this property.
            Json info = Json::parse(v, nullptr, false);
            return Ok("getgameinfo", info.is_discarded() ? Json(nullptr) : info);
        }
    return Ok("getgameinfo", nullptr);
}

// Answers with success and neither reads the body nor changes anything.
RpcReply RpcService::UpdateUserPeer(const Json&, UserKey) { return Ok("updateuserpeer"); }

// ---- gifts, shop, wallet

RpcReply RpcService::GiftList(const Json&, UserKey) {
    Json list = Json::array();
    for (const auto& g : store_.Gifts()) {
        Json item;
        item["Id"] = std::to_string(g.Id);
        item["Name"] = g.Name;
        item["Pic"] = g.Picture;
        item["Cost"] = std::to_string(g.Cost);
        list.push_back(item);
    }
    return Ok("giftlist", list);
}

RpcReply RpcService::ClaimGift(const Json& data, UserKey user) {
    const std::string name = "withdrawalrequest";
    std::string id = Trim(JsonText(data, "ID"));
    // At most 15 digits keep std::stoll below from running out of range, since a 64-bit number
    // holds any value of 18 digits.
    if (!AllDigits(id) || id.size() > 15) return Fail(name, "Gift not found");
    auto kyc = store_.KycOf(user);
    // Gifts need an approved KYC in every case, while for withdrawals the WithdrawNeedsKyc setting
    // decides.
    if (!kyc || kyc->Status != "Approved") return Fail(name, "Please complete your KYC first!");
    Outcome o = store_.ClaimGift(user, std::stoll(id), clock_());
    if (o == Outcome::NotFound) return Fail(name, "Gift not found");
    if (o == Outcome::Insufficient) return Fail(name, "Insufficient Balance!");
    Balances b = store_.BalanceOf(user);
    Json r;
    r["Coins"] = ToWire(b.Coins);
    r["FunCoins"] = ToWire(b.FunCoins);
    return Ok(name, r, "Gift claimed successfully! We will contact you soon.");
}

RpcReply RpcService::ShopPlans(const Json&, UserKey) {
    Json list = Json::array();
    for (const auto& p : store_.Plans()) {
        Json item;
        item["Id"] = std::to_string(p.Id);
        item["PlanName"] = p.Name;
        item["Price"] = p.Price;
        item["Coin"] = std::to_string(p.Coins);
        item["Descr"] = p.Description;
        list.push_back(item);
    }
    return Ok("shopplanlist", list);
}

RpcReply RpcService::WithdrawalList(const Json&, UserKey user) {
    // Withdrawals and gift claims come from two lists and share one reply, so each item carries
    // its request time along for sorting.
    struct Row {
        std::int64_t At;
        Json Item;
    };
    std::vector<Row> rows;
    for (const auto& w : store_.WithdrawalsOf(user)) {
        Json item;
        item["Name"] = "Withdrawal (" + w.Request.Type + ")";
        item["Cost"] = ChipsText(w.Request.Amount);
        item["Pic"] = "";
        // The payout detail depends on the method: the UPI id, the bank account number or, for
        // other types, the Paytm number. It is masked before it is sent.
        std::string account = w.Request.Type == "UPI" ? w.Request.Upi : w.Request.Type == "BANK" ? w.Request.AccountNumber : w.Request.PaytmNo;
        item["ShippingDetail"] = MaskTarget(account);
        item["Action"] = w.Status;
        item["ActionOn"] = FormatDate(w.DecidedAt);
        item["Remark"] = w.Remark;
        item["TxnType"] = "Withdrawal";
        item["ReqstdOn"] = FormatDate(w.RequestedAt);
        item["ApprvdOn"] = FormatDate(w.DecidedAt);
        rows.push_back({w.RequestedAt, item});
    }
    for (const auto& c : store_.ClaimsOf(user)) {
        Json item;
        item["Name"] = c.Item.Name;
        // A gift's cost is written as stored, whereas withdrawal amounts above are cents and go
        // through ChipsText.
        item["Cost"] = std::to_string(c.Item.Cost);
        item["Pic"] = c.Item.Picture;
        item["ShippingDetail"] = "";
        item["Action"] = c.Status;
        item["ActionOn"] = FormatDate(c.DecidedAt);
        item["Remark"] = c.Remark;
        item["TxnType"] = "Gift";
        item["ReqstdOn"] = FormatDate(c.RequestedAt);
        item["ApprvdOn"] = FormatDate(c.DecidedAt);
        rows.push_back({c.RequestedAt, item});
    }
    // Newest first. The stable sort keeps entries with the same time in the order they were added,
    // withdrawals before gifts.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.At > b.At; });
    Json list = Json::array();
    for (auto& r : rows) list.push_back(std::move(r.Item));
    return Ok("withdrawallist", list);
}

RpcReply RpcService::KycData(const Json&, UserKey user) {
    auto k = store_.KycOf(user);
    // A user who has not handed in any KYC data gets a success with null, not an error.
    if (!k) return Ok("getkycdata", nullptr);
    Json r;
    r["UserId"] = std::to_string(user);
    r["Name"] = k->Name;
    r["Address"] = k->Address;
    r["PanCard"] = settings_.PublicUrl + "uploads/kyc/" + k->PanCard;
    r["AdhaarCardFront"] = settings_.PublicUrl + "uploads/kyc/" + k->AadhaarFront;
    r["AdhaarCardBack"] = settings_.PublicUrl + "uploads/kyc/" + k->AadhaarBack;
    r["KycStatus"] = k->Status;
    return Ok("getkycdata", r);
}

RpcReply RpcService::CurrentGameOf(const Json&, UserKey user) {
    auto g = store_.CurrentGameOf(user);
    if (g) {
        const Room* room = rooms_.Find(g->RoomId);
        // The stored game counts only while its room exists and the user is still a member.
        // Otherwise the record is cleared, so the client is not sent back to a game that is over
        // and the next call finds nothing.
        if (!room || !room->FindMember(user)) {
            store_.ClearCurrentGame(user, g->RoomId);
            g.reset();
        }
    }
    if (!g) return Ok("currentgame", nullptr);
    Json r;
    r["RoomName"] = g->RoomName;
    r["LobbyId"] = g->LobbyId;
    r["RoomId"] = g->RoomId;
    r["game"] = g->Game;
    return Ok("currentgame", r);
}

RpcReply RpcService::GameWinDetails(const Json& data, UserKey user) {
    std::string type = JsonText(data, "WinType");
    // The kind may come as its number or by name; other values are refused before the history is
    // read.
    if (type == "0") type = "TWO_PLAYER";
    if (type == "1") type = "FOUR_PLAYER";
    if (type == "2") type = "PRIVATE";
    if (type != "TWO_PLAYER" && type != "FOUR_PLAYER" && type != "PRIVATE") return Fail("getgamewindetails", "Unknown game kind");
    Json list = Json::array();
    for (const auto& g : store_.GameHistory(user, type)) {
        Json item;
        item["Game"] = g.Game;
        item["UserId"] = std::to_string(user);
        item["Bet"] = ChipsText(g.Bet);
        item["WinRank"] = std::to_string(g.Rank);
        item["WinAmt"] = ChipsText(g.Won);
        item["Date"] = FormatDate(g.PlayedAt);
        item["WinDate"] = FormatDate(g.FinishedAt);
        list.push_back(item);
    }
    return Ok("getgamewindetails", list);
}

RpcReply RpcService::Notice(const Json&, UserKey) {
    auto n = store_.CurrentNotice();
    Json r;
    r["Msg"] = n.Message;
    r["PromoUrl"] = n.PromoUrl;
    return Ok("notice", r);
}

RpcReply RpcService::FcmToken(const Json& data, UserKey user) {
    std::string token = Trim(JsonText(data, "DeviceToken"));
    // The limit keeps overlong text out of the store; an empty token is let through.
    if (token.size() > 4096) return Fail("updatefcmtoken", "Invalid token");
    store_.SetPushToken(user, JsonText(data, "DeviceId"), token, clock_());
    return Ok("updatefcmtoken");
}

RpcReply RpcService::ValidateReward(const Json&, UserKey user) {
    std::int64_t now = clock_();
    // Start of the current day in UTC, which is when the daily count begins again. At 100000 the
    // remainder is 13600 and the day starts at 86400.
    std::int64_t day = now - now % 86400;
    if (store_.RewardsOn(user, day) >= settings_.RewardDailyLimit) return Fail("validaterewardcollection", "You have collected all rewards for today!");
    // First of two steps: it records until when a reward may be collected. CollectReward follows
    // as a separate call, and the daily limit is passed on again there.
    store_.GrantRewardWindow(user, now + settings_.RewardWindow);
    return Ok("validaterewardcollection", nullptr, "");
}

RpcReply RpcService::CollectReward(const Json&, UserKey user) {
    std::int64_t now = clock_();
    // The reward settings are whole chips and are turned into cents here. The start of the day is
    // worked out as in ValidateReward, so both calls count against the same day.
    Outcome o = store_.CollectReward(user, settings_.RewardCoins * 100, settings_.RewardFunCoins * 100, now - now % 86400,
                                     settings_.RewardDailyLimit, now);
    if (o == Outcome::LimitReached) return Fail("collectreward", "You have collected all rewards for today!");
    if (o != Outcome::Done) return Fail("collectreward", "Please watch the video first");
    Balances b = store_.BalanceOf(user);
    Json r;
    r["Coins"] = ToWire(b.Coins);
    r["FunCoins"] = ToWire(b.FunCoins);
    // The reply names one amount: the coins if the setting gives any, otherwise the fun coins.
    r["RewardCoins"] = static_cast<double>(settings_.RewardCoins > 0 ? settings_.RewardCoins : settings_.RewardFunCoins);
    return Ok("collectreward", r, "Reward Collected!");
}

// Works out the fee and the tax on it, both in cents, from the WithdrawalCharges table in the
// "contact" setting. False means the method cannot be used: no setting, unreadable text, no row
// for the type or a negative result. Callers must not use charge and gst then.
bool RpcService::Charges(const std::string& type, Cents amount, Cents& charge, Cents& gst) {
    // Paytm takes the wallet row, like the client's display of the charges.
    std::string row = type == "PAYTM" ? "WALLET" : type;
    auto text = store_.Setting("contact");
    if (!text) return false;
    Json contact = Json::parse(*text, nullptr, false);
    if (contact.is_discarded() || !contact.contains("WithdrawalCharges")) return false;
    for (const auto& c : contact["WithdrawalCharges"]) {
        if (!c.is_object() || c.value("WType", std::string()) != row) continue;
        double rate = c.value("Charge", 0.0), gstRate = c.value("Gst", 0.0);
        // A percentage is taken from the amount in chips; any other kind is a fixed fee in chips.
        // For 50000 cents at 2 percent raw is 10, so the charge is 1000 cents, and a Gst of 18
        // percent adds 180.
        double raw = c.value("CType", std::string()) == "PERCENT" ? ToWire(amount) * rate / 100.0 : rate;
        charge = static_cast<Cents>(std::llround(raw * 100));
        gst = static_cast<Cents>(std::llround(static_cast<double>(charge) * gstRate / 100.0));
        return charge >= 0 && gst >= 0;
    }
    return false;
}

// Lists the amounts, in whole chips, that the user may withdraw now. An empty list always comes
// with the reason in refusal, which the three withdrawal calls pass on to the client.
std::vector<std::int64_t> RpcService::AllowedWithdrawals(UserKey user, std::string& refusal) {
    auto kyc = store_.KycOf(user);
    if (settings_.WithdrawNeedsKyc && (!kyc || kyc->Status != "Approved")) {
        refusal = "Please complete your KYC to withdraw!";
        return {};
    }
    // One open request blocks the next until its status is no longer "Pending".
    for (const auto& w : store_.WithdrawalsOf(user))
        if (w.Status == "Pending") {
            refusal = "Your previous withdrawal request is still pending.";
            return {};
        }
    Cents balance = store_.BalanceOf(user).Coins;
    std::vector<std::int64_t> amounts;
    for (auto a : settings_.WithdrawAmounts)
        if (a * 100 <= balance && a >= settings_.MinWithdrawal && a <= settings_.MaxWithdrawal) amounts.push_back(a);
    if (amounts.empty()) refusal = "Insufficient balance to withdraw!";
    return amounts;
}

RpcReply RpcService::WithdrawStatus(const Json&, UserKey user) {
    std::string refusal;
    auto amounts = AllowedWithdrawals(user, refusal);
    if (amounts.empty()) return Fail("getwithdrawstatus", refusal);
    return Ok("getwithdrawstatus", Json(amounts));
}

RpcReply RpcService::WithdrawOtp(const Json& data, UserKey user) {
    const std::string name = "getwithdrawotp";
    std::string refusal;
    auto amounts = AllowedWithdrawals(user, refusal);
    std::string amountText = Trim(JsonText(data, "Amount"));
    if (amounts.empty()) return Fail(name, refusal);
    // The order matters: std::stoll runs only on text known to be 1 to 12 digits, so it cannot
    // throw, and the amount times 100 still fits into 64 bits.
    if (!AllDigits(amountText) || amountText.size() > 12 ||
        std::find(amounts.begin(), amounts.end(), std::stoll(amountText)) == amounts.end())
        return Fail(name, "Please choose an amount from the list");
    std::string type = JsonText(data, "WithdrawType");
    Cents charge = 0, gst = 0, amount = std::stoll(amountText) * 100;
    if (!Charges(type, amount, charge, gst)) return Fail(name, "This payout method is not available");
    // The listed amounts were compared with the balance without charges. With 50000 cents, a
    // charge of 1000 and a tax of 180, the user needs 51180 and not just 50000.
    if (amount + charge + gst > store_.BalanceOf(user).Coins) return Fail(name, "Insufficient Balance!");
    std::int64_t now = clock_();
    const std::string key = "wotp:" + std::to_string(user);
    int wait = otpThrottle_.RetryAfter(key, now);
    if (wait > 0) return Fail(name, WaitText(wait));
    // Counts the codes asked for, as in GetOtp. Requests refused by the checks above do not count.
    otpThrottle_.Failure(key, now);
    std::string code = RandomDigits(6);
    if (code.empty()) return Fail(name, "Something went wrong");
    auto account = store_.GetAccount(user);
    // Bound to the user's id and not to the phone or mail address. WithdrawAmount builds the same
    // text, such as "user:42", to consume it.
    store_.CreateOtp("withdraw", "user:" + std::to_string(user), code, now + settings_.OtpTtl, now);
    Deliver(account->Login, "Your Pellino withdrawal OTP is " + code + ".", true);
    Json r;
    r["Otp"] = "";
    r["MobileNo"] = MaskTarget(account->Login);
    return Ok(name, r, "OTP sent successfully!");
}

RpcReply RpcService::WithdrawAmount(const Json& data, UserKey user) {
    const std::string name = "withdrawamount";
    std::string refusal;
    // Everything is checked again and nothing is taken over from WithdrawOtp, since the balance or
    // a pending request may have changed while the user waited for the code.
    auto amounts = AllowedWithdrawals(user, refusal);
    if (amounts.empty()) return Fail(name, refusal);
    std::string amountText = Trim(JsonText(data, "Amount"));
    if (!AllDigits(amountText) || amountText.size() > 12 ||
        std::find(amounts.begin(), amounts.end(), std::stoll(amountText)) == amounts.end())
        return Fail(name, "Please choose an amount from the list");
    WithdrawalRequest r;
    r.Type = JsonText(data, "Type");
    r.PaytmNo = Trim(JsonText(data, "PaytmNo"));
    r.Upi = Trim(JsonText(data, "Upi"));
    r.HolderName = Trim(JsonText(data, "AccountHolderName"));
    r.AccountNumber = Trim(JsonText(data, "AccountNumber"));
    r.Ifsc = Trim(JsonText(data, "IfscCode"));
    // Each method needs only its own fields; the others are kept as sent and are not checked.
    if (r.Type == "PAYTM" || r.Type == "WALLET") {
        if (!IsMobileNumber(r.PaytmNo)) return Fail(name, "Invalid Paytm No.!");
    } else if (r.Type == "UPI") {
        if (r.Upi.empty() || r.Upi.size() > 100) return Fail(name, "Invalid UPI Id!");
    } else if (r.Type == "BANK") {
        if (r.HolderName.empty() || r.AccountNumber.empty() || r.Ifsc.empty()) return Fail(name, "All fields are mandatory!");
    } else {
        return Fail(name, "Please choose a payout method");
    }
    r.Amount = std::stoll(amountText) * 100;
    // The charges come from the charge table, whatever the request says.
    if (!Charges(r.Type, r.Amount, r.Charge, r.Gst)) return Fail(name, "This payout method is not available");
    std::int64_t now = clock_();
    // Consumed after the form and the charges have been checked, so a wrong account field does not
    // cost the user the code.
    Outcome otp = store_.ConsumeOtp("withdraw", "user:" + std::to_string(user), Trim(JsonText(data, "Otp")), now);
    if (otp == Outcome::LimitReached) return Fail(name, "Too many wrong OTPs. Please request a new OTP.");
    if (otp != Outcome::Done) return Fail(name, "Invalid OTP!");
    Outcome o = Outcome::Done;
    if (!store_.RequestWithdrawal(user, r, now, o)) return Fail(name, "Insufficient Balance!");
    Json reply;
    // Read after the request has been stored, so the client shows the balance as it stands now.
    reply["Coins"] = ToWire(store_.BalanceOf(user).Coins);
    return Ok(name, reply, "Withdrawal request sent successfully!");
}

}  // namespace pellino::server
