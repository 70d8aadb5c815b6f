/*
 * Checks how incoming payloads are read when they are incomplete, oddly typed or broken. Reading
 * is lenient inside a record, where a bad field falls back to its default, and strict around it,
 * where a payload that is no JSON object gives nothing. An envelope's body stays as text until it
 * is parsed in a second step into the record wanted.
 */
#include <gtest/gtest.h>

#include "net/wire/PayloadCipher.h"
#include "net/wire/RoomRecords.h"
#include "net/wire/RpcRecords.h"
#include "net/wire/WireCodec.h"

using namespace pellino;
using namespace pellino::net;

// Unknown members such as Extra are passed over, and members may come in any order.
TEST(WireReader, EnvelopeKeepsItsBodyAndNullsDistinct) {
    auto env = app::ParseRecord<BaseDataModel>(
        R"({"Extra":[1,{"x":2}],"Method":"GetProfile","Type":"RPC","Status":true,"Message":"",)"
        R"("Data":{"UserId":"42","Coins":"250.5","Nested":{"a":[1,2]}},"RoomId":null})");
    ASSERT_TRUE(env);
    EXPECT_EQ(env->Type, RequestType::RPC);
    EXPECT_EQ(env->Method, "GetProfile");
    EXPECT_TRUE(env->Status);
    ASSERT_TRUE(env->Message);  // "" is not null
    EXPECT_EQ(*env->Message, "");
    EXPECT_FALSE(env->RoomId);
    EXPECT_FALSE(env->LobbyId);  // missing keeps the default
    EXPECT_EQ(env->Data.Text, R"({"UserId":"42","Coins":"250.5","Nested":{"a":[1,2]}})");
    // Coins arrives as a quoted number and is still read into the numeric field; members the
    // target record lacks do not prevent the read.
    auto balance = app::ParseRecord<UserCoinBalanceResModel>(env->Data);
    ASSERT_TRUE(balance);
    EXPECT_DOUBLE_EQ(balance->Coins, 250.5);

    auto noBody = app::ParseRecord<BaseDataModel>(R"({"Method":"x"})");
    ASSERT_TRUE(noBody);
    EXPECT_TRUE(noBody->Data.IsNull());
    // A missing body yields no record at all, so a caller can tell it from a body full of
    // defaults.
    EXPECT_FALSE(app::ParseRecord<UserCoinBalanceResModel>(noBody->Data));
}

TEST(WireReader, WrongTypesKeepDefaults) {
    // Every member of the wrong kind: the record is still read, each field keeps its default.
    auto env = app::ParseRecord<BaseDataModel>(
        R"({"Type":"SOMETHING","RoomId":{"a":1},"Method":[1],"Status":"maybe","ActionCode":"x","Message":true})");
    ASSERT_TRUE(env);
    EXPECT_EQ(env->Type, RequestType::RPC);
    EXPECT_FALSE(env->RoomId);
    EXPECT_FALSE(env->Method);
    EXPECT_FALSE(env->Status);
    EXPECT_EQ(env->ActionCode, 0);
    EXPECT_FALSE(env->Message);

    // The list closes up over the skipped entry, so the record with UserId 2 moves from position 2
    // to position 1.
    auto board = app::ParseRecord<LeaderboardDataModel>(
        R"({"Img":"a.png","LeaderBoardData":[{"UserId":"1","Rank":"1"},"junk",{"UserId":"2"}]})");
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->LeaderBoardData);
    ASSERT_EQ(board->LeaderBoardData->size(), 2u);  // the entry that is no record is skipped
    EXPECT_EQ((*board->LeaderBoardData)[1].UserId, "2");

    // A quoted whole number is accepted, but 3.5 is not rounded and null does not become 0; both
    // are left out.
    auto statuses = app::ParseRecordList<int>(R"([1,"2",3.5,null,4])");
    ASSERT_TRUE(statuses);
    EXPECT_EQ(*statuses, (std::vector<int>{1, 2, 4}));
}

TEST(WireReader, JoinMapsReadInDocumentOrder) {
    auto cipher = PayloadCipher::Create("0123456789abcdef0123456789ABCDEF");
    ASSERT_TRUE(cipher);
    // The map keeps insertion order and its null entry, and the comparison covers both.
    StringMap join{{"lobby", "L"}, {"roomName", std::nullopt}, {"IsPublicRoom", "True"}, {"Method", "2"}};
    auto back = DecodeMapPayload(*cipher, EncodePayload(*cipher, join));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, join);
    // Values that are no strings are kept as their text rather than lost.
    auto loose = DecodeMapPayload(*cipher, cipher->Encrypt(R"({"a":1,"b":true,"c":{"x":1}})"));
    ASSERT_TRUE(loose);
    EXPECT_EQ(*loose->Find("a"), "1");
    EXPECT_EQ(*loose->Find("b"), "True");
    EXPECT_EQ(*loose->Find("c"), R"({"x":1})");
    // A null pointer means the name is absent, which differs from a name that is present with a
    // null value.
    EXPECT_EQ(loose->Find("d"), nullptr);
}

TEST(WireReader, UndecryptableOrUnparsableArgumentsYieldNothing) {
    auto cipher = PayloadCipher::Create("0123456789abcdef0123456789ABCDEF");
    ASSERT_TRUE(cipher);
    // The encrypted cases decrypt properly and fail afterwards: one is not JSON, two are valid
    // JSON but not objects, and the last has a stray byte.
    const std::string cases[] = {
        "",
        "%%%",
        cipher->Encrypt("not json"),
        cipher->Encrypt("[1,2]"),
        cipher->Encrypt("null"),
        cipher->Encrypt("{\"Method\":\"x\"\xFF}"),  // not UTF-8
    };
    for (const auto& c : cases) EXPECT_FALSE(DecodePayload<BaseDataModel>(*cipher, c)) << c;
    EXPECT_FALSE(DecodeMapPayload(*cipher, cipher->Encrypt("[]")));
}
