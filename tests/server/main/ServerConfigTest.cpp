/*
 * Checks how settings from a TOML file and the environment become a server config, and which of
 * them stop the start. Two stages are kept apart: Load gives no config and fills error when a
 * value can't be used, while Refusal looks at a loaded config and returns a reason, or an empty
 * string when the server may start. Environment values go in through EnvOf, so the tests don't
 * touch the real process environment.
 */
#include "main/ServerConfig.h"

#include <gtest/gtest.h>

#include "main/Seed.h"
#include "store/SqliteStore.h"
#include "support/TempDir.h"

using namespace pellino::server;

namespace {
// The lambda keeps its own copy of the map, so it stays usable after the argument is gone. A name
// not in the map gives nullopt, which differs from a variable set to an empty string.
ServerConfig::Env EnvOf(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}
// 32 characters, the length Refusal insists on; the refusal table cuts one off to get 31.
const std::string kKey = "0123456789abcdef0123456789abcdef";
}  // namespace

TEST(ServerConfig, FileThenEnvironment) {
    TempDir dir;
    TempDir::Write(dir.File("s.toml"), R"(
listen = "127.0.0.1:7000"
payload_key = "from-the-file-000000000000000000"
pin_iterations = 5000
[welcome]
fun_coins = 123
[bets]
default = [5, 15]
CASH_LUDO_ONLINE_CLASSIC_2 = [10, 20]
[contact]
BrandName = "Test <Brand>"
[[plans]]
id = 9
name = "Big"
price = "999"
coins = 1200
)");
    std::string error;
    // Both variables name settings the file also holds, and the environment has to win: port 7100
    // over 7000, kKey over the file's key.
    auto c = ServerConfig::Load(dir.File("s.toml"), EnvOf({{"PELLINO_SERVER_LISTEN", "127.0.0.1:7100"}, {"PELLINO_PAYLOAD_KEY", kKey}}), error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->Port, 7100);
    EXPECT_EQ(c->PayloadKey, kKey);
    EXPECT_EQ(c->Settings.PinIterations, 5000);
    EXPECT_EQ(c->Settings.WelcomeFunCoins, 123);
    EXPECT_EQ(c->Settings.DefaultBets, (std::vector<std::int64_t>{5, 15}));
    EXPECT_EQ(c->Bets["CASH_LUDO_ONLINE_CLASSIC_2"], (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(c->Refusal(), "");

    // Seeding writes the catalogues and the contact record with this server's addresses.
    c->Settings.PublicUrl = "http://127.0.0.1:7100/";
    auto store = SqliteStore::Open(dir.File("db"), error);
    ASSERT_TRUE(store) << error;
    SeedStore(*store, *c);
    auto contact = nlohmann::json::parse(*store->Setting("contact"));
    EXPECT_EQ(contact["BrandName"], "Test <Brand>");
    EXPECT_EQ(contact["BaseUrl"], "http://127.0.0.1:7100/");
    // Derived from PublicUrl, not from the file: the address set above plus rules/.
    EXPECT_EQ(contact["GameRuleUrl"], "http://127.0.0.1:7100/rules/");
    EXPECT_EQ(contact["WithdrawalCharges"].size(), 3u);
    EXPECT_EQ(store->Plans().size(), 1u);
    EXPECT_EQ(store->BetsOf("CASH_LUDO_ONLINE_CLASSIC_2").size(), 2u);
}

TEST(ServerConfig, RefusesUnsafeOrBrokenSettings) {
    std::string error;
    struct Case {
        std::map<std::string, std::string> env;
        const char* refusal;  // part of the reason; nullptr: Load itself fails
    } cases[] = {
        {{}, "no payload key"},
        {{{"PELLINO_PAYLOAD_KEY", kKey.substr(1)}}, "exactly 32"},
        {{{"PELLINO_PAYLOAD_KEY", kKey}, {"PELLINO_SERVER_LISTEN", "0.0.0.0:80"}}, "without TLS"},
        {{{"PELLINO_PAYLOAD_KEY", kKey}, {"PELLINO_SERVER_ADMIN_PASSWORD", "short"}}, "admin_password"},
        {{{"PELLINO_PAYLOAD_KEY", kKey}, {"PELLINO_SERVER_TLS_CERT", "c.pem"}}, "go together"},
        {{{"PELLINO_SERVER_LISTEN", "nonsense"}}, nullptr},
        {{{"PELLINO_SERVER_PIN_ITERATIONS", "0"}}, nullptr},
        {{{"PELLINO_SERVER_ALLOW_INSECURE_PUBLIC", "maybe"}}, nullptr},
    };
    // The rows with a refusal text load fine and are turned down only by Refusal, so a missing key
    // or a lone certificate is no parse error. The last three hold values that can't be used at
    // all, and Load gives nothing.
    for (const auto& c : cases) {
        auto config = ServerConfig::Load(std::nullopt, EnvOf(c.env), error);
        if (!c.refusal) {
            EXPECT_FALSE(config) << error;
            continue;
        }
        ASSERT_TRUE(config) << error;
        EXPECT_NE(config->Refusal().find(c.refusal), std::string::npos) << config->Refusal();
    }
    // The address refused without TLS in the table passes once the switch allows it.
    auto open = ServerConfig::Load(std::nullopt, EnvOf({{"PELLINO_PAYLOAD_KEY", kKey}, {"PELLINO_SERVER_LISTEN", "0.0.0.0:80"},
                                                        {"PELLINO_SERVER_ALLOW_INSECURE_PUBLIC", "true"}}), error);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->Refusal(), "");
    TempDir dir;
    TempDir::Write(dir.File("bad.toml"), "listen = [");
    EXPECT_FALSE(ServerConfig::Load(dir.File("bad.toml"), EnvOf({}), error));
    EXPECT_NE(error.find("bad.toml"), std::string::npos);
}

TEST(ServerConfig, ListenAddressForms) {
    ServerConfig c;
    // Port 0 is valid: the system then picks a free port.
    EXPECT_TRUE(c.SetListen("127.0.0.1:0"));
    EXPECT_TRUE(c.IsLoopback());
    EXPECT_TRUE(c.SetListen("[::1]:8080"));
    EXPECT_EQ(c.Host, "::1");
    EXPECT_EQ(c.Port, 8080);
    EXPECT_TRUE(c.IsLoopback());
    // In turn: nothing at all, no port, no host, a port above 65535, a stray letter after the
    // digits, and no colon after the bracket.
    for (const char* bad : {"", "127.0.0.1", ":80", "host:99999", "host:8x", "[::1]8080"}) EXPECT_FALSE(c.SetListen(bad)) << bad;
}

TEST(ServerConfig, UpdatePackageFromFileAndEnvironment) {
    TempDir dir;
    TempDir::Write(dir.File("s.toml"), "[update]\npackage = \"/srv/pellino_1.0_amd64.deb\"\n");
    std::string error;
    auto c = ServerConfig::Load(dir.File("s.toml"), EnvOf({}), error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->Update.Package, "/srv/pellino_1.0_amd64.deb");
    // With no signature configured the path is the package path plus .sig. Without a package it is
    // empty, not a bare .sig, as the last check shows.
    EXPECT_EQ(c->Update.SignaturePath(), "/srv/pellino_1.0_amd64.deb.sig");
    auto e = ServerConfig::Load(dir.File("s.toml"), EnvOf({{"PELLINO_SERVER_UPDATE_PACKAGE", "/a/p.deb"},
                                                           {"PELLINO_SERVER_UPDATE_SIGNATURE", "/b/p.sig"}}), error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(e->Update.Package, "/a/p.deb");
    EXPECT_EQ(e->Update.SignaturePath(), "/b/p.sig");
    EXPECT_EQ(ServerConfig{}.Update.SignaturePath(), "");
}

TEST(ServerConfig, TableSettingsAreReadAndCheckedForRange) {
    TempDir dir;
    TempDir::Write(dir.File("t.toml"), R"(
[tables]
player_ttl = 45
ready_time = 0
emoji_cost = 2.5
even_odd_cost = 10
even_odd_count = 4
dice_number_choice = true
points_by_rank = [20, 8]
)");
    std::string error;
    auto c = ServerConfig::Load(dir.File("t.toml"), EnvOf({{"PELLINO_PAYLOAD_KEY", kKey}}), error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->Tables.PlayerTtl, 45);
    EXPECT_EQ(c->Tables.ReadyTime, 0);
    // Costs are kept in hundredths: 2.5 in the file becomes 250 and 10 becomes 1000, whether
    // written as a float or an integer.
    EXPECT_EQ(c->Tables.EmojiCost, 250);
    EXPECT_EQ(c->Tables.EvenOddCost, 1000);
    EXPECT_EQ(c->Tables.EvenOddCount, 4);
    EXPECT_TRUE(c->Tables.DiceNumberChoice);
    EXPECT_EQ(c->Tables.PointsByRank, (std::vector<int>{20, 8}));
    EXPECT_EQ(c->Tables.TableActionTime, 15);  // untouched keys keep their defaults

    // A negative time, text where a number belongs, an action time of 1, and one bad entry in an
    // otherwise good list. Each has to stop Load with a message naming the table.
    for (const char* bad : {"[tables]\nplayer_ttl = -1\n", "[tables]\nemoji_cost = \"one\"\n", "[tables]\naction_time = 1\n",
                            "[tables]\npoints_by_rank = [10, -2]\n"}) {
        TempDir::Write(dir.File("bad.toml"), bad);
        EXPECT_FALSE(ServerConfig::Load(dir.File("bad.toml"), EnvOf({{"PELLINO_PAYLOAD_KEY", kKey}}), error)) << bad;
        EXPECT_NE(error.find("tables"), std::string::npos) << error;
    }
}
