// Requests a tampered client could send to the real pellino-server at a started 2-seat Ludo pool
// table: pawn clicks the roll does not allow, clicks and rolls out of turn or in the other
// player's name, and chat and emoji claiming another sender. None may change the game or cost
// the named player anything.
//
// "Nothing arrived" is shown without waiting a fixed time: each player in turn asks for the board
// again (ON_APPLICATION_FOCUS) and waits for the answer. A connection's messages are handled in
// order, so once every player has its answer, any reply to the requests sent before would already
// have reached it.
#include <gtest/gtest.h>

#include "server/LedgerCheck.h"
#include "server/games/OnlinePlayers.h"

using namespace pellino::testing::online;

namespace {

struct SplitRoll {
    int onTurn = -1;  // index of the player whose roll it is
    int dice = 0;
    int homePawn = -1;  // may not move with a roll below six
    int outPawn = -1;   // the only one that may move
};

struct ForgedRequests : ::testing::Test {
    // Turns long enough that no time-out moves a pawn while a test looks for unchanged boards.
    ConfiguredServer configured{"[tables]\naction_time = 120\n"};
    pellino::testing::ServerProcess& server = *configured.server;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<std::size_t> seen;  // game events each player's script has looked at

    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Error();
        SeatTwo(server, players, /*autoPlay=*/false);
        if (HasFatalFailure()) return;
        seen.assign(players.size(), 0);
        ASSERT_TRUE(PumpUntil([&] { return TurnOf() >= 0; })) << "the game did not start";
    }

    // Every chip issued is still held by a player, the house or the running stake.
    void TearDown() override {
        const std::string db = server.Database();
        EXPECT_EQ(QueryInt(db, pellino::server::test::HeldChipsSql("Coins")), QueryInt(db, "SELECT COUNT(*) FROM users") * 10000);
    }

    void PumpAll() {
        for (auto& p : players) p->Pump();
    }
    bool PumpUntil(const std::function<bool()>& pred, double seconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            PumpAll();
        }
        return true;
    }

    // The player whose turn the last SET_PLAYER_TURN announced (-1: none yet).
    int TurnOf() const {
        const json* turn = players[0]->Last(Code::SET_PLAYER_TURN);
        if (!turn) return -1;
        for (std::size_t i = 0; i < players.size(); ++i)
            if ((*turn)["Data"].value("UserId", "") == players[i]->userId) return static_cast<int>(i);
        return -1;
    }

    // Each player of `who` asks for the board and waits for the answer; the board as the first of
    // them received it. Events the answers repeat (the running turn) are marked as seen.
    json Barrier(const std::vector<Player*>& who) {
        json board;
        for (Player* p : who) {
            const std::size_t answers = p->Count(Code::ON_APPLICATION_FOCUS_RESPONSE);
            p->Raise(Code::ON_APPLICATION_FOCUS);
            EXPECT_TRUE(PumpUntil([&] { return p->Count(Code::ON_APPLICATION_FOCUS_RESPONSE) > answers; })) << "no answer to a focus request";
            if (board.is_null() && p->Last(Code::SYNC_GAME_DATA)) board = (*p->Last(Code::SYNC_GAME_DATA))["Data"];
        }
        for (std::size_t i = 0; i < players.size(); ++i) seen[i] = players[i]->events.size();
        return board;
    }
    json Barrier() { return Barrier({players[0].get(), players[1].get()}); }

    static std::vector<int> PawnsOf(const json& board, const std::string& userId) {
        std::vector<int> pos(4, -2);
        for (const auto& seat : board)
            if (seat.value("UserId", "") == userId)
                for (const auto& pawn : seat["PawnData"]) pos.at(pawn["Index"].get<std::size_t>()) = pawn["Position"].get<int>();
        return pos;
    }

    static int SeatOf(const json& board, const std::string& userId) {
        for (const auto& seat : board)
            if (seat.value("UserId", "") == userId) return seat["Pos"].get<int>();
        return -1;
    }

    // Plays both seats (roll when given the turn; with a six the pawn already out moves first)
    // until a seat has rolled below six with one pawn out and three at home: then the home pawns
    // may not move and the out pawn is the only choice.
    SplitRoll PlayToSplitRoll() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            PumpAll();
            for (std::size_t i = 0; i < players.size(); ++i) {
                Player& p = *players[i];
                while (seen[i] < p.events.size()) {
                    const json env = p.events[seen[i]++];
                    const json& data = env["Data"];
                    if (!data.is_object() || data.value("UserId", "") != p.userId) continue;
                    const std::string method = env.value("Method", "");
                    if (method == CodeText(Code::SET_PLAYER_TURN) && data.value("SetTimer", false)) p.Raise(Code::ON_DICE_ROLL);
                    if (method != CodeText(Code::PAWN_SELECTION_TIMER) || data.value("IsJoiner", false)) continue;
                    const int dice = data.value("DiceNumber", 0);
                    const std::vector<int> pawns = PawnsOf(Barrier(), p.userId);
                    std::vector<int> order;
                    for (int k = 0; k < 4; ++k)
                        if (pawns[static_cast<std::size_t>(k)] != -1) order.push_back(k);
                    const std::size_t out = order.size();
                    for (int k = 0; k < 4; ++k)
                        if (pawns[static_cast<std::size_t>(k)] == -1) order.push_back(k);
                    if (dice != 6 && out == 1) return {static_cast<int>(i), dice, order[1], order[0]};
                    for (int k : order) p.Raise(Code::ON_PAWN_CLICK, {{"Index", std::to_string(k)}, {"DiceNumber", std::to_string(dice)}});
                    break;  // the board asked for above marked the rest as seen
                }
            }
        }
        ADD_FAILURE() << "no roll below six with exactly one pawn out in time";
        return {};
    }

    std::size_t Responses(Code code) const { return players[0]->Count(code) + players[1]->Count(code); }
};

TEST_F(ForgedRequests, PawnClicksTheRollDoesNotAllowOrInAnotherNameAreRefusedAndTheRightOneIsPlayed) {
    const SplitRoll roll = PlayToSplitRoll();
    if (HasFailure()) return;
    Player& turn = *players[static_cast<std::size_t>(roll.onTurn)];
    Player& other = *players[static_cast<std::size_t>(1 - roll.onTurn)];
    const std::string dice = std::to_string(roll.dice);
    const json board = Barrier();
    const std::size_t clicks = Responses(Code::ON_PAWN_CLICK_RESPONSE);

    struct Forged {
        const char* what;
        Player* from;
        json data;
    };
    const std::vector<Forged> forged = {
        {"a pawn at home with a roll below six", &turn, {{"Index", std::to_string(roll.homePawn)}, {"DiceNumber", dice}}},
        {"index -1", &turn, {{"Index", "-1"}, {"DiceNumber", dice}}},
        {"index 4", &turn, {{"Index", "4"}, {"DiceNumber", dice}}},
        {"index x", &turn, {{"Index", "x"}, {"DiceNumber", dice}}},
        {"no index", &turn, {{"DiceNumber", dice}}},
        {"another roll's number", &turn, {{"Index", std::to_string(roll.outPawn)}, {"DiceNumber", std::to_string(roll.dice % 6 + 1)}}},
        {"the turn's player naming the other", &turn,
         {{"UserId", other.userId}, {"Index", std::to_string(roll.outPawn)}, {"DiceNumber", dice}}},
        {"the other naming the turn's player", &other,
         {{"UserId", turn.userId}, {"Index", std::to_string(roll.outPawn)}, {"DiceNumber", dice}}},
        {"the other naming the turn's player, as text", &other,
         json(json{{"UserId", turn.userId}, {"Index", std::to_string(roll.outPawn)}, {"DiceNumber", dice}}.dump())},
        {"the turn's player naming the other, as text", &turn,
         json(json{{"UserId", other.userId}, {"Index", std::to_string(roll.outPawn)}, {"DiceNumber", dice}}.dump())},
        {"the player not on turn", &other, {{"Index", std::to_string(roll.outPawn)}, {"DiceNumber", dice}}},
    };
    for (const auto& f : forged) {
        f.from->Raise(Code::ON_PAWN_CLICK, f.data);
        EXPECT_EQ(Barrier(), board) << f.what;
        EXPECT_EQ(Responses(Code::ON_PAWN_CLICK_RESPONSE), clicks) << f.what;
    }

    // The turn is still the seat's: its own click is played and told to both.
    turn.Raise(Code::ON_PAWN_CLICK, {{"Index", std::to_string(roll.outPawn)}, {"DiceNumber", dice}});
    ASSERT_TRUE(PumpUntil([&] { return turn.Got(Code::ON_PAWN_CLICK_RESPONSE) && Responses(Code::ON_PAWN_CLICK_RESPONSE) == clicks + 2; }));
    for (Player* p : {&turn, &other}) {
        const json& data = (*p->Last(Code::ON_PAWN_CLICK_RESPONSE))["Data"];
        EXPECT_EQ(data["UserId"], turn.userId);
        EXPECT_EQ(data["Index"], roll.outPawn);
        EXPECT_EQ(data["DiceNumber"], roll.dice);
    }
    const std::vector<int> before = PawnsOf(board, turn.userId), after = PawnsOf(Barrier(), turn.userId);
    for (int k = 0; k < 4; ++k) {
        if (k == roll.outPawn) continue;
        EXPECT_EQ(after[static_cast<std::size_t>(k)], before[static_cast<std::size_t>(k)]) << "pawn " << k;
    }
    EXPECT_NE(after[static_cast<std::size_t>(roll.outPawn)], before[static_cast<std::size_t>(roll.outPawn)]);
}

TEST_F(ForgedRequests, ARollAndAClickOutOfTurnChangeNothingAndTheTurnsPlayerStillRolls) {
    const int t = TurnOf();
    Player& turn = *players[static_cast<std::size_t>(t)];
    Player& other = *players[static_cast<std::size_t>(1 - t)];
    const json* announced = turn.Last(Code::SET_PLAYER_TURN);
    ASSERT_NE(announced, nullptr);
    const int coming = (*announced)["Data"]["DiceNumber"];
    EXPECT_GE(coming, 1);
    // Only the seat on turn is told the coming number.
    EXPECT_EQ((*other.Last(Code::SET_PLAYER_TURN))["Data"]["DiceNumber"], 0);
    const json board = Barrier();

    other.Raise(Code::ON_DICE_ROLL);
    other.Raise(Code::ON_DICE_ROLL, {{"UserId", turn.userId}});
    other.Raise(Code::ON_PAWN_CLICK, {{"Index", "0"}, {"DiceNumber", std::to_string(coming)}});
    turn.Raise(Code::ON_PAWN_CLICK, {{"Index", "0"}, {"DiceNumber", std::to_string(coming)}});  // before rolling
    EXPECT_EQ(Barrier(), board);
    EXPECT_EQ(Responses(Code::ON_DICE_ROLL_RESPONSE), 0u);
    EXPECT_EQ(Responses(Code::ON_PAWN_CLICK_RESPONSE), 0u);

    // The turn's player rolls, and gets the number it was told was coming.
    turn.Raise(Code::ON_DICE_ROLL);
    ASSERT_TRUE(PumpUntil([&] { return turn.Got(Code::ON_DICE_ROLL_RESPONSE) && other.Got(Code::ON_DICE_ROLL_RESPONSE); }));
    for (Player* p : {&turn, &other}) {
        const json& data = (*p->Last(Code::ON_DICE_ROLL_RESPONSE))["Data"];
        EXPECT_EQ(data["UserId"], turn.userId);
        EXPECT_EQ(data["DiceNumber"], coming);
    }
    EXPECT_EQ(Responses(Code::ON_DICE_ROLL_RESPONSE), 2u);
}

TEST_F(ForgedRequests, ChatAndEmojiClaimingAnotherSenderGoOutInTheSendersNameAndCostOnlyTheSender) {
    Player& a = *players[0];
    Player& b = *players[1];
    // A player at another table, alone at its pool.
    std::unique_ptr<Player> outsider;
    SignIn(server, "cyd", outsider);
    ASSERT_FALSE(HasFatalFailure());
    JoinPool(*outsider, 50);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(outsider->roomId, a.roomId);
    auto& c = *outsider;
    players.push_back(std::move(outsider));
    seen.push_back(0);
    const int posOfA = SeatOf(Barrier({&a}), a.userId);
    ASSERT_GE(posOfA, 0);

    b.Broadcast("ChatMessage", {{"UserId", a.userId}, {"Message", "well played"}});
    b.Broadcast("SendEmoji", {{"FromUserId", a.userId}, {"ToUserId", a.userId}, {"ToUserPosition", posOfA}, {"emojiType", "Like"}});
    // The outsider writes into the room it is not in.
    c.Broadcast("ChatMessage", {{"UserId", a.userId}, {"Message", "free chips here"}}, a.roomId);
    c.Broadcast("SendEmoji", {{"FromUserId", a.userId}, {"ToUserId", b.userId}, {"ToUserPosition", 0}, {"emojiType", "Like"}}, a.roomId);
    ASSERT_TRUE(PumpUntil([&] { return a.broadcasts.size() >= 2 && b.broadcasts.size() >= 2; }));
    Barrier({&c, &b, &a});

    for (Player* p : {&a, &b}) {
        ASSERT_EQ(p->broadcasts.size(), 2u);
        EXPECT_EQ(p->broadcasts[0]["Method"], "ChatMessage");
        EXPECT_EQ(p->broadcasts[0]["RoomId"], a.roomId);
        EXPECT_EQ(p->broadcasts[0]["Data"], (json{{"UserId", b.userId}, {"Message", "well played"}}));
        EXPECT_EQ(p->broadcasts[1]["Method"], "SendEmoji");
        EXPECT_EQ(p->broadcasts[1]["Data"],
                  (json{{"FromUserId", b.userId}, {"ToUserId", a.userId}, {"ToUserPosition", posOfA}, {"emojiType", "Like"}}));
    }
    EXPECT_TRUE(c.broadcasts.empty());

    // One emoji, charged to its real sender and booked to the house; the named player pays nothing.
    const std::string db = server.Database();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM ledger WHERE reason = 'emoji' AND amount = -100 AND user_id = " + b.userId), 1);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM ledger WHERE reason = 'emoji' AND user_id <> " + b.userId), 0);
    for (Player* p : {&a, &c})
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM ledger WHERE amount < 0 AND reason <> 'game stake' AND user_id = " + p->userId), 0)
            << p->userId;
    EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM house_ledger"), 100);
}

}  // namespace
