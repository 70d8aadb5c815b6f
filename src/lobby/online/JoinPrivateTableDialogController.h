#pragma once
// JoinPrivateTableDialogController: the keypad that joins a private table by its code.
//
// InitDialog(game) hides the data loader, makes a fresh record (the game, PRIVATE, CLASSIC,
// red) and shows the keypad. Btn_0 ... Btn_9 append their digit while the code has fewer than
// ten digits; Btn_Clear empties the code; Btn_Bck deletes the last digit when there is one.
// BtnJoin shows "Loading Game", fills the record (room name = the code, lobby "PRIVATE", no lobby
// or room id, IsJoinRoom), stores it and loads the game scene, which joins the room by name; a
// code that names no table is refused there. Hidden, the handlers go and the code is emptied.
//
// Parts: InputFieldPrivateTableCode (read-only: the keypad writes it), Btn_0 ... Btn_9, Btn_Clear,
// Btn_Bck, BtnJoin.
#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "app/models/TableInfoModel.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
class InputField;
class Text;
}  // namespace pellino::engine

namespace pellino::lobby {

class JoinPrivateTableDialogController : public engine::Node {
public:
    explicit JoinPrivateTableDialogController(std::string name = "JoinPrivateTableDialog");
    std::string_view TypeName() const override { return "JoinPrivateTableDialogController"; }

    void InitDialog(app::Game game);
    void HideDialog();
    // A digit key ("0" ... "9").
    void ManageKeypad(const std::string& num);
    void Join();

    const std::string& Code() const { return RoomCode; }
    const app::TableInfoModel& TableInfo() const { return tableInfo; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void RemoveListeners();
    void ShowCode();

    app::TableInfoModel tableInfo;
    std::string RoomCode;

    engine::InputField* InputFieldPrivateTableCode = nullptr;
    std::array<engine::Button*, 10> Btn_Digits{};
    engine::Button* Btn_Clear = nullptr;
    engine::Button* Btn_Bck = nullptr;
    engine::Button* BtnJoin = nullptr;
};

// PrivateGameCodeDialogController: shows a table's code with a share button.
// InitDialog(code) puts the code in TxtGameCode and brings the dialog to the front; BtnClose
// hides it; BtnShare writes the built-in picture "app_icon" to "capture.png" in the temporary
// cache folder and shares it with "Let's Play <BrandName>" and the text "Let's Play <BrandName>,
// Enter room code: <code>\n <ShareLink>" (both from the contact record).
//
// Parts: TxtGameCode, BtnClose, BtnShare.
class PrivateGameCodeDialogController : public engine::Node {
public:
    explicit PrivateGameCodeDialogController(std::string name = "PrivateGameCodeDialog");
    std::string_view TypeName() const override { return "PrivateGameCodeDialogController"; }

    void InitDialog(const std::string& code);
    void HideDialog();
    // The subject and text of the share.
    static std::string ShareSubject(const std::string& brandName);
    static std::string ShareText(const std::string& brandName, const std::string& code, const std::string& shareLink);

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Share();
    std::string code_;
    engine::Text* TxtGameCode = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Button* BtnShare = nullptr;
};

}  // namespace pellino::lobby
