#include "engine/backend/common/ScriptRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellino::engine::backend {
namespace {

struct Case {
    std::string text;
    std::vector<std::pair<Script, std::string>> runs;
};

TEST(ScriptRuns, SplitsAtScriptChangesAndKeepsNeutralsInTheirRun) {
    constexpr auto L = Script::Latin;
    constexpr auto D = Script::Devanagari;
    const std::vector<Case> cases = {
        {"", {}},
        {"Hello", {{L, "Hello"}}},
        {"हिन्दी", {{D, "हिन्दी"}}},
        // the space stays with the phrase it sits in
        {"नमस्ते दुनिया", {{D, "नमस्ते दुनिया"}}},
        {"Play लूडो now", {{L, "Play "}, {D, "लूडो "}, {L, "now"}}},
        {"₹100 जीतें!", {{L, "₹100 "}, {D, "जीतें"}, {L, "!"}}},
        // leading spaces take the script of the first real letter
        {"  क", {{D, "  क"}}},
        // ZWJ inside a conjunct must not break the run (would unshape it)
        {"क्\u200Dष", {{D, "क्\u200Dष"}}},
        // danda is in the Devanagari block
        {"ठीक है।", {{D, "ठीक है।"}}},
        {"   ", {{L, "   "}}},
    };
    for (const Case& c : cases) {
        auto runs = SplitScriptRuns(c.text);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].script, c.runs[i].first) << c.text << " run " << i;
            EXPECT_EQ(std::string(runs[i].text), c.runs[i].second) << c.text << " run " << i;
        }
    }
}

TEST(ScriptRuns, MalformedBytesAreKeptAndCoverTheWholeInput) {
    const std::string inputs[] = {"a\xff" "b", "\xe0\xa4", "क\x80", "\xf0\x9f\x98\x80 ok"};
    for (const std::string& in : inputs) {
        std::string joined;
        for (const auto& run : SplitScriptRuns(in)) joined += run.text;
        EXPECT_EQ(joined, in);
    }
}

}  // namespace
}  // namespace pellino::engine::backend
