/*
 * Tests RoomManager alone, without hub, store or network. Users are plain numbers, connections are
 * plain strings, and the time is passed to the calls as a number of seconds, so a test moves
 * through time by choosing arguments. Joins return the room together with what happened on the
 * way, such as Created, LeftRoomId or a Message. Seats and empty rooms end only when Expire is
 * called with a late enough time.
 */
#include "rooms/RoomManager.h"

#include <gtest/gtest.h>

using namespace pellino::server;

namespace {
struct Rooms : ::testing::Test {
    // Room ids count up as "id1", "id2" and so on, so two rooms in one test never share an id.
    int next = 0;
    RoomManager rooms{[this] { return "id" + std::to_string(++next); }};
    RoomRequest Request(const std::string& lobby, int maxPlayers = 2, const std::string& room = "") {
        RoomRequest r;
        r.LobbyName = lobby;
        r.RoomName = room;
        r.Plugin = "LudoPlugin";
        r.MaxPlayers = maxPlayers;
        r.PlayerTtl = 30;
        r.EmptyRoomTtl = 60;
        return r;
    }
};
}  // namespace

TEST_F(Rooms, RandomJoinFillsAnOpenRoomBeforeMakingANewOne) {
    auto lobby = "CASH_LUDO_ONLINE_CLASSIC_2_10";
    auto a = rooms.JoinRandom(1, "c1", Request(lobby), 0);
    ASSERT_TRUE(a.Joined);
    EXPECT_TRUE(a.Created);
    // No name was asked for, so the manager makes one. It has to be long, because a short name
    // stands for a private table's code when a game is resumed.
    EXPECT_GE(a.Joined->Name.size(), 11u);
    std::string first = a.Joined->Id;
    auto b = rooms.JoinRandom(2, "c2", Request(lobby), 1);
    ASSERT_TRUE(b.Joined);
    EXPECT_EQ(b.Joined->Id, first);
    auto c = rooms.JoinRandom(3, "c3", Request(lobby), 2);  // first room is full now
    ASSERT_TRUE(c.Joined);
    EXPECT_NE(c.Joined->Id, first);
    EXPECT_EQ(rooms.Connections(first).size(), 2u);
    // Another lobby, another pool.
    auto d = rooms.JoinRandom(4, "c4", Request("FUN_LUDO_ONLINE_CLASSIC_2_10"), 3);
    EXPECT_NE(d.Joined->Id, c.Joined->Id);
    // The mode is counted across lobbies: two players in the full room, one in the second and one
    // in the FUN lobby make 4.
    EXPECT_EQ(rooms.PlayersInMode("CLASSIC"), 4);
    EXPECT_EQ(rooms.PlayersInMode("QUICK"), 0);
    // The full room does not count as waiting; only the second one does, where user 3 sits alone.
    EXPECT_EQ(rooms.Waiting(lobby), 1);
}

TEST_F(Rooms, NamedRoomsAreCreatedOnceAndRefuseWhenFull) {
    auto a = rooms.JoinOrCreate(1, "c1", Request("PRIVATE", 2, "123456"), 0);
    ASSERT_TRUE(a.Joined && a.Created);
    // With both ids empty the room is found by its name. The joiner sends 0 for MaxPlayers, as it
    // does not know the size.
    auto b = rooms.JoinKnown(2, "c2", "", "", Request("PRIVATE", 0, "123456"), 1);
    ASSERT_TRUE(b.Joined);
    EXPECT_EQ(b.Joined->Id, a.Joined->Id);
    EXPECT_EQ(b.Joined->MaxPlayers, 2);  // the room keeps the creator's options
    auto c = rooms.JoinKnown(3, "c3", "", "", Request("PRIVATE", 0, "123456"), 2);
    EXPECT_FALSE(c.Joined);
    EXPECT_EQ(c.Message, "Room is full");
    // JoinKnown never creates: an unknown name is refused, and so is the right room id under a
    // wrong lobby id.
    EXPECT_FALSE(rooms.JoinKnown(3, "c3", "", "", Request("PRIVATE", 0, "999"), 2).Joined);
    EXPECT_FALSE(rooms.JoinKnown(3, "c3", "wrong-lobby", a.Joined->Id, Request("PRIVATE"), 2).Joined);
}

TEST_F(Rooms, AUserIsInOneRoomAtATime) {
    auto a = rooms.JoinOrCreate(1, "c1", Request("L", 4, "first-room-1"), 0);
    std::string first = a.Joined->Id;
    auto b = rooms.JoinOrCreate(1, "c1", Request("L", 4, "second-room"), 1);
    ASSERT_TRUE(b.LeftRoomId);
    EXPECT_EQ(*b.LeftRoomId, first);
    // The room that was left stays findable without members, since it closes only after its
    // EmptyRoomTtl.
    EXPECT_EQ(rooms.Find(first)->Members.size(), 0u);
    EXPECT_EQ(rooms.RoomOf(1)->Id, b.Joined->Id);
}

TEST_F(Rooms, LostSeatsAreKeptForPlayerTtlAndEmptyRoomsCloseAfterTheirTtl) {
    auto a = rooms.JoinRandom(1, "c1", Request("L"), 0);
    rooms.JoinRandom(2, "c2", Request("L"), 0);
    std::string id = a.Joined->Id, lobbyId = a.Joined->LobbyId;
    // Lost at 100 with a PlayerTtl of 30, the seat is free from 130 on, so 129 is the last second
    // to return. The second loss at 200 ends exactly at 230.
    rooms.ConnectionLost("c1", 100);
    EXPECT_TRUE(rooms.Expire(129).empty());
    auto back = rooms.ReJoin(1, "c1b", lobbyId, id, 129);  // within PlayerTtl
    ASSERT_TRUE(back.Joined);
    // The new connection takes the old seat, still ahead of c2, and "c1" is gone from the list.
    EXPECT_EQ(rooms.Connections(id), (std::vector<std::string>{"c1b", "c2"}));
    rooms.ConnectionLost("c1b", 200);
    auto gone = rooms.Expire(230);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].User, 1);
    EXPECT_FALSE(rooms.ReJoin(1, "c1c", lobbyId, id, 231).Joined);  // seat given up
    EXPECT_FALSE(rooms.ReJoin(3, "c3", lobbyId, id, 231).Joined);   // never a member
    // The last member leaves: the room closes EmptyRoomTtl later.
    ASSERT_TRUE(rooms.Leave(2, lobbyId, id, 300));
    EXPECT_FALSE(rooms.Leave(2, lobbyId, id, 300));
    // Emptied at 300 with an EmptyRoomTtl of 60, the room survives 359 and closes at 360.
    rooms.Expire(359);
    EXPECT_TRUE(rooms.Find(id));
    rooms.Expire(360);
    EXPECT_FALSE(rooms.Find(id));
}

TEST_F(Rooms, RequestsAreClampedAndSwitchMovesToAnotherRoom) {
    auto r = Request("L", 1000);
    r.PlayerTtl = -5;
    r.EmptyRoomTtl = 1 << 30;
    auto a = rooms.JoinRandom(1, "c1", r, 0);
    EXPECT_EQ(a.Joined->MaxPlayers, 8);
    EXPECT_EQ(a.Joined->PlayerTtl, 0);
    EXPECT_EQ(a.Joined->EmptyRoomTtl, 3600);
    std::string first = a.Joined->Id;
    // The first room still has seven free seats, so a plain random join could lead straight back
    // into it. Switch has to pass it over.
    auto s = rooms.Switch(1, "c1", 5);
    ASSERT_TRUE(s.Joined);
    EXPECT_NE(s.Joined->Id, first);
    EXPECT_EQ(s.LeftRoomId.value_or(""), first);
    // User 9 sits in no room, so there is nothing to switch from.
    EXPECT_FALSE(rooms.Switch(9, "c9", 5).Joined);
}
