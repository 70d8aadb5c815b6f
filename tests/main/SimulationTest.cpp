// `pellino sim`: whole computer games through the real controllers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct SimRun {
    json summary;
    std::vector<json> trace;
    std::string traceText;
};

SimRun RunSim(const std::string& args) {
    const auto trace = fs::temp_directory_path() / ("pellino-sim-" + std::to_string(::getpid()) + ".jsonl");
    const std::string cmd = std::string(PELLINO_BINARY) + " sim " + args + " --trace " + trace.string();
    SimRun run;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return run;
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << cmd;
    run.summary = json::parse(out, nullptr, false);
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        run.traceText += line + "\n";
        run.trace.push_back(json::parse(line, nullptr, false));
    }
    fs::remove(trace);
    return run;
}

}  // namespace

TEST(Simulation, SameSeedSameGamesAndAWellFormedTrace) {
    auto a = RunSim("--game ludo --players 3 --games 2 --seed 42");
    auto b = RunSim("--game ludo --players 3 --games 2 --seed 42");
    ASSERT_TRUE(a.summary.is_object());
    EXPECT_EQ(a.summary["games"], 2);
    EXPECT_EQ(a.traceText, b.traceText);
    EXPECT_EQ(a.summary["total_turns"], b.summary["total_turns"]);
    EXPECT_GT(a.summary["six_rate"].get<double>(), 0.05);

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
    EXPECT_EQ(turns, a.summary["total_turns"].get<long>());
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(starts[g], 1);
        EXPECT_EQ(ends[g], 1);
        EXPECT_EQ(ranks[g], (std::set<int>{1, 2}));  // the last player left gets no rank event
    }
}

TEST(Simulation, LongFramesPlayTheSameGameAsShortOnes) {
    auto coarse = RunSim("--game ludo --players 2 --games 1 --seed 9");
    auto fine = RunSim("--game ludo --players 2 --games 1 --seed 9 --frame 0.05");
    ASSERT_FALSE(coarse.trace.empty());
    EXPECT_EQ(coarse.traceText, fine.traceText);
}

TEST(Simulation, DifferentSeedsGiveDifferentGames) {
    auto a = RunSim("--game ludo --players 2 --games 1 --seed 1");
    auto b = RunSim("--game ludo --players 2 --games 1 --seed 2");
    EXPECT_NE(a.traceText, b.traceText);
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
    EXPECT_GT(slides, 0);
    EXPECT_EQ(ends, 2);
}
