/*
 * Keeps accounts, money, games and sessions in one SQLite database, whose schema Open brings up to
 * date first. Money moves as ledger rows: PostIn writes a row, and a balance is the sum of a
 * user's rows. Methods that move money open a Transaction, check, write and commit last, so an
 * early return or an exception undoes their work. Reads copy rows into values and reset the cached
 * statement, because the next Prepare of the same text reuses it. Methods that open a Transaction
 * must not call one another, as transactions do not nest.
 */
#include "store/SqliteStore.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace pellino::server {

namespace {
// These strings are stored in the database and fixed by CHECK constraints in the schema, and
// readers below compare with "Coins" to map back. A changed spelling would make inserts fail and
// hide old rows from the balance sums.
const char* CurrencyName(Currency c) { return c == Currency::Coins ? "Coins" : "FunCoins"; }

// "YYYY-MM" of a time in UTC: the month leaderboard points count for.
std::string MonthOfTime(std::int64_t seconds) {
    // UTC keeps the month independent of the server's time zone: second 0 gives "1970-01" and
    // second 2678400, 31 days later, gives "1970-02".
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m", &tm);
    return buf;
}

// Reads columns by position, in the order of kAccountColumns. A column moved in one has to move in
// the other; a mismatch raises no error, as SQLite converts between text and numbers silently.
// Next must have returned true before the call.
Account ReadAccount(Statement& st) {
    Account a;
    a.Id = st.Int(0);
    a.Login = st.Text(1);
    a.Kind = st.Text(2);
    a.Name = st.Text(3);
    a.Email = st.Text(4);
    a.Picture = st.Text(5);
    a.CountryId = st.Text(6);
    a.ReferralCode = st.Text(7);
    a.DeviceId = st.Text(8);
    a.FcmToken = st.Text(9);
    a.Active = st.Int(10) != 0;
    a.PinDigitsOnly = st.Int(11) != 0;
    a.CreatedAt = st.Int(12);
    return a;
}
// The PIN hash is not among these columns, so an Account does not carry it; PinHashOf reads it
// separately.
constexpr const char* kAccountColumns =
    "id, login, kind, name, email, picture, country_id, referral_code, device_id, device_token, active, pin_digits_only, created_at";
}  // namespace

// A migration's place in this list is its version: entry 0 is version 1. Migrate skips versions a
// database already has, so editing an existing entry would change new databases alone and leave
// old ones different. Schema changes belong in a new entry at the end.
const std::vector<std::string>& SqliteStore::Migrations() {
    // Portable SQL: types and constraints that PostgreSQL reads the same way (its store maps
    // INTEGER PRIMARY KEY to an identity column).
    static const std::vector<std::string> migrations = {
        // 1: accounts, credentials, ledger
        R"(CREATE TABLE users (
             id INTEGER PRIMARY KEY,
             login TEXT NOT NULL UNIQUE,
             kind TEXT NOT NULL,
             name TEXT NOT NULL,
             email TEXT NOT NULL DEFAULT '',
             pin_hash TEXT NOT NULL,
             pin_digits_only INTEGER NOT NULL DEFAULT 0,
             picture TEXT NOT NULL DEFAULT '',
             country_id TEXT NOT NULL DEFAULT '0',
             referral_code TEXT NOT NULL UNIQUE,
             referred_by TEXT NOT NULL DEFAULT '',
             agent_code TEXT NOT NULL DEFAULT '',
             device_id TEXT NOT NULL DEFAULT '',
             device_token TEXT NOT NULL DEFAULT '',
             active INTEGER NOT NULL DEFAULT 1,
             created_at INTEGER NOT NULL);
           CREATE TABLE login_keys (
             id INTEGER PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
             kind TEXT NOT NULL,
             key_hash TEXT NOT NULL,
             expires_at INTEGER NOT NULL DEFAULT 0);
           CREATE INDEX login_keys_user ON login_keys(user_id);
           CREATE TABLE ledger (
             id INTEGER PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id),
             currency TEXT NOT NULL CHECK (currency IN ('Coins', 'FunCoins')),
             amount INTEGER NOT NULL,
             balance_after INTEGER NOT NULL CHECK (balance_after >= 0),
             reason TEXT NOT NULL,
             reference TEXT NOT NULL DEFAULT '',
             created_at INTEGER NOT NULL);
           CREATE INDEX ledger_user ON ledger(user_id, currency);
           CREATE TABLE devices (
             user_id INTEGER PRIMARY KEY REFERENCES users(id),
             installer TEXT, model TEXT, name TEXT, os TEXT, width INTEGER, height INTEGER, updated_at INTEGER NOT NULL);
           CREATE TABLE push_tokens (
             user_id INTEGER NOT NULL REFERENCES users(id),
             device_id TEXT NOT NULL,
             token TEXT NOT NULL,
             updated_at INTEGER NOT NULL,
             PRIMARY KEY (user_id, device_id));)",
        // 2: one-time passwords and the development outbox
        R"(CREATE TABLE otps (
             id INTEGER PRIMARY KEY,
             purpose TEXT NOT NULL,
             target TEXT NOT NULL,
             code TEXT NOT NULL,
             expires_at INTEGER NOT NULL,
             attempts INTEGER NOT NULL DEFAULT 0,
             used INTEGER NOT NULL DEFAULT 0,
             created_at INTEGER NOT NULL);
           CREATE INDEX otps_target ON otps(purpose, target);
           CREATE TABLE outbox (
             id INTEGER PRIMARY KEY,
             target TEXT NOT NULL,
             body TEXT NOT NULL,
             created_at INTEGER NOT NULL);)",
        // 3: configuration and catalogues
        R"(CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
           CREATE TABLE bets (
             id INTEGER PRIMARY KEY,
             pool TEXT NOT NULL,
             amount INTEGER NOT NULL CHECK (amount >= 0));
           CREATE INDEX bets_pool ON bets(pool);
           CREATE TABLE gifts (
             id INTEGER PRIMARY KEY,
             name TEXT NOT NULL,
             picture TEXT NOT NULL DEFAULT '',
             cost INTEGER NOT NULL CHECK (cost > 0),
             active INTEGER NOT NULL DEFAULT 1);
           CREATE TABLE plans (
             id INTEGER PRIMARY KEY,
             name TEXT NOT NULL,
             price TEXT NOT NULL,
             coins INTEGER NOT NULL CHECK (coins > 0),
             descr TEXT NOT NULL DEFAULT '',
             active INTEGER NOT NULL DEFAULT 1);
           CREATE TABLE notices (id INTEGER PRIMARY KEY, msg TEXT NOT NULL, promo_url TEXT NOT NULL DEFAULT '');
           CREATE TABLE prizes (month TEXT NOT NULL, rank INTEGER NOT NULL, picture TEXT NOT NULL DEFAULT '',
             PRIMARY KEY (month, rank));)",
        // 4: games
        R"(CREATE TABLE private_tables (
             code TEXT PRIMARY KEY,
             creator INTEGER NOT NULL REFERENCES users(id),
             game TEXT NOT NULL,
             bet INTEGER NOT NULL,
             players INTEGER NOT NULL CHECK (players BETWEEN 2 AND 4),
             created_at INTEGER NOT NULL);
           CREATE TABLE current_games (
             user_id INTEGER PRIMARY KEY REFERENCES users(id),
             room_name TEXT NOT NULL,
             lobby_id TEXT NOT NULL,
             room_id TEXT NOT NULL,
             game TEXT NOT NULL);
           CREATE TABLE game_results (
             id INTEGER PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id),
             game TEXT NOT NULL,
             win_type TEXT NOT NULL,
             bet INTEGER NOT NULL,
             win_rank INTEGER NOT NULL,
             won INTEGER NOT NULL,
             played_at INTEGER NOT NULL,
             finished_at INTEGER NOT NULL);
           CREATE INDEX game_results_user ON game_results(user_id, win_type);
           CREATE TABLE points (
             user_id INTEGER NOT NULL REFERENCES users(id),
             month TEXT NOT NULL,
             points INTEGER NOT NULL,
             PRIMARY KEY (user_id, month));)",
        // 5: wallet: gift claims, purchases, withdrawals, KYC, rewards
        R"(CREATE TABLE gift_claims (
             id INTEGER PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id),
             gift_id INTEGER NOT NULL REFERENCES gifts(id),
             status TEXT NOT NULL,
             remark TEXT NOT NULL DEFAULT '',
             requested_at INTEGER NOT NULL,
             decided_at INTEGER NOT NULL DEFAULT 0);
           CREATE TABLE purchases (
             reference TEXT PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id),
             plan_id INTEGER NOT NULL REFERENCES plans(id),
             created_at INTEGER NOT NULL);
           CREATE TABLE withdrawals (
             id INTEGER PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id),
             type TEXT NOT NULL,
             paytm_no TEXT NOT NULL DEFAULT '', upi TEXT NOT NULL DEFAULT '', holder_name TEXT NOT NULL DEFAULT '',
             account_number TEXT NOT NULL DEFAULT '', ifsc TEXT NOT NULL DEFAULT '',
             amount INTEGER NOT NULL CHECK (amount > 0),
             charge INTEGER NOT NULL CHECK (charge >= 0),
             gst INTEGER NOT NULL CHECK (gst >= 0),
             status TEXT NOT NULL,
             remark TEXT NOT NULL DEFAULT '',
             requested_at INTEGER NOT NULL,
             decided_at INTEGER NOT NULL DEFAULT 0);
           CREATE TABLE kyc (
             user_id INTEGER PRIMARY KEY REFERENCES users(id),
             name TEXT NOT NULL, address TEXT NOT NULL,
             pan_card TEXT NOT NULL, aadhaar_front TEXT NOT NULL, aadhaar_back TEXT NOT NULL,
             status TEXT NOT NULL,
             remark TEXT NOT NULL DEFAULT '',
             updated_at INTEGER NOT NULL);
           CREATE TABLE reward_windows (user_id INTEGER PRIMARY KEY REFERENCES users(id), until INTEGER NOT NULL);
           CREATE TABLE rewards (
             id INTEGER PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id),
             collected_at INTEGER NOT NULL);
           CREATE INDEX rewards_user ON rewards(user_id, collected_at);)",
        // 6: logins bound to session credentials
        R"(CREATE TABLE sessions (
             digest TEXT PRIMARY KEY,
             user_id INTEGER NOT NULL REFERENCES users(id),
             bound_at INTEGER NOT NULL);
           CREATE INDEX sessions_user ON sessions(user_id);)",
        // 7: games played for chips: stakes per hand, the house's table charges
        R"(CREATE TABLE hands (
             id TEXT PRIMARY KEY,
             room_id TEXT NOT NULL,
             game TEXT NOT NULL,
             currency TEXT NOT NULL CHECK (currency IN ('Coins', 'FunCoins')),
             bet INTEGER NOT NULL CHECK (bet >= 0),
             status TEXT NOT NULL CHECK (status IN ('running', 'settled', 'returned')),
             started_at INTEGER NOT NULL,
             finished_at INTEGER NOT NULL DEFAULT 0);
           CREATE TABLE hand_players (
             hand_id TEXT NOT NULL REFERENCES hands(id),
             user_id INTEGER NOT NULL REFERENCES users(id),
             PRIMARY KEY (hand_id, user_id));
           CREATE TABLE house_ledger (
             id INTEGER PRIMARY KEY,
             currency TEXT NOT NULL CHECK (currency IN ('Coins', 'FunCoins')),
             amount INTEGER NOT NULL,
             reason TEXT NOT NULL,
             reference TEXT NOT NULL DEFAULT '',
             created_at INTEGER NOT NULL);)",
    };
    return migrations;
}

// Gives a store whose schema is current, or null with the reason in error. If a migration fails,
// the store made here is destroyed on return and is not handed out half upgraded.
std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
    auto db = Sqlite::Open(path, error);
    if (!db) return nullptr;
    std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(db)));
    try {
        store->Migrate();
    } catch (const std::exception& e) {
        error = std::string("migration failed: ") + e.what();
        return nullptr;
    }
    return store;
}

void SqliteStore::Migrate() {
    // Created outside the numbered list, because SchemaVersion has to read this table even in an
    // empty database.
    db_->ExecScript("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at INTEGER NOT NULL)");
    int current = SchemaVersion();
    const auto& all = Migrations();
    if (current > static_cast<int>(all.size()))
        throw std::runtime_error("database schema " + std::to_string(current) + " is newer than this server");
    // Runs the missing versions in order: at version 5 with 7 entries it applies all[5] and
    // all[6]. Each shares a transaction with its schema_migrations row. SQLite rolls back schema
    // changes too, so a failure leaves the database at the last complete version and the next
    // start resumes there.
    for (int v = current + 1; v <= static_cast<int>(all.size()); ++v) {
        Transaction tx(*db_);
        db_->ExecScript(all[static_cast<std::size_t>(v - 1)]);
        db_->Prepare("INSERT INTO schema_migrations (version, applied_at) VALUES (?, strftime('%s','now'))").Bind(1, v).Exec();
        tx.Commit();
    }
}

int SqliteStore::SchemaVersion() {
    // MAX over an empty table is NULL; COALESCE turns that into 0, which makes Migrate begin with
    // version 1.
    auto& st = db_->Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    int v = st.Next() ? static_cast<int>(st.Int(0)) : 0;
    st.Reset();
    return v;
}

// ---- accounts

std::optional<UserKey> SqliteStore::CreateAccount(const NewAccount& a, std::int64_t now) {
    // Covers the login check, the insert, the referral code and the welcome money, so no half-made
    // user remains. A nullopt stands for a taken login as well as for a welcome posting that
    // failed.
    Transaction tx(*db_);
    auto& exists = db_->Prepare("SELECT id FROM users WHERE login = ?").Bind(1, a.Login);
    bool taken = exists.Next();
    exists.Reset();
    if (taken) return std::nullopt;
    // The referral code is derived from the id once known; a placeholder keeps it unique meanwhile.
    auto& st = db_->Prepare(
        "INSERT INTO users (login, kind, name, email, pin_hash, pin_digits_only, referral_code, referred_by, agent_code, "
        "device_id, device_token, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, a.Login).Bind(2, a.Kind).Bind(3, a.Name).Bind(4, a.Email).Bind(5, a.PinHash).Bind(6, a.PinDigitsOnly ? 1 : 0)
        .Bind(7, "pending:" + a.Login).Bind(8, a.ReferredBy).Bind(9, a.AgentCode).Bind(10, a.DeviceId).Bind(11, a.DeviceToken)
        .Bind(12, now);
    st.Exec();
    // Read before PostIn runs, whose ledger insert would replace the last inserted id.
    UserKey id = db_->LastInsertId();
    // Id 1 gives PL100001. Unique ids make unique codes, as the UNIQUE constraint on the column
    // requires.
    db_->Prepare("UPDATE users SET referral_code = ? WHERE id = ?").Bind(1, "PL" + std::to_string(100000 + id)).Bind(2, id).Exec();
    if (a.WelcomeCoins > 0 && PostIn(id, Currency::Coins, a.WelcomeCoins, "welcome", "", now) != Outcome::Done)
        return std::nullopt;
    if (a.WelcomeFunCoins > 0 && PostIn(id, Currency::FunCoins, a.WelcomeFunCoins, "welcome", "", now) != Outcome::Done)
        return std::nullopt;
    tx.Commit();
    return id;
}

// The login is compared exactly, so "Abc" and "abc" are different accounts; folding of case has to
// happen before the call.
std::optional<Account> SqliteStore::FindAccount(const std::string& login) {
    auto& st = db_->Prepare(std::string("SELECT ") + kAccountColumns + " FROM users WHERE login = ?").Bind(1, login);
    std::optional<Account> a;
    if (st.Next()) a = ReadAccount(st);
    st.Reset();
    return a;
}

// Also serves as the existence test in Post, StartHand and ChargeToHouse, inside their
// transactions; that works because it opens none itself.
std::optional<Account> SqliteStore::GetAccount(UserKey id) {
    auto& st = db_->Prepare(std::string("SELECT ") + kAccountColumns + " FROM users WHERE id = ?").Bind(1, id);
    std::optional<Account> a;
    if (st.Next()) a = ReadAccount(st);
    st.Reset();
    return a;
}

// An unknown user gives an empty string, which PinHash::Verify rejects as malformed, so a missing
// account cannot match a PIN.
std::string SqliteStore::PinHashOf(UserKey id) {
    auto& st = db_->Prepare("SELECT pin_hash FROM users WHERE id = ?").Bind(1, id);
    std::string h = st.Next() ? st.Text(0) : std::string();
    st.Reset();
    return h;
}

// The hash and its digits flag change in one statement, so they cannot disagree. An unknown id
// changes no row and raises no error. Login keys are left as they are.
void SqliteStore::SetPin(UserKey id, const std::string& hash, bool digitsOnly) {
    db_->Prepare("UPDATE users SET pin_hash = ?, pin_digits_only = ? WHERE id = ?").Bind(1, hash).Bind(2, digitsOnly ? 1 : 0).Bind(3, id).Exec();
}

void SqliteStore::AddLoginKey(UserKey id, const LoginKey& key) {
    db_->Prepare("INSERT INTO login_keys (user_id, kind, key_hash, expires_at) VALUES (?, ?, ?, ?)")
        .Bind(1, id).Bind(2, key.Kind).Bind(3, key.Hash).Bind(4, key.ExpiresAt).Exec();
}

std::vector<LoginKey> SqliteStore::LoginKeys(UserKey id, std::int64_t now) {
    // An expires_at of 0 marks a key without end. Other keys stop counting at the very second of
    // expiry: one with 1000 is listed at 999 and gone at 1000. Expired rows are filtered out here,
    // not deleted.
    auto& st = db_->Prepare("SELECT id, kind, key_hash, expires_at FROM login_keys WHERE user_id = ? AND (expires_at = 0 OR expires_at > ?)")
                   .Bind(1, id).Bind(2, now);
    std::vector<LoginKey> keys;
    while (st.Next()) keys.push_back({st.Int(0), st.Text(1), st.Text(2), st.Int(3)});
    st.Reset();
    return keys;
}

void SqliteStore::DeleteLoginKey(std::int64_t keyId) { db_->Prepare("DELETE FROM login_keys WHERE id = ?").Bind(1, keyId).Exec(); }

void SqliteStore::DeleteLoginKeys(UserKey id, const std::string& kind) {
    db_->Prepare("DELETE FROM login_keys WHERE user_id = ? AND kind = ?").Bind(1, id).Bind(2, kind).Exec();
}

void SqliteStore::UpdateProfile(UserKey id, const std::optional<std::string>& name, const std::optional<std::string>& country,
                                const std::optional<std::string>& picture) {
    // A nullopt is bound as NULL, and COALESCE then keeps the column's old value, so a caller can
    // change one field alone. An empty string is not NULL and does overwrite.
    db_->Prepare("UPDATE users SET name = COALESCE(?, name), country_id = COALESCE(?, country_id), picture = COALESCE(?, picture) WHERE id = ?")
        .Bind(1, name).Bind(2, country).Bind(3, picture).Bind(4, id).Exec();
}

void SqliteStore::SetActive(UserKey id, bool active) {
    db_->Prepare("UPDATE users SET active = ? WHERE id = ?").Bind(1, active ? 1 : 0).Bind(2, id).Exec();
}

// This token sits on the user's own row. The tokens per device that PushTokenOf reads are in
// push_tokens and are not touched here.
void SqliteStore::SetDevice(UserKey id, const std::string& deviceId, const std::string& token) {
    db_->Prepare("UPDATE users SET device_id = ?, device_token = ? WHERE id = ?").Bind(1, deviceId).Bind(2, token).Bind(3, id).Exec();
}

void SqliteStore::SaveDeviceInfo(UserKey id, const std::string& installer, const std::string& model, const std::string& name,
                                 const std::string& os, int width, int height, std::int64_t now) {
    // One row per user: a second report conflicts on user_id and overwrites the first, so the
    // table keeps the latest device and no history.
    db_->Prepare("INSERT INTO devices (user_id, installer, model, name, os, width, height, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                 "ON CONFLICT (user_id) DO UPDATE SET installer = excluded.installer, model = excluded.model, name = excluded.name, "
                 "os = excluded.os, width = excluded.width, height = excluded.height, updated_at = excluded.updated_at")
        .Bind(1, id).Bind(2, installer).Bind(3, model).Bind(4, name).Bind(5, os).Bind(6, width).Bind(7, height).Bind(8, now).Exec();
}

Stats SqliteStore::StatsOf(UserKey id) {
    // SUM over no rows is NULL, so the sums are wrapped to give 0 for a user without games. A win
    // is win_rank 1, and the three counts by win_type are parts of that total: a win of another
    // type raises the total alone.
    auto& st = db_->Prepare(
        "SELECT COUNT(*), "
        "COALESCE(SUM(CASE WHEN win_rank = 1 THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN win_rank = 1 AND win_type = 'TWO_PLAYER' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN win_rank = 1 AND win_type = 'FOUR_PLAYER' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN win_rank = 1 AND win_type = 'PRIVATE' THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(won), 0) FROM game_results WHERE user_id = ?").Bind(1, id);
    Stats s;
    if (st.Next()) s = {st.Int(0), st.Int(1), st.Int(2), st.Int(3), st.Int(4), st.Int(5)};
    st.Reset();
    return s;
}

// ---- ledger

Cents SqliteStore::BalanceIn(UserKey id, Currency currency) {
    // Adds up the amounts anew on each call and does not rely on balance_after. Rows of +1000,
    // -300 and +50 give 750. A user without rows has 0, and so does one who does not exist.
    auto& st = db_->Prepare("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id = ? AND currency = ?").Bind(1, id).Bind(2, CurrencyName(currency));
    Cents b = st.Next() ? st.Int(0) : 0;
    st.Reset();
    return b;
}

Balances SqliteStore::BalanceOf(UserKey id) { return {BalanceIn(id, Currency::Coins), BalanceIn(id, Currency::FunCoins)}; }

// Opens no transaction and relies on the caller's: with another writer between the sum and the
// insert, two debits could pass on the same balance. With 500 on hand, -500 leaves 0 and is
// accepted, while -600 would leave -100 and returns Insufficient before a row is written. The user
// is not looked up here; the foreign key throws for an unknown one.
Outcome SqliteStore::PostIn(UserKey id, Currency currency, Cents amount, const std::string& reason, const std::string& reference,
                            std::int64_t now) {
    Cents after = BalanceIn(id, currency) + amount;
    if (after < 0) return Outcome::Insufficient;
    db_->Prepare("INSERT INTO ledger (user_id, currency, amount, balance_after, reason, reference, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, id).Bind(2, CurrencyName(currency)).Bind(3, amount).Bind(4, after).Bind(5, reason).Bind(6, reference).Bind(7, now).Exec();
    return Outcome::Done;
}

// PostIn for callers without a transaction of their own, with a check of the account added. The
// sign of amount decides between credit and debit. A result other than Done leaves without a
// commit.
Outcome SqliteStore::Post(UserKey id, Currency currency, Cents amount, const std::string& reason, const std::string& reference,
                          std::int64_t now) {
    Transaction tx(*db_);
    if (!GetAccount(id)) return Outcome::NotFound;
    Outcome o = PostIn(id, currency, amount, reason, reference, now);
    if (o == Outcome::Done) tx.Commit();
    return o;
}

std::vector<LedgerRow> SqliteStore::Ledger(UserKey id, int limit) {
    // Sorting by id follows the order of posting even when rows share the same created_at.
    auto& st = db_->Prepare("SELECT id, currency, amount, balance_after, reason, reference, created_at FROM ledger WHERE user_id = ? "
                            "ORDER BY id DESC LIMIT ?").Bind(1, id).Bind(2, limit);
    std::vector<LedgerRow> rows;
    while (st.Next())
        rows.push_back({st.Int(0), st.Text(1) == "Coins" ? Currency::Coins : Currency::FunCoins, st.Int(2), st.Int(3), st.Text(4),
                        st.Text(5), st.Int(6)});
    st.Reset();
    return rows;
}

// ---- one-time passwords

void SqliteStore::CreateOtp(const std::string& purpose, const std::string& target, const std::string& code, std::int64_t expiresAt,
                            std::int64_t now) {
    // Retiring the old codes and adding the new one belong together: if the insert fails, the
    // earlier code stays usable.
    Transaction tx(*db_);
    // A new code replaces the earlier ones of the same purpose and target.
    db_->Prepare("UPDATE otps SET used = 1 WHERE purpose = ? AND target = ? AND used = 0").Bind(1, purpose).Bind(2, target).Exec();
    db_->Prepare("INSERT INTO otps (purpose, target, code, expires_at, created_at) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, purpose).Bind(2, target).Bind(3, code).Bind(4, expiresAt).Bind(5, now).Exec();
    tx.Commit();
}

// Checks the newest unused code and uses it up in the same transaction, so two requests with one
// code cannot both get Done. NotFound means no open code, Refused a wrong or expired one, and
// LimitReached the wrong try that used the code up.
Outcome SqliteStore::ConsumeOtp(const std::string& purpose, const std::string& target, const std::string& code, std::int64_t now) {
    constexpr int kMaxAttempts = 5;
    Transaction tx(*db_);
    auto& st = db_->Prepare("SELECT id, code, expires_at, attempts FROM otps WHERE purpose = ? AND target = ? AND used = 0 "
                            "ORDER BY id DESC LIMIT 1").Bind(1, purpose).Bind(2, target);
    if (!st.Next()) {
        st.Reset();
        return Outcome::NotFound;
    }
    // The values are copied out before Reset, since the columns can no longer be read after it.
    std::int64_t id = st.Int(0);
    std::string stored = st.Text(1);
    std::int64_t expires = st.Int(2);
    std::int64_t attempts = st.Int(3);
    st.Reset();
    // The code is already expired when now equals expires. The commit is needed although the
    // answer is a refusal; without it the row would stay unused.
    if (now >= expires) {
        db_->Prepare("UPDATE otps SET used = 1 WHERE id = ?").Bind(1, id).Exec();
        tx.Commit();
        return Outcome::Refused;
    }
    if (stored != code) {
        // The miss has to be committed, or the rollback would wipe the count and allow endless
        // guesses. attempts still holds the value read before the update: with 4 stored, this
        // fifth miss sets used to 1 and returns LimitReached, and the next call gets NotFound.
        db_->Prepare("UPDATE otps SET attempts = attempts + 1, used = CASE WHEN attempts + 1 >= ? THEN 1 ELSE 0 END WHERE id = ?")
            .Bind(1, kMaxAttempts).Bind(2, id).Exec();
        tx.Commit();
        return attempts + 1 >= kMaxAttempts ? Outcome::LimitReached : Outcome::Refused;
    }
    db_->Prepare("UPDATE otps SET used = 1 WHERE id = ?").Bind(1, id).Exec();
    tx.Commit();
    return Outcome::Done;
}

void SqliteStore::AddOutbox(const std::string& target, const std::string& text, std::int64_t now) {
    db_->Prepare("INSERT INTO outbox (target, body, created_at) VALUES (?, ?, ?)").Bind(1, target).Bind(2, text).Bind(3, now).Exec();
}

std::vector<OutboxMessage> SqliteStore::Outbox(int limit) {
    auto& st = db_->Prepare("SELECT id, target, body, created_at FROM outbox ORDER BY id DESC LIMIT ?").Bind(1, limit);
    std::vector<OutboxMessage> rows;
    while (st.Next()) rows.push_back({st.Int(0), st.Text(1), st.Text(2), st.Int(3)});
    st.Reset();
    return rows;
}

// ---- settings and catalogues

std::optional<std::string> SqliteStore::Setting(const std::string& key) {
    // nullopt means the key has no row, which differs from a key that was set to an empty string.
    auto& st = db_->Prepare("SELECT value FROM settings WHERE key = ?").Bind(1, key);
    std::optional<std::string> v;
    if (st.Next()) v = st.Text(0);
    st.Reset();
    return v;
}

void SqliteStore::SetSetting(const std::string& key, const std::string& value) {
    db_->Prepare("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .Bind(1, key).Bind(2, value).Exec();
}

void SqliteStore::ReplaceBets(const std::string& pool, const std::vector<std::int64_t>& amounts) {
    // Replaces one pool's list as a whole and leaves other pools alone. Other connections see the
    // old list or the new one, not the gap between delete and insert. SQLite assigns the ids, so
    // they are not carried over from the old list. An empty list empties the pool.
    Transaction tx(*db_);
    db_->Prepare("DELETE FROM bets WHERE pool = ?").Bind(1, pool).Exec();
    for (auto amount : amounts) db_->Prepare("INSERT INTO bets (pool, amount) VALUES (?, ?)").Bind(1, pool).Bind(2, amount).Exec();
    tx.Commit();
}

std::vector<Bet> SqliteStore::BetsOf(const std::string& pool) {
    // The id breaks ties, so equal amounts keep a fixed order.
    auto& st = db_->Prepare("SELECT id, amount FROM bets WHERE pool = ? ORDER BY amount, id").Bind(1, pool);
    std::vector<Bet> bets;
    while (st.Next()) bets.push_back({st.Int(0), st.Int(1)});
    st.Reset();
    return bets;
}

void SqliteStore::ReplaceGifts(const std::vector<Gift>& gifts) {
    // Claimed gifts stay referenced by their claims: replaced entries are switched off, not deleted.
    Transaction tx(*db_);
    // If the table holds gifts 1 and 2 and the list has 2 and 3, gift 1 ends inactive, 2 is
    // updated and switched on again, and 3 is added. The caller's ids decide what counts as the
    // same gift; when an id comes twice, the later entry wins.
    db_->Prepare("UPDATE gifts SET active = 0").Exec();
    for (const auto& g : gifts)
        db_->Prepare("INSERT INTO gifts (id, name, picture, cost, active) VALUES (?, ?, ?, ?, 1) ON CONFLICT (id) DO UPDATE SET "
                     "name = excluded.name, picture = excluded.picture, cost = excluded.cost, active = 1")
            .Bind(1, g.Id).Bind(2, g.Name).Bind(3, g.Picture).Bind(4, g.Cost).Exec();
    tx.Commit();
}

std::vector<Gift> SqliteStore::Gifts() {
    // ClaimGift applies the same active = 1 test, so a gift missing from this list is NotFound
    // there.
    auto& st = db_->Prepare("SELECT id, name, picture, cost FROM gifts WHERE active = 1 ORDER BY id");
    std::vector<Gift> gifts;
    while (st.Next()) gifts.push_back({st.Int(0), st.Text(1), st.Text(2), st.Int(3)});
    st.Reset();
    return gifts;
}

void SqliteStore::ReplacePlans(const std::vector<Plan>& plans) {
    // Works like ReplaceGifts: purchases refer to plans by foreign key, so deleting a plan that
    // was bought would fail. Switching it off keeps the purchase rows intact.
    Transaction tx(*db_);
    db_->Prepare("UPDATE plans SET active = 0").Exec();
    for (const auto& p : plans)
        db_->Prepare("INSERT INTO plans (id, name, price, coins, descr, active) VALUES (?, ?, ?, ?, ?, 1) ON CONFLICT (id) DO UPDATE SET "
                     "name = excluded.name, price = excluded.price, coins = excluded.coins, descr = excluded.descr, active = 1")
            .Bind(1, p.Id).Bind(2, p.Name).Bind(3, p.Price).Bind(4, p.Coins).Bind(5, p.Description).Exec();
    tx.Commit();
}

std::vector<Plan> SqliteStore::Plans() {
    auto& st = db_->Prepare("SELECT id, name, price, coins, descr FROM plans WHERE active = 1 ORDER BY id");
    std::vector<Plan> plans;
    while (st.Next()) plans.push_back({st.Int(0), st.Text(1), st.Text(2), st.Int(3), st.Text(4)});
    st.Reset();
    return plans;
}

void SqliteStore::ReplaceNotice(const Notice& notice) {
    Transaction tx(*db_);
    // Emptying the table first leaves one notice at a time.
    db_->Prepare("DELETE FROM notices").Exec();
    db_->Prepare("INSERT INTO notices (msg, promo_url) VALUES (?, ?)").Bind(1, notice.Message).Bind(2, notice.PromoUrl).Exec();
    tx.Commit();
}

Notice SqliteStore::CurrentNotice() {
    auto& st = db_->Prepare("SELECT msg, promo_url FROM notices ORDER BY id DESC LIMIT 1");
    // Without a row the default-constructed Notice is returned and no error is raised.
    Notice n;
    if (st.Next()) n = {st.Text(0), st.Text(1)};
    st.Reset();
    return n;
}

// Clears the prizes of every month, not just those in the list, so the caller has to pass the
// complete set. Two entries with the same month and rank break the primary key; the insert throws
// and the rollback brings the old prizes back.
void SqliteStore::ReplacePrizes(const std::vector<Prize>& prizes) {
    Transaction tx(*db_);
    db_->Prepare("DELETE FROM prizes").Exec();
    for (const auto& p : prizes)
        db_->Prepare("INSERT INTO prizes (month, rank, picture) VALUES (?, ?, ?)").Bind(1, p.Month).Bind(2, p.Rank).Bind(3, p.Picture).Exec();
    tx.Commit();
}

std::vector<Prize> SqliteStore::PrizesOf(const std::string& month) {
    auto& st = db_->Prepare("SELECT month, rank, picture FROM prizes WHERE month = ? ORDER BY rank").Bind(1, month);
    std::vector<Prize> prizes;
    while (st.Next()) prizes.push_back({st.Text(0), st.Int(1), st.Text(2)});
    st.Reset();
    return prizes;
}

// ---- games

bool SqliteStore::CreatePrivateTable(const PrivateTable& t) {
    // A code in use gives false and leaves the existing table as it is. Player counts outside 2 to
    // 4 are stopped by the CHECK in the schema and reach the caller as an exception, as does an
    // unknown creator.
    auto& check = db_->Prepare("SELECT 1 FROM private_tables WHERE code = ?").Bind(1, t.Code);
    bool taken = check.Next();
    check.Reset();
    if (taken) return false;
    db_->Prepare("INSERT INTO private_tables (code, creator, game, bet, players, created_at) VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(1, t.Code).Bind(2, t.Creator).Bind(3, t.Game).Bind(4, t.Bet).Bind(5, t.Players).Bind(6, t.CreatedAt).Exec();
    return true;
}

std::optional<PrivateTable> SqliteStore::FindPrivateTable(const std::string& code) {
    auto& st = db_->Prepare("SELECT code, creator, game, bet, players, created_at FROM private_tables WHERE code = ?").Bind(1, code);
    std::optional<PrivateTable> t;
    if (st.Next()) t = PrivateTable{st.Text(0), st.Int(1), st.Text(2), st.Int(3), static_cast<int>(st.Int(4)), st.Int(5)};
    st.Reset();
    return t;
}

void SqliteStore::SetCurrentGame(UserKey id, const CurrentGame& g) {
    // user_id is the primary key, so a user has at most one current game, and entering another
    // room overwrites the row.
    db_->Prepare("INSERT INTO current_games (user_id, room_name, lobby_id, room_id, game) VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id) "
                 "DO UPDATE SET room_name = excluded.room_name, lobby_id = excluded.lobby_id, room_id = excluded.room_id, game = excluded.game")
        .Bind(1, id).Bind(2, g.RoomName).Bind(3, g.LobbyId).Bind(4, g.RoomId).Bind(5, g.Game).Exec();
}

void SqliteStore::ClearCurrentGame(UserKey id, const std::string& roomId) {
    // The room has to match as well: if the user has moved from room A to room B, a late clear for
    // A deletes nothing and B stays recorded.
    db_->Prepare("DELETE FROM current_games WHERE user_id = ? AND room_id = ?").Bind(1, id).Bind(2, roomId).Exec();
}

std::optional<CurrentGame> SqliteStore::CurrentGameOf(UserKey id) {
    auto& st = db_->Prepare("SELECT room_name, lobby_id, room_id, game FROM current_games WHERE user_id = ?").Bind(1, id);
    std::optional<CurrentGame> g;
    if (st.Next()) g = CurrentGame{st.Text(0), st.Text(1), st.Text(2), st.Text(3)};
    st.Reset();
    return g;
}

void SqliteStore::ClearAllCurrentGames() { db_->Prepare("DELETE FROM current_games").Exec(); }

// ---- gifts and shop

Outcome SqliteStore::ClaimGift(UserKey id, std::int64_t giftId, std::int64_t now) {
    Transaction tx(*db_);
    auto& st = db_->Prepare("SELECT cost FROM gifts WHERE id = ? AND active = 1").Bind(1, giftId);
    if (!st.Next()) {
        st.Reset();
        return Outcome::NotFound;
    }
    // Gift prices are whole coins while the ledger counts hundredths, so a cost of 250 is debited
    // as 25000.
    Cents cost = st.Int(0) * 100;
    st.Reset();
    // The claim goes in before the payment because the ledger reference, such as "claim:12", needs
    // its id; DecideClaim later finds the payment by it. If the balance is too low, returning
    // without a commit removes the claim again.
    db_->Prepare("INSERT INTO gift_claims (user_id, gift_id, status, requested_at) VALUES (?, ?, 'Pending', ?)")
        .Bind(1, id).Bind(2, giftId).Bind(3, now).Exec();
    std::string ref = "claim:" + std::to_string(db_->LastInsertId());
    Outcome o = PostIn(id, Currency::Coins, -cost, "gift claim", ref, now);
    if (o != Outcome::Done) return o;
    tx.Commit();
    return Outcome::Done;
}

// Joins the gift as it is today, so the name and cost shown on an old claim follow later catalogue
// changes. ReadClaims depends on this column order.
constexpr const char* kClaimColumns =
    "SELECT c.id, c.user_id, g.id, g.name, g.picture, g.cost, c.status, c.remark, c.requested_at, c.decided_at "
    "FROM gift_claims c JOIN gifts g ON g.id = c.gift_id ";

// Takes a statement that is already bound, reads it to the end and resets it, so callers can pass
// the result of Prepare straight in. Columns 2 to 5 fill the nested gift.
std::vector<GiftClaim> SqliteStore::ReadClaims(Statement& st) {
    std::vector<GiftClaim> rows;
    while (st.Next())
        rows.push_back({st.Int(0), st.Int(1), {st.Int(2), st.Text(3), st.Text(4), st.Int(5)}, st.Text(6), st.Text(7), st.Int(8), st.Int(9)});
    st.Reset();
    return rows;
}

std::vector<GiftClaim> SqliteStore::ClaimsOf(UserKey id) {
    return ReadClaims(db_->Prepare(std::string(kClaimColumns) + "WHERE c.user_id = ? ORDER BY c.id DESC").Bind(1, id));
}

std::vector<GiftClaim> SqliteStore::PendingClaims() {
    // Oldest first, in the order the claims arrived, while ClaimsOf shows the newest first.
    return ReadClaims(db_->Prepare(std::string(kClaimColumns) + "WHERE c.status = 'Pending' ORDER BY c.id"));
}

Outcome SqliteStore::DecideClaim(std::int64_t claimId, bool approve, const std::string& remark, std::int64_t now) {
    Transaction tx(*db_);
    auto rows = ReadClaims(db_->Prepare(std::string(kClaimColumns) + "WHERE c.id = ?").Bind(1, claimId));
    if (rows.empty()) return Outcome::NotFound;
    // A claim is decided once. Without this test a claim that was rejected and refunded could
    // still be approved.
    if (rows[0].Status != "Pending") return Outcome::Refused;
    db_->Prepare("UPDATE gift_claims SET status = ?, remark = ?, decided_at = ? WHERE id = ?")
        .Bind(1, approve ? "Approved" : "Rejected").Bind(2, remark).Bind(3, now).Bind(4, claimId).Exec();
    // The refund is what the claim's own ledger row took, whatever the gift costs today.
    if (!approve) {
        // The sign is turned while summing: a debit of -25000 gives paid = 25000. The refund is
        // posted under the same reference, so the claim's rows then add up to 0. If nothing was
        // taken, paid is 0 and no refund row is written.
        auto& st = db_->Prepare("SELECT COALESCE(-SUM(amount), 0) FROM ledger WHERE user_id = ? AND reference = ?")
                       .Bind(1, rows[0].User).Bind(2, "claim:" + std::to_string(claimId));
        Cents paid = st.Next() ? st.Int(0) : 0;
        st.Reset();
        if (paid > 0 && PostIn(rows[0].User, Currency::Coins, paid, "gift claim refund", "claim:" + std::to_string(claimId), now) != Outcome::Done)
            return Outcome::Refused;
    }
    tx.Commit();
    return Outcome::Done;
}

// Credits a plan's coins for a payment. The payment reference is the primary key of purchases, so
// a notification that arrives twice pays once: the second call gets Refused and adds nothing,
// whichever user or plan it names.
Outcome SqliteStore::BuyPlan(UserKey id, std::int64_t planId, const std::string& paymentRef, std::int64_t now) {
    Transaction tx(*db_);
    auto& st = db_->Prepare("SELECT coins FROM plans WHERE id = ? AND active = 1").Bind(1, planId);
    if (!st.Next()) {
        st.Reset();
        return Outcome::NotFound;
    }
    // Plans count whole coins too: 500 coins are posted as 50000.
    Cents coins = st.Int(0) * 100;
    st.Reset();
    auto& seen = db_->Prepare("SELECT 1 FROM purchases WHERE reference = ?").Bind(1, paymentRef);
    bool repeated = seen.Next();
    seen.Reset();
    if (repeated) return Outcome::Refused;
    // The purchase row and the credit are committed together. A reference recorded without its
    // coins would block the retry.
    db_->Prepare("INSERT INTO purchases (reference, user_id, plan_id, created_at) VALUES (?, ?, ?, ?)")
        .Bind(1, paymentRef).Bind(2, id).Bind(3, planId).Bind(4, now).Exec();
    Outcome o = PostIn(id, Currency::Coins, coins, "shop plan " + std::to_string(planId), "payment:" + paymentRef, now);
    if (o != Outcome::Done) return o;
    tx.Commit();
    return Outcome::Done;
}

// ---- leaderboard

void SqliteStore::AddPoints(UserKey id, const std::string& month, std::int64_t points) {
    // Adds to the month's total in one statement: points.points is the stored value and
    // excluded.points the new one, so 30 followed by 20 gives 50.
    db_->Prepare("INSERT INTO points (user_id, month, points) VALUES (?, ?, ?) ON CONFLICT (user_id, month) DO UPDATE SET "
                 "points = points.points + excluded.points").Bind(1, id).Bind(2, month).Bind(3, points).Exec();
}

std::vector<LeaderRow> SqliteStore::Leaderboard(const std::string& month, int limit) {
    auto& st = db_->Prepare("SELECT u.id, u.name, u.picture, p.points FROM points p JOIN users u ON u.id = p.user_id "
                            "WHERE p.month = ? AND p.points > 0 ORDER BY p.points DESC, u.id LIMIT ?").Bind(1, month).Bind(2, limit);
    std::vector<LeaderRow> rows;
    // Ranks are counted off in reading order, so equal scores get different ranks: two users with
    // 50 points become 1 and 2, the lower id first.
    std::int64_t rank = 0;
    while (st.Next()) rows.push_back({st.Int(0), st.Text(1), st.Text(2), st.Int(3), ++rank});
    st.Reset();
    return rows;
}

// ---- withdrawals

std::optional<std::int64_t> SqliteStore::RequestWithdrawal(UserKey id, const WithdrawalRequest& r, std::int64_t now, Outcome& outcome) {
    Transaction tx(*db_);
    // Stored before the debit, whose reference contains the id of this row.
    db_->Prepare("INSERT INTO withdrawals (user_id, type, paytm_no, upi, holder_name, account_number, ifsc, amount, charge, gst, status, "
                 "requested_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Pending', ?)")
        .Bind(1, id).Bind(2, r.Type).Bind(3, r.PaytmNo).Bind(4, r.Upi).Bind(5, r.HolderName).Bind(6, r.AccountNumber).Bind(7, r.Ifsc)
        .Bind(8, r.Amount).Bind(9, r.Charge).Bind(10, r.Gst).Bind(11, now).Exec();
    std::int64_t wid = db_->LastInsertId();
    // The money leaves the balance now, not on approval, so it cannot be spent while the request
    // waits. An amount of 10000 with a charge of 200 and a gst of 36 posts -10236. The three are
    // taken as they come, without the factor 100 used for gifts and plans. If the balance falls
    // short, outcome says so and the stored request is rolled back.
    outcome = PostIn(id, Currency::Coins, -(r.Amount + r.Charge + r.Gst), "withdrawal", "withdrawal:" + std::to_string(wid), now);
    if (outcome != Outcome::Done) return std::nullopt;
    tx.Commit();
    return wid;
}

// Depends on the column order of kWithdrawalColumns: columns 2 to 10 fill Request by position, so
// a column put in the middle shifts the ones after it. The statement is reset here, as in
// ReadClaims.
std::vector<Withdrawal> SqliteStore::ReadWithdrawals(Statement& st) {
    std::vector<Withdrawal> rows;
    while (st.Next()) {
        Withdrawal w;
        w.Id = st.Int(0);
        w.User = st.Int(1);
        w.Request = {st.Text(2), st.Text(3), st.Text(4), st.Text(5), st.Text(6), st.Text(7), st.Int(8), st.Int(9), st.Int(10)};
        w.Status = st.Text(11);
        w.Remark = st.Text(12);
        w.RequestedAt = st.Int(13);
        w.DecidedAt = st.Int(14);
        rows.push_back(std::move(w));
    }
    st.Reset();
    return rows;
}

constexpr const char* kWithdrawalColumns =
    "SELECT id, user_id, type, paytm_no, upi, holder_name, account_number, ifsc, amount, charge, gst, status, remark, requested_at, "
    "decided_at FROM withdrawals ";

std::vector<Withdrawal> SqliteStore::WithdrawalsOf(UserKey id) {
    return ReadWithdrawals(db_->Prepare(std::string(kWithdrawalColumns) + "WHERE user_id = ? ORDER BY id DESC").Bind(1, id));
}

std::vector<Withdrawal> SqliteStore::PendingWithdrawals() {
    return ReadWithdrawals(db_->Prepare(std::string(kWithdrawalColumns) + "WHERE status = 'Pending' ORDER BY id"));
}

// The money was taken when the request was made, so an approval changes the status alone and a
// rejection has to give it back. Pending is required, because a second rejection would refund the
// same withdrawal twice.
Outcome SqliteStore::DecideWithdrawal(std::int64_t withdrawalId, bool approve, const std::string& remark, std::int64_t now) {
    Transaction tx(*db_);
    auto rows = ReadWithdrawals(db_->Prepare(std::string(kWithdrawalColumns) + "WHERE id = ?").Bind(1, withdrawalId));
    if (rows.empty()) return Outcome::NotFound;
    const auto& w = rows.front();
    if (w.Status != "Pending") return Outcome::Refused;
    db_->Prepare("UPDATE withdrawals SET status = ?, remark = ?, decided_at = ? WHERE id = ?")
        .Bind(1, approve ? "Approved" : "Rejected").Bind(2, remark).Bind(3, now).Bind(4, withdrawalId).Exec();
    if (!approve) {
        // Gives back charge and gst along with the amount, from the figures stored with the
        // request, so the refund equals the debit even if rates have changed since.
        Outcome o = PostIn(w.User, Currency::Coins, w.Request.Amount + w.Request.Charge + w.Request.Gst, "withdrawal refund",
                           "withdrawal:" + std::to_string(withdrawalId), now);
        if (o != Outcome::Done) return o;
    }
    tx.Commit();
    return Outcome::Done;
}

// ---- KYC

std::optional<Kyc> SqliteStore::KycOf(UserKey id) {
    // Runs inside the transactions of SubmitKyc and DecideKyc too, so it must not open one of its
    // own.
    auto& st = db_->Prepare("SELECT user_id, name, address, pan_card, aadhaar_front, aadhaar_back, status, remark FROM kyc WHERE user_id = ?").Bind(1, id);
    std::optional<Kyc> k;
    if (st.Next()) k = Kyc{st.Int(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5), st.Text(6), st.Text(7)};
    st.Reset();
    return k;
}

Outcome SqliteStore::SubmitKyc(const Kyc& k, std::int64_t now) {
    Transaction tx(*db_);
    auto existing = KycOf(k.User);
    // Accepts documents from a user without a record or after a rejection; a pending or approved
    // record cannot be overwritten. The check and the write share one transaction, so a decision
    // cannot slip in between.
    if (existing && existing->Status != "Rejected") return Outcome::Refused;
    // A resubmission reuses the user's row: the status returns to Pending, the old remark is
    // cleared and the earlier documents are overwritten.
    db_->Prepare("INSERT INTO kyc (user_id, name, address, pan_card, aadhaar_front, aadhaar_back, status, remark, updated_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, 'Pending', '', ?) ON CONFLICT (user_id) DO UPDATE SET name = excluded.name, "
                 "address = excluded.address, pan_card = excluded.pan_card, aadhaar_front = excluded.aadhaar_front, "
                 "aadhaar_back = excluded.aadhaar_back, status = 'Pending', remark = '', updated_at = excluded.updated_at")
        .Bind(1, k.User).Bind(2, k.Name).Bind(3, k.Address).Bind(4, k.PanCard).Bind(5, k.AadhaarFront).Bind(6, k.AadhaarBack).Bind(7, now).Exec();
    tx.Commit();
    return Outcome::Done;
}

std::vector<Kyc> SqliteStore::PendingKyc() {
    // The longest wait comes first. For a Pending row updated_at is the time of submission,
    // because DecideKyc, which also writes it, ends the Pending state.
    auto& st = db_->Prepare("SELECT user_id, name, address, pan_card, aadhaar_front, aadhaar_back, status, remark FROM kyc "
                            "WHERE status = 'Pending' ORDER BY updated_at, user_id");
    std::vector<Kyc> rows;
    while (st.Next()) rows.push_back({st.Int(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5), st.Text(6), st.Text(7)});
    st.Reset();
    return rows;
}

Outcome SqliteStore::DecideKyc(UserKey id, bool approve, const std::string& remark, std::int64_t now) {
    Transaction tx(*db_);
    auto k = KycOf(id);
    if (!k) return Outcome::NotFound;
    // Refuses a second decision; after a rejection the user has to submit again before the record
    // can be decided anew.
    if (k->Status != "Pending") return Outcome::Refused;
    db_->Prepare("UPDATE kyc SET status = ?, remark = ?, updated_at = ? WHERE user_id = ?")
        .Bind(1, approve ? "Approved" : "Rejected").Bind(2, remark).Bind(3, now).Bind(4, id).Exec();
    tx.Commit();
    return Outcome::Done;
}

// ---- game history

// ---- hands (games played for chips)

Outcome SqliteStore::StartHand(const HandStart& h) {
    // Opens a hand and takes the stakes in one transaction, so one player short of money undoes
    // the stakes already taken from the others. A negative bet is refused here and does not get as
    // far as the table's CHECK, which would throw. A bet of 0 is allowed and posts nothing to the
    // ledger.
    if (h.HandId.empty() || h.Players.empty() || h.Bet < 0) return Outcome::Refused;
    Transaction tx(*db_);
    auto& exists = db_->Prepare("SELECT 1 FROM hands WHERE id = ?").Bind(1, h.HandId);
    bool taken = exists.Next();
    exists.Reset();
    if (taken) return Outcome::Refused;
    // The hand's row comes before the seats, which refer to it by foreign key.
    db_->Prepare("INSERT INTO hands (id, room_id, game, currency, bet, status, started_at) VALUES (?, ?, ?, ?, ?, 'running', ?)")
        .Bind(1, h.HandId).Bind(2, h.RoomId).Bind(3, h.Game).Bind(4, CurrencyName(h.Kind)).Bind(5, h.Bet).Bind(6, h.At).Exec();
    const std::string ref = "hand:" + h.HandId;
    for (UserKey user : h.Players) {
        // Tested before seating because OR IGNORE does not cover foreign keys: an unknown user
        // would throw there and not give NotFound.
        if (!GetAccount(user)) return Outcome::NotFound;
        auto& seat = db_->Prepare("INSERT OR IGNORE INTO hand_players (hand_id, user_id) VALUES (?, ?)").Bind(1, h.HandId).Bind(2, user);
        seat.Exec();
        // Has to be read right after the seat's insert, before PostIn adds a ledger row and
        // changes the count. A repeated pair of hand and user is ignored and leaves 0.
        if (db_->Changes() == 0) return Outcome::Refused;  // the same player twice
        if (h.Bet > 0 && PostIn(user, h.Kind, -h.Bet, "game stake", ref, h.At) != Outcome::Done) return Outcome::Insufficient;
    }
    tx.Commit();
    return Outcome::Done;
}

namespace {
// A hand as SettleHand and ReturnHand load it, in two reads: the hands row fills the fields down
// to Status, and Players is added from hand_players.
struct HandRow {
    Currency Kind = Currency::Coins;
    Cents Bet = 0;
    std::string Status;
    std::vector<UserKey> Players;
};
}  // namespace

// Ends a running hand by paying out its pot: checks first, then payouts, charge, results and
// status, in one transaction. After a refusal for wrong figures nothing has changed and the hand
// is still running, so a corrected call or ReturnHand can follow.
Outcome SqliteStore::SettleHand(const std::string& handId, const std::vector<HandPayout>& payouts, Cents charge,
                                const std::vector<GameResult>& results, std::int64_t now) {
    Transaction tx(*db_);
    auto& st = db_->Prepare("SELECT currency, bet, status FROM hands WHERE id = ?").Bind(1, handId);
    if (!st.Next()) {
        st.Reset();
        return Outcome::NotFound;
    }
    HandRow hand{st.Text(0) == "Coins" ? Currency::Coins : Currency::FunCoins, st.Int(1), st.Text(2), {}};
    st.Reset();
    // The status guards against paying twice, as the first settlement or return moves it away from
    // running.
    if (hand.Status != "running") return Outcome::Refused;
    auto& players = db_->Prepare("SELECT user_id FROM hand_players WHERE hand_id = ?").Bind(1, handId);
    while (players.Next()) hand.Players.push_back(players.Int(0));
    players.Reset();
    // Starts with the charge, so the loop ends with the sum of what leaves the pot. With a bet of
    // 1000 and 4 players the pot is 4000; after a charge of 200 the payouts have to add up to
    // 3800, and 3700 or 3900 is refused.
    Cents paid = charge;
    if (charge < 0) return Outcome::Refused;
    for (const auto& p : payouts) {
        // Winners must be seated in this hand. A negative amount is refused because it could hide
        // too large a payout to another player in the sum.
        if (p.Amount < 0 || std::find(hand.Players.begin(), hand.Players.end(), p.User) == hand.Players.end()) return Outcome::Refused;
        paid += p.Amount;
    }
    // Chips are neither made nor lost by a game: what is paid out is exactly the pot.
    if (paid != hand.Bet * static_cast<Cents>(hand.Players.size())) return Outcome::Refused;
    const std::string ref = "hand:" + handId;
    for (const auto& p : payouts)
        if (p.Amount > 0 && PostIn(p.User, hand.Kind, p.Amount, "game win", ref, now) != Outcome::Done) return Outcome::Refused;
    // With the payouts this empties the pot: the chips that StartHand took are now with the
    // players or in house_ledger. A charge of 0 leaves no row.
    if (charge > 0)
        db_->Prepare("INSERT INTO house_ledger (currency, amount, reason, reference, created_at) VALUES (?, ?, 'table charge', ?, ?)")
            .Bind(1, CurrencyName(hand.Kind)).Bind(2, charge).Bind(3, ref).Bind(4, now).Exec();
    // Points count for the month of settlement: a hand begun on 31 January and settled on 1
    // February, in UTC, scores for February. A result without points still enters the history.
    for (const auto& r : results) {
        AddGameResult(r);
        if (r.Points > 0) AddPoints(r.User, MonthOfTime(now), r.Points);
    }
    db_->Prepare("UPDATE hands SET status = 'settled', finished_at = ? WHERE id = ?").Bind(1, now).Bind(2, handId).Exec();
    tx.Commit();
    return Outcome::Done;
}

// Calls a running hand off: the seated players get their full stake back, with no charge and no
// points, and reason becomes the text of the ledger rows. Results are still written to the
// history. It works once per hand, since the status then leaves running.
Outcome SqliteStore::ReturnHand(const std::string& handId, const std::string& reason, std::int64_t now,
                                const std::vector<GameResult>& results) {
    Transaction tx(*db_);
    auto& st = db_->Prepare("SELECT currency, bet, status FROM hands WHERE id = ?").Bind(1, handId);
    if (!st.Next()) {
        st.Reset();
        return Outcome::NotFound;
    }
    HandRow hand{st.Text(0) == "Coins" ? Currency::Coins : Currency::FunCoins, st.Int(1), st.Text(2), {}};
    st.Reset();
    if (hand.Status != "running") return Outcome::Refused;
    auto& players = db_->Prepare("SELECT user_id FROM hand_players WHERE hand_id = ?").Bind(1, handId);
    while (players.Next()) hand.Players.push_back(players.Int(0));
    players.Reset();
    const std::string ref = "hand:" + handId;
    // A posting of +bet per seat mirrors the -bet from StartHand, so the hand's ledger rows add up
    // to 0 again.
    for (UserKey user : hand.Players)
        if (hand.Bet > 0 && PostIn(user, hand.Kind, hand.Bet, reason, ref, now) != Outcome::Done) return Outcome::Refused;
    for (const auto& r : results) AddGameResult(r);
    db_->Prepare("UPDATE hands SET status = 'returned', finished_at = ? WHERE id = ?").Bind(1, now).Bind(2, handId).Exec();
    tx.Commit();
    return Outcome::Done;
}

std::vector<RunningHand> SqliteStore::RunningHands() {
    std::vector<RunningHand> out;
    // These are the hands whose stakes have been taken and neither paid out nor returned.
    auto& st = db_->Prepare("SELECT id, room_id, currency, bet, game, started_at FROM hands WHERE status = 'running' ORDER BY started_at, id");
    while (st.Next())
        out.push_back({st.Text(0), st.Text(1), st.Text(2) == "Coins" ? Currency::Coins : Currency::FunCoins, st.Int(3), {}, st.Text(4), st.Int(5)});
    st.Reset();
    // Players come in a second pass, after the first statement is reset. Prepare gives the same
    // statement for each hand, so its rows are read out before the next turn binds another id.
    for (auto& h : out) {
        auto& players = db_->Prepare("SELECT user_id FROM hand_players WHERE hand_id = ?").Bind(1, h.HandId);
        while (players.Next()) h.Players.push_back(players.Int(0));
        players.Reset();
    }
    return out;
}

Outcome SqliteStore::ChargeToHouse(UserKey id, Currency currency, Cents amount, const std::string& reason,
                                   const std::string& reference, std::int64_t now) {
    // The sign is turned below, so a negative amount would pay the user; zero would leave empty
    // rows in both ledgers.
    if (amount <= 0) return Outcome::Refused;
    Transaction tx(*db_);
    if (!GetAccount(id)) return Outcome::NotFound;
    Outcome o = PostIn(id, currency, -amount, reason, reference, now);
    if (o != Outcome::Done) return o;
    // The house gets what the user lost, in the same transaction, so no chips vanish between the
    // two ledgers.
    db_->Prepare("INSERT INTO house_ledger (currency, amount, reason, reference, created_at) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, CurrencyName(currency)).Bind(2, amount).Bind(3, reason).Bind(4, reference).Bind(5, now).Exec();
    tx.Commit();
    return Outcome::Done;
}

Cents SqliteStore::HouseBalance(Currency currency) {
    // house_ledger has no running balance column, so the sum over the charges is the one source of
    // this figure.
    auto& st = db_->Prepare("SELECT COALESCE(SUM(amount), 0) FROM house_ledger WHERE currency = ?").Bind(1, CurrencyName(currency));
    Cents b = st.Next() ? st.Int(0) : 0;
    st.Reset();
    return b;
}

// Writes the history row that StatsOf and GameHistory read. It moves no money: the won figure is
// recorded as given, while SettleHand posts the payout itself. It opens no transaction, so it
// joins that of SettleHand or ReturnHand.
void SqliteStore::AddGameResult(const GameResult& r) {
    db_->Prepare("INSERT INTO game_results (user_id, game, win_type, bet, win_rank, won, played_at, finished_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, r.User).Bind(2, r.Game).Bind(3, r.WinType).Bind(4, r.Bet).Bind(5, r.Rank).Bind(6, r.Won).Bind(7, r.PlayedAt)
        .Bind(8, r.FinishedAt).Exec();
}

std::vector<GameResult> SqliteStore::GameHistory(UserKey id, const std::string& winType) {
    // Gives at most the 100 latest games of one win_type; the id settles games that finished in
    // the same second.
    auto& st = db_->Prepare("SELECT user_id, game, win_type, bet, win_rank, won, played_at, finished_at FROM game_results "
                            "WHERE user_id = ? AND win_type = ? ORDER BY finished_at DESC, id DESC LIMIT 100").Bind(1, id).Bind(2, winType);
    std::vector<GameResult> rows;
    while (st.Next())
        rows.push_back({st.Int(0), st.Text(1), st.Text(2), st.Int(3), static_cast<int>(st.Int(4)), st.Int(5), st.Int(6), st.Int(7)});
    st.Reset();
    return rows;
}

// ---- rewards

int SqliteStore::RewardsOn(UserKey id, std::int64_t dayStart) {
    // The day is half open: a reward at dayStart belongs to it, one at dayStart + 86400 to the
    // next. The caller chooses dayStart and with it the time zone.
    auto& st = db_->Prepare("SELECT COUNT(*) FROM rewards WHERE user_id = ? AND collected_at >= ? AND collected_at < ?")
                   .Bind(1, id).Bind(2, dayStart).Bind(3, dayStart + 86400);
    int n = st.Next() ? static_cast<int>(st.Int(0)) : 0;
    st.Reset();
    return n;
}

void SqliteStore::GrantRewardWindow(UserKey id, std::int64_t until) {
    // A new grant replaces the old end time and does not add to it, so a user holds at most one
    // window.
    db_->Prepare("INSERT INTO reward_windows (user_id, until) VALUES (?, ?) ON CONFLICT (user_id) DO UPDATE SET until = excluded.until")
        .Bind(1, id).Bind(2, until).Exec();
}

// Trades an open window for one reward. Checks and writes share a transaction, so two requests at
// once cannot both use the same window or both slip under the daily limit.
Outcome SqliteStore::CollectReward(UserKey id, Cents coins, Cents funCoins, std::int64_t dayStart, int dailyLimit, std::int64_t now) {
    Transaction tx(*db_);
    auto& st = db_->Prepare("SELECT until FROM reward_windows WHERE user_id = ?").Bind(1, id);
    // A missing window reads as 0, which a present-day now exceeds. The last second still counts:
    // now equal to until is accepted.
    std::int64_t until = st.Next() ? st.Int(0) : 0;
    st.Reset();
    if (now > until) return Outcome::Refused;
    // Tested before the window is deleted, so a user at the limit keeps the window. With a limit
    // of 5 the fifth reward passes, as 4 are counted, and the sixth does not.
    if (RewardsOn(id, dayStart) >= dailyLimit) return Outcome::LimitReached;
    // Deleting the window makes it good for one reward; the next one needs a new
    // GrantRewardWindow.
    db_->Prepare("DELETE FROM reward_windows WHERE user_id = ?").Bind(1, id).Exec();
    db_->Prepare("INSERT INTO rewards (user_id, collected_at) VALUES (?, ?)").Bind(1, id).Bind(2, now).Exec();
    // Built before PostIn, whose ledger insert would change the last id. Both currencies are
    // posted under this one reference.
    std::string ref = "reward:" + std::to_string(db_->LastInsertId());
    if (coins > 0 && PostIn(id, Currency::Coins, coins, "video reward", ref, now) != Outcome::Done) return Outcome::Refused;
    if (funCoins > 0 && PostIn(id, Currency::FunCoins, funCoins, "video reward", ref, now) != Outcome::Done) return Outcome::Refused;
    tx.Commit();
    return Outcome::Done;
}

// ---- push tokens

void SqliteStore::SetPushToken(UserKey id, const std::string& deviceId, const std::string& token, std::int64_t now) {
    // Holds one token per user and device: a renewed token overwrites the old one and moves
    // updated_at, by which PushTokenOf picks the device.
    db_->Prepare("INSERT INTO push_tokens (user_id, device_id, token, updated_at) VALUES (?, ?, ?, ?) ON CONFLICT (user_id, device_id) "
                 "DO UPDATE SET token = excluded.token, updated_at = excluded.updated_at")
        .Bind(1, id).Bind(2, deviceId).Bind(3, token).Bind(4, now).Exec();
}

std::optional<std::string> SqliteStore::PushTokenOf(UserKey id) {
    // With several devices the most recently updated one wins, and the others are not returned.
    auto& st = db_->Prepare("SELECT token FROM push_tokens WHERE user_id = ? ORDER BY updated_at DESC LIMIT 1").Bind(1, id);
    std::optional<std::string> t;
    if (st.Next()) t = st.Text(0);
    st.Reset();
    return t;
}

// ---- sessions

void SqliteStore::BindSession(const std::string& digest, UserKey id, std::int64_t now) {
    // Binding a digest again moves it to the new user and restarts its age, so a session speaks
    // for one user at a time.
    db_->Prepare("INSERT INTO sessions (digest, user_id, bound_at) VALUES (?, ?, ?) ON CONFLICT (digest) DO UPDATE SET "
                 "user_id = excluded.user_id, bound_at = excluded.bound_at").Bind(1, digest).Bind(2, id).Bind(3, now).Exec();
}

std::optional<UserKey> SqliteStore::SessionUser(const std::string& digest, std::int64_t notBefore) {
    // Age is judged on reading: with notBefore = 400, a binding made at 400 counts and one from
    // 399 does not. Rows that are too old stay in the table and are just not returned.
    auto& st = db_->Prepare("SELECT user_id FROM sessions WHERE digest = ? AND bound_at >= ?").Bind(1, digest).Bind(2, notBefore);
    std::optional<UserKey> id;
    if (st.Next()) id = st.Int(0);
    st.Reset();
    return id;
}

// Removes the user's bindings whatever their age; having none is not an error.
void SqliteStore::DeleteSessions(UserKey id) { db_->Prepare("DELETE FROM sessions WHERE user_id = ?").Bind(1, id).Exec(); }

}  // namespace pellino::server
