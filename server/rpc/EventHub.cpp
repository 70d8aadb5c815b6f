/*
 * Turns the JSON text that client connections send into calls on rooms, game tables, the store and
 * the RPC service, and sends the answers back as JSON. Identity comes from sessions_, which ties a
 * connection to a user once an RPC reply asks for that binding; room joins, broadcasts and game
 * events are refused until then. Rooms own the seats, tables_ runs the games in them, and the
 * store records which game a user is in, so a change of seat has to be passed on from rooms_ to
 * the others. Time enters only through clock_, and Tick must be called regularly for expired seats
 * and running tables to move on.
 */
#include "rpc/EventHub.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "net/wire/GameEvents.h"

namespace pellino::server {

namespace {
// Parsing runs with exceptions off, so malformed text yields a discarded value instead of a throw.
// Arrays, numbers and a bare null are refused too, which lets callers look up keys without
// checking the type again. The sender gets no reply; what only labels the log line.
std::optional<Json> ParseObject(const std::string& text, const char* what) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        spdlog::warn("hub: {} is not a JSON object; dropped", what);
        return std::nullopt;
    }
    return j;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Flattens values to text: strings are taken as they are, null becomes an empty string, and the
// rest is kept as its JSON form, so 5 gives "5" and true gives "true". Anything but an object
// gives an empty map.
StringMap ReadStringMap(const Json& j) {
    StringMap out;
    if (!j.is_object()) return out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.emplace_back(it.key(), it->is_string() ? it->get<std::string>() : it->is_null() ? std::string() : it->dump());
    return out;
}

// A player's stored profile travels to the room inside the player properties; the room keeps
// it without the PIN placeholder's origin (whatever the client sent in "Pin" is dropped).
StringMap CleanPlayerProperties(StringMap props) {
    // The loop binds by reference, so the value is rewritten in place in the by-value copy. Pin
    // stays present but empty, and a profile that does not parse to an object is passed on
    // unchanged.
    for (auto& [key, value] : props) {
        if (key != "profile") continue;
        Json p = Json::parse(value, nullptr, false);
        if (p.is_object() && p.contains("Pin")) {
            p["Pin"] = "";
            value = p.dump();
        }
    }
    return props;
}

// Everything except the exact snake and ladder plugin name counts as LUDO, including an empty or
// unknown name.
std::string GameOfPlugin(const std::string& plugin) {
    return plugin == "SnakeAndLadderPlugin" ? "SNAKE_AND_LADDERS" : "LUDO";
}

// At most `limit` characters of a UTF-8 text (never cutting one in two).
std::string CutToCharacters(const std::string& text, int limit) {
    // Counts the bytes that start a character; continuation bytes have 10 as their top two bits.
    // With limit 2, "aéb" is the bytes a, C3, A9, b: a and C3 raise count to 2, A9 is skipped, and
    // b finds count equal to the limit, so the first 3 bytes, "aé", are returned. A text with no
    // more than limit characters comes back whole.
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (count++ == limit) return text.substr(0, i);
    }
    return text;
}

// The emoji of a broadcast, written by name (or by its number); nothing for an unknown one.
std::optional<std::string> EmojiName(const Json& v) {
    // The position in this list is the number a client may send, so 3 means "Claping", and
    // reordering would change what numbers mean. Names are matched exactly, case and spelling
    // included.
    static const char* const names[] = {"Like", "Kiss", "Angry", "Claping", "Cry", "Music", "Smile", "Oops", "Smoking", "Tea"};
    if (v.is_number_integer()) {
        // Read as 64 bits and range-checked before indexing; -1 and 10 both give nothing.
        auto i = v.get<std::int64_t>();
        if (i >= 0 && i < 10) return std::string(names[i]);
        return std::nullopt;
    }
    if (v.is_string())
        for (const char* n : names)
            if (v.get<std::string>() == n) return std::string(n);
    return std::nullopt;
}

// Names of user-id members that a message body may carry.
bool NamesOtherUser(const Json& data, UserKey user) {
    // A body that is not an object names nobody, so it passes. An absent or null id passes as
    // well; any other value must have the same text as the user's own id.
    if (!data.is_object()) return false;
    for (const char* key : {"UserId", "FromUserId"}) {
        std::string v = JsonText(data, key);
        if (data.contains(key) && !data[key].is_null() && v != std::to_string(user)) return true;
    }
    return false;
}
}  // namespace

// tables_ is not set here but through SetTables, which is why each use of it in this class is
// behind a null check.
EventHub::EventHub(Store& store, RoomManager& rooms, Sessions& sessions, RpcService& rpc, Outbound& out,
                   std::function<std::int64_t()> clock)
    : store_(store), rooms_(rooms), sessions_(sessions), rpc_(rpc), out_(out), clock_(std::move(clock)) {}

void EventHub::Connected(const std::string& connection, const std::string& session, const std::string& address) {
    sessions_.Opened(connection, session, address);
}

// Losing the connection does not make the user leave: the seat stays until Tick finds it expired,
// and only then does Departed clear the current game and tell the table.
void EventHub::Disconnected(const std::string& connection) {
    rooms_.ConnectionLost(connection, clock_());
    sessions_.Closed(connection);
}

std::optional<UserKey> EventHub::LoggedIn(const std::string& connection) {
    auto user = sessions_.UserOf(connection);
    if (!user) return std::nullopt;
    return user;
}

// Announces a connection that is already logged in; it does not log anyone in. The UserId in the
// text must match the user bound to the connection, and the account must exist and be active, so a
// disabled account is refused here even while its connection is still bound.
void EventHub::ConnectUser(const std::string& connection, const std::string& text) {
    auto actor = ParseObject(text, "ConnectUser");
    if (!actor) return;
    auto user = sessions_.UserOf(connection);
    Json info;
    std::string named = JsonText(*actor, "UserId");
    auto account = user ? store_.GetAccount(*user) : std::nullopt;
    if (!user || named != std::to_string(*user) || !account || !account->Active) {
        spdlog::info("hub: ConnectUser refused on {} (not logged in as the named user)", connection);
        info["Msg"] = !user ? "Please log in first" : "Not allowed";
        info["LobbyId"] = nullptr;
        out_.Send(connection, "OnConnectUserFailed", info.dump());
        return;
    }
    sessions_.SetAnnounced(connection, true);
    info["Msg"] = "User connected";
    info["LobbyId"] = rooms_.LobbyId("default");
    out_.Send(connection, "OnConnectUser", info.dump());
}

// Empty ids are sent as JSON null rather than as empty strings, which is how refusals without a
// room are written.
void EventHub::SendRoomInfo(const std::string& connection, const std::string& method, const std::string& msg,
                            const std::string& lobbyId, const std::string& roomId) {
    Json info;
    info["Msg"] = msg;
    info["LobbyId"] = lobbyId.empty() ? Json(nullptr) : Json(lobbyId);
    info["RoomId"] = roomId.empty() ? Json(nullptr) : Json(roomId);
    out_.Send(connection, method, info.dump());
}

// Finishes a join for JoinRoom and ReJoinRoom. A result without a room becomes OnRoomJoinFailed
// with its message, so callers can refuse simply by filling in Message.
void EventHub::Joined(const std::string& connection, UserKey user, const JoinResult& result) {
    // Clearing the old room comes before SetCurrentGame below, so the record ends up naming the
    // new room.
    if (result.LeftRoomId) store_.ClearCurrentGame(user, *result.LeftRoomId);
    if (!result.Joined) {
        SendRoomInfo(connection, "OnRoomJoinFailed", result.Message, "", "");
        return;
    }
    const Room& room = *result.Joined;
    store_.SetCurrentGame(user, {room.Name, room.LobbyId, room.Id, GameOfPlugin(room.Plugin)});
    // Sent before the tables are told, so the client learns of its room ahead of any events the
    // table sends in reaction to the join.
    SendRoomInfo(connection, "OnRoomJoined", result.Created ? "Room created" : "Room joined", room.LobbyId, room.Id);
    if (result.LeftRoomId && tables_) tables_->Left(*result.LeftRoomId, user, clock_());
    if (tables_) tables_->Joined(room, user, clock_());
}

// Follow-up for a user whom rooms_ has already removed, shared by LeaveRoom and the expiry in
// Tick.
void EventHub::Departed(const Departure& d) {
    store_.ClearCurrentGame(d.User, d.RoomId);
    if (tables_) tables_->Left(d.RoomId, d.User, clock_());
}

// The callback captures this, so the manager must not call it once the hub is gone. It lets a
// table shut its room to newcomers without knowing about RoomManager.
void EventHub::SetTables(games::TableManager* tables) {
    tables_ = tables;
    if (tables_) tables_->SetRoomClosed([this](const std::string& roomId) { rooms_.Close(roomId); });
}

// Sends to the one connection that holds the member's seat, unlike SendToUser, which reaches all
// of the user's connections. The numeric code travels as text in Method, so 7 is sent as "7", and
// ActionCode is 0 because no request is being answered.
void EventHub::SendGameEvent(UserKey user, const std::string& roomId, const std::string& lobbyId, int code, const Json& data) {
    const Room* room = rooms_.Find(roomId);
    const Member* member = room ? room->FindMember(user) : nullptr;
    if (!member || !member->Connected) return;  // a lost connection catches up when it re-joins
    Json out;
    out["Type"] = "EVENT";
    out["RoomId"] = roomId;
    out["LobbyId"] = lobbyId;
    out["Method"] = std::to_string(code);
    out["Message"] = nullptr;
    out["Data"] = data;
    out["Status"] = true;
    out["ActionCode"] = 0;
    out_.Send(member->ConnectionId, "EventResponse", out.dump());
}

// Method picks the kind of join: "1" joins or creates by name, "2" takes a random room, "3" a
// known one, "5" switches rooms. The options are read the same way for all of them before the
// choice is made.
void EventHub::JoinRoom(const std::string& connection, const std::string& text) {
    auto req = ParseObject(text, "JoinRoom");
    if (!req) return;
    auto user = LoggedIn(connection);
    if (!user) {
        SendRoomInfo(connection, "OnRoomJoinFailed", "Please log in first", "", "");
        return;
    }
    std::string method = JsonText(*req, "Method");
    RoomRequest r;
    r.LobbyName = JsonText(*req, "lobby");
    r.RoomName = JsonText(*req, "roomName");
    r.Plugin = JsonText(*req, "Plugin");
    if (r.Plugin.empty()) r.Plugin = "LudoPlugin";
    // Only the word false, in any case, makes a room private; a missing or odd value leaves it
    // public.
    r.IsPublic = Lower(JsonText(*req, "IsPublicRoom")) != "false";
    // roomOptions is JSON text inside the request. If it does not parse to an object, the defaults
    // of RoomRequest stay in force.
    Json options = Json::parse(JsonText(*req, "roomOptions"), nullptr, false);
    if (options.is_object()) {
        // A missing key or a value that is not an integer, such as the text "6", falls back to the
        // default, since get would throw on a wrong type.
        auto num = [&](const char* key, int fallback) {
            return options.contains(key) && options[key].is_number_integer() ? options[key].get<int>() : fallback;
        };
        r.MaxPlayers = num("MaxPlayers", 4);
        r.PlayerTtl = num("PlayerTtl", 120);
        r.EmptyRoomTtl = num("EmptyRoomTtl", 360);
        if (options.contains("CustomRoomProperties")) r.CustomProperties = ReadStringMap(options["CustomRoomProperties"]);
        if (options.contains("PlayerProperties")) r.PlayerProperties = CleanPlayerProperties(ReadStringMap(options["PlayerProperties"]));
    }
    // How long a lost connection keeps its seat is the server's to say, not the client's.
    if (tables_) r.PlayerTtl = tables_->Defaults().PlayerTtl;
    // The limit counts bytes, not characters: 100 pass and 101 are refused, before either name is
    // used for a lookup.
    if (r.LobbyName.size() > 100 || r.RoomName.size() > 100) {
        SendRoomInfo(connection, "OnRoomJoinFailed", "Invalid room", "", "");
        return;
    }
    std::int64_t now = clock_();
    // A private table exists once "createpvttable" made its code; only its creator opens the room.
    bool isPrivate = r.LobbyName == "PRIVATE";
    // For private tables the room name is the table code. Both opening and joining need a stored
    // table, but only opening is tied to its creator.
    if (isPrivate && (method == "1" || method == "3")) {
        auto table = store_.FindPrivateTable(r.RoomName);
        if (!table) {
            SendRoomInfo(connection, "OnRoomJoinFailed", "Invalid table code!", "", "");
            return;
        }
        if (method == "1" && table->Creator != *user) {
            SendRoomInfo(connection, "OnRoomJoinFailed", "Not allowed", "", "");
            return;
        }
        // The stored player count replaces the one in the request, so the room gets the size the
        // table was made with.
        if (method == "1") r.MaxPlayers = table->Players;
    }
    JoinResult result;
    if (method == "1") {
        result = rooms_.JoinOrCreate(*user, connection, r, now);
    } else if (method == "2") {
        // A random join must not land someone at a private table, which is entered by its code.
        // The message alone is enough, as Joined turns it into a refusal.
        if (isPrivate) result.Message = "Not allowed";
        else result = rooms_.JoinRandom(*user, connection, r, now);
    } else if (method == "3") {
        result = rooms_.JoinKnown(*user, connection, JsonText(*req, "LobbyId"), JsonText(*req, "RoomId"), r, now);
    } else if (method == "5") {
        result = rooms_.Switch(*user, connection, now);
        if (result.LeftRoomId) store_.ClearCurrentGame(*user, *result.LeftRoomId);
        if (result.Joined) {
            const Room& room = *result.Joined;
            store_.SetCurrentGame(*user, {room.Name, room.LobbyId, room.Id, GameOfPlugin(room.Plugin)});
            SendRoomInfo(connection, "OnSwitchRoom", "Room switched", room.LobbyId, room.Id);
        } else {
            SendRoomInfo(connection, "OnSwitchRoom", result.Message, "", "");
        }
        return;
    } else {
        result.Message = "Unknown join method";
    }
    Joined(connection, *user, result);
}

// Takes the same path as a join after the room manager has checked the kept seat: the current game
// is recorded again and the table is told, which is its cue that the player is back.
void EventHub::ReJoinRoom(const std::string& connection, const std::string& text) {
    auto req = ParseObject(text, "ReJoinRoom");
    if (!req) return;
    auto user = LoggedIn(connection);
    if (!user) {
        SendRoomInfo(connection, "OnRoomJoinFailed", "Please log in first", "", "");
        return;
    }
    Joined(connection, *user, rooms_.ReJoin(*user, connection, JsonText(*req, "LobbyId"), JsonText(*req, "RoomId"), clock_()));
}

void EventHub::LeaveRoom(const std::string& connection, const std::string& text) {
    auto req = ParseObject(text, "LeaveRoom");
    if (!req) return;
    auto user = LoggedIn(connection);
    std::string lobbyId = JsonText(*req, "LobbyId"), roomId = JsonText(*req, "RoomId");
    if (!user) {
        SendRoomInfo(connection, "OnLeaveRoom", "Please log in first", "", "");
        return;
    }
    // An empty result means the user had no seat in that room; nothing is cleared then, and the
    // reply repeats the ids from the request.
    auto d = rooms_.Leave(*user, lobbyId, roomId, clock_());
    if (!d) {
        SendRoomInfo(connection, "OnLeaveRoom", "You are not in this room", lobbyId, roomId);
        return;
    }
    Departed(*d);
    // On success the ids come from the departure, so they are those of the room actually left.
    SendRoomInfo(connection, "OnLeaveRoom", "Room left", d->LobbyId, d->RoomId);
}

// Relays chat and emoji to a room. The payload is never forwarded as received: a new object is
// built from the checked fields, so extra keys are dropped. Apart from an unpaid emoji, a refused
// broadcast is only dropped, without a reply.
void EventHub::PublicBroadcast(const std::string& connection, const std::string& text) {
    auto msg = ParseObject(text, "PublicBroadcast");
    if (!msg) return;
    auto user = LoggedIn(connection);
    std::string roomId = JsonText(*msg, "RoomId");
    const Room* room = rooms_.Find(roomId);
    // Membership is tested by user, not by connection, so a second device of a seated user may
    // broadcast too.
    if (!user || !room || !room->FindMember(*user)) {
        spdlog::info("hub: broadcast from {} to a room it is not in; dropped", connection);
        return;
    }
    const std::string method = JsonText(*msg, "Method");
    if (method != net::BroadcastChatMessage && method != net::BroadcastSendEmoji) {
        spdlog::info("hub: broadcast '{}' from {} is not one this server relays; dropped", method.substr(0, 40), connection);
        return;
    }
    Json data = msg->contains("Data") ? (*msg)["Data"] : Json(nullptr);
    // Remembers whether Data came as JSON text or as an object, because the broadcast goes out in
    // the form it came in.
    const bool asText = data.is_string();
    Json inner = asText ? Json::parse(data.get<std::string>(), nullptr, false) : data;
    if (inner.is_discarded() || !inner.is_object()) {
        spdlog::info("hub: broadcast '{}' from {} without an object payload; dropped", method, connection);
        return;
    }
    // Supplies the chat and emoji rules while no table manager is set.
    static const games::TableDefaults fallback;
    const games::TableDefaults& rules = tables_ ? tables_->Defaults() : fallback;
    Json clean;
    if (method == net::BroadcastChatMessage) {
        if (!inner.contains("Message") || !inner["Message"].is_string()) {
            spdlog::info("hub: chat message from {} without a text; dropped", connection);
            return;
        }
        std::string message = CutToCharacters(inner["Message"].get<std::string>(), rules.ChatMaxLength);
        if (message.empty()) return;
        // The sender is the connection's own user, whatever the payload claims.
        clean["UserId"] = std::to_string(*user);
        clean["Message"] = message;
    } else {
        auto emoji = EmojiName(inner.contains("emojiType") ? inner["emojiType"] : Json(nullptr));
        const std::string to = JsonText(inner, "ToUserId");
        UserKey toUser = 0;
        // The whole text must be a number: "12x" stops early and leaves ptr short of the end, and
        // an empty text sets ec. The target must also hold a seat, though a member whose
        // connection is lost still counts.
        auto [ptr, ec] = std::from_chars(to.data(), to.data() + to.size(), toUser);
        const bool toMember = ec == std::errc() && ptr == to.data() + to.size() && room->FindMember(toUser);
        if (!emoji || !toMember || !inner.contains("ToUserPosition") || !inner["ToUserPosition"].is_number_integer()) {
            spdlog::info("hub: emoji from {} with an unknown kind or target; dropped", connection);
            return;
        }
        // Charging comes after all the checks, so a rejected emoji costs nothing, and before the
        // broadcast, so an unpaid one is not shown. The currency is that of the room's table, or
        // Coins when it has none; a cost of 0 skips the charge.
        if (rules.EmojiCost > 0) {
            const games::GameTable* table = tables_ ? tables_->Find(room->Id) : nullptr;
            const Currency kind = table ? table->Kind() : Currency::Coins;
            Outcome paid = store_.ChargeToHouse(*user, kind, rules.EmojiCost, "emoji", "room:" + room->Id, clock_());
            if (paid != Outcome::Done) {
                // Only the sender is told that the payment failed, and only if their seat is
                // connected.
                SendGameEvent(*user, room->Id, room->LobbyId, static_cast<int>(net::LEventCode::FLASH_MESSAGE),
                              Json{{"MsgType", "Flash"}, {"Msg", "insufficient coin to send emoji"}});
                return;
            }
        }
        clean["FromUserId"] = std::to_string(*user);
        clean["ToUserId"] = to;
        clean["ToUserPosition"] = inner["ToUserPosition"];
        clean["emojiType"] = *emoji;
    }
    Json out;
    out["RoomId"] = room->Id;
    out["LobbyId"] = room->LobbyId;
    out["Method"] = method;
    out["Data"] = asText ? Json(clean.dump()) : clean;
    // Serialised once and reused for each connected member; the sender is not filtered out.
    std::string textOut = out.dump();
    for (const auto& c : rooms_.Connections(room->Id)) out_.Send(c, "OnPublicBroadcast", textOut);
}

// One entry point for two kinds of envelope. Game events go to the room's table and get no direct
// reply here, while an RPC is answered with one EventResponse.
void EventHub::OnRequestEvent(const std::string& connection, const std::string& text) {
    auto env = ParseObject(text, "OnRequestEvent");
    if (!env) return;
    std::string type = JsonText(*env, "Type");
    std::string method = JsonText(*env, "Method");
    // Echoed in the RPC reply so the client can match it to its request; 0 when missing or not an
    // integer.
    int actionCode = env->contains("ActionCode") && (*env)["ActionCode"].is_number_integer() ? (*env)["ActionCode"].get<int>() : 0;
    Json data = env->contains("Data") ? (*env)["Data"] : Json(nullptr);
    if (type == "EVENT" || type == "1") {
        auto user = LoggedIn(connection);
        const Room* room = rooms_.Find(JsonText(*env, "RoomId"));
        // Data may come as JSON text: the user it names is checked in the parsed form.
        Json body = data.is_string() ? Json::parse(data.get<std::string>(), nullptr, false) : data;
        // Text that fails to parse is not an object, so it names no other user and passes this
        // test; it reaches the table as null further down.
        if (!user || !room || !room->FindMember(*user) || NamesOtherUser(body, *user)) {
            spdlog::info("hub: game event {} from {} refused", method, connection);
            return;
        }
        int code = 0;
        auto [ptr, ec] = std::from_chars(method.data(), method.data() + method.size(), code);
        // The method must be a number from first to last character, since the table takes its
        // event as an integer code.
        if (ec != std::errc() || ptr != method.data() + method.size()) {
            spdlog::info("hub: game event with method '{}' from {} is not a number; dropped", method, connection);
            return;
        }
        if (!tables_ || !tables_->Event(room->Id, *user, code, body.is_discarded() ? Json(nullptr) : body, clock_()))
            spdlog::debug("hub: game event {} in room {} has no table to run it", method, room->Id);
        return;
    }
    if (type != "RPC" && type != "0") {
        spdlog::info("hub: envelope of unknown type from {}; dropped", connection);
        return;
    }
    std::string name = Lower(method);
    RpcReply reply;
    try {
        // The user may be empty here, unlike for game events, because logging in is itself an RPC.
        // The handler gets the method name in lower case, so clients may write it in any case.
        reply = rpc_.Handle(name, data, {sessions_.UserOf(connection), sessions_.AddressOf(connection)});
    } catch (const std::exception& e) {
        spdlog::error("rpc {} failed: {}", name, e.what());
        // An exception still yields a reply, so the client is not left waiting. The details go to
        // the log, and Bind stays empty, so a failed call cannot log anyone in.
        reply = {name, false, "Something went wrong", nullptr, std::nullopt};
    }
    // Binding is done before the reply is sent, so by the time the client sees a successful login,
    // its next message already runs as that user.
    if (reply.Bind) {
        sessions_.Bind(connection, *reply.Bind);
        spdlog::info("hub: connection {} logged in as user {}", connection, *reply.Bind);
    }
    Json out;
    out["Type"] = "RPC";
    out["RoomId"] = env->contains("RoomId") ? (*env)["RoomId"] : Json(nullptr);
    out["LobbyId"] = env->contains("LobbyId") ? (*env)["LobbyId"] : Json(nullptr);
    out["Method"] = reply.Method;
    out["Message"] = reply.Message;
    out["Data"] = reply.Data;
    out["Status"] = reply.Status;
    out["ActionCode"] = actionCode;
    out_.Send(connection, "EventResponse", out.dump());
}

// Departures are handled before the tables tick, so tables advance knowing who has left. Expired
// seats are acted on only here, so the interval between calls adds to how long a lost seat lasts.
void EventHub::Tick() {
    for (const auto& d : rooms_.Expire(clock_())) Departed(d);
    if (tables_) tables_->Tick(clock_());
}

// Pushes a message nobody asked for in the shape of an RPC reply, with null ids and ActionCode 0.
// It goes to each of the user's connections, and to nobody when there are none.
void EventHub::SendToUser(UserKey user, const std::string& method, bool status, const std::string& message, const Json& data) {
    Json out;
    out["Type"] = "RPC";
    out["RoomId"] = nullptr;
    out["LobbyId"] = nullptr;
    out["Method"] = method;
    out["Message"] = message;
    out["Data"] = data;
    out["Status"] = status;
    out["ActionCode"] = 0;
    std::string text = out.dump();
    for (const auto& c : sessions_.ConnectionsOf(user)) out_.Send(c, "EventResponse", text);
}

// The order matters: the account is made inactive first, so ConnectUser refuses it from then on,
// and the notice goes out before Unbind, because SendToUser finds the connections through the very
// binding that Unbind removes.
void EventHub::DisableAccount(UserKey user, const std::string& message) {
    store_.SetActive(user, false);
    SendToUser(user, "n_logout", true, message, nullptr);
    sessions_.Unbind(user);
}

}  // namespace pellino::server
