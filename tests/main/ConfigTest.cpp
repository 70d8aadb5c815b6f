// The configuration file and its environment overrides as the client reads
// them at start: named files must exist, bad values are rejected alone and
// named, a payload key of the wrong length stops the start.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "RunBinary.h"
#include "app/Config.h"
#include "support/TempDir.h"

using pellino::app::Config;

namespace {
Config::EnvGetter Env(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}
// Exactly 32 characters (10 + 6 + 6 + 10), the length a payload key must have; the cases below add
// one character to get a wrong one.
const std::string kKey = "0123456789abcdefABCDEF0123456789";
}  // namespace

TEST(ConfigLoad, ABadEnvironmentValueIsRejectedAlone) {
    TempDir dir;
    const std::string file = dir.File("pellino.toml");
    TempDir::Write(file, "room_server = \"https://rooms.example\"\nallow_plain_http = true\npayload_key = \"" + kKey +
                             "\"\n");
    // One bad and one good variable together: "maybe" is no boolean and is dropped, while the
    // advert unit beside it must still be applied.
    auto r = Config::Load(file, Env({{"PELLINO_ALLOW_PLAIN_HTTP", "maybe"}, {"PELLINO_ADVERT_UNIT", "unit-7"}}));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.value->RoomServer, "https://rooms.example");
    EXPECT_TRUE(r.value->AllowPlainHttp);  // the file's value stays
    EXPECT_EQ(r.value->PayloadKey, kKey);
    EXPECT_EQ(r.value->AdvertUnit, "unit-7");
    // Exactly one warning, so the accepted variable must not be reported as well.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("PELLINO_ALLOW_PLAIN_HTTP"), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[0].find("maybe"), std::string::npos) << r.warnings[0];
}

TEST(ConfigLoad, MessagesNameTheFileAndTheKey) {
    TempDir dir;
    struct Case {
        std::string text, key;
    };
    // The first four cases are valid TOML with a value of the wrong type, so the message can name
    // the key. The last one does not parse at all, and the message gives the line instead.
    for (const Case& c : {Case{"room_server = 5\n", "room_server"}, Case{"advert_unit = true\n", "advert_unit"},
                          Case{"allow_plain_http = \"yes\"\n", "allow_plain_http"},
                          Case{"payload_key = 12\n", "payload_key"}, Case{"room_server = \n", "line 1"}}) {
        const std::string file = dir.File("bad.toml");
        TempDir::Write(file, c.text);
        auto r = Config::Load(file, Env({}));
        EXPECT_FALSE(r) << c.text;
        EXPECT_NE(r.error.find(file), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
    }
}

TEST(ConfigLoad, AFileAskedForByNameMustExist) {
    TempDir dir;
    const std::string missing = dir.File("none.toml");
    auto asked = Config::Load(missing, Env({}), /*mustExist=*/true);
    EXPECT_FALSE(asked);
    EXPECT_NE(asked.error.find(missing), std::string::npos) << asked.error;
    EXPECT_NE(asked.error.find("does not exist"), std::string::npos) << asked.error;
    // Without mustExist a missing file is no error: the load succeeds and the settings keep their
    // defaults, here an empty server.
    auto defaultPath = Config::Load(missing, Env({}));
    ASSERT_TRUE(defaultPath);
    EXPECT_EQ(defaultPath.value->RoomServer, "");
    EXPECT_FALSE(Config::Load(dir.Path(), Env({})));  // a folder is no file
}

TEST(ConfigLoad, AWrongLengthKeyIsNamedByWhereItWasSet) {
    TempDir dir;
    const std::string file = dir.File("p.toml");
    TempDir::Write(file, "payload_key = \"tooshort\"\n");
    // A key of the wrong length does not fail the load. Only PayloadKeyProblem checks the length,
    // so a caller that skips it would go on with the bad key.
    auto fromFile = Config::Load(file, Env({}));
    ASSERT_TRUE(fromFile);
    auto problem = Config(*fromFile.value).PayloadKeyProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("payload_key in " + file), std::string::npos) << *problem;
    EXPECT_NE(problem->find("it has 8"), std::string::npos) << *problem;
    EXPECT_EQ(problem->find("tooshort"), std::string::npos);  // the key itself is never shown

    // The variable wins over the file's key, and its 33 characters must be blamed on the variable,
    // although the file's key is wrong too.
    auto fromEnv = Config::Load(file, Env({{"PELLINO_PAYLOAD_KEY", kKey + "x"}}));
    problem = Config(*fromEnv.value).PayloadKeyProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("PELLINO_PAYLOAD_KEY"), std::string::npos) << *problem;
    // A good key in the environment hides the bad one in the file, so no problem is left to
    // report.
    EXPECT_FALSE(Config(*Config::Load(file, Env({{"PELLINO_PAYLOAD_KEY", kKey}})).value).PayloadKeyProblem());
    EXPECT_FALSE(Config(*Config::Load(std::nullopt, Env({})).value).PayloadKeyProblem());  // none is no problem here
}

// The client itself: what is refused at start, and what only warns.
TEST(ConfigLoad, StartUpRefusesANamedMissingFileAndAWrongKey) {
    TempDir dir;
    const std::string run = "--headless --data-dir " + dir.File("data") + " --screenshot /dev/null";
    // Drops the variables and config folders of whoever runs the tests, so that their own settings
    // cannot change the result. The cases append assignments to this string; env applies them
    // after its -u removals, so a variable removed here can be set again.
    const std::string clean = "env -u PELLINO_PAYLOAD_KEY -u PELLINO_CONFIG -u PELLINO_ALLOW_PLAIN_HTTP HOME=" + dir.Path() +
                              " XDG_CONFIG_HOME=" + dir.Path();

    auto r = RunPellino(run + " --config " + dir.File("missing.toml"), clean);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.File("missing.toml")), std::string::npos) << r.err;

    // A path given by the variable is as binding as one given by --config: a missing file stops
    // the start.
    r = RunPellino(run, clean + " PELLINO_CONFIG=" + dir.File("missing.toml"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;

    r = RunPellino(run, clean + " PELLINO_PAYLOAD_KEY=short");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("PELLINO_PAYLOAD_KEY must have exactly 32 characters"), std::string::npos) << r.err;

    const std::string file = dir.File("ok.toml");
    TempDir::Write(file, "payload_key = \"" + kKey + "\"\n");
    // With a valid key, the unreadable boolean only warns: the exit status stays 0 and the message
    // still names the variable.
    r = RunPellino(run + " --config " + file, clean + " PELLINO_ALLOW_PLAIN_HTTP=perhaps");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("PELLINO_ALLOW_PLAIN_HTTP"), std::string::npos) << r.err;
}
