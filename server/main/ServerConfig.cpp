/*
 * Builds the server's settings in layers: built-in defaults, then the TOML file, then environment
 * variables, with a later layer replacing what an earlier one set. Load stops at the first value
 * it refuses, puts the reason in its error argument and returns nothing. Refusal then judges the
 * combined result, and ServerApp::Start asks it before opening anything. The UTC date parser
 * serves both Load, which rejects unreadable maintenance dates, and ActiveAt, which compares them
 * with the clock.
 */
#include "main/ServerConfig.h"

#include <toml++/toml.h>

#include <charconv>
#include <cmath>

namespace pellino::server {

namespace {
// Writes to out only when the key exists and its value converts to T. Otherwise out keeps what it
// had, which is how defaults survive; a value of the wrong type is passed over without an error.
template <class T>
void Read(const toml::table& t, const char* key, T& out) {
    if (auto v = t[key].value<T>()) out = *v;
}

// Matches lower-case spellings only, so "True" is refused. On refusal out is left as it was.
bool ParseBool(const std::string& s, bool& out) {
    if (s == "1" || s == "true" || s == "yes" || s == "on") return out = true, true;
    if (s == "0" || s == "false" || s == "no" || s == "off") return out = false, true;
    return false;
}

nlohmann::ordered_json DefaultContact() {
    nlohmann::ordered_json c;
    c["Email"] = "support@pellino.example";
    c["Facebook"] = "";
    c["Twitter"] = "";
    c["Instagram"] = "";
    c["SupportContact"] = "mailto:support@pellino.example";
    c["TermsUrl"] = "";
    c["PrivacyPolicyUrl"] = "";
    // This and GameRuleUrl stay empty here because SeedStore fills both from the public address.
    c["BaseUrl"] = "";
    c["GameRuleUrl"] = "";
    c["IsAddCoinVisible"] = true;
    c["Website"] = "";
    c["ShareLink"] = "";
    c["BrandName"] = "Pellino";
    c["WithdrawalCharges"] = nlohmann::ordered_json::array({
        {{"Charge", 2.0}, {"WType", "WALLET"}, {"CType", "PERCENT"}, {"Gst", 18.0}},
        {{"Charge", 5.0}, {"WType", "UPI"}, {"CType", "FIXED"}, {"Gst", 18.0}},
        {{"Charge", 1.5}, {"WType", "BANK"}, {"CType", "PERCENT"}, {"Gst", 18.0}},
    });
    return c;
}
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so January and February belong to the year before and the leap day
    // falls at the very end of a year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
    // negative years too.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March. The month becomes 0 for March up to 11 for February,
    // and (153 * month + 2) / 5 gives the days before it: 0 for March, 31 for April, 306 for
    // January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves day 0 to 1970-01-01. For that date y is 1969, era 4, yoe 369, doy 306 and
    // doe 135080; 4 * 146097 + 135080 is 719468, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

// Accepts YYYY-MM-DD, a T or a space, HH:MM, then optional :SS and an optional Z. Without the Z
// the time is still taken as UTC. 2026-12-24T10:00:00Z is day 20811 plus 10 hours, or 1798106400.
std::optional<std::int64_t> ParseUtcDateTime(std::string_view t) {
    // The number must fill its field to the last character, so "1:" does not pass as a
    // two-character hour. The length check keeps the optional seconds from being read past the
    // end.
    auto num = [&](std::size_t at, std::size_t len, int& out) {
        if (at + len > t.size()) return false;
        auto [p, ec] = std::from_chars(t.data() + at, t.data() + at + len, out);
        return ec == std::errc() && p == t.data() + at + len;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length is tested first because the separators are indexed directly, up to t[13], and the
    // minutes end at 16.
    if (t.size() < 16 || !num(0, 4, y) || t[4] != '-' || !num(5, 2, mo) || t[7] != '-' || !num(8, 2, d) ||
        (t[10] != 'T' && t[10] != ' ') || !num(11, 2, h) || t[13] != ':' || !num(14, 2, mi))
        return std::nullopt;
    std::size_t at = 16;
    if (at < t.size() && t[at] == ':') {
        if (!num(at + 1, 2, s)) return std::nullopt;
        at += 3;
    }
    if (at < t.size() && t[at] == 'Z') ++at;
    // Nothing may follow, so a time with an offset such as +02:00 is refused rather than read as
    // UTC with the offset dropped.
    if (at != t.size()) return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it indexes kDays. That table gives February 29 days, so only 29
    // February in a common year needs its own test: 2100-02-29 fails, 2000-02-29 passes.
    if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
}

// Either the switch or a single date is enough to bring maintenance into play, and the dates then
// limit it. The start is included and the end is not: with 10:00 to 12:00 it is active at 10:00:00
// and over at 12:00:00. A blank date leaves that side open, so an end alone means active until
// then.
bool MaintenanceSettings::ActiveAt(std::int64_t now) const {
    if (!Enabled && StartDate.empty() && EndDate.empty()) return false;
    if (auto start = ParseUtcDateTime(StartDate); start && now < *start) return false;
    if (auto end = ParseUtcDateTime(EndDate); end && now >= *end) return false;
    return true;
}

// Splits HOST:PORT and assigns Host and Port only once both have passed, so a refused value
// changes nothing.
bool ServerConfig::SetListen(const std::string& value) {
    std::string host, port;
    if (!value.empty() && value.front() == '[') {
        auto close = value.find(']');
        // Brackets need a colon and a port after them. "[::1]" stops at the size test, which also
        // keeps the index in range; "[::1]:8080" gives host "::1" and port "8080".
        if (close == std::string::npos || close + 1 >= value.size() || value[close + 1] != ':') return false;
        host = value.substr(1, close - 1);
        port = value.substr(close + 2);
    } else {
        // The last colon separates the port, so an IPv6 address without brackets also splits:
        // "::1:8080" gives "::1" and "8080".
        auto colon = value.rfind(':');
        if (colon == std::string::npos) return false;
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
    }
    unsigned p = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    // An empty port fails in from_chars and "80a" fails the end test. Port 0 is accepted.
    if (host.empty() || ec != std::errc() || ptr != port.data() + port.size() || p > 65535) return false;
    Host = host;
    Port = static_cast<std::uint16_t>(p);
    return true;
}

// Compares the text only and resolves no names; the last test accepts hosts that start with
// "127.". A loopback address spelled otherwise, such as 0:0:0:0:0:0:0:1, counts as public, and
// Refusal then asks for TLS.
bool ServerConfig::IsLoopback() const {
    return Host == "127.0.0.1" || Host == "localhost" || Host == "::1" || Host.rfind("127.", 0) == 0;
}

// Returns the first problem found, or an empty string when the server may start. Load does not
// call it, so a loaded configuration can still lack a payload key.
std::string ServerConfig::Refusal() const {
    if (PayloadKey.empty()) return "no payload key: set payload_key in the configuration or PELLINO_PAYLOAD_KEY";
    if (PayloadKey.size() != 32) return "the payload key must be exactly 32 characters";
    // True when exactly one of the two is set. After this, an empty TlsCert means no TLS at all,
    // which the next test relies on.
    if (TlsCert.empty() != TlsKey.empty()) return "tls_cert and tls_key go together";
    if (!IsLoopback() && TlsCert.empty() && !AllowInsecurePublic)
        return "refusing to listen on " + Host + " without TLS (set tls_cert and tls_key, or allow_insecure_public)";
    // An empty password passes; the minimum length applies only to one that is set.
    if (!AdminPassword.empty() && AdminPassword.size() < 12) return "admin_password must have at least 12 characters";
    return {};
}

// Works on a local copy that is handed out only on success, so values set before an error are
// dropped with it. Without a file, only the defaults and the environment count.
std::optional<ServerConfig> ServerConfig::Load(const std::optional<std::string>& file, const Env& env, std::string& error) {
    ServerConfig c;
    c.Contact = DefaultContact();
    c.Gifts = {{1, "Wireless earphones", "", 500}, {2, "Smart watch", "", 2000}, {3, "Phone", "", 10000}};
    c.Plans = {{1, "Starter", "49", 50, "50 chips"}, {2, "Player", "99", 110, "110 chips"}, {3, "Champion", "499", 600, "600 chips"}};
    c.CurrentNotice = {"Welcome to Pellino!", ""};
    try {
        if (file) {
            toml::table t = toml::parse_file(*file);
            std::string listen;
            Read(t, "listen", listen);
            // A missing or empty listen keeps the default address; a malformed one stops the load.
            if (!listen.empty() && !c.SetListen(listen)) {
                error = "listen must be HOST:PORT";
                return std::nullopt;
            }
            Read(t, "data_dir", c.DataDir);
            Read(t, "payload_key", c.PayloadKey);
            Read(t, "admin_password", c.AdminPassword);
            Read(t, "tls_cert", c.TlsCert);
            Read(t, "tls_key", c.TlsKey);
            Read(t, "allow_insecure_public", c.AllowInsecurePublic);
            Read(t, "public_url", c.PublicUrl);
            Read(t, "log_level", c.LogLevel);
            auto& s = c.Settings;
            if (auto v = t["pin_iterations"].value<std::int64_t>()) s.PinIterations = static_cast<int>(*v);
            if (auto v = t["otp_ttl"].value<std::int64_t>()) s.OtpTtl = static_cast<int>(*v);
            if (auto w = t["welcome"].as_table()) {
                Read(*w, "coins", s.WelcomeCoins);
                Read(*w, "fun_coins", s.WelcomeFunCoins);
            }
            if (auto r = t["rewards"].as_table()) {
                Read(*r, "coins", s.RewardCoins);
                Read(*r, "fun_coins", s.RewardFunCoins);
                // Starts from the current limit, so a missing key writes the same number back.
                std::int64_t limit = s.RewardDailyLimit;
                Read(*r, "daily_limit", limit);
                s.RewardDailyLimit = static_cast<int>(limit);
            }
            if (auto w = t["withdraw"].as_table()) {
                if (auto arr = (*w)["amounts"].as_array()) {
                    // Cleared as soon as amounts is an array, so the file's list replaces the
                    // default rather than adding to it, and an empty array leaves no amounts.
                    // Entries that are not whole numbers are skipped.
                    s.WithdrawAmounts.clear();
                    for (auto& a : *arr)
                        if (auto v = a.value<std::int64_t>()) s.WithdrawAmounts.push_back(*v);
                }
                Read(*w, "needs_kyc", s.WithdrawNeedsKyc);
                Read(*w, "min", s.MinWithdrawal);
                Read(*w, "max", s.MaxWithdrawal);
            }
            if (auto b = t["bets"].as_table()) {
                // The pool named "default" goes to Settings.DefaultBets; other names become keys
                // of Bets, which SeedStore writes to the store. A value that is not an array
                // counts as an empty list.
                for (auto& [pool, list] : *b) {
                    std::vector<std::int64_t> amounts;
                    if (auto arr = list.as_array())
                        for (auto& a : *arr)
                            if (auto v = a.value<std::int64_t>()) amounts.push_back(*v);
                    if (pool.str() == "default") s.DefaultBets = amounts;
                    else c.Bets[std::string(pool.str())] = amounts;
                }
            }
            if (auto m = t["maintenance"].as_table()) {
                auto& mt = c.Maintenance;
                Read(*m, "enabled", mt.Enabled);
                Read(*m, "blocking", mt.Blocking);
                Read(*m, "message", mt.Message);
                Read(*m, "android_version", mt.AndroidVersion);
                Read(*m, "ios_version", mt.IosVersion);
                Read(*m, "start", mt.StartDate);
                Read(*m, "end", mt.EndDate);
                Read(*m, "android_link", mt.AndroidLink);
                Read(*m, "ios_link", mt.IosLink);
                Read(*m, "android_latest", mt.AndroidLatest);
                Read(*m, "ios_latest", mt.IosLatest);
                Read(*m, "force_update", mt.ForceUpdate);
                Read(*m, "scale_ratio", mt.ScaleRatio);
                // ActiveAt treats a date it cannot read as an open side, so a mistyped start would
                // put maintenance in force at once. Stopping the load here prevents that.
                for (auto [key, text] : {std::pair{"start", &mt.StartDate}, std::pair{"end", &mt.EndDate}}) {
                    if (!text->empty() && !ParseUtcDateTime(*text)) {
                        error = std::string(file ? *file : "") + ": maintenance." + key +
                                " must be a UTC date-time such as 2026-12-24T10:00:00Z";
                        return std::nullopt;
                    }
                }
            }
            if (auto u = t["update"].as_table()) {
                Read(*u, "package", c.Update.Package);
                Read(*u, "signature", c.Update.Signature);
            }
            if (auto ct = t["contact"].as_table()) {
                // BaseUrl and GameRuleUrl are not read from the file, as SeedStore overwrites
                // them.
                for (const char* key : {"Email", "Facebook", "Twitter", "Instagram", "SupportContact", "TermsUrl", "PrivacyPolicyUrl",
                                        "Website", "ShareLink", "BrandName"}) {
                    std::string v;
                    Read(*ct, key, v);
                    // Presence of the key decides, not its content: BrandName = "" blanks the
                    // default, while leaving the key out keeps it.
                    if ((*ct)[key]) c.Contact[key] = v;
                }
                bool visible = true;
                if ((*ct)["IsAddCoinVisible"]) {
                    Read(*ct, "IsAddCoinVisible", visible);
                    c.Contact["IsAddCoinVisible"] = visible;
                }
                if (auto charges = (*ct)["WithdrawalCharges"].as_array()) {
                    // The file's rows replace the default charges as a whole. A row that is not a
                    // table is dropped, and a field left out of a row becomes 0.0 or an empty
                    // string.
                    auto list = nlohmann::ordered_json::array();
                    for (auto& row : *charges) {
                        auto r = row.as_table();
                        if (!r) continue;
                        nlohmann::ordered_json j;
                        j["Charge"] = (*r)["Charge"].value_or(0.0);
                        j["WType"] = (*r)["WType"].value_or(std::string());
                        j["CType"] = (*r)["CType"].value_or(std::string());
                        j["Gst"] = (*r)["Gst"].value_or(0.0);
                        list.push_back(j);
                    }
                    c.Contact["WithdrawalCharges"] = list;
                }
            }
            if (auto gifts = t["gifts"].as_array()) {
                // The default gifts go as soon as the file has a gifts array, so an empty array
                // means no gifts. The plans below work the same way.
                c.Gifts.clear();
                for (auto& g : *gifts)
                    if (auto r = g.as_table())
                        c.Gifts.push_back({(*r)["id"].value_or<std::int64_t>(0), (*r)["name"].value_or(std::string()),
                                           (*r)["pic"].value_or(std::string()), (*r)["cost"].value_or<std::int64_t>(0)});
            }
            if (auto plans = t["plans"].as_array()) {
                c.Plans.clear();
                for (auto& p : *plans)
                    if (auto r = p.as_table())
                        c.Plans.push_back({(*r)["id"].value_or<std::int64_t>(0), (*r)["name"].value_or(std::string()),
                                           (*r)["price"].value_or(std::string()), (*r)["coins"].value_or<std::int64_t>(0),
                                           (*r)["descr"].value_or(std::string())});
            }
            if (auto nt = t["notice"].as_table()) {
                Read(*nt, "msg", c.CurrentNotice.Message);
                Read(*nt, "promo_url", c.CurrentNotice.PromoUrl);
            }
            if (auto tb = t["tables"].as_table()) {
                auto& d = c.Tables;
                // Whole numbers within a range; anything else stops the start with a message.
                auto number = [&](const char* key, int& out, int lo, int hi) {
                    // A missing key is not an error; the default stays.
                    if (!(*tb)[key]) return true;
                    auto v = (*tb)[key].value<std::int64_t>();
                    if (!v || *v < lo || *v > hi) {
                        error = std::string("tables: ") + key + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
                        return false;
                    }
                    out = static_cast<int>(*v);
                    return true;
                };
                auto chips = [&](const char* key, Cents& out) {
                    if (!(*tb)[key]) return true;
                    auto v = (*tb)[key].value<double>();
                    // Written as a negated range so that nan, which TOML allows, is refused too:
                    // its comparisons are false.
                    if (!v || !(*v >= 0 && *v <= 1000000)) {
                        error = std::string("tables: ") + key + " must be an amount of chips from 0 to 1000000";
                        return false;
                    }
                    // Rounds because decimal chips are not exact in binary: 0.29 * 100 comes out
                    // just under 29, and a plain cast would store 28 cents.
                    out = static_cast<Cents>(std::llround(*v * 100));
                    return true;
                };
                // The chain ends at the first refusal, so the error text belongs to the first bad
                // key in this order.
                if (!number("charge_percent", d.ChargePercent, 0, 100) || !number("action_time", d.TableActionTime, 3, 300) ||
                    !number("max_turn_skip", d.MaxTurnSkip, 0, 100) || !number("wait_time", d.WaitTime, 5, 3600) ||
                    !number("private_wait_time", d.PrivateWaitTime, 5, 86400) || !number("ready_time", d.ReadyTime, 0, 3600) ||
                    !number("player_ttl", d.PlayerTtl, 0, 3600) || !number("even_odd_count", d.EvenOddCount, 0, 100) ||
                    !number("even_odd_buys", d.EvenOddBuys, 0, 100) || !number("chat_max_length", d.ChatMaxLength, 1, 1000) ||
                    !chips("emoji_cost", d.EmojiCost))
                    return std::nullopt;
                // The table record carries the power-ups' price in whole chips.
                int evenOddCost = static_cast<int>(d.EvenOddCost / 100);
                if (!number("even_odd_cost", evenOddCost, 0, 1000000)) return std::nullopt;
                // Back to cents: an even_odd_cost of 5 is stored as 500. The division above drops
                // any part of a chip, also when the key is missing.
                d.EvenOddCost = static_cast<Cents>(evenOddCost) * 100;
                Read(*tb, "auto_dice_roll", d.AutoDiceRoll);
                Read(*tb, "dice_number_choice", d.DiceNumberChoice);
                Read(*tb, "even_odd", d.EvenOdd);
                if (auto arr = (*tb)["points_by_rank"].as_array()) {
                    d.PointsByRank.clear();
                    for (auto& v : *arr) {
                        auto n = v.value<std::int64_t>();
                        // Unlike the bet lists, a bad entry stops the load instead of being
                        // skipped, which would move the later entries up one place.
                        if (!n || *n < 0 || *n > 1000000) {
                            error = "tables: points_by_rank must list whole numbers of points from 0";
                            return std::nullopt;
                        }
                        d.PointsByRank.push_back(static_cast<int>(*n));
                    }
                }
            }
            if (auto ts = t["test_sign_in"].as_table()) {
                auto& sign = c.TestSignIn;
                // A key that is present sets Enabled whatever it holds: a value that does not
                // convert to a bool turns the pages off. A missing key leaves the setting alone.
                if ((*ts)["enabled"]) {
                    bool on = false;
                    Read(*ts, "enabled", on);
                    sign.Enabled = on;
                }
                Read(*ts, "client_id", sign.ClientId);
                std::int64_t codeTtl = sign.CodeTtl, tokenTtl = sign.TokenTtl;
                Read(*ts, "code_ttl", codeTtl);
                Read(*ts, "token_ttl", tokenTtl);
                // Checked on the 64-bit values, before they are narrowed to int. The test runs
                // whenever the table is present, even if the pages are off.
                if (codeTtl < 1 || tokenTtl < 1 || sign.ClientId.empty()) {
                    error = "test_sign_in: client_id must not be empty and code_ttl, token_ttl must be positive";
                    return std::nullopt;
                }
                sign.CodeTtl = static_cast<int>(codeTtl);
                sign.TokenTtl = static_cast<int>(tokenTtl);
            }
            if (auto lb = t["leaderboard"].as_table()) {
                Read(*lb, "rules", s.LeaderboardRules);
                Read(*lb, "img", s.LeaderboardImage);
                if (auto prizes = (*lb)["prizes"].as_array())
                    for (auto& p : *prizes)
                        if (auto r = p.as_table())
                            c.Prizes.push_back({(*r)["month"].value_or(std::string()), (*r)["rank"].value_or<std::int64_t>(0),
                                                (*r)["img"].value_or(std::string())});
            }
        }
    } catch (const toml::parse_error& e) {
        // toml++ also reports a file it cannot open as a parse error, so a wrong path ends up here
        // as well.
        error = std::string(file ? *file : "") + ": " + std::string(e.description());
        return std::nullopt;
    }

    // Environment overrides.
    auto get = [&](const char* name) { return env ? env(name) : std::nullopt; };
    // An empty value is refused here because it has no colon, whereas an empty listen in the file
    // is ignored.
    if (auto v = get("PELLINO_SERVER_LISTEN"); v && !c.SetListen(*v)) {
        error = "PELLINO_SERVER_LISTEN must be HOST:PORT";
        return std::nullopt;
    }
    // Whatever string env returns replaces the file's value, an empty one included. An empty
    // public address makes Start fall back to the listener's own.
    if (auto v = get("PELLINO_SERVER_DATA_DIR")) c.DataDir = *v;
    if (auto v = get("PELLINO_SERVER_ADMIN_PASSWORD")) c.AdminPassword = *v;
    if (auto v = get("PELLINO_SERVER_PUBLIC_URL")) c.PublicUrl = *v;
    if (auto v = get("PELLINO_SERVER_TLS_CERT")) c.TlsCert = *v;
    if (auto v = get("PELLINO_SERVER_TLS_KEY")) c.TlsKey = *v;
    if (auto v = get("PELLINO_SERVER_LOG_LEVEL")) c.LogLevel = *v;
    if (auto v = get("PELLINO_SERVER_ALLOW_INSECURE_PUBLIC"); v && !ParseBool(*v, c.AllowInsecurePublic)) {
        error = "PELLINO_SERVER_ALLOW_INSECURE_PUBLIC must be true or false";
        return std::nullopt;
    }
    if (auto v = get("PELLINO_SERVER_PIN_ITERATIONS")) {
        int n = 0;
        auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        // The whole text must be a number that fits an int, so "1000x" and an overflowing value
        // are both refused.
        if (ec != std::errc() || ptr != v->data() + v->size() || n < 1) {
            error = "PELLINO_SERVER_PIN_ITERATIONS must be a positive number";
            return std::nullopt;
        }
        c.Settings.PinIterations = n;
    }
    if (auto v = get("PELLINO_SERVER_UPDATE_PACKAGE")) c.Update.Package = *v;
    if (auto v = get("PELLINO_SERVER_UPDATE_SIGNATURE")) c.Update.Signature = *v;
    // The length is left to Refusal, so a key from the environment can still replace a wrong one
    // in the file.
    if (auto v = get("PELLINO_PAYLOAD_KEY")) c.PayloadKey = *v;
    // Catches a value below 1 from the file; one from the environment was checked above and has
    // replaced the file's by now.
    if (c.Settings.PinIterations < 1) {
        error = "pin_iterations must be positive";
        return std::nullopt;
    }
    return c;
}

}  // namespace pellino::server
