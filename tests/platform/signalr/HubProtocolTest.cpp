/*
 * Feeds literal JSON frames to the parser and checks which part of the returned frame each one
 * fills: the keep-alive flag, a single call result, or the cursor, groups token, flags,
 * invocations and results of a persistent frame. Text that is no usable frame must give an empty
 * return. The lookup key made from a hub and method name is tested on its own.
 */
#include "platform/signalr/HubProtocol.h"

#include <gtest/gtest.h>

using pellino::platform::signalr::HubProtocol;

TEST(HubProtocol, ReadsEachKindOfServerFrame) {
    auto keepAlive = HubProtocol::ParseServerFrame("{}");
    ASSERT_TRUE(keepAlive);
    EXPECT_TRUE(keepAlive->keepAlive);

    // A void result has only its id; numeric ids come back as text.
    auto voidResult = HubProtocol::ParseServerFrame(R"({"I":7})");
    ASSERT_TRUE(voidResult && voidResult->result);
    EXPECT_EQ(voidResult->result->id, "7");
    EXPECT_TRUE(voidResult->result->result.is_null());
    EXPECT_FALSE(voidResult->result->error);

    auto hubError = HubProtocol::ParseServerFrame(R"({"I":"3","E":"no","H":true,"D":{"x":1}})");
    ASSERT_TRUE(hubError && hubError->result);
    EXPECT_EQ(hubError->result->error, "no");
    EXPECT_TRUE(hubError->result->hubError);
    EXPECT_EQ(hubError->result->errorData["x"], 1);

    // Three entries in M give one invocation and one result: the middle one, with P and no R,
    // lands in neither list.
    auto persistent = HubProtocol::ParseServerFrame(
        R"({"C":"d-1|A,2","G":"g","S":1,"M":[{"H":"Event","M":"Go","A":["a"]},{"I":"P|1","P":{"I":"1","D":5}},{"I":"4","R":9}]})");
    ASSERT_TRUE(persistent);
    EXPECT_EQ(persistent->cursor, "d-1|A,2");
    EXPECT_EQ(persistent->groupsToken, "g");
    EXPECT_TRUE(persistent->init);
    ASSERT_EQ(persistent->invocations.size(), 1u);
    EXPECT_EQ(persistent->invocations[0].method, "Go");
    ASSERT_EQ(persistent->results.size(), 1u);
    EXPECT_EQ(persistent->results[0].result, 9);

    // The cursor counts only when M is there.
    auto noMessages = HubProtocol::ParseServerFrame(R"({"C":"c","T":1})");
    ASSERT_TRUE(noMessages);
    EXPECT_FALSE(noMessages->cursor);
    EXPECT_TRUE(noMessages->shuttingDown);

    for (const char* bad : {"", "nul", "[]", "3", R"({"M":{}})", R"({"I":[1]})"}) {
        EXPECT_FALSE(HubProtocol::ParseServerFrame(bad)) << bad;
    }
}

TEST(HubProtocol, KeysIgnoreCase) {
    EXPECT_EQ(HubProtocol::Key("Event", "OnRoomJoined"), HubProtocol::Key("event", "onroomjoined"));
    // Both pairs join to the same letters, "eventa", so the key has to keep the boundary between
    // hub and method.
    EXPECT_NE(HubProtocol::Key("Event", "a"), HubProtocol::Key("Even", "ta"));
}
