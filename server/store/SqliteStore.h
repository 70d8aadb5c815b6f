/*
 * Declares the persistence layer that keeps accounts, balances, games and claims on a single
 * SQLite connection, used through the Store interface. Open is the way in: the constructor is
 * private, and the store owns the connection for its whole life. Money changes go through ledger
 * rows, and PostIn writes such a row inside a transaction the caller has already begun, so the row
 * and the caller's other writes are kept or dropped together. Methods that depend on time take it
 * as an argument, so callers must use one clock and one unit throughout.
 */
#pragma once

#include <memory>
#include <string>

#include "store/Sqlite.h"
#include "store/Store.h"

namespace pellino::server {

// The Store on one SQLite file. Migrations are numbered and applied in order at open; each
// runs in its own transaction and records its number, so a half-applied schema never stays.
class SqliteStore : public Store {
public:
    // Nothing (with the reason) when the database cannot be opened or migrated.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string& error);
    // The numbered migrations, oldest first (exposed for tests).
    static const std::vector<std::string>& Migrations();

    // Empty when no account was made, so the key must be checked before it is passed to the
    // methods below.
    std::optional<UserKey> CreateAccount(const NewAccount& account, std::int64_t now) override;
    std::optional<Account> FindAccount(const std::string& login) override;
    std::optional<Account> GetAccount(UserKey id) override;
    std::string PinHashOf(UserKey id) override;
    void SetPin(UserKey id, const std::string& hash, bool digitsOnly) override;
    void AddLoginKey(UserKey id, const LoginKey& key) override;
    std::vector<LoginKey> LoginKeys(UserKey id, std::int64_t now) override;
    void DeleteLoginKey(std::int64_t keyId) override;
    void DeleteLoginKeys(UserKey id, const std::string& kind) override;
    // An absent optional is distinct from an empty string here, so a caller can name just the
    // fields it means.
    void UpdateProfile(UserKey id, const std::optional<std::string>& name, const std::optional<std::string>& country,
                       const std::optional<std::string>& picture) override;
    void SetActive(UserKey id, bool active) override;
    void SetDevice(UserKey id, const std::string& deviceId, const std::string& token) override;
    void SaveDeviceInfo(UserKey id, const std::string& installer, const std::string& model, const std::string& name,
                        const std::string& os, int width, int height, std::int64_t now) override;
    Stats StatsOf(UserKey id) override;

    Balances BalanceOf(UserKey id) override;
    Outcome Post(UserKey id, Currency currency, Cents amount, const std::string& reason, const std::string& reference,
                 std::int64_t now) override;
    std::vector<LedgerRow> Ledger(UserKey id, int limit) override;

    // expiresAt is a point in time, not a duration, and must be on the same clock as the now later
    // given to ConsumeOtp. The three leading strings share a type, so swapping them still
    // compiles.
    void CreateOtp(const std::string& purpose, const std::string& target, const std::string& code, std::int64_t expiresAt,
                   std::int64_t now) override;
    Outcome ConsumeOtp(const std::string& purpose, const std::string& target, const std::string& code,
                       std::int64_t now) override;
    void AddOutbox(const std::string& target, const std::string& text, std::int64_t now) override;
    std::vector<OutboxMessage> Outbox(int limit) override;

    std::optional<std::string> Setting(const std::string& key) override;
    void SetSetting(const std::string& key, const std::string& value) override;

    void ReplaceBets(const std::string& pool, const std::vector<std::int64_t>& amounts) override;
    std::vector<Bet> BetsOf(const std::string& pool) override;
    void ReplaceGifts(const std::vector<Gift>& gifts) override;
    std::vector<Gift> Gifts() override;
    void ReplacePlans(const std::vector<Plan>& plans) override;
    std::vector<Plan> Plans() override;
    void ReplaceNotice(const Notice& notice) override;
    Notice CurrentNotice() override;
    // No month is passed, so each Prize has to carry its own for PrizesOf to select on.
    void ReplacePrizes(const std::vector<Prize>& prizes) override;
    std::vector<Prize> PrizesOf(const std::string& month) override;

    bool CreatePrivateTable(const PrivateTable& table) override;
    std::optional<PrivateTable> FindPrivateTable(const std::string& code) override;
    void SetCurrentGame(UserKey id, const CurrentGame& game) override;
    // Taking the room as well as the account lets a late clear for room A be told apart from a
    // game since begun in room B.
    void ClearCurrentGame(UserKey id, const std::string& roomId) override;
    std::optional<CurrentGame> CurrentGameOf(UserKey id) override;
    void ClearAllCurrentGames() override;

    Outcome ClaimGift(UserKey id, std::int64_t giftId, std::int64_t now) override;
    std::vector<GiftClaim> ClaimsOf(UserKey id) override;
    std::vector<GiftClaim> PendingClaims() override;
    Outcome DecideClaim(std::int64_t claimId, bool approve, const std::string& remark, std::int64_t now) override;
    Outcome BuyPlan(UserKey id, std::int64_t planId, const std::string& paymentRef, std::int64_t now) override;

    // The month is plain text, so Leaderboard must be given the same spelling to find these
    // points.
    void AddPoints(UserKey id, const std::string& month, std::int64_t points) override;
    std::vector<LeaderRow> Leaderboard(const std::string& month, int limit) override;

    // An empty result does not say why by itself; the reason comes back through outcome.
    std::optional<std::int64_t> RequestWithdrawal(UserKey id, const WithdrawalRequest& request, std::int64_t now,
                                                  Outcome& outcome) override;
    std::vector<Withdrawal> WithdrawalsOf(UserKey id) override;
    std::vector<Withdrawal> PendingWithdrawals() override;
    Outcome DecideWithdrawal(std::int64_t withdrawalId, bool approve, const std::string& remark, std::int64_t now) override;

    std::optional<Kyc> KycOf(UserKey id) override;
    Outcome SubmitKyc(const Kyc& kyc, std::int64_t now) override;
    std::vector<Kyc> PendingKyc() override;
    // Keyed by account, unlike DecideClaim and DecideWithdrawal, which take the id of one request.
    Outcome DecideKyc(UserKey id, bool approve, const std::string& remark, std::int64_t now) override;

    Outcome StartHand(const HandStart& hand) override;
    Outcome SettleHand(const std::string& handId, const std::vector<HandPayout>& payouts, Cents charge,
                       const std::vector<GameResult>& results, std::int64_t now) override;
    // Takes no amounts, so what goes back must come from what StartHand stored under this id. The
    // default for results is chosen by the static type of the call: through a Store reference,
    // Store's own default applies.
    Outcome ReturnHand(const std::string& handId, const std::string& reason, std::int64_t now,
                       const std::vector<GameResult>& results = {}) override;
    std::vector<RunningHand> RunningHands() override;
    Cents HouseBalance(Currency currency) override;
    Outcome ChargeToHouse(UserKey id, Currency currency, Cents amount, const std::string& reason, const std::string& reference,
                          std::int64_t now) override;
    void AddGameResult(const GameResult& result) override;
    std::vector<GameResult> GameHistory(UserKey id, const std::string& winType) override;

    // The caller decides where a day begins; CollectReward needs the same dayStart for its
    // dailyLimit to concern the same day.
    int RewardsOn(UserKey id, std::int64_t dayStart) override;
    void GrantRewardWindow(UserKey id, std::int64_t until) override;
    Outcome CollectReward(UserKey id, Cents coins, Cents funCoins, std::int64_t dayStart, int dailyLimit,
                          std::int64_t now) override;

    void SetPushToken(UserKey id, const std::string& deviceId, const std::string& token, std::int64_t now) override;
    std::optional<std::string> PushTokenOf(UserKey id) override;

    void BindSession(const std::string& digest, UserKey id, std::int64_t now) override;
    // The age limit is a point in time: at 10000 with a lifetime of 3000, the caller passes 7000.
    std::optional<UserKey> SessionUser(const std::string& digest, std::int64_t notBefore) override;
    void DeleteSessions(UserKey id) override;

    int SchemaVersion() override;

    // Dereferences without a check and stays valid only while the store lives. Statements run
    // through it share the connection, and so any transaction open on it.
    Sqlite& Database() { return *db_; }

private:
    // Takes ownership of the connection but does not migrate it; db must not be null.
    explicit SqliteStore(std::unique_ptr<Sqlite> db) : db_(std::move(db)) {}
    // Applied migrations are known by number, so editing an old entry does not reach databases
    // that already recorded it; a schema change needs a new entry at the end.
    void Migrate();
    // One currency at a time, as for PostIn's floor: from 500, an amount of -500 leaves 0 and
    // fits, while -501 would leave -1 and is Insufficient.
    Cents BalanceIn(UserKey id, Currency currency);
    // A ledger row inside the caller's transaction; Insufficient when the balance would go below 0.
    Outcome PostIn(UserKey id, Currency currency, Cents amount, const std::string& reason, const std::string& reference,
                   std::int64_t now);
    // The caller supplies the statement, so queries with different filters can share one way of
    // reading rows.
    std::vector<Withdrawal> ReadWithdrawals(Statement& st);
    std::vector<GiftClaim> ReadClaims(Statement& st);
    std::unique_ptr<Sqlite> db_;
};

}  // namespace pellino::server
