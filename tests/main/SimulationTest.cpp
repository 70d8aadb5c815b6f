// `pellino sim`: whole computer games through the real controllers, and the
// same matches without the scene (--fast).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "main/SimulationRecorder.h"
#include "RunBinary.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What one run left: the summary from standard output, and the trace both parsed line by line and
// as raw text for exact comparison.
struct SimRun {
    json summary;
    std::vector<json> trace;
    std::string traceText;
};

// Runs `pellino sim` and reads everything back before the temporary folder goes away. The parser
// is told not to throw, so malformed output becomes a discarded value, which the is_object checks
// of the tests then catch. A non-zero exit status fails the calling test but does not end it.
SimRun RunSim(const std::string& args, bool withTrace = true) {
    TempDir dir;
    const std::string trace = dir.File("trace.jsonl");
    const auto r = RunPellino("sim " + args + (withTrace ? " --trace " + trace : ""));
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    SimRun run;
    run.summary = json::parse(r.out, nullptr, false);
    run.traceText = TempDir::ReadAll(trace);
    std::istringstream in(run.traceText);
    std::string line;
    while (std::getline(in, line)) run.trace.push_back(json::parse(line, nullptr, false));
    return run;
}

// The dice of one game in the order they were rolled, with the rolls of all seats in one sequence.
std::vector<int> Rolls(const SimRun& run, int game) {
    std::vector<int> out;
    for (const auto& ev : run.trace)
        if (ev.at("game") == game && ev.at("ev") == "roll") out.push_back(ev.at("dice"));
    return out;
}

}  // namespace

TEST(Simulation, SameSeedSameGamesAndAWellFormedTrace) {
    auto a = RunSim("--game ludo --players 3 --games 2 --seed 42");
    auto b = RunSim("--game ludo --players 3 --games 2 --seed 42");
    ASSERT_TRUE(a.summary.is_object());
    EXPECT_EQ(a.summary["games"], 2);
    // Compared as text, so the order of events and the layout of each line must repeat too, not
    // just the results.
    EXPECT_EQ(a.traceText, b.traceText);
    EXPECT_EQ(a.summary["total_turns"], b.summary["total_turns"]);
    // A fair die gives about 0.167; the low floor only catches a die that hardly ever shows a six.
    EXPECT_GT(a.summary["six_rate"].get<double>(), 0.05);

    // Keyed by game number. Reading a game that had no events yields 0 or an empty set, so a
    // missing start or end shows up as a failed comparison below.
    std::map<int, std::set<int>> ranks;
    std::map<int, int> starts, ends;
    long turns = 0;
    for (const auto& ev : a.trace) {
        ASSERT_TRUE(ev.is_object());
        const int g = ev.at("game");
        const std::string kind = ev.at("ev");
        if (kind == "start") {
            ++starts[g];
            ASSERT_EQ(ev.at("seats").size(), 3u);
            for (const auto& s : ev.at("seats")) EXPECT_TRUE(s.at("bot").get<bool>());
        } else if (kind == "end") {
            ++ends[g];
        } else if (kind == "turn") {
            ++turns;
        } else if (kind == "roll") {
            const int d = ev.at("dice");
            EXPECT_TRUE(d >= 1 && d <= 6);
        } else if (kind == "move") {
            // Position -1 is a pawn not yet on the board: it can only enter at 0. From there each
            // move goes forward, and 56 is the last position.
            const int from = ev.at("from"), to = ev.at("to");
            if (from == -1) EXPECT_EQ(to, 0);
            else EXPECT_GT(to, from);
            EXPECT_LE(to, 56);
        } else if (kind == "capture") {
            EXPECT_NE(ev.at("pos"), ev.at("victim"));
            EXPECT_GE(ev.at("at").get<int>(), 1);
        } else if (kind == "rank") {
            ranks[g].insert(ev.at("rank").get<int>());
        }
    }
    // The summary counts turns on its own, so its total must match the turn events of both games
    // together.
    EXPECT_EQ(turns, a.summary["total_turns"].get<long>());
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(starts[g], 1);
        EXPECT_EQ(ends[g], 1);
        EXPECT_EQ(ranks[g], (std::set<int>{1, 2}));  // the last player left gets no rank event
    }
}

// The match decides every outcome; the frame length only changes how often
// the scene is stepped, never what happens.
TEST(Simulation, LongFramesPlayTheSameGamesAsShortOnes) {
    for (const char* args : {"--game ludo --players 4 --games 1 --seed 9", "--game snakes --players 4 --games 2 --seed 9"}) {
        auto standard = RunSim(args);
        auto fine = RunSim(std::string(args) + " --frame 0.2");
        auto coarse = RunSim(std::string(args) + " --frame 5");
        // Two empty traces would compare equal and prove nothing.
        ASSERT_FALSE(standard.trace.empty());
        EXPECT_EQ(standard.traceText, fine.traceText) << args;
        EXPECT_EQ(standard.traceText, coarse.traceText) << args;
        // Fewer frames show that the option took effect; otherwise equal traces could just mean
        // that --frame was ignored.
        EXPECT_LT(coarse.summary["frames"].get<long>(), standard.summary["frames"].get<long>()) << args;
    }
}

TEST(Simulation, DifferentSeedsGiveDifferentGames) {
    auto a = RunSim("--game ludo --players 2 --games 1 --seed 1");
    auto b = RunSim("--game ludo --players 2 --games 1 --seed 2");
    EXPECT_NE(a.traceText, b.traceText);
}

// The games of one run must not replay one random stream shifted by a draw or
// two: the rolls of a game agree with its neighbour's, at any small shift, no
// more than those of unrelated games do (about one in five).
TEST(Simulation, GamesOfARunAreIndependent) {
    for (const char* game : {"ludo", "snakes"}) {
        auto run = RunSim(std::string("--fast --game ") + game + " --players 4 --games 3 --seed 7");
        // Compares game 1 with game 0, then game 2 with game 1.
        for (int g = 1; g < 3; ++g) {
            const auto prev = Rolls(run, g - 1), cur = Rolls(run, g);
            constexpr std::size_t kCompared = 100;
            ASSERT_GT(cur.size(), kCompared);
            // The largest shift reads up to prev[99 + 4], so the earlier game needs the extra
            // rolls to stay within its vector.
            ASSERT_GT(prev.size(), kCompared + 4);
            for (std::size_t shift = 0; shift <= 4; ++shift) {
                int agree = 0;
                for (std::size_t i = 0; i < kCompared; ++i) agree += cur[i] == prev[i + shift];
                // Unrelated games should agree on roughly 17 to 20 of the 100 rolls, while a
                // replayed stream would agree on nearly all of them at the right shift. The limit
                // of 40 lies far from both, and the seed is fixed, so the result does not vary
                // between runs.
                EXPECT_LT(agree, 40) << game << " game " << g << " follows game " << g - 1 << " shifted by " << shift;
            }
        }
    }
}

TEST(Simulation, SnakesGamesWithSlides) {
    auto a = RunSim("--game snakes --players 4 --games 2 --seed 5");
    auto b = RunSim("--game snakes --players 4 --games 2 --seed 5");
    ASSERT_TRUE(a.summary.is_object());
    EXPECT_EQ(a.summary["games"], 2);
    EXPECT_EQ(a.traceText, b.traceText);
    int slides = 0, ends = 0;
    for (const auto& ev : a.trace) {
        if (ev.at("ev") == "end") ++ends;
        if (ev.at("ev") != "slide") continue;
        ++slides;
        const int from = ev.at("from"), to = ev.at("to");
        const std::string kind = ev.at("kind");
        if (kind == "snake") EXPECT_LT(to, from);
        else if (kind == "ladder") EXPECT_GT(to, from);
        else ADD_FAILURE() << "slide kind " << kind;
    }
    // Without a single slide the direction checks above would pass without having tested anything.
    EXPECT_GT(slides, 0);
    EXPECT_EQ(ends, 2);
}

// --fast plays the very games the scene plays: same seeds, same traces.
TEST(Simulation, FastGamesEqualTheScenesGames) {
    // Covers two, three and four seats and a mixed list of strategies, since a difference in turn
    // order or in the use of random numbers may show only in some of these set-ups.
    for (const char* args : {"--game ludo --players 4 --games 2 --seed 11", "--game ludo --players 3 --games 1 --seed 4",
                             "--game ludo --players 2 --games 2 --seed 8",
                             "--game ludo --players 4 --games 2 --seed 5 --bots random,advanced,heuristic,random",
                             "--game snakes --players 4 --games 3 --seed 11",
                             "--game snakes --players 2 --games 2 --seed 3"}) {
        auto scene = RunSim(args);
        auto fast = RunSim(std::string(args) + " --fast");
        ASSERT_FALSE(scene.trace.empty());
        EXPECT_EQ(scene.traceText, fast.traceText) << args;
        EXPECT_EQ(scene.summary["wins_by_seat"], fast.summary["wins_by_seat"]);
    }
}

// Seats of a strategy and their wins: every game has one winner, the interval
// holds the share, and the computer player beats random seats clearly.
TEST(Simulation, StrategiesAreTalliedPerSeat) {
    // One heuristic seat and three random ones over 120 games give 120 and 360 seats played. The
    // trace is left out because only the summary is checked.
    auto run = RunSim("--fast --game ludo --players 4 --games 120 --seed 3 --bots random,heuristic,random,random",
                      /*withTrace=*/false);
    const auto& st = run.summary.at("strategies");
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st.at("heuristic").at("seats"), 120);
    EXPECT_EQ(st.at("random").at("seats"), 360);
    const long wins = st.at("heuristic").at("wins").get<long>() + st.at("random").at("wins").get<long>();
    EXPECT_EQ(wins, 120);
    for (const auto& [name, s] : st.items()) {
        // The share is wins per seat played, not per game, so a strategy that fills three seats
        // gains nothing from that: equal play would give 0.25 to both. The strict comparisons
        // below also need each strategy to win at least once and lose at least once, because a
        // share of 0 or 1 leaves no room for a bound beyond it.
        const double share = s.at("win_share"), lo = s.at("ci95")[0], hi = s.at("ci95")[1];
        EXPECT_DOUBLE_EQ(share, s.at("wins").get<double>() / s.at("seats").get<double>()) << name;
        EXPECT_TRUE(lo >= 0 && lo < share && share < hi && hi <= 1) << name;
    }
    // With 120 games this asks for at least 49 heuristic wins: 48 would give 0.4 against 72/360 =
    // 0.2, which is exactly double and not more.
    EXPECT_GT(st.at("heuristic").at("win_share").get<double>(), 2 * st.at("random").at("win_share").get<double>());
    // Seat 1 is the heuristic one: it wins most.
    EXPECT_EQ(run.summary.at("wins_by_seat").at("1"), st.at("heuristic").at("wins"));
}

// Replays the trace's pawn positions and checks each seat's choices against
// its strategy: `advanced` always moves the most advanced movable pawn (the
// first on ties); `random` moves only legal pawns but not always that one.
TEST(Simulation, StrategiesChooseAsNamed) {
    auto run = RunSim("--fast --game ludo --players 4 --games 6 --seed 21 --bots advanced,random,heuristic,random");
    std::map<int, std::array<int, 4>> pawns;  // seat -> pawn positions
    std::map<int, int> lastRoll;
    int advancedMoves = 0, randomMoves = 0, randomNotAdvanced = 0;
    for (const auto& ev : run.trace) {
        const std::string kind = ev.at("ev");
        // A new game puts the pawns of each seat back off the board; positions carried over from
        // the last game would make legal moves look wrong.
        if (kind == "start") {
            pawns.clear();
            for (const auto& s : ev.at("seats")) pawns[s.at("pos")] = {-1, -1, -1, -1};
        } else if (kind == "roll") {
            lastRoll[ev.at("pos")] = ev.at("dice");
        } else if (kind == "capture") {
            // Only the victim's pawn goes back, so it does not matter whether the trace lists the
            // capture before or after the move that caused it.
            pawns[ev.at("victim")][ev.at("pawn").get<std::size_t>()] = -1;
        } else if (kind == "move") {
            const int pos = ev.at("pos"), pawn = ev.at("pawn"), dice = lastRoll[pos];
            auto& mine = pawns[pos];
            std::vector<int> movable;
            for (int i = 0; i < 4; ++i) {
                const int p = mine[static_cast<std::size_t>(i)];
                // A pawn off the board needs a six, and one on the board must not pass 56: from 53
                // a roll of 3 is allowed and a roll of 4 is not.
                if ((p == -1 && dice == 6) || (p >= 0 && p + dice <= 56)) movable.push_back(i);
            }
            // Also guards the lines below: with no movable pawn this stops the test before front()
            // is called on an empty vector.
            ASSERT_NE(std::find(movable.begin(), movable.end(), pawn), movable.end()) << ev.dump();
            int best = movable.front();
            // The strict comparison keeps the first pawn on ties. With positions 12, 30, 30, -1
            // and a roll of 4, pawns 0 to 2 can move and best ends as pawn 1.
            for (int i : movable)
                if (mine[static_cast<std::size_t>(i)] > mine[static_cast<std::size_t>(best)]) best = i;
            // When the movable pawns all stand on the same position, or only one can move, the
            // choice says nothing about the strategy, so such moves are not counted.
            const bool allSame = std::all_of(movable.begin(), movable.end(), [&](int i) {
                return mine[static_cast<std::size_t>(i)] == mine[static_cast<std::size_t>(movable.front())];
            });
            // Seat 0 plays `advanced`, seats 1 and 3 play `random`. The heuristic seat 2 is
            // checked for legal moves only.
            if (pos == 0 && !allSame) {
                ++advancedMoves;
                EXPECT_EQ(pawn, best) << ev.dump();
            }
            if ((pos == 1 || pos == 3) && !allSame) {
                ++randomMoves;
                if (pawn != best) ++randomNotAdvanced;
            }
            // Updated last, because the checks above need the board as it was when the pawn was
            // chosen.
            mine[static_cast<std::size_t>(pawn)] = ev.at("to");
        }
    }
    // The minimum counts make sure that the six games gave enough real choices for the checks to
    // mean something.
    EXPECT_GT(advancedMoves, 50);
    EXPECT_GT(randomMoves, 100);
    // An even pick among two or more pawns misses the most advanced one at least half the time, so
    // asking for more than a quarter leaves room for chance.
    EXPECT_GT(randomNotAdvanced, randomMoves / 4);
}

TEST(Simulation, WilsonIntervals) {
    struct Case {
        long wins, n;
        double lo, hi;
    };
    // The extremes show why the plain share is not enough: 0 wins of 10 still allow up to 0.2775,
    // and 10 of 10 only promise 0.7225. With no games at all the interval must be the whole range
    // instead of a division by zero.
    for (const Case& c : {Case{0, 10, 0.0, 0.2775}, Case{5, 10, 0.2366, 0.7634}, Case{10, 10, 0.7225, 1.0},
                          Case{6155, 10000, 0.6059, 0.6250}, Case{0, 0, 0.0, 1.0}}) {
        const auto ci = pellino::main::WilsonInterval95(c.wins, c.n);
        // The expected values are rounded to four decimals, hence the tolerance.
        EXPECT_NEAR(ci[0], c.lo, 5e-4) << c.wins << "/" << c.n;
        EXPECT_NEAR(ci[1], c.hi, 5e-4) << c.wins << "/" << c.n;
    }
}

TEST(Simulation, BadBotListsAreRefused) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The trailing comma counts as a second, empty name: the number of strategies then fits the
    // two players, and the name check has to refuse it.
    for (const Case& c : {Case{"--players 4 --bots heuristic,random", "2 strategies for 4 players"},
                          Case{"--players 2 --bots heuristic,clever", "unknown strategy \"clever\""},
                          Case{"--players 2 --bots heuristic,", "unknown strategy \"\""}}) {
        const auto r = RunPellino(std::string("sim --fast ") + c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// A trace that cannot be opened or written fails the run; nothing it made is
// left behind (the temporary data folder with its preference key, a partial
// trace on a full disk).
TEST(Simulation, FailedTracesLeaveNothingBehind) {
    TempDir tmp;
    // No --data-dir is given, so the run makes its temporary folder under TMPDIR. Pointing that at
    // an empty folder of the test makes anything left behind visible.
    const std::string env = "TMPDIR=" + tmp.Path();
    auto r = RunPellino("sim --games 1 --trace " + tmp.File("no/such/folder/trace.jsonl"), env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("trace"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(tmp.Path()));

    r = RunPellino("sim --fast --games 3 --trace /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No space left"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());

    // A file size limit stands in for a full disk: writes past it fail.
    const std::string trace = tmp.File("trace.jsonl");
    // Ignoring XFSZ is inherited by the client, so a write past the limit returns an error instead
    // of killing the process before it can clean up. The TMPDIR assignment has to come last, right
    // before the binary, to reach its environment.
    r = RunPellino("sim --fast --games 5 --trace " + trace, "trap '' XFSZ; ulimit -f 4; " + env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(fs::exists(trace));
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

TEST(Simulation, AStopSignalRemovesTheTemporaryFolder) {
    TempDir tmp;
    // exec replaces the shell with the client, so the forked pid is the client itself: the signal
    // goes straight to it and waitpid reports how it ended. The huge number of games keeps it
    // running until then.
    const std::string cmd = "TMPDIR=" + tmp.Path() + " exec " + PELLINO_BINARY + " sim --games 100000 >/dev/null 2>&1";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must never return into the test runner. If the shell cannot be started, _exit
    // leaves without running the exit handlers or flushing the buffers copied from the parent.
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until the run has made its folder and the preferences in it.
    bool made = false;
    // Waits at most 500 times 20 ms, about ten seconds, and ends as soon as the folder has
    // something in it. A folder that is still empty does not count, since removing it would test
    // less.
    for (int i = 0; i < 500 && !made; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const auto& e : fs::directory_iterator(tmp.Path()))
            if (e.is_directory() && !fs::is_empty(e.path())) made = true;
    }
    EXPECT_TRUE(made);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGTERM);
    int status = 0;
    // Waiting for the process to end first means that its clean-up is over by the time the folder
    // is checked.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The client must still die of SIGTERM after cleaning up, not exit with a status of its own,
    // so that whoever started it can tell that it was stopped.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}
