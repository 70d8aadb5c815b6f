/*
 * Turns table callbacks into lines of text in call order, so a test can compare a whole sequence
 * as strings. Handlers hand their record to Note, which serialises it and appends to calls.
 * SetRoom works differently: it stores the pointer and raises a counter without adding a line.
 * Nothing here clears calls, so lines pile up until the test empties the vector itself.
 */
#pragma once
// A game controller stand-in for the event layer's tests: every OnlineTable handler and broadcast
// is written down as "Handler <decoded record as JSON>", and the room it is given is kept.
#include <string>
#include <vector>

#include "app/models/Serialization.h"
#include "engine/Node.h"
#include "game/table/OnlineTable.h"

namespace pellino::online::test {

class OnlineTableRecorder : public engine::Node, public table::OnlineTable, public table::TableBroadcasts {
public:
    OnlineTableRecorder() : Node("Ludo") {}

    std::vector<std::string> calls;
    // Borrowed: the recorder does not delete it. Null until the first SetRoom, then whatever the
    // latest call passed, null included.
    table::RoomRequests* room = nullptr;
    // Counts calls, not distinct rooms: the same pointer handed over twice gives 2.
    int setRoomCalls = 0;

    // One template serves single records and vectors alike, as long as app::ToJson accepts the
    // type.
    template <class T>
    void Note(const char* name, const T& value) {
        calls.push_back(std::string(name) + " " + app::ToJson(value));
    }
    // Without a record the line is the bare name, with no trailing space.
    void Note(const char* name) { calls.emplace_back(name); }

    void SetRoom(table::RoomRequests* r) override {
        room = r;
        ++setRoomCalls;
    }
    void SetTableStructure(const app::TableInfoModel& d) override { Note("SetTableStructure", d); }
    void SetPlayerPosition(const std::vector<table::PlayerPositionModel>& l) override { Note("SetPlayerPosition", l); }
    void SetPlayersData(std::vector<app::LPlayerData> l) override { Note("SetPlayersData", l); }
    void StandUpPlayerResponse(const table::PlayerInfoModel& d) override { Note("StandUpPlayerResponse", d); }
    void ShowToastMessage(const table::MsgModel& d) override { Note("ShowToastMessage", d); }
    void SetWaitGameInfo(const table::PrivateGameDataModel& d) override { Note("SetWaitGameInfo", d); }
    void SetReadyButtonIsEnable(const std::vector<table::ReadyDataModel>& l) override {
        Note("SetReadyButtonIsEnable", l);
    }
    void SetReadyStatus(const table::ReadyDataModel& d) override { Note("SetReadyStatus", d); }
    void SetGameHandId(const table::HandIdDataModel& d) override { Note("SetGameHandId", d); }
    void GameStartAnimation() override { Note("GameStartAnimation"); }
    void LeavePlayerResponse() override { Note("LeavePlayerResponse"); }
    // An empty optional still leaves a line, so a test can tell a null turn from a handler that
    // was not called.
    void SetPlayerTurn(const std::optional<table::LTurnModel>& d) override {
        if (d) Note("SetPlayerTurn", *d);
        else Note("SetPlayerTurn null");
    }
    void OnDiceRollResponse(const table::DiceRollData& d) override { Note("OnDiceRollResponse", d); }
    void SetPlayerDiceTimer(const table::PawnSelectenTimeDataModel& d) override { Note("SetPlayerDiceTimer", d); }
    void SetMovePawnData(const table::PawnClickData& d) override { Note("SetMovePawnData", d); }
    void SetTurnSkip(const table::TurnSkipDataModel& d) override { Note("SetTurnSkip", d); }
    void SyncGameData(const std::vector<table::SyncGameDataModel>& l) override { Note("SyncGameData", l); }
    void SetWinner(const std::vector<table::LWinningDataModel>& l) override { Note("SetWinner", l); }
    void ResetActiveTurn() override { Note("ResetActiveTurn"); }
    void UpdateEvenOdd(const table::EvenOddDataModel& d, bool IsPurchases) override {
        // The flag goes into the name because the JSON holds just the record.
        Note(IsPurchases ? "UpdateEvenOdd(purchase)" : "UpdateEvenOdd", d);
    }
    // The payload is already text, so it is appended as received; Note would run it through ToJson
    // once more.
    void ShowChatMessage(const std::string& jsonData) override { calls.push_back("ShowChatMessage " + jsonData); }
    void SendEmoji(const std::string& jsonData) override { calls.push_back("SendEmoji " + jsonData); }
};

}  // namespace pellino::online::test
