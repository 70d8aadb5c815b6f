#pragma once
// Command line of the client: options of a normal run and of `pellino sim`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellino::main {

struct PlayOptions {
    std::string mode;    // "computer", "local", "online" or "private"
    std::string game = "ludo";  // "ludo" or "snakes"
    int players = 2;
    std::string color = "red";
    // Online and private tables.
    std::string gameMode = "classic";  // --mode: "classic", "quick" or "twogoti" (Ludo only)
    std::int64_t bet = 0;              // --bet: a whole amount the server offers; 0 = not given
    std::string chips = "fun";         // --chips: "cash" or "fun"
    bool create = false;               // --create: a new private table
    std::string code;                  // --code: join the private table of this code
    std::vector<std::string> login;    // --login ID PIN; empty: the remembered login
};

struct ClientOptions {
    std::string configFile;
    std::string dataDir;
    bool headless = false;
    std::string scene = "_Splash";
    float timeScale = 1.0f;
    std::optional<uint64_t> seed;
    std::string screenshot;
    double at = 0.0;
    bool gpu = false;       // --renderer gpu
    bool software = false;  // --renderer software
    std::optional<PlayOptions> play;
    bool autoplay = false;       // --autoplay: the client plays its own seat through its screens
    bool exitAfterGame = false;  // --exit-after-game: one JSON line with the result, then exit
    std::string say;             // --say: with --autoplay, one chat line sent at the table
    std::string emoji;           // --emoji: with --autoplay, one emoji sent to another seat
};

// How a computer seat of `pellino sim` chooses among its movable pawns.
enum class BotStrategy {
    Heuristic,  // the game's own computer player
    Random,     // a uniformly chosen legal move
    Advanced,   // always the most advanced movable pawn
};

std::string_view StrategyName(BotStrategy strategy);
std::optional<BotStrategy> StrategyByName(std::string_view name);

struct SimOptions {
    std::string game = "ludo";
    int players = 4;
    int games = 1;
    uint64_t seed = 1;
    std::string traceFile;
    std::string dataDir;
    double frameSeconds = 1.0;  // simulation frame length (timings are exact at any length)
    bool fast = false;          // play the matches without the game scene
    std::vector<BotStrategy> bots;  // one per seat (position order); empty = all heuristic
};

// Limits of the numeric options, printed by their messages.
inline constexpr double MaxTimeScale = 1000.0;
inline constexpr double MinTimeScale = 0.001;
inline constexpr double MaxScreenshotAt = 3600.0;  // an hour of game time
inline constexpr double MinFrameSeconds = 0.001;
inline constexpr double MaxFrameSeconds = 5.0;
inline constexpr int MaxSimGames = 100'000'000;
inline constexpr std::int64_t MaxBet = 10'000'000;  // the largest bet a table takes
inline constexpr std::size_t MaxTableCode = 10;     // digits of a private table code

struct ParsedCommandLine {
    enum class Kind { Run, Sim, Exit } kind = Kind::Run;
    int exitCode = 0;  // for Exit (help, version, errors)
    ClientOptions client;
    SimOptions sim;
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

}  // namespace pellino::main
