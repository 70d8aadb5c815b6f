/*
 * Pins down the JSON form of the app's records, both what is written and what is accepted when
 * reading. Writing keeps member order and can produce either a shared form with enum names and
 * nulls or an engine form with numbers and empty strings. Reading is lenient for single members,
 * where an unusable value leaves the default in place, but strict for the whole text, where a
 * wrong outer shape gives no record. The tests mostly write a record, parse it and compare the
 * text again, or parse hand-written JSON and check the members.
 */
#include <gtest/gtest.h>

#include "app/models/ContactModel.h"
#include "app/models/LPlayerData.h"
#include "app/models/LoginReqModel.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"

using namespace pellino::app;

TEST(Serialization, FieldsAreWrittenInDeclarationOrderWithEnumNamesAndNulls) {
    TableInfoModel t;
    t.LobbyName = "CASH_LUDO_ONLINE_CLASSIC_2_10";
    t.RoomName = "";
    t.MaxPlayer = 2;
    t.game = Game::LUDO;
    t.gameType = GameType::ONLINE;
    t.pinColor = PinColor::blue;
    t.BetAmount = 10;
    // The whole text is compared because order matters as well as content. RoomName was set to an
    // empty string and stays "", while LobbyId was never set and becomes null. Members left alone
    // still appear with their defaults, such as PlayerTTL 120, and the whole-valued bet keeps its
    // decimal as 10.0.
    EXPECT_EQ(ToJson(t),
              R"({"LobbyName":"CASH_LUDO_ONLINE_CLASSIC_2_10","RoomName":"","MaxPlayer":2,"game":"LUDO",)"
              R"("gameType":"ONLINE","gameMode":"CLASSIC","playType":"CASH","pinColor":"blue","BetAmount":10.0,)"
              R"("IsJoinRoom":false,"EvenOddCost":0,"EvenOddCount":0,"MaxTurnSkip":0,"IsEnablePinIndex":false,)"
              R"("IsEvenOddEnable":false,"IsEnableAutoDiceRoll":false,"PlayerTTL":120,"RoomTTL":360,)"
              R"("Plugin":"LudoPlugin","LobbyId":null,"RoomId":null,"TableCharge":null,"Level":0,"IsEnableDiceNumber":false})");
}

TEST(Serialization, EngineModeWritesEnumNumbersAndNullStringsAsEmpty) {
    TableInfoModel t;
    t.game = Game::SNAKE_AND_LADDERS;
    t.pinColor = PinColor::yellow;
    auto j = ToJsonValue(t, JsonMode::Engine);
    // The engine form depends on the numeric values of the enums, so renumbering or inserting a
    // member changes this output even though the shared form would stay the same.
    EXPECT_EQ(j["game"], 2);
    EXPECT_EQ(j["pinColor"], 2);
    EXPECT_EQ(j["playType"], 0);
    EXPECT_EQ(j["LobbyName"], "");
    EXPECT_EQ(j["TableCharge"], "");
    // An object that sorts its keys would begin with BetAmount, so this shows that declaration
    // order is kept here too.
    EXPECT_EQ(j.begin().key(), "LobbyName");
}

TEST(Serialization, NullAndEmptyStringsStayDistinctThroughARoundTrip) {
    LoginReqModel in;
    in.MobNo = "9876543210";
    // An empty string means a value was given, and null means none was. Merging the two would lose
    // that difference on the way back.
    in.Email = "";
    in.Pin = std::nullopt;
    auto out = ParseRecord<LoginReqModel>(ToJson(in));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->MobNo, "9876543210");
    ASSERT_TRUE(out->Email.has_value());
    EXPECT_EQ(*out->Email, "");
    EXPECT_FALSE(out->Pin.has_value());
    EXPECT_FALSE(out->DeviceId.has_value());
}

TEST(Serialization, FullRecordsRoundTrip) {
    UserProfileModel p;
    p.MobNo = "9876543210";
    p.UName = "\xE0\xA4\xB0\xE0\xA4\xB5\xE0\xA4\xBF";  // Devanagari
    p.Coins = 250.5;
    p.FunCoins = 1e6;
    p.userType = UserType::Registered;
    p.IsKYC = true;
    // Nine billion does not fit in 32 bits, so a narrower type anywhere on the path would change
    // it.
    p.MaxWithdrawalAmt = 9'000'000'000LL;
    auto back = ParseRecord<UserProfileModel>(ToJson(p));
    ASSERT_TRUE(back);
    // Comparing the texts covers the members not checked by name.
    EXPECT_EQ(ToJson(*back), ToJson(p));
    EXPECT_EQ(back->UName, p.UName);
    EXPECT_EQ(back->MaxWithdrawalAmt, 9'000'000'000LL);

    std::vector<LPlayerData> seats(2);
    seats[0].UserId = "u1";
    seats[0].IsBot = true;
    seats[1].Pos = 2;
    seats[1].state = PlayerState::WIN;
    // Index 3 is used without resizing because a new seat already holds four pawns, which the last
    // check of this test confirms.
    seats[1].PawnData[3].Position = 56;
    auto list = ParseRecordList<LPlayerData>(ToJson(seats));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(ToJson(*list), ToJson(seats));
    EXPECT_EQ((*list)[1].PawnData[3].Position, 56);
    EXPECT_EQ((*list)[0].PawnData.size(), 4u);
}

TEST(Serialization, ReaderIgnoresUnknownMembersAndKeepsDefaultsForMissingOnes) {
    // The unknown member holds a nested object with a list, so the reader has to skip a whole
    // subtree and still find gameType after it.
    auto t = ParseRecord<TableInfoModel>(R"({"MaxPlayer":2,"Unknown":{"a":[1,2]},"gameType":"private"})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->MaxPlayer, 2);
    EXPECT_EQ(t->gameType, GameType::PRIVATE);  // names match case-insensitively
    EXPECT_EQ(t->PlayerTTL, 120);
    EXPECT_EQ(t->Plugin, "LudoPlugin");
    EXPECT_FALSE(t->LobbyName);
}

TEST(Serialization, ReaderAcceptsNumbersForEnumsAndNumericText) {
    // Values of a neighbouring type are converted: "4" becomes 4, the number 12 becomes the text
    // "12", and 1 becomes true.
    auto t = ParseRecord<TableInfoModel>(
        R"({"game":2,"pinColor":3,"BetAmount":"25.5","MaxPlayer":"4","LobbyName":12,"IsJoinRoom":1})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->game, Game::SNAKE_AND_LADDERS);
    EXPECT_EQ(t->pinColor, PinColor::blue);
    EXPECT_DOUBLE_EQ(t->BetAmount, 25.5);
    EXPECT_EQ(t->MaxPlayer, 4);
    EXPECT_EQ(t->LobbyName, "12");
    EXPECT_TRUE(t->IsJoinRoom);
}

TEST(Serialization, UnusableValuesKeepTheDefault) {
    // Each member is unusable for its own reason: an unknown name, an enum number out of range, a
    // fraction for a whole number, plain text, a number beyond 32 bits, null, and a word for a
    // flag. None of them spoils the rest of the record.
    auto t = ParseRecord<TableInfoModel>(
        R"({"game":"CHESS","pinColor":9,"MaxPlayer":2.5,"Level":"x","RoomTTL":99999999999,"PlayerTTL":null,"IsJoinRoom":"yes"})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->game, Game::NONE);
    EXPECT_EQ(t->pinColor, PinColor::red);
    EXPECT_EQ(t->MaxPlayer, 4);
    EXPECT_EQ(t->Level, 0);
    EXPECT_EQ(t->RoomTTL, 360);
    EXPECT_EQ(t->PlayerTTL, 120);
    EXPECT_FALSE(t->IsJoinRoom);
}

TEST(Serialization, WholeNumbersAtTheEdgesOfTheirTypeAreReadExactlyOrRefused) {
    // The limits of a 64-bit integer cannot be checked through a double: 9223372036854775807
    // rounds up to 2^63, which is out of range. The plain digits must therefore be read exactly,
    // while the exponent form of that number is refused. The lower limit is -2^63, which a double
    // holds exactly, so its exponent form is accepted.
    struct Case { const char* json; std::optional<std::int64_t> expected; } cases[] = {
        {R"("9223372036854775807")", INT64_MAX},
        {R"("-9223372036854775808")", INT64_MIN},
        {R"("9223372036854775808")", std::nullopt},  // rounds to 2^63 as a double
        {R"("-9223372036854775809")", std::nullopt},
        {R"("99999999999999999999")", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"9.223372036854775807e18", std::nullopt},
        {"-9.223372036854775808e18", INT64_MIN},
        {R"("+42")", 42},
        {R"("250.0")", 250},
        {R"("250.5")", std::nullopt},
    };
    for (const auto& c : cases) {
        // Starting from 7 shows that a refused read leaves the target unchanged and does not set
        // it to zero.
        std::int64_t value = 7;
        const bool read = FromJsonValue(Json::parse(c.json), value);
        EXPECT_EQ(read, c.expected.has_value()) << c.json;
        EXPECT_EQ(value, c.expected.value_or(7)) << c.json;
    }
    int small = 7;
    // One above the largest 32-bit value is refused as text and as a decimal, while the lowest
    // value, -2147483648, is still accepted.
    EXPECT_FALSE(FromJsonValue(Json::parse(R"("2147483648")"), small));
    EXPECT_FALSE(FromJsonValue(Json::parse("2147483648.0"), small));
    EXPECT_TRUE(FromJsonValue(Json::parse(R"("-2147483648")"), small));
    EXPECT_EQ(small, INT32_MIN);
    auto profile = ParseRecord<UserProfileModel>(R"({"MinWithdrawalAmt":"9223372036854775808","MaxWithdrawalAmt":"9223372036854775807"})");
    ASSERT_TRUE(profile);
    // Inside a record, the refusal leaves this member at its default of 0, and the member after it
    // is still read.
    EXPECT_EQ(profile->MinWithdrawalAmt, 0);
    EXPECT_EQ(profile->MaxWithdrawalAmt, INT64_MAX);
}

TEST(Serialization, TextThatIsNoRecordParsesAsNothing) {
    for (const char* text : {"", "   ", "null", "not json", "[1,2]", "\"text\"", "{\"a\":", "42"})
        EXPECT_FALSE(ParseRecord<LoginReqModel>(text)) << text;
    for (const char* text : {"", "null", "{}", "{\"a\":1}", "[1"})
        EXPECT_FALSE(ParseRecordList<LPlayerData>(text)) << text;
    // An empty list is a real result and differs from null, which stands for text that is no list.
    auto empty = ParseRecordList<LPlayerData>("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Serialization, NestedListsAndInvalidUtf8) {
    ContactModel c;
    // Filled by position: the second value is WType and the fourth is Gst, as the checks below
    // rely on.
    c.WithdrawalCharges = std::vector<WithdrawalChargesModel>{{2.5f, "UPI", "PERCENT", 18}};
    // The literal is split because a hex escape takes as many hex digits as follow, and the "b" of
    // "byte" would be read as part of it.
    c.BrandName = std::string("bad\xFF" "byte");
    std::string text = ToJson(c);  // must not throw on the broken byte
    auto back = ParseRecord<ContactModel>(text);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->WithdrawalCharges);
    ASSERT_EQ(back->WithdrawalCharges->size(), 1u);
    EXPECT_EQ((*back->WithdrawalCharges)[0].WType, "UPI");
    EXPECT_FLOAT_EQ((*back->WithdrawalCharges)[0].Gst, 18);
    EXPECT_FALSE(ContactModel{}.WithdrawalCharges);
    EXPECT_EQ(ToJsonValue(ContactModel{}, JsonMode::Shared)["WithdrawalCharges"], nullptr);
}
