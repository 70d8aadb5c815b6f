/*
 * Turns argv into a ParsedCommandLine that tells the caller to start the client, run the
 * simulation or exit with a code. ParseCommandLine registers the options with CLI11, each bound to
 * a field or a local variable, many with a validator built by the helpers above it. Rules that
 * span several options run after the parse, in ParseBots and CheckPlayOptions, and throw the
 * parser's own error type so that one handler covers both kinds of failure. Values whose absence
 * matters, such as the seed and the game to play, are copied over last, and only when their option
 * was given.
 */
#include "main/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace pellino::main {

namespace {

// Stream formatting drops trailing zeros: 3600.0 shows as "3600", where std::to_string would give
// "3600.000000". It keeps six significant digits, so a bound of a million or more would appear in
// exponent form.
std::string Show(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A finite number in [lo, hi]; the message names the bounds in plain digits
// and, when given, why the bounds are where they are.
CLI::Validator NumberFrom(double lo, double hi, std::string why = {}) {
    const std::string bounds = "a number from " + Show(lo) + " to " + Show(hi);
    // The lambda captures by value because the validator outlives this call. An empty returned
    // string means the text is accepted.
    return CLI::Validator(
        [lo, hi, bounds, why](std::string& text) -> std::string {
            const char* begin = text.c_str();
            char* end = nullptr;
            const double v = std::strtod(begin, &end);
            // end == begin catches text with no number in it, and *end catches trailing characters
            // such as "2x". The isfinite test is needed for "nan", which would pass both range
            // comparisons. With a reason given, --at 7200 reads "must be a number from 0 to 3600
            // (got 7200): at most an hour of game time".
            if (end == begin || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
                return "must be " + bounds + " (got " + text + ")" + (why.empty() ? "" : ": " + why);
            return {};
        },
        bounds);
}

// A whole number in [lo, hi] (no sign, no fraction).
CLI::Validator WholeFrom(uint64_t lo, uint64_t hi) {
    const std::string bounds = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, bounds](std::string& text) -> std::string {
            uint64_t v = 0;
            const char* first = text.data();
            const char* last = first + text.size();
            auto [ptr, ec] = std::from_chars(first, last, v);
            // from_chars stops at the first character that is not a digit, so "1.5" leaves ptr
            // short of last and is refused. A value too large for 64 bits sets ec instead of
            // wrapping round.
            if (text.empty() || ec != std::errc() || ptr != last || v < lo || v > hi)
                return "must be " + bounds + " (got " + text + ")";
            return {};
        },
        bounds);
}

// The bounds span the whole type, so only the form and overflow checks can refuse a seed: "-1"
// fails here instead of becoming a huge unsigned number.
const CLI::Validator kSeed = WholeFrom(0, std::numeric_limits<uint64_t>::max());

// Splits the list at commas, keeping empty pieces, so "random," or an empty list fails as an
// unknown strategy rather than being shortened silently. Seat order is list order.
std::vector<BotStrategy> ParseBots(const std::string& list, int players) {
    std::vector<BotStrategy> out;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto strategy = StrategyByName(name);
        if (!strategy)
            throw CLI::ValidationError("--bots", "unknown strategy \"" + name + "\" (use heuristic, random or advanced)");
        out.push_back(*strategy);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // players holds the simulation's default of 4 when --players is absent, so "--bots
    // heuristic,random" needs --players 2 beside it.
    if (static_cast<int>(out.size()) != players)
        throw CLI::ValidationError("--bots", "names " + std::to_string(out.size()) + " strateg" +
                                                 (out.size() == 1 ? "y" : "ies") + " for " + std::to_string(players) +
                                                 " players: give one per seat, for example heuristic,random");
    return out;
}

// What --play needs beyond each option's own check: the options of one way of play are not
// mixed with another's, and a table has everything it needs.
void CheckPlayOptions(const PlayOptions& play, std::initializer_list<CLI::Option*> tableOptions, bool playersGiven,
                      bool colorGiven) {
    const bool onDevice = play.mode == "computer" || play.mode == "local";
    if (onDevice) {
        // count() tells a given option from a default value, so even "--chips fun", which equals
        // the default, is refused for a game on the device.
        for (CLI::Option* o : tableOptions)
            if (o->count() > 0)
                throw CLI::ValidationError(o->get_name(), "is for --play online or private, not --play " + play.mode);
        return;
    }
    if (colorGiven) throw CLI::ValidationError("--color", "is for --play computer (a table gives every seat its colour)");
    if (play.game == "snakes" && play.gameMode != "classic")
        throw CLI::ValidationError("--mode", "Snakes and Ladders is played classic only");
    // Three players pass the option's own 2 to 4 check and are refused only here; the default of 2
    // is accepted.
    if (play.mode == "online") {
        if (play.players != 2 && play.players != 4)
            throw CLI::ValidationError("--players", "an online table has 2 or 4 players (got " +
                                                        std::to_string(play.players) + ")");
        if (play.create || !play.code.empty())
            throw CLI::ValidationError(play.create ? "--create" : "--code", "is for --play private");
        if (play.bet == 0) throw CLI::ValidationError("--bet", "is needed for --play online: give the amount to play for");
        return;
    }
    // private
    if (play.create == !play.code.empty())
        throw CLI::ValidationError("--play private", "needs either --create (a new table) or --code CODE (join one)");
    // Exactly one of create and code is set from here on: with both or neither, the two sides of
    // the comparison above are equal and it throws.
    if (!play.code.empty()) {
        // Comparing with '0' and '9' avoids isdigit, which depends on the locale and is undefined
        // for negative char values. The code stays text, so leading zeros are kept and count
        // towards the length.
        const bool digits = std::all_of(play.code.begin(), play.code.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || play.code.size() > MaxTableCode)
            throw CLI::ValidationError("--code", "a table code is 1 to " + std::to_string(MaxTableCode) +
                                                     " digits (got " + play.code + ")");
        // players is 2 by default, so its value cannot show whether the user typed it;
        // playersGiven carries that. For the bet, 0 is enough.
        if (play.bet != 0 || playersGiven)
            throw CLI::ValidationError(play.bet != 0 ? "--bet" : "--players",
                                       "comes from the table when joining by --code");
        return;
    }
    // A new private table may have 3 players, unlike an online one. The bet is the one value here
    // without a usable default.
    if (play.bet == 0) throw CLI::ValidationError("--bet", "is needed for --play private --create: give the table's bet");
}

}  // namespace

std::string_view StrategyName(BotStrategy strategy) {
    // Without a default label, compilers can warn when a new enumerator is not handled. Heuristic
    // leaves the switch so that the function returns a name for any value. The views point at
    // string literals and stay valid.
    switch (strategy) {
        case BotStrategy::Random: return "random";
        case BotStrategy::Advanced: return "advanced";
        case BotStrategy::Heuristic: break;
    }
    return "heuristic";
}

// Searches through StrategyName, so the spellings live in one place. The match is exact: "Random"
// gives nullopt. A new strategy must be added to this list too, or it cannot be chosen by name.
std::optional<BotStrategy> StrategyByName(std::string_view name) {
    for (auto s : {BotStrategy::Heuristic, BotStrategy::Random, BotStrategy::Advanced})
        if (StrategyName(s) == name) return s;
    return std::nullopt;
}

// Options write through references into out and the locals below, so these must stay alive and in
// place until app.parse has returned.
ParsedCommandLine ParseCommandLine(int argc, char** argv) {
    ParsedCommandLine out;
    CLI::App app{"Pellino: Ludo and Snakes and Ladders", "pellino"};
    app.set_version_flag("--version", std::string("pellino ") + PELLINO_VERSION);

    auto& c = out.client;
    // These two are held apart from the client options: renderer becomes two flags after the
    // parse, and seed fills an optional only when given.
    std::string renderer;
    uint64_t seed = 0;
    app.add_option("--config", c.configFile, "configuration file (TOML); it must exist");
    app.add_option("--data-dir", c.dataDir, "keep preferences and caches in this folder");
    app.add_flag("--headless", c.headless, "run without a window on a virtual clock");
    app.add_option("--scene", c.scene, "first scene (_Splash, _Login, _Lobby, _Game)");
    app.add_option("--time-scale", c.timeScale, "game-time scale")->check(NumberFrom(MinTimeScale, MaxTimeScale));
    auto* seedOpt = app.add_option("--seed", seed, "seed for dice and computer players")->check(kSeed);
    auto* shot = app.add_option("--screenshot", c.screenshot, "render a frame to this PNG file and exit");
    app.add_option("--at", c.at, "game time in seconds of the screenshot frame")
        ->needs(shot)->check(NumberFrom(0.0, MaxScreenshotAt, "at most an hour of game time"));
    app.add_option("--renderer", renderer, "software or gpu")->check(CLI::IsMember({"software", "gpu"}));

    // Filled with defaults whether or not --play appears, and copied into the client options only
    // if it does, so a present c.play means that a game was asked for.
    PlayOptions play;
    auto* playOpt = app.add_option("--play", play.mode,
                                   "start a game: computer or local (on the device), online or private (a table on the "
                                   "room server)")
                        ->check(CLI::IsMember({"computer", "local", "online", "private"}));
    app.add_option("--game", play.game, "ludo or snakes")->check(CLI::IsMember({"ludo", "snakes"}))->needs(playOpt);
    app.add_option("--players", play.players, "2, 3 or 4 players")->check(WholeFrom(2, 4))->needs(playOpt);
    app.add_option("--color", play.color, "your colour (computer games)")
        ->check(CLI::IsMember({"red", "green", "yellow", "blue"}))->needs(playOpt);
    auto* modeOpt = app.add_option("--mode", play.gameMode, "online and private Ludo: classic, quick (1 Goti) or twogoti")
                        ->check(CLI::IsMember({"classic", "quick", "twogoti"}))->needs(playOpt);
    // The lower limit of 1 keeps a typed 0 out, which lets CheckPlayOptions read a bet of 0 as
    // "not given".
    auto* betOpt = app.add_option("--bet", play.bet, "online and private tables: the bet, one the server offers")
                       ->check(WholeFrom(1, MaxBet))->needs(playOpt);
    auto* chipsOpt = app.add_option("--chips", play.chips, "online and private tables: cash or fun (default fun)")
                         ->check(CLI::IsMember({"cash", "fun"}))->needs(playOpt);
    auto* createOpt = app.add_flag("--create", play.create, "private: create a table")->needs(playOpt);
    auto* codeOpt = app.add_option("--code", play.code, "private: join the table of this code (1 to 10 digits)")
                        ->needs(playOpt)->excludes(createOpt);
    // Takes two words, the ID and then the PIN; extra arguments are off so that a word after them
    // is not drawn into the list.
    auto* loginOpt = app.add_option("--login", play.login, "online and private: log in as ID with PIN (default: the "
                                                           "remembered login)")
                         ->expected(2)->allow_extra_args(false)->needs(playOpt);
    auto* autoOpt = app.add_flag("--autoplay", c.autoplay,
                                 "play your own seat through the screens: tap the dice, an offered pawn and the "
                                 "ready button");
    app.add_flag("--exit-after-game", c.exitAfterGame,
                 "when the result shows, print {\"room\", \"rank\", \"amount\", \"players\"} as one JSON line "
                 "and exit 0; a game that ends otherwise exits 3 with the reason on standard error");
    app.add_option("--say", c.say, "with --autoplay: send this chat line once at an online table")->needs(autoOpt);
    // The check ignores case but does not rewrite the value: "LIKE" passes and is stored as typed.
    app.add_option("--emoji", c.emoji, "with --autoplay: send this emoji once to another seat at an online table")
        ->check(CLI::IsMember({"like", "kiss", "angry", "claping", "cry", "music", "smile", "oops", "smoking", "tea"},
                              CLI::ignore_case))
        ->needs(autoOpt);
    // Looked up by name, so this must follow their registration; get_option throws for an unknown
    // name.
    auto* playersOpt = app.get_option("--players");
    auto* colorOpt = app.get_option("--color");

    auto* sim = app.add_subcommand("sim", "play whole computer games headless and print a JSON summary");
    auto& s = out.sim;
    // Kept as text until the parse is over, because checking it needs the final player count and
    // --players may come after --bots.
    std::string bots;
    sim->add_option("--game", s.game, "ludo or snakes")->check(CLI::IsMember({"ludo", "snakes"}));
    sim->add_option("--players", s.players, "2, 3 or 4")->check(WholeFrom(2, 4));
    sim->add_option("--games", s.games, "number of games")->check(WholeFrom(1, MaxSimGames));
    sim->add_option("--seed", s.seed, "seed; the same seed gives the same games")->check(kSeed);
    sim->add_option("--trace", s.traceFile, "write one JSON object per event to this file");
    sim->add_option("--data-dir", s.dataDir, "preferences folder (a temporary one by default)");
    sim->add_option("--frame", s.frameSeconds,
                    "simulation frame length in seconds (default 1; any length plays the same games)")
        ->check(NumberFrom(MinFrameSeconds, MaxFrameSeconds));
    sim->add_flag("--fast", s.fast, "play the same matches without the game scene");
    auto* botsOpt = sim->add_option("--bots", bots,
                                    "strategy of each seat in seat order, comma-separated: heuristic (default), random, "
                                    "advanced (Ludo; a Snakes and Ladders seat has no choice to make)");

    // The combination checks belong inside the try: ValidationError derives from ParseError, so
    // they are reported like a badly typed option. Help and version requests also arrive as
    // exceptions, and app.exit prints their text and returns 0 for them.
    try {
        app.parse(argc, argv);
        if (*sim && botsOpt->count() > 0) s.bots = ParseBots(bots, s.players);
        if (playOpt->count() > 0)
            CheckPlayOptions(play, {modeOpt, betOpt, chipsOpt, createOpt, codeOpt, loginOpt}, playersOpt->count() > 0,
                             colorOpt->count() > 0);
    } catch (const CLI::ParseError& e) {
        out.kind = ParsedCommandLine::Kind::Exit;
        out.exitCode = app.exit(e);
        return out;
    }
    // A simulation returns before the client's seed, renderer flags and play options are filled
    // in, so only out.sim is meant to be read for this kind.
    if (*sim) {
        out.kind = ParsedCommandLine::Kind::Sim;
        return out;
    }
    // Keeps "--seed 0" distinct from no seed at all.
    if (seedOpt->count() > 0) c.seed = seed;
    // With no --renderer both flags stay false, which leaves the choice open.
    c.gpu = renderer == "gpu";
    c.software = renderer == "software";
    if (playOpt->count() > 0) c.play = play;
    return out;
}

}  // namespace pellino::main
