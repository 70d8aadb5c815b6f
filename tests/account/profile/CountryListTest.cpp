// The built-in country list as committed (every entry with its flag picture), and the
// generator that makes it from the ISO list and the flag pictures.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace pellino::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks the country list from two sides: one test reads the committed JSON with its flag
// pictures, and the CountryGen fixture runs the generator program on a three-entry ISO list and
// reads back what it wrote. Both sides share ReadJson and PngSize, which turn bad input into a
// discarded value or {0, 0} instead of an exception, so the expectations report it. The generator
// tests are built only where PELLINO_COUNTRYGEN is defined, and each starts from fresh inputs made
// by SetUp.
json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

// Width and height from a PNG's header; {0, 0} for anything else.
std::pair<int, int> PngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // A file shorter than 24 bytes sets the stream's fail state and is refused here, before the
    // half-filled buffer is used.
    if (!in || h[0] != 0x89 || h[1] != 'P' || h[12] != 'I' || h[13] != 'H') return {0, 0};
    // PNG stores its sizes with the high byte first: 00 00 00 60 gives 96.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(CountryList, EveryCommittedCountryHasItsFlagAndAUniqueNumericId) {
    const fs::path assets = PELLINO_TEST_ASSET_DIR;
    json list = ReadJson(assets / "text" / "country.json");
    ASSERT_TRUE(list.is_array());
    ASSERT_GE(list.size(), 240u);
    std::set<std::string> ids, codes, names;
    for (const auto& c : list) {
        const std::string id = c.value("Id", ""), code = c.value("ShortName", ""), name = c.value("Name", "");
        SCOPED_TRACE(name);
        EXPECT_FALSE(name.empty());
        // The empty test comes first because id[0] is read last. "52" passes, "052" does not.
        EXPECT_TRUE(!id.empty() && id.size() <= 4 && id.find_first_not_of("0123456789") == std::string::npos && id[0] != '0');
        EXPECT_EQ(code.size(), 2u);
        EXPECT_EQ(c.value("FlagName", ""), code + ".png");
        EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
        EXPECT_TRUE(codes.insert(code).second) << "duplicate code " << code;
        // Only collected for the lookups below; unlike ids and codes, a repeated name is not an
        // error here.
        names.insert(name);
        EXPECT_EQ(PngSize(assets / "sprites" / "Flags" / (code + ".png")), std::make_pair(96, 72)) << code;
    }
    // No entry names this picture, since each FlagName is a two-letter code, so the loop cannot
    // cover it.
    EXPECT_EQ(PngSize(assets / "sprites" / "Flags" / "default_country.png"), std::make_pair(96, 72));
    for (const char* n : {"India", "Indonesia", "Germany", "United States", "Åland Islands"}) EXPECT_TRUE(names.count(n)) << n;
    // The list is the whole ISO list where the machine has it.
    const fs::path iso = "/usr/share/iso-codes/json/iso_3166-1.json";
    // Without the system's list, only the lower bound of 240 guards the length.
    if (fs::exists(iso)) {
        EXPECT_EQ(list.size(), ReadJson(iso)["3166-1"].size());
    }
}

#ifdef PELLINO_COUNTRYGEN
class CountryGen : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(flags);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the generator runs. The entries are deliberately out of name order.
        std::ofstream(iso) << R"({"3166-1": [
            {"alpha_2": "ZZ", "alpha_3": "ZZZ", "name": "Zedland, Republic of", "common_name": "Zedland", "numeric": "007"},
            {"alpha_2": "AX", "alpha_3": "ALA", "name": "Åland Islands", "numeric": "248"},
            {"alpha_2": "BB", "alpha_3": "BBB", "name": "Bee", "numeric": "052"}]})";
        for (const char* code : {"zz", "ax", "bb"})
            std::ofstream(flags / (std::string(code) + ".svg"))
                << R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480"><rect width="640" height="240" fill="#ff0000"/>)"
                   R"(<rect y="240" width="640" height="240" fill="#0000ff"/></svg>)";
    }
    int Run(int width = 96) {
        std::string cmd = std::string(PELLINO_COUNTRYGEN) + " " + iso.string() + " " + flags.string() + " " + out.string() + " " +
                          outFlags.string() + " " + std::to_string(width) + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        // A program ended by a signal gives -1, which the tests see as a failure like any nonzero
        // exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Must stay above the paths, which are built from it during member initialisation.
    TempDir dir;
    fs::path iso = fs::path(dir.Path()) / "iso.json", flags = fs::path(dir.Path()) / "svg", out = fs::path(dir.Path()) / "country.json",
             outFlags = fs::path(dir.Path()) / "Flags";
};

TEST_F(CountryGen, WritesTheListSortedByNameWithAFlagForEachEntry) {
    // A width other than the default 96 shows that the argument is used; the 4:3 drawings then
    // give 64 by 48.
    ASSERT_EQ(Run(64), 0);
    json list = ReadJson(out);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    // The common name where there is one, ids without leading zeros, accents sorted by their letter.
    EXPECT_EQ(list[0], (json{{"Id", "248"}, {"Name", "Åland Islands"}, {"ShortName", "AX"}, {"FlagName", "AX.png"}}));
    EXPECT_EQ(list[1]["Name"], "Bee");
    EXPECT_EQ(list[1]["Id"], "52");
    EXPECT_EQ(list[2], (json{{"Id", "7"}, {"Name", "Zedland"}, {"ShortName", "ZZ"}, {"FlagName", "ZZ.png"}}));
    for (const auto& c : list) EXPECT_EQ(PngSize(outFlags / c["FlagName"].get<std::string>()), std::make_pair(64, 48));
}

TEST_F(CountryGen, ACountryWithoutAFlagStopsItBeforeAnythingIsWritten) {
    // ZZ comes before BB in the input, so a generator that wrote while reading would leave ZZ.png
    // behind.
    fs::remove(flags / "bb.svg");
    EXPECT_NE(Run(), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(outFlags / "ZZ.png"));
}
#endif

}  // namespace
}  // namespace pellino::testing
