#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "RollLatency.h"
#include "net/wire/PayloadCipher.h"

namespace pellino::bench {

// What the players of a run count together (any thread).
struct LoadCounters {
    std::atomic<int> Connected{0};     // hub connection started
    std::atomic<int> Registered{0};    // account made and announced
    std::atomic<int> Seated{0};        // a game of theirs has started at least once
    std::atomic<int> Failed{0};        // a player that gave up (connection or set-up failed)
    std::atomic<long> Rolls{0};        // rolls sent
    std::atomic<long> Moves{0};        // pawn moves the server made for them
    std::atomic<long> Games{0};        // results received
    std::atomic<long> TurnSkips{0};    // their turns the server timed out
    std::atomic<long> SecondTries{0};  // pawn choices re-sent because the first was refused
    std::atomic<long> JoinRefused{0};
};

// What a client thread gives its players: one payload cipher per thread.
struct PlayerContext {
    boost::asio::io_context& Io;
    net::PayloadCipher& Cipher;
    RollLatency& Latency;
    LoadCounters& Counters;
    std::mt19937& Random;
    // Players ask for a table only once it is open: every account is made first, so the set-up
    // does not queue behind the games of the players already seated.
    const std::atomic<bool>& TablesOpen;
};

struct PlayerSetup {
    std::string Host = "127.0.0.1";
    std::uint16_t Port = 0;
    std::string Login;  // the guest id (device id) of the account it makes
    std::string Pool;   // e.g. CASH_LUDO_ONLINE_CLASSIC_2_10
    int MaxPlayers = 2;
    double ThinkSeconds = 0;  // mean pause before a roll or a pawn choice (0: at once)
};

// One scripted player over its own WebSocket, speaking the same wire as the game client:
// negotiate, connect and start of the classic hub; the encrypted envelopes of hub "Event".
// It registers a guest account, announces itself, joins a random table of its pool and plays:
// rolls as soon as (or `ThinkSeconds` after) the server gives it the turn, picks a pawn that
// may move when asked, and after each result (or a table that never started) joins the next
// table of the pool. Lives on its thread's io_context.
class ScriptedPlayer : public std::enable_shared_from_this<ScriptedPlayer> {
public:
    ScriptedPlayer(PlayerContext context, PlayerSetup setup);

    // Connects, sets up and plays until the io_context stops; `setUp` is told once whether the
    // account was made and announced.
    boost::asio::awaitable<void> Run(std::function<void(bool ok)> setUp);

private:
    using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    boost::asio::awaitable<bool> Connect();
    boost::asio::awaitable<bool> SetUp();
    // The next server call of hub "Event": its method and decrypted argument.
    boost::asio::awaitable<bool> NextCall(std::string& method, nlohmann::json& body);
    boost::asio::awaitable<void> Play();
    boost::asio::awaitable<void> Drain();
    boost::asio::awaitable<void> WaitForTables();

    void Invoke(const std::string& method, const nlohmann::json& body);
    void Rpc(const std::string& name, const nlohmann::json& data);
    void Raise(int code, nlohmann::json data = nlohmann::json::object());
    void JoinTable();
    void LeaveAndJoin();
    void OnServerCall(const std::string& method, const nlohmann::json& body);
    void OnGameEvent(int code, const nlohmann::json& data);
    void Later(std::function<void()> action);
    void ChoosePawn(int dice);
    std::string RollKey() const;

    PlayerContext ctx_;
    PlayerSetup setup_;
    std::unique_ptr<WebSocket> ws_;
    boost::beast::flat_buffer in_;
    std::deque<std::string> out_;
    std::deque<std::pair<std::string, nlohmann::json>> calls_;  // read, not yet handled
    bool writing_ = false;
    bool broken_ = false;
    int callId_ = 0;

    std::string cookie_, token_;
    std::string userId_, roomId_, lobbyId_;
    int seats_ = 0;      // seats at the table when the game started
    int rollsSeen_ = 0;  // answers to rolls seen at this table
    int turn_ = 0;       // counts the turns and pawn choices given to this player
    bool wasSeated_ = false;
    std::array<int, 4> pawns_{-1, -1, -1, -1};  // own pawns' path indices as last seen
};

}  // namespace pellino::bench
