#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellino::server {

using UserKey = std::int64_t;

// Money is kept in hundredths (paise) so sums never drift; the wire shows it as a double.
using Cents = std::int64_t;

enum class Currency { Coins, FunCoins };

struct Balances {
    Cents Coins = 0;
    Cents FunCoins = 0;
};

struct Account {
    UserKey Id = 0;
    std::string Login;  // mobile number, e-mail address, or the guest/social identifier
    std::string Kind;   // "MOBILE", "EMAIL", "GUEST", "FACEBOOK"
    std::string Name;
    std::string Email;
    std::string Picture;
    std::string CountryId = "0";
    std::string ReferralCode;  // the account's own code
    std::string DeviceId;
    std::string FcmToken;
    bool Active = true;
    bool PinDigitsOnly = false;
    std::int64_t CreatedAt = 0;
};

struct NewAccount {
    std::string Login;
    std::string Kind;
    std::string Name;
    std::string Email;
    std::string PinHash;
    bool PinDigitsOnly = false;
    std::string DeviceId;
    std::string DeviceToken;
    std::string ReferredBy;
    std::string AgentCode;
    Cents WelcomeCoins = 0;
    Cents WelcomeFunCoins = 0;
};

struct LoginKey {
    std::int64_t Id = 0;
    std::string Kind;  // "device", "token", "temporary"
    std::string Hash;
    std::int64_t ExpiresAt = 0;  // 0: never
};

struct Stats {
    std::int64_t Played = 0;
    std::int64_t Won = 0;
    std::int64_t TwoPlayerWins = 0;
    std::int64_t FourPlayerWins = 0;
    std::int64_t PrivateWins = 0;
    Cents Earnings = 0;
};

struct LedgerRow {
    std::int64_t Id = 0;
    Currency Kind = Currency::Coins;
    Cents Amount = 0;
    Cents BalanceAfter = 0;
    std::string Reason;
    std::string Reference;
    std::int64_t At = 0;
};

struct OutboxMessage {
    std::int64_t Id = 0;
    std::string Target;
    std::string Text;
    std::int64_t At = 0;
};

struct Bet {
    std::int64_t Id = 0;
    std::int64_t Amount = 0;
};

struct PrivateTable {
    std::string Code;
    UserKey Creator = 0;
    std::string Game;
    Cents Bet = 0;
    int Players = 2;
    std::int64_t CreatedAt = 0;
};

struct CurrentGame {
    std::string RoomName;
    std::string LobbyId;
    std::string RoomId;
    std::string Game;
};

struct Gift {
    std::int64_t Id = 0;
    std::string Name;
    std::string Picture;
    std::int64_t Cost = 0;  // whole chips
};

struct Plan {
    std::int64_t Id = 0;
    std::string Name;
    std::string Price;
    std::int64_t Coins = 0;
    std::string Description;
};

struct Notice {
    std::string Message;
    std::string PromoUrl;
};

struct LeaderRow {
    UserKey User = 0;
    std::string Name;
    std::string Picture;
    std::int64_t Points = 0;
    std::int64_t Rank = 0;
};

struct Prize {
    std::string Month;  // "YYYY-MM"
    std::int64_t Rank = 0;
    std::string Picture;
};

struct WithdrawalRequest {
    std::string Type;  // WALLET, PAYTM, UPI, BANK
    std::string PaytmNo, Upi, HolderName, AccountNumber, Ifsc;
    Cents Amount = 0;
    Cents Charge = 0;
    Cents Gst = 0;
};

struct Withdrawal {
    std::int64_t Id = 0;
    UserKey User = 0;
    WithdrawalRequest Request;
    std::string Status;  // "Pending", "Approved", "Rejected"
    std::string Remark;
    std::int64_t RequestedAt = 0;
    std::int64_t DecidedAt = 0;
};

struct GiftClaim {
    std::int64_t Id = 0;
    UserKey User = 0;
    Gift Item;
    std::string Status;
    std::string Remark;
    std::int64_t RequestedAt = 0;
    std::int64_t DecidedAt = 0;
};

struct Kyc {
    UserKey User = 0;
    std::string Name, Address, PanCard, AadhaarFront, AadhaarBack;
    std::string Status;  // "Pending", "Approved", "Rejected"
    std::string Remark;
};

struct GameResult {
    UserKey User = 0;
    std::string Game;
    std::string WinType;  // TWO_PLAYER, FOUR_PLAYER, PRIVATE
    Cents Bet = 0;
    int Rank = 0;
    Cents Won = 0;
    std::int64_t PlayedAt = 0;
    std::int64_t FinishedAt = 0;
    std::int64_t Points = 0;  // leaderboard points the game earned (SettleHand adds them to the month it ends in)
};

enum class Outcome { Done, NotFound, Refused, Insufficient, LimitReached };

// One game played for chips: every player's stake is taken when it starts, and it ends either
// settled (pay-outs and the house's table charge) or returned (every stake given back).
struct HandStart {
    std::string HandId;
    std::string RoomId;
    std::string Game;  // "LUDO", "SNAKE_AND_LADDERS"
    Currency Kind = Currency::Coins;
    Cents Bet = 0;
    std::vector<UserKey> Players;
    std::int64_t At = 0;
};

struct HandPayout {
    UserKey User = 0;
    Cents Amount = 0;
};

struct RunningHand {
    std::string HandId;
    std::string RoomId;
    Currency Kind = Currency::Coins;
    Cents Bet = 0;
    std::vector<UserKey> Players;
    std::string Game;
    std::int64_t StartedAt = 0;
};

// Everything the server keeps between runs, behind one interface so that another
// database can take SQLite's place. Money changes are ledger rows written in the same
// transaction as what caused them; a balance is the sum of its rows, never a stored number.
// Methods throw only when the database itself fails (I/O, corruption).
class Store {
public:
    virtual ~Store() = default;

    // Accounts. CreateAccount writes the account and its welcome chips at once; nothing when
    // the login is taken.
    virtual std::optional<UserKey> CreateAccount(const NewAccount& account, std::int64_t now) = 0;
    virtual std::optional<Account> FindAccount(const std::string& login) = 0;
    virtual std::optional<Account> GetAccount(UserKey id) = 0;
    virtual std::string PinHashOf(UserKey id) = 0;
    virtual void SetPin(UserKey id, const std::string& hash, bool digitsOnly) = 0;
    virtual void AddLoginKey(UserKey id, const LoginKey& key) = 0;
    virtual std::vector<LoginKey> LoginKeys(UserKey id, std::int64_t now) = 0;
    virtual void DeleteLoginKey(std::int64_t keyId) = 0;
    virtual void DeleteLoginKeys(UserKey id, const std::string& kind) = 0;
    virtual void UpdateProfile(UserKey id, const std::optional<std::string>& name, const std::optional<std::string>& country,
                               const std::optional<std::string>& picture) = 0;
    virtual void SetActive(UserKey id, bool active) = 0;
    virtual void SetDevice(UserKey id, const std::string& deviceId, const std::string& token) = 0;
    virtual void SaveDeviceInfo(UserKey id, const std::string& installer, const std::string& model, const std::string& name,
                                const std::string& os, int width, int height, std::int64_t now) = 0;
    virtual Stats StatsOf(UserKey id) = 0;

    // Ledger. Post refuses (Insufficient) a row that would make the balance negative.
    virtual Balances BalanceOf(UserKey id) = 0;
    virtual Outcome Post(UserKey id, Currency currency, Cents amount, const std::string& reason,
                         const std::string& reference, std::int64_t now) = 0;
    virtual std::vector<LedgerRow> Ledger(UserKey id, int limit) = 0;

    // One-time passwords and the development outbox (no SMS or mail service here).
    virtual void CreateOtp(const std::string& purpose, const std::string& target, const std::string& code,
                           std::int64_t expiresAt, std::int64_t now) = 0;
    // Done once for a matching, unexpired, unused code (then used up); Refused otherwise.
    // Too many wrong codes use the password up as well.
    virtual Outcome ConsumeOtp(const std::string& purpose, const std::string& target, const std::string& code,
                               std::int64_t now) = 0;
    virtual void AddOutbox(const std::string& target, const std::string& text, std::int64_t now) = 0;
    virtual std::vector<OutboxMessage> Outbox(int limit) = 0;

    // Settings seeded from the configuration (contact record, rules texts ...).
    virtual std::optional<std::string> Setting(const std::string& key) = 0;
    virtual void SetSetting(const std::string& key, const std::string& value) = 0;

    // Catalogues: replaced as a whole from the configuration.
    virtual void ReplaceBets(const std::string& pool, const std::vector<std::int64_t>& amounts) = 0;
    virtual std::vector<Bet> BetsOf(const std::string& pool) = 0;
    virtual void ReplaceGifts(const std::vector<Gift>& gifts) = 0;
    virtual std::vector<Gift> Gifts() = 0;
    virtual void ReplacePlans(const std::vector<Plan>& plans) = 0;
    virtual std::vector<Plan> Plans() = 0;
    virtual void ReplaceNotice(const Notice& notice) = 0;
    virtual Notice CurrentNotice() = 0;
    virtual void ReplacePrizes(const std::vector<Prize>& prizes) = 0;
    virtual std::vector<Prize> PrizesOf(const std::string& month) = 0;

    // Private tables and the running game of each user.
    virtual bool CreatePrivateTable(const PrivateTable& table) = 0;
    virtual std::optional<PrivateTable> FindPrivateTable(const std::string& code) = 0;
    virtual void SetCurrentGame(UserKey id, const CurrentGame& game) = 0;
    virtual void ClearCurrentGame(UserKey id, const std::string& roomId) = 0;
    virtual std::optional<CurrentGame> CurrentGameOf(UserKey id) = 0;
    virtual void ClearAllCurrentGames() = 0;

    // Gifts and shop: the ledger row and the claim (or credit) in one transaction.
    virtual Outcome ClaimGift(UserKey id, std::int64_t giftId, std::int64_t now) = 0;
    virtual std::vector<GiftClaim> ClaimsOf(UserKey id) = 0;
    virtual std::vector<GiftClaim> PendingClaims() = 0;
    // A rejected claim gives the chips back with a second ledger row.
    virtual Outcome DecideClaim(std::int64_t claimId, bool approve, const std::string& remark, std::int64_t now) = 0;
    // Credits a plan once per payment reference (a repeated reference is Refused).
    virtual Outcome BuyPlan(UserKey id, std::int64_t planId, const std::string& paymentRef, std::int64_t now) = 0;

    // Leaderboard points per month ("YYYY-MM").
    virtual void AddPoints(UserKey id, const std::string& month, std::int64_t points) = 0;
    virtual std::vector<LeaderRow> Leaderboard(const std::string& month, int limit) = 0;

    // Withdrawals: the debit (amount and charges) is written with the request; a rejection
    // gives it back with a second row.
    virtual std::optional<std::int64_t> RequestWithdrawal(UserKey id, const WithdrawalRequest& request, std::int64_t now,
                                                          Outcome& outcome) = 0;
    virtual std::vector<Withdrawal> WithdrawalsOf(UserKey id) = 0;
    virtual std::vector<Withdrawal> PendingWithdrawals() = 0;
    virtual Outcome DecideWithdrawal(std::int64_t withdrawalId, bool approve, const std::string& remark, std::int64_t now) = 0;

    // Identity verification.
    virtual std::optional<Kyc> KycOf(UserKey id) = 0;
    // Refused while a submission is pending or approved.
    virtual Outcome SubmitKyc(const Kyc& kyc, std::int64_t now) = 0;
    virtual std::vector<Kyc> PendingKyc() = 0;
    virtual Outcome DecideKyc(UserKey id, bool approve, const std::string& remark, std::int64_t now) = 0;

    // Stakes and pay-outs of a game, each call one transaction. StartHand takes the bet from every
    // player or from none (Insufficient when one cannot pay, Refused for a repeated hand id).
    // SettleHand pays the winners and books the charge to the house; the pay-outs and the charge
    // must add up to the pot (Refused otherwise, and for a hand that is not running); the game
    // history rows are written in the same transaction. ReturnHand gives every stake back.
    virtual Outcome StartHand(const HandStart& hand) = 0;
    virtual Outcome SettleHand(const std::string& handId, const std::vector<HandPayout>& payouts, Cents charge,
                               const std::vector<GameResult>& results, std::int64_t now) = 0;
    // `results` (game history rows of the players, if any) are written in the same transaction.
    virtual Outcome ReturnHand(const std::string& handId, const std::string& reason, std::int64_t now,
                               const std::vector<GameResult>& results = {}) = 0;
    // Hands started and neither settled nor returned (games cut off by a stop of the server).
    virtual std::vector<RunningHand> RunningHands() = 0;
    // The house's takings (table charges) in a currency.
    virtual Cents HouseBalance(Currency currency) = 0;
    // A purchase at a table (a power-up, an emoji): the player's row and the house's row in one
    // transaction; Insufficient (nothing written) when the balance does not cover it.
    virtual Outcome ChargeToHouse(UserKey id, Currency currency, Cents amount, const std::string& reason,
                                  const std::string& reference, std::int64_t now) = 0;

    // Game history.
    virtual void AddGameResult(const GameResult& result) = 0;
    virtual std::vector<GameResult> GameHistory(UserKey id, const std::string& winType) = 0;

    // Rewarded videos: a validation opens a window in which one collection may follow;
    // collections per day are limited.
    virtual int RewardsOn(UserKey id, std::int64_t dayStart) = 0;
    virtual void GrantRewardWindow(UserKey id, std::int64_t until) = 0;
    virtual Outcome CollectReward(UserKey id, Cents coins, Cents funCoins, std::int64_t dayStart, int dailyLimit,
                                  std::int64_t now) = 0;

    // Push tokens.
    virtual void SetPushToken(UserKey id, const std::string& deviceId, const std::string& token, std::int64_t now) = 0;
    virtual std::optional<std::string> PushTokenOf(UserKey id) = 0;

    // Session credentials (digests of the hub's session cookies) bound to the user who logged
    // in with them, so a binding outlives a restart of the server.
    virtual void BindSession(const std::string& digest, UserKey id, std::int64_t now) = 0;
    virtual std::optional<UserKey> SessionUser(const std::string& digest, std::int64_t notBefore) = 0;
    virtual void DeleteSessions(UserKey id) = 0;

    // The schema version after migrations.
    virtual int SchemaVersion() = 0;
};

}  // namespace pellino::server
