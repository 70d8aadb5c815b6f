#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellino::server {

// The run-time settings the handlers need, filled from the configuration file.
struct ServerSettings {
    int PinIterations = 200000;    // PBKDF2 rounds for new PIN hashes
    int OtpTtl = 300;              // seconds a one-time password stays valid
    int TemporaryPinTtl = 1800;    // seconds a recovery password stays valid
    std::int64_t WelcomeCoins = 0;       // whole chips for a new account
    std::int64_t WelcomeFunCoins = 10000;
    std::int64_t RewardCoins = 0;        // per rewarded video
    std::int64_t RewardFunCoins = 500;
    int RewardDailyLimit = 5;
    int RewardWindow = 600;        // seconds between validation and collection
    std::vector<std::int64_t> WithdrawAmounts = {100, 200, 500, 1000, 2000};
    bool WithdrawNeedsKyc = true;
    std::int64_t MinWithdrawal = 100;
    std::int64_t MaxWithdrawal = 10000;
    std::vector<std::int64_t> DefaultBets = {10, 50, 100, 500, 1000};
    std::string PublicUrl;         // base address of this server, ending in '/'
    std::string LeaderboardRules = "Win games to earn points. The top players of each month win prizes.";
    std::string LeaderboardImage;
    int PrizeRanks = 3;            // winners shown for last month when no prize is configured
    std::string UploadDir;         // where pictures are stored
    std::size_t MaxPictureBytes = 2u << 20;
};

}  // namespace pellino::server
