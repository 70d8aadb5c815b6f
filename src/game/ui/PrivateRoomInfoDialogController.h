#pragma once
// PrivateRoomInfoDialogController: the dialog a private table shows while it waits for players: the
// table's code, the seconds left (a clock tick each second, counting down to 0) and a share button.
// One second after 0 the wait is over and the dialog goes back to the lobby by itself (only while
// it is shown: hiding it in any way stops the countdown); the back button asks first ("The room will be closed if you leave"). Share puts the invitation with the
// code on the device's share path (the desktop copies it to the clipboard and says so).
//
// Parts: BtnBackToLobby, BtnShareCode, TxtRoomCode, TxtTimer.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/Routine.h"

namespace pellino::engine {
class Button;
class Text;
}  // namespace pellino::engine

namespace pellino::gameui {

class PrivateRoomInfoDialogController : public engine::Node {
public:
    static constexpr std::string_view ShareSubject = "Let's Play Pellino";
    static constexpr std::string_view LeaveTitle = "Message";
    static constexpr std::string_view LeaveQuestion = "The room will be closed if you leave. Leave anyway?";

    explicit PrivateRoomInfoDialogController(std::string name = "PrivateRoomInfoDialogController");
    std::string_view TypeName() const override { return "PrivateRoomInfoDialogController"; }

    // Shows the dialog with `RoomCode` and counts down from `Time` seconds; `OnBackToLobby` runs
    // when the time is up or the user confirms leaving. A running countdown is replaced.
    void InitDialog(int Time, const std::string& RoomCode, std::function<void()> OnBackToLobby);
    // Shows or hides the dialog; either way a running countdown stops.
    void SetShown(bool on);
    // Time-out: hide and go back at once; otherwise ask first.
    void OnClickBackToLobby(bool IsTimeOut);
    void ShareCode();

    const std::string& RoomCode() const { return roomCode_; }
    bool IsCounting() const { return timer_.IsRunning(); }
    // The invitation text with the code.
    static std::string ShareText(const std::string& code);

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;
    // However the dialog is hidden, its countdown stops (a hidden dialog must not leave the table).
    void OnDisable() override { StopTimer(); }

private:
    engine::Routine Timer(int time, std::function<void()> OnTimeUp);
    void StopTimer();

    engine::Button* BtnBackToLobby = nullptr;
    engine::Button* BtnShareCode = nullptr;
    engine::Text* TxtRoomCode = nullptr;
    engine::Text* TxtTimer = nullptr;
    std::string roomCode_;
    std::function<void()> onBackToLobby_;
    engine::RoutineHandle timer_;
};

}  // namespace pellino::gameui
