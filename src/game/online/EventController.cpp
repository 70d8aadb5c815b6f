/*
 * Connects the shown game screen to its server room, in both directions. Envelopes from the room
 * pass a room check and a code check in EventResponse, are decoded, and end as calls on the parent
 * table; player actions leave through RaiseEvent or PublicBrodcast. OnEnable must run first, since
 * it finds the parent and registers the listeners. JoinRoom then leads to OnJoinGame, which sets
 * the active room that EventResponse needs before it lets anything through. The flags joined_,
 * joining_, reconnecting_, focusLoader_ and diceChoiceLoader_ are shared by the join,
 * resynchronisation and event paths, and decide who may start a request or hide the loader.
 */
#include "game/online/EventController.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "net/ServerManager.h"

namespace pellino::online {

namespace {
constexpr const char* kLog = "EventController";
using net::ConnectionState;
using net::LEventCode;
using net::RoomInfo;
using net::ServerManager;

// Holds the pointer to the shown controller and returns it by reference, so that OnEnable,
// OnDisable and the destructor can assign through the call. It does not own the controller.
EventController*& CurrentInstance() {
    static EventController* instance = nullptr;
    return instance;
}

// Looked up afresh at each use, also inside callbacks that run later, because the manager may be
// gone by then. A null result means there is no room connection.
ServerManager* Server() { return ServerManager::TryInstance(); }

// A new room name for a public table nobody else waits at: a random version-4 GUID.
std::string NewGuid() {
    // One generator per thread, seeded once on first use, so concurrent calls share no state and
    // need no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::uint64_t hi = random(), lo = random();
    // Clears bits 12 to 15 and sets them to 4, the version digit. It becomes the first digit of
    // the third group, so 0x1234 there turns into 4234.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    // Forces the top two bits to binary 10, the variant mark, so the fourth group starts with 8,
    // 9, a or b.
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // 32 hex digits and 4 hyphens make 36 characters; the last place is for the terminating zero.
    char text[37];
    // The upper half fills the groups of 8, 4 and 4 digits, the lower half those of 4 and 12. The
    // widths pad with zeros, so the length stays the same for small values too.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

// The event code of an envelope's method: decimal digits only.
std::optional<int> ParseCode(const app::NullableString& method) {
    // Nine digits is the longest text that fits an int whatever its digits: 999999999 is below
    // 2147483647, while ten digits could overflow. With this limit the conversion below needs no
    // range check.
    if (!method || method->empty() || method->size() > 9) return std::nullopt;
    // from_chars alone would accept "-5" and would read "12a" as 12, so text with anything but
    // digits is refused first. Leading zeros pass: "007" gives 7.
    if (!std::all_of(method->begin(), method->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int code = 0;
    std::from_chars(method->data(), method->data() + method->size(), code);
    return code;
}

// Request members are text, so a bool goes out as a capitalised word: SetAutoDiceRoll(true) sends
// IsDiceAuto as "True".
std::string Flag(bool on) { return on ? "True" : "False"; }

// Decides whether JoinRoom has a room to look for. For the other game types it returns early and
// the game goes on without a server.
bool IsOnline(app::GameType type) { return type == app::GameType::ONLINE || type == app::GameType::PRIVATE; }
}  // namespace

EventController::EventController(std::string name, Kind kind) : Node(std::move(name)), kind_(kind) {}

// Covers a controller destroyed while still attached. After OnDisable both tokens are 0 and the
// instance pointer no longer names this object, so nothing is left to undo here.
EventController::~EventController() {
    if (CurrentInstance() == this) CurrentInstance() = nullptr;
    if (foregroundToken_ != 0 && app::ApplicationManager::HasInstance())
        app::ApplicationManager::Instance().OnApplicationForground.Unsubscribe(foregroundToken_);
    if (stateToken_ != 0) net::SignalRConnection::ConnectionStateChanged.Unsubscribe(stateToken_);
}

EventController* EventController::Instance() { return CurrentInstance(); }

std::string_view EventController::PluginName(Kind kind) {
    return kind == Kind::Snakes ? app::Constant::PLUGIN_SNAKE_AND_LADDER : app::Constant::PLUGIN_LUDO;
}

// ---- showing and hiding ------------------------------------------------------------------

void EventController::OnEnable() {
    // Without the room connection there is no online play: games on the device run as before.
    auto* server = Server();
    // attached_ keeps a second enable from subscribing twice. On the early return without a server
    // it stays false, so the matching OnDisable does nothing either.
    if (!server || attached_) return;
    CurrentInstance() = this;
    // Reset first, so that a profile from an earlier showing does not survive when none can be
    // read now.
    userProfile_ = {};
    if (app::PreferenceManager::HasInstance())
        if (auto profile = app::PreferenceManager::GetUserProfile()) userProfile_ = *profile;
    // The parent is asked for two independent interfaces. A parent without OnlineTable is logged
    // as an error and events then end undelivered; one without TableBroadcasts simply gets no chat
    // or emoji.
    table_ = dynamic_cast<table::OnlineTable*>(Parent());
    broadcasts_ = dynamic_cast<table::TableBroadcasts*>(Parent());
    if (!table_) spdlog::error("{}::the parent of {} is no game controller of a room's table", kLog, Name());
    else table_->SetRoom(this);

    // The callbacks capture a handle instead of this, and test it before use, because they are
    // kept outside the controller and can fire after it is gone.
    auto self = GetHandleAs<EventController>();
    server->AttachEvent([self](const net::BaseDataModel& m) {
        if (self) self->EventResponse(m);
    });
    server->AttachPublicBrodcast([self](const net::BroadcastDataModel& m) {
        if (self) self->OnBrodcastResponse(m);
    });
    stateToken_ = net::SignalRConnection::ConnectionStateChanged.Subscribe(
        [self](net::SignalRConnection& c, ConnectionState oldState, ConnectionState newState) {
            if (self) self->OnStateChanged(c, oldState, newState);
        });
    if (app::ApplicationManager::HasInstance())
        foregroundToken_ = app::ApplicationManager::Instance().OnApplicationForground.Subscribe([self] {
            // Before the room is joined there is nothing to bring back in step, so a return to the
            // foreground during the join leaves that join alone.
            if (self && self->joined_) self->OnApplicationForground();
        });
    attached_ = true;
}

void EventController::OnDisable() {
    if (!attached_) return;
    attached_ = false;
    if (table_) table_->SetRoom(nullptr);
    table_ = nullptr;
    broadcasts_ = nullptr;
    // The server's listeners are detached only while this controller is still the current one. If
    // another screen was enabled first, it has already put itself here and attached its own
    // listeners, which a late disable of the old screen must not remove.
    if (CurrentInstance() == this) {
        CurrentInstance() = nullptr;
        if (auto* server = Server()) server->DetachEvent();
    }
    if (foregroundToken_ != 0 && app::ApplicationManager::HasInstance())
        app::ApplicationManager::Instance().OnApplicationForground.Unsubscribe(foregroundToken_);
    foregroundToken_ = 0;
    net::SignalRConnection::ConnectionStateChanged.Unsubscribe(stateToken_);
    stateToken_ = 0;
    // Without a room id EventResponse drops whatever still arrives, and the cleared flags let a
    // later showing start with a fresh join.
    activeRoom_ = {};
    joined_ = joining_ = focusLoader_ = diceChoiceLoader_ = reconnecting_ = false;
}

// ---- receiving ----------------------------------------------------------------------------

template <class T, class Handler>
void EventController::DecodeRecord(int code, const std::string& text, Handler&& handler) {
    // A payload that does not parse costs just this event: it is logged and the handler does not
    // run, so the table keeps its current state.
    auto record = app::ParseRecord<T>(std::string_view(text));
    if (!record) {
        spdlog::warn("{}::EventResponse::{}::payload is no record; dropped::{}", kLog, GetEventName(code), text);
        return;
    }
    handler(*record);
}

template <class T, class Handler>
void EventController::DecodeList(int code, const std::string& text, Handler&& handler) {
    // An empty list still counts as a list and reaches the handler, so handlers that need entries
    // must check for themselves, as SYNC_GAME_DATA does. The list is passed as a modifiable
    // object, which lets a handler sort it or move it away.
    auto list = app::ParseRecordList<T>(std::string_view(text));
    if (!list) {
        spdlog::warn("{}::EventResponse::{}::payload is no list; dropped::{}", kLog, GetEventName(code), text);
        return;
    }
    handler(*list);
}

void EventController::EventResponse(const net::BaseDataModel& response) {
    // The join answer sets the active room before GAME_INIT goes out, so the events that follow
    // the request pass this check. It also keeps the comparison below from matching two missing
    // ids.
    if (!activeRoom_.RoomId || activeRoom_.RoomId->empty()) {
        spdlog::warn("{}::EventResponse::event {} before the room was joined; dropped", kLog,
                     response.Method.value_or("(none)"));
        return;
    }
    // A late event of another room (the previous table after a switch) belongs to nobody here.
    if (response.RoomId != activeRoom_.RoomId) return;
    // The method carries the event number as text; "12" selects the case whose enum value is 12.
    auto parsed = ParseCode(response.Method);
    if (!parsed) {
        spdlog::warn("{}::EventResponse::method {} is no event code; dropped", kLog,
                     response.Method.value_or("(none)"));
        return;
    }
    const int code = *parsed;
    const std::string& text = response.Data.Text;
    spdlog::info("{}::EventResponse::{}::{}", kLog, GetEventName(code), text);
    // All cases below end in the table, so without one the event stops here, after it was logged.
    if (!table_) return;
    table::OnlineTable& t = *table_;
    switch (static_cast<LEventCode>(code)) {
        case LEventCode::TABLE_INFO:
            // The raw text is stored, not the decoded record, and after it has parsed, so an
            // unreadable payload cannot replace the stored table. A failed store is logged, but
            // the running table still gets the new structure.
            DecodeRecord<app::TableInfoModel>(code, text, [&](const app::TableInfoModel& m) {
                // A later start of the game screen reads the server's table.
                if (!app::PreferenceManager::HasInstance() || !app::PreferenceManager::SetTableInfo(text))
                    spdlog::error("{}::the table of the server could not be stored", kLog);
                t.SetTableStructure(m);
            });
            break;
        case LEventCode::SEAT_POSITION:
            DecodeList<table::PlayerPositionModel>(code, text, [&](std::vector<table::PlayerPositionModel>& list) {
                // The table receives the seats in ascending Pos: 2, 0, 1 arrives as 0, 1, 2. The
                // stable sort keeps the server's order for entries with equal Pos.
                std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Pos < b.Pos; });
                t.SetPlayerPosition(list);
            });
            break;
        case LEventCode::FLASH_MESSAGE:
            DecodeRecord<table::MsgModel>(code, text, [&](const table::MsgModel& m) { t.ShowToastMessage(m); });
            break;
        case LEventCode::SET_PLAYER_DATA:
            // The list is handed over by move; nothing here reads it afterwards.
            DecodeList<app::LPlayerData>(code, text,
                                         [&](std::vector<app::LPlayerData>& list) { t.SetPlayersData(std::move(list)); });
            break;
        case LEventCode::SET_PLAYER_TURN:
            DecodeRecord<table::LTurnModel>(code, text, [&](const table::LTurnModel& m) {
                // A turn event also answers a pending number choice, so the loader goes before the
                // table shows the new turn. The skip, winner, selection timer and dice roll cases
                // do the same.
                HideDiceChoiceLoader();
                t.SetPlayerTurn(m);
            });
            break;
        case LEventCode::TURN_SKIP:
            DecodeRecord<table::TurnSkipDataModel>(code, text, [&](const table::TurnSkipDataModel& m) {
                HideDiceChoiceLoader();
                t.SetTurnSkip(m);
            });
            break;
        case LEventCode::SET_WINNER:
            DecodeList<table::LWinningDataModel>(code, text, [&](const std::vector<table::LWinningDataModel>& list) {
                HideDiceChoiceLoader();
                t.SetWinner(list);
            });
            break;
        case LEventCode::PAWN_SELECTION_TIMER:
            DecodeRecord<table::PawnSelectenTimeDataModel>(code, text, [&](const table::PawnSelectenTimeDataModel& m) {
                HideDiceChoiceLoader();
                t.SetPlayerDiceTimer(m);
            });
            break;
        case LEventCode::SET_PRIVATE_GAME_INFO:
            DecodeRecord<table::PrivateGameDataModel>(code, text,
                                                      [&](const table::PrivateGameDataModel& m) { t.SetWaitGameInfo(m); });
            break;
        case LEventCode::SET_READY_BUTTON_IS_ENABLE:
            DecodeList<table::ReadyDataModel>(
                code, text, [&](const std::vector<table::ReadyDataModel>& list) { t.SetReadyButtonIsEnable(list); });
            break;
        case LEventCode::GAME_HAND_ID:
            DecodeRecord<table::HandIdDataModel>(code, text, [&](const table::HandIdDataModel& m) { t.SetGameHandId(m); });
            break;
        case LEventCode::SYNC_GAME_DATA:
            DecodeList<table::SyncGameDataModel>(code, text, [&](const std::vector<table::SyncGameDataModel>& list) {
                // Nothing to place: the board stays as it is, and no overlay waits for a re-sort
                // that would never come.
                if (list.empty()) {
                    spdlog::info("{}::EventResponse::SYNC_GAME_DATA without seats; nothing to place", kLog);
                    return;
                }
                t.SyncGameData(list);
            });
            break;
        // The event itself is the message: its payload is not decoded, so its content cannot hold
        // back the start. GAME_LEAVE_RESPONSE works the same way.
        case LEventCode::GAME_START_RESPONSE: t.GameStartAnimation(); break;
        case LEventCode::ON_DICE_ROLL_RESPONSE:
            DecodeRecord<table::DiceRollData>(code, text, [&](const table::DiceRollData& m) {
                HideDiceChoiceLoader();
                t.OnDiceRollResponse(m);
            });
            break;
        case LEventCode::ON_PAWN_CLICK_RESPONSE:
            DecodeRecord<table::PawnClickData>(code, text, [&](const table::PawnClickData& m) { t.SetMovePawnData(m); });
            break;
        case LEventCode::GAME_LEAVE_RESPONSE: t.LeavePlayerResponse(); break;
        case LEventCode::STANDUP_RESPONSE:
            DecodeRecord<table::PlayerInfoModel>(code, text,
                                                 [&](const table::PlayerInfoModel& m) { t.StandUpPlayerResponse(m); });
            break;
        case LEventCode::ON_APPLICATION_FOCUS_RESPONSE:
            // Ends the wait begun by ON_APPLICATION_FOCUS. Both flags are cleared before the
            // loader hides, because this answer also settles a number choice that was pending, and
            // a cleared focusLoader_ lets the next return to the foreground ask again.
            focusLoader_ = false;
            diceChoiceLoader_ = false;
            ui_->HideLoader();
            break;
        case LEventCode::PURCHASES_EVEN_ODD_RESPONSE:
            // The last argument separates the answer to a purchase (true) from a plain update of
            // the count (false); both carry the same record.
            DecodeRecord<table::EvenOddDataModel>(code, text,
                                                  [&](const table::EvenOddDataModel& m) { t.UpdateEvenOdd(m, true); });
            break;
        case LEventCode::UPDATE_EVEN_ODD_COUNT:
            DecodeRecord<table::EvenOddDataModel>(code, text,
                                                  [&](const table::EvenOddDataModel& m) { t.UpdateEvenOdd(m, false); });
            break;
        case LEventCode::PLAYER_READY_STATUS_RESPONSE:
            DecodeRecord<table::ReadyDataModel>(code, text, [&](const table::ReadyDataModel& m) { t.SetReadyStatus(m); });
            break;
        default:
            // Requests of the client and codes the table does not have: nothing to do.
            spdlog::debug("{}::EventResponse::code {} ignored", kLog, code);
            break;
    }
}

void EventController::OnBrodcastResponse(const net::BroadcastDataModel& response) {
    if (response.Data.IsNull() || !response.Method || response.Method->empty()) {
        spdlog::error("{}::Something went wrong please check Brodcast response data", kLog);
        return;
    }
    if (!broadcasts_) return;
    // Unlike events, broadcasts are passed on as raw text; turning it into a chat or emoji record
    // is left to the receiver.
    const std::string& text = response.Data.Text;
    if (*response.Method == net::BroadcastChatMessage) broadcasts_->ShowChatMessage(text);
    else if (*response.Method == net::BroadcastSendEmoji) broadcasts_->SendEmoji(text);
    else spdlog::debug("{}::OnBrodcastResponse::{} ignored", kLog, *response.Method);
}

// ---- requests -----------------------------------------------------------------------------

void EventController::RaiseEvent(LEventCode code, std::vector<std::pair<std::string, std::string>> members) {
    // UserId goes in first, empty when the profile has none, then the members of the request.
    // OnDiceRoll(5) therefore sends UserId and DiceNumber "5", the number as text.
    app::StringMap body;
    body.Set("UserId", userProfile_.UserId.value_or(std::string()));
    for (auto& [k, v] : members) body.Set(k, std::move(v));
    const app::RawJson data = app::ToRawJson(body);
    const int number = static_cast<int>(code);
    spdlog::info("{}::RaiseEvent::{}::{}", kLog, GetEventName(number), data.Text);
    // Checked after the body was built and logged, so the log shows what a dropped request would
    // have sent. Nothing is queued for later.
    auto* server = Server();
    if (!server) {
        spdlog::error("{}::RaiseEvent::{} without a room connection; dropped", kLog, GetEventName(number));
        return;
    }
    server->RaiseEvent(std::to_string(number), data, 0, net::RequestType::EVENT);
}

void EventController::PublicBrodcast(std::string_view method, const app::RawJson& data) {
    spdlog::info("{}::PublicBrodcast::{}::{}", kLog, method, data.Text);
    if (auto* server = Server()) server->PublicBrodcast(std::string(method), data);
}

void EventController::InitGame() { RaiseEvent(LEventCode::GAME_INIT); }

void EventController::OnDiceRoll(int DiceNumber) {
    RaiseEvent(LEventCode::ON_DICE_ROLL, {{"DiceNumber", std::to_string(DiceNumber)}});
}

void EventController::OnPawnClick(int pawnId, int DiceNumber) {
    if (kind_ == Kind::Snakes) {
        spdlog::warn("{}::OnPawnClick::Snakes and Ladders moves on the server; nothing raised", kLog);
        return;
    }
    RaiseEvent(LEventCode::ON_PAWN_CLICK,
               {{"Index", std::to_string(pawnId)}, {"DiceNumber", std::to_string(DiceNumber)}});
}

// Raises the request and nothing more: the room stays joined and the flags unchanged. Leaving the
// room is the work of LeaveRoomAndLoadLobby.
void EventController::GameLeaveRequest() { RaiseEvent(LEventCode::GAME_LEAVE_REQUEST); }

void EventController::PurchasesEvenOdd(int EOCost) {
    RaiseEvent(LEventCode::PURCHASES_EVEN_ODD, {{"EOCost", std::to_string(EOCost)}});
}

void EventController::SetEvenOdd(app::NumberChoice choice) {
    RaiseEvent(LEventCode::SET_EVEN_ODD, {{"NumberType", app::EnumToString(choice)}});
}

void EventController::OnClickReadyButton(bool IsReady) {
    RaiseEvent(LEventCode::SET_PLAYER_READY_STATUS, {{"IsReady", Flag(IsReady)}});
}

void EventController::SetAutoDiceRoll(bool on) { RaiseEvent(LEventCode::SET_AUTO_DICE_ROLL, {{"IsDiceAuto", Flag(on)}}); }

void EventController::OnSelectDiceNumber(int DiceNumber) {
    // The loader and its flag are set before the request goes out, so that an answer finds them
    // and HideDiceChoiceLoader can take the loader down. Ludo sends the choice without covering
    // the board.
    if (kind_ == Kind::Snakes) {
        ui_->ShowLoader("");
        diceChoiceLoader_ = true;
    }
    RaiseEvent(LEventCode::SELECT_DICE_NUMBER, {{"DiceNumber", std::to_string(DiceNumber)}});
}

// Broadcasts travel as their records (the seat position a JSON number, the emoji by name): the
// room server checks them member by member before it passes them on.
void EventController::SendMessage(const table::ChatModel& message) {
    PublicBrodcast(net::BroadcastChatMessage, app::ToRawJson(message));
}

void EventController::SendEmoji(const table::EmojiDataModel& emoji) {
    PublicBrodcast(net::BroadcastSendEmoji, app::ToRawJson(emoji));
}

void EventController::HideDiceChoiceLoader() {
    // Called on many events, so it must not touch a loader that was put up for something else;
    // without a pending choice it does nothing.
    if (!diceChoiceLoader_) return;
    diceChoiceLoader_ = false;
    // The loader of a resynchronisation stays until its own answer.
    if (!focusLoader_) ui_->HideLoader();
}

// ---- joining and leaving ------------------------------------------------------------------

app::TableInfoModel EventController::StoredTable() const {
    if (app::PreferenceManager::HasInstance())
        if (auto table = app::PreferenceManager::GetTableInfo()) return *table;
    return {};
}

void EventController::LoadLobby() { ui_->LoadScene(std::string(app::Constant::SCENE_LOBBY)); }

void EventController::JoinRoom() {
    auto* server = Server();
    app::TableInfoModel table = StoredTable();
    // Tested before the server, so that a game on the device is not sent to the lobby just because
    // there is no connection.
    if (!IsOnline(table.gameType)) {
        // A game on the device has no room: it plays on as it is.
        spdlog::error("{}::JoinRoom::the {} table has no room to join", kLog, app::EnumToString(table.gameType));
        return;
    }
    if (!server) {
        spdlog::error("{}::JoinRoom::online play is off; back to the lobby", kLog);
        LoadLobby();
        return;
    }
    // One way into the room at a time: a second start of the table while the first join is on
    // its way, or once in, sends nothing.
    if (joining_ || joined_) {
        spdlog::info("{}::JoinRoom::already {}", kLog, joined_ ? "in the room" : "joining");
        return;
    }
    // Stays set through the whole join, including the fallback from matchmaking to a new room, and
    // is cleared by OnJoinGame or by a final failure.
    joining_ = true;
    // The plugin comes from the kind of this screen and replaces whatever the stored record holds,
    // so the room always matches the game shown.
    table.Plugin = std::string(PluginName(kind_));
    spdlog::info("{}::JoinRoom::{}", kLog, app::ToJson(table));
    auto self = GetHandleAs<EventController>();
    auto onJoined = [self](const RoomInfo& info) {
        if (self) self->OnJoinGame(info);
    };
    // A known room is addressed by its ids and names. There is no fallback: when the join fails,
    // the message of the server, if it has one, is shown as a toast and the lobby loads.
    if (table.IsJoinRoom) {
        server->JoinGame(table.LobbyId, table.RoomId, table.LobbyName, table.RoomName, table.Plugin, onJoined,
                         [self](const RoomInfo& info) {
                             spdlog::warn("{}::OnJoinedRoomFailed::{}", kLog, info.Msg.value_or(""));
                             if (!self) return;
                             self->joining_ = false;
                             if (info.Msg && !info.Msg->empty()) self->ui_->ShowToast(*info.Msg);
                             self->LoadLobby();
                         });
        return;
    }
    // A private table skips matchmaking and creates its room directly, under the name in the
    // stored record.
    if (table.gameType == app::GameType::PRIVATE) {
        server->JoinGame(
            table, net::GameJoinMode::CreateAndJoin, onJoined,
            [self](const RoomInfo& info) {
                spdlog::warn("{}::OnJoinedRoomFailed::{}", kLog, info.Msg.value_or(""));
                if (!self) return;
                self->joining_ = false;
                self->LoadLobby();
            },
            false);
        return;
    }
    // First try to take a seat at a waiting public table. A failure here is an ordinary outcome,
    // logged as information, and leads to a new room with a random name; only a failure of that
    // second join returns to the lobby.
    server->JoinGame(
        table, net::GameJoinMode::RandomJoin, onJoined,
        [self, table, onJoined](const RoomInfo& info) {
            spdlog::info("{}::no public room to join ({}); creating one", kLog, info.Msg.value_or(""));
            auto* live = Server();
            if (!self || !live) return;
            // The next join replaces the callback running here: nothing of it is used after.
            app::TableInfoModel created = table;
            created.RoomName = NewGuid();
            auto joined = onJoined;
            auto owner = self;
            live->JoinGame(
                created, net::GameJoinMode::CreateAndJoin, std::move(joined),
                [owner](const RoomInfo& failed) {
                    spdlog::warn("{}::OnJoinedRoomFailed::{}", kLog, failed.Msg.value_or(""));
                    if (!owner) return;
                    owner->joining_ = false;
                    owner->LoadLobby();
                },
                true);
        },
        true);
}

void EventController::OnJoinGame(const RoomInfo& roomInfo) {
    spdlog::info("{}::OnJoinGame::{}", kLog, app::ToJson(roomInfo));
    // The order matters: the active room must be set before InitGame, because EventResponse drops
    // events while there is no room id.
    activeRoom_ = roomInfo;
    joined_ = true;
    joining_ = focusLoader_ = diceChoiceLoader_ = false;
    ui_->HideLoader();
    InitGame();
}

void EventController::LeaveRoomAndLoadLobby() {
    ui_->ShowLoader("Exit To Lobby");
    // Cleared before leaving, so that a connection coming back meanwhile does not rejoin:
    // OnStateChanged ignores a table that is not joined.
    joined_ = joining_ = focusLoader_ = diceChoiceLoader_ = false;
    // The lobby loads without waiting for the answer: a server that never answers must not keep
    // the player at a table already left.
    if (auto* server = Server()) server->LeaveRoom([](const RoomInfo&) {});
    activeRoom_ = {};
    LoadLobby();
}

// ---- resynchronisation --------------------------------------------------------------------

RoomInfo EventController::RejoinTarget() const {
    RoomInfo room;
    // The active room wins, as it is the one last joined; the stored table serves only when that
    // has no id. Just the lobby and room ids are filled, the other members keep their defaults.
    if (activeRoom_.RoomId && !activeRoom_.RoomId->empty()) {
        room.LobbyId = activeRoom_.LobbyId;
        room.RoomId = activeRoom_.RoomId;
        return room;
    }
    const app::TableInfoModel table = StoredTable();
    room.LobbyId = table.LobbyId;
    room.RoomId = table.RoomId;
    return room;
}

void EventController::GiveUpToLobby(const char* why) {
    spdlog::warn("{}::{} failed; back to the lobby", kLog, why);
    // With joined_ cleared, neither a returning connection nor a return to the foreground starts
    // another rejoin while the lobby loads. The argument is used for the log alone.
    joined_ = joining_ = focusLoader_ = diceChoiceLoader_ = reconnecting_ = false;
    ui_->ShowLoader("Loading Data");
    LoadLobby();
}

void EventController::OnApplicationForground() {
    auto* server = Server();
    if (!server || !joined_) {
        spdlog::info("{}::OnApplicationForground::no joined table", kLog);
        return;
    }
    spdlog::info("{}::OnApplicationForground", kLog);
    ui_->ShowLoader("");
    // The turn display is reset on both paths below, since it may have gone stale while the
    // application was in the background.
    if (table_) table_->ResetActiveTurn();
    if (server->GetConnectionState() == ConnectionState::Connected) {
        // One request at a time: the answer to the one still waiting brings the whole table.
        if (focusLoader_) return;
        focusLoader_ = true;
        RaiseEvent(LEventCode::ON_APPLICATION_FOCUS);
        return;
    }
    // Set before the disconnect, so that OnStateChanged ignores the Connected state this flow
    // brings about. Otherwise both would call Rejoin for the same connection.
    reconnecting_ = true;
    auto self = GetHandleAs<EventController>();
    server->Disconnect([self] {
        auto* live = Server();
        if (!self || !live) return;
        live->Connect(
            [self] {
                if (self) self->Rejoin(false);
            },
            [self](const std::string& error) {
                // The loader stays: the room connection keeps trying and its return rejoins.
                spdlog::warn("{}::Failed to connect server ({})", kLog, error);
                // Hands the job back to OnStateChanged: with the flag cleared, the next change to
                // Connected goes through OnReconnectedToServer.
                if (self) self->reconnecting_ = false;
            });
    });
}

void EventController::OnStateChanged(net::SignalRConnection& connection, ConnectionState oldState,
                                     ConnectionState newState) {
    // The state event is shared by all connections, so changes of any other one are filtered out
    // by address. The cast makes both sides pointers to the same base type.
    if (&connection != static_cast<net::SignalRConnection*>(Server())) return;
    // Only the step into Connected counts; a loss of the connection, or a repeated Connected,
    // starts nothing.
    if (newState != ConnectionState::Connected || oldState == ConnectionState::Connected) return;
    // Before the room is joined the join itself waits for the connection; during a foreground
    // reconnection that flow rejoins by itself.
    if (!joined_ || reconnecting_) return;
    OnReconnectedToServer();
}

void EventController::OnReconnectedToServer() {
    spdlog::info("{}::OnReconnectedToServer", kLog);
    ui_->ShowLoader("");
    if (table_) table_->ResetActiveTurn();
    // Held until the rejoin succeeds or gives up, so that another state change in between does not
    // start a second one.
    reconnecting_ = true;
    Rejoin(true);
}

void EventController::Rejoin(bool askForState) {
    auto* server = Server();
    if (!server) return;
    const RoomInfo room = RejoinTarget();
    // Set before the answer arrives, so that events of the room pass the id check in EventResponse
    // even when the ids came from the stored table.
    activeRoom_ = room;
    auto self = GetHandleAs<EventController>();
    // The steps are chained through callbacks: the user is announced first, and the room is asked
    // for only after that succeeded. A failure of either step ends in GiveUpToLobby.
    server->ConnectUser(
        userProfile_.UserId.value_or(std::string()),
        [self, room, askForState] {
            auto* live = Server();
            if (!self || !live) return;
            live->ReJoinRoom(
                room,
                [self, askForState](const RoomInfo& info) {
                    if (!self) return;
                    spdlog::info("{}::OnRejoinedRoom::{}", kLog, app::ToJson(info));
                    // An answer without a room id keeps the target set above; copying it would
                    // leave the table without a room and its events would be dropped.
                    if (info.RoomId && !info.RoomId->empty()) self->activeRoom_ = info;
                    self->reconnecting_ = false;
                    self->joined_ = true;
                    self->diceChoiceLoader_ = false;
                    if (askForState) {
                        // Marks the loader as waiting for the state before the request is raised.
                        // A return to the foreground in the meantime then sends no second request,
                        // and a turn event does not hide the loader early.
                        self->focusLoader_ = true;
                        self->RaiseEvent(LEventCode::ON_APPLICATION_FOCUS);
                    } else {
                        self->focusLoader_ = false;
                        self->ui_->HideLoader();
                    }
                },
                [self](const RoomInfo*) {
                    if (self) self->GiveUpToLobby("ReJoinRoom");
                });
        },
        [self] {
            if (self) self->GiveUpToLobby("ConnectUser");
        });
}

}  // namespace pellino::online
