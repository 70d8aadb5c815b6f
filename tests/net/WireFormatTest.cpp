/*
 * Fixes the exact text that requests and records have on the wire. Records are built in code,
 * turned to JSON, and in most request checks passed through encryption and back before being
 * compared with a literal. Because whole texts are compared, member order, nulls, number forms and
 * escaping all count. Join requests nest JSON texts inside JSON texts, so the expected strings are
 * assembled from the inner ones by the same quoting.
 */
#include <gtest/gtest.h>

#include "net/wire/PayloadCipher.h"
#include "net/wire/RoomRecords.h"
#include "net/wire/RoomRequests.h"
#include "net/wire/RpcRecords.h"
#include "net/wire/WireCodec.h"

using namespace pellino;
using namespace pellino::net;

namespace {
// Fields not set here appear in the expected text with the record's defaults, such as PlayerTTL
// 120, RoomTTL 360 and the plugin name. A change of a default therefore breaks the join tests as
// well.
app::TableInfoModel OnlineTable() {
    app::TableInfoModel t;
    t.LobbyName = "CASH_LUDO_ONLINE_CLASSIC_2_10";
    t.RoomName = "CASH_LUDO_ONLINE_CLASSIC_10";
    t.MaxPlayer = 2;
    t.game = app::Game::LUDO;
    t.gameType = app::GameType::ONLINE;
    t.pinColor = app::PinColor::green;
    t.BetAmount = 10;
    return t;
}
// The PIN is filled in on purpose: the expected profile has it empty, which proves it is removed
// and not merely unset.
app::UserProfileModel Profile() {
    app::UserProfileModel p;
    p.MobNo = "9876543210";
    p.Pin = "1234";
    p.UName = "Asha";
    p.UserId = "42";
    p.Coins = 250.5;
    p.userType = app::UserType::Registered;
    p.IsActive = true;
    return p;
}
// The engine form of the two records above, as the room server reads them.
const std::string kTableEngine =
    R"({"LobbyName":"CASH_LUDO_ONLINE_CLASSIC_2_10","RoomName":"CASH_LUDO_ONLINE_CLASSIC_10","MaxPlayer":2,)"
    R"("game":1,"gameType":1,"gameMode":0,"playType":0,"pinColor":1,"BetAmount":10.0,"IsJoinRoom":false,)"
    R"("EvenOddCost":0,"EvenOddCount":0,"MaxTurnSkip":0,"IsEnablePinIndex":false,"IsEvenOddEnable":false,)"
    R"("IsEnableAutoDiceRoll":false,"PlayerTTL":120,"RoomTTL":360,"Plugin":"LudoPlugin","LobbyId":"",)"
    R"("RoomId":"","TableCharge":"","Level":0,"IsEnableDiceNumber":false})";
// The PIN stays on the device; the rest of the profile is the room's.
const std::string kProfileEngine =
    R"({"MobNo":"9876543210","PPic":"","Pin":"","UName":"Asha","UserId":"42","CountryId":"0","Earnings":"0",)"
    R"("Coins":250.5,"FunCoins":0.0,"GWon":"0","WinR":"0%","TwoPWin":"0","FourPWin":"0","PvtTblWin":"0",)"
    R"("IsKYC":false,"userType":1,"IsActive":true,"RefferalCode":"","FcmToken":"","MinWithdrawalAmt":0,)"
    R"("MaxWithdrawalAmt":0})";
// These members also exist in the profile, with other values. The two records travel side by side
// and are not merged.
const std::string kHudEngine =
    R"({"Earnings":"0","GWon":"3","WinR":"50%","TwoPWin":"1","FourPWin":"2","PvtTblWin":"0"})";

app::HudDataModel Hud() {
    app::HudDataModel h;
    h.Earnings = "0";
    h.GWon = "3";
    h.WinR = "50%";
    h.TwoPWin = "1";
    h.FourPWin = "2";
    h.PvtTblWin = "0";
    return h;
}

// JSON text of a string as it appears inside another JSON text.
std::string Quoted(const std::string& json) {
    // Encoding a text as a JSON string adds the outer quotes and escapes the inner ones. Applied
    // twice, as for a table inside the options inside a join map, a quote first becomes \" and
    // then \\\".
    return app::ToJson(json);
}

// A failed decryption returns a marker that equals no expected text, so the comparison fails with
// a readable message instead of reading an empty result.
std::string RoundTrip(const std::string& plain) {
    auto cipher = PayloadCipher::Create("0123456789abcdef0123456789ABCDEF");
    auto text = DecryptPayload(*cipher, cipher->Encrypt(plain));
    return text ? *text : std::string("<undecryptable>");
}
}  // namespace

TEST(WireFormat, JoinRequestsOfEachKind) {
    // The same options go into the random and the create case, so they are compared on their own
    // first; a mistake there then shows without the extra layer of escapes.
    const auto options = RoomRequests::ForTable(OnlineTable(), Profile(), Hud());
    const std::string optionsText =
        R"({"MaxPlayers":2,"PlayerTtl":120,"EmptyRoomTtl":360,"CustomRoomProperties":{"TableInfo":)" +
        Quoted(kTableEngine) + R"(},"PlayerProperties":{"profile":)" + Quoted(kProfileEngine) + R"(,"HudData":)" +
        Quoted(kHudEngine) + "}}";
    EXPECT_EQ(app::ToJson(options), optionsText);

    // Each kind of join carries its own Method number, from 1 for create to 4 for rejoin, while
    // leaving has none. An unset name is written as null, as in "random", but a given empty text
    // stays "" as in "known". Options for a known room leave the sizes at 0 and the room
    // properties null, and still describe the player.
    struct Case {
        const char* what;
        StringMap body;
        std::string expected;
    } cases[] = {
        {"random", RoomRequests::JoinRandomRoom("CASH_LUDO_ONLINE_CLASSIC_2_10", "LudoPlugin", options, true),
         R"({"lobby":"CASH_LUDO_ONLINE_CLASSIC_2_10","roomName":null,"Plugin":"LudoPlugin","IsPublicRoom":"True","roomOptions":)" +
             Quoted(optionsText) + R"(,"Method":"2"})"},
        {"create", RoomRequests::JoinOrCreateRoom("PRIVATE", "123456", "LudoPlugin", options, false),
         R"({"lobby":"PRIVATE","roomName":"123456","Plugin":"LudoPlugin","IsPublicRoom":"False","roomOptions":)" +
             Quoted(optionsText) + R"(,"Method":"1"})"},
        {"known",
         RoomRequests::JoinRoom("", "", "L7", "R9", "SnakeAndLadderPlugin",
                                RoomRequests::ForKnownRoom(Profile(), Hud())),
         R"({"lobby":"","roomName":"","LobbyId":"L7","RoomId":"R9","Plugin":"SnakeAndLadderPlugin","roomOptions":)" +
             Quoted(
                 R"({"MaxPlayers":0,"PlayerTtl":0,"EmptyRoomTtl":0,"CustomRoomProperties":null,"PlayerProperties":{"profile":)" +
                 Quoted(kProfileEngine) + R"(,"HudData":)" + Quoted(kHudEngine) + "}}") +
             R"(,"Method":"3"})"},
        {"rejoin", RoomRequests::ReJoinRoom("L7", "R9"), R"({"LobbyId":"L7","RoomId":"R9","Method":"4"})"},
        {"leave", RoomRequests::LeaveRoom(std::nullopt, std::nullopt), R"({"LobbyId":null,"RoomId":null})"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundTrip(app::ToJson(c.body)), c.expected) << c.what;
}

TEST(WireFormat, EnvelopeBroadcastAndActor) {
    BaseDataModel rpc;
    rpc.Type = RequestType::RPC;
    rpc.RoomId = "R9";
    rpc.LobbyId = "L7";
    rpc.Method = "getprofile";
    // The body is placed in the envelope as JSON, not as a quoted text, unlike the options of a
    // join.
    rpc.Data = app::ToRawJson(StringMap{{"UserId", "42"}});
    EXPECT_EQ(RoundTrip(app::ToJson(rpc)),
              R"({"Type":"RPC","RoomId":"R9","LobbyId":"L7","Method":"getprofile","Message":null,)"
              R"("Data":{"UserId":"42"},"Status":false,"ActionCode":0})");

    BaseDataModel event;
    event.Type = RequestType::EVENT;
    event.Method = "5";
    event.ActionCode = 3;
    CreatePvtTblReqModel body;  // any record as the body
    // This record writes its game by name, whereas the table record above writes the same kind of
    // value as a number.
    body.Game = app::Game::SNAKE_AND_LADDERS;
    body.UserId = "";
    body.BetAmount = 2.5;
    body.Players = 4;
    event.Data = app::ToRawJson(body);
    EXPECT_EQ(
        RoundTrip(app::ToJson(event)),
        R"({"Type":"EVENT","RoomId":null,"LobbyId":null,"Method":"5","Message":null,)"
        R"("Data":{"Game":"SNAKE_AND_LADDERS","UserId":"","BetAmount":2.5,"Players":4},"Status":false,"ActionCode":3})");

    BroadcastDataModel chat;
    chat.RoomId = "R9";
    chat.LobbyId = "L7";
    chat.Method = "ChatMessage";
    // The input holds a real newline, and the expected raw literal holds a backslash and an n. The
    // entry without a value is kept as null and not dropped.
    chat.Data = app::ToRawJson(StringMap{{"Msg", "hi \"all\"\n"}, {"Empty", std::nullopt}});
    EXPECT_EQ(RoundTrip(app::ToJson(chat)),
              R"({"RoomId":"R9","LobbyId":"L7","Method":"ChatMessage","Data":{"Msg":"hi \"all\"\n","Empty":null}})");

    // Whole coordinates are still written with a decimal, so 0 becomes 0.0.
    Actor actor{"42", "203.0.113.7", 0, 0, "dev-1"};
    EXPECT_EQ(RoundTrip(app::ToJson(actor)),
              R"({"UserId":"42","IpAddress":"203.0.113.7","Lat":0.0,"Long":0.0,"DeviceId":"dev-1"})");
}

// A whole number keeps ".0", and exponents start at 1e15 upwards and are in use at 1e-5, while
// 1e14 and 0.001 are still written out. The sum of 0.1 and 0.2 keeps all the digits needed to read
// back the same double.
TEST(WireFormat, NumbersInInvariantForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0, "0.0"},
                 {10, "10.0"},
                 {250.5, "250.5"},
                 {-0.25, "-0.25"},
                 {0.001, "0.001"},
                 {1e14, "100000000000000.0"},
                 {1e15, "1e+15"},
                 {1e-5, "1e-05"},
                 {123456.789, "123456.789"},
                 {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : cases) EXPECT_EQ(app::ToJson(c.value), c.text) << c.value;
    EXPECT_EQ(app::ToJson(2.5f), "2.5");
    EXPECT_EQ(app::ToJson(0.1f), "0.1");  // a float field is written with a float's digits
    // Nine billion does not fit in 32 bits, so this catches a narrowing on the way to text.
    EXPECT_EQ(app::ToJson(std::int64_t{9'000'000'000}), "9000000000");
}

TEST(WireFormat, StringsAreEscapedAndBrokenUtf8IsReplaced) {
    EXPECT_EQ(app::ToJson(std::string("a\"b\\c\x01\t")), R"("a\"b\\c\u0001\t")");
    EXPECT_EQ(app::ToJson(std::string("\xE0\xA4\xB0")), "\"\xE0\xA4\xB0\"");  // Devanagari kept as is
    // FF can never start a character, and C3 needs a second byte that is missing at the end. Each
    // is replaced by one U+FFFD, the bytes EF BF BD, and the letters between them survive.
    EXPECT_EQ(app::ToJson(std::string("x\xFFy\xC3")), "\"x\xEF\xBF\xBDy\xEF\xBF\xBD\"");
    // The three bytes would form U+D800, which UTF-8 does not allow. They are replaced byte by
    // byte, hence three marks and not one.
    EXPECT_EQ(app::ToJson(std::string("\xED\xA0\x80")), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");  // surrogate
}
