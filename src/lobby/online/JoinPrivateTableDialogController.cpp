/*
 * Runs two dialogs around a private table's code: one types a code in and joins, the other shows a
 * code and shares it. In the first, the key handlers edit RoomCode, ShowCode mirrors it into the
 * field, and Join turns the field's text into the record that StoreAndPlay takes to the game
 * scene. Both dialogs bind their parts in OnLayoutLoaded, which must come before InitDialog, since
 * that uses the parts unchecked. Handlers are added on opening and removed in OnDisable.
 */
#include "lobby/online/JoinPrivateTableDialogController.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "game/services/GameServices.h"
#include "lobby/LobbyServices.h"
#include "lobby/online/OnlineTableSetup.h"
#include "lobby/online/SetupScreen.h"

namespace pellino::lobby {

using namespace engine;
namespace ss = setup_screen;

JoinPrivateTableDialogController::JoinPrivateTableDialogController(std::string name) : Node(std::move(name)) {}

void JoinPrivateTableDialogController::OnLayoutLoaded(const nlohmann::json&) {
    InputFieldPrivateTableCode = &Bind<InputField>(*this, "InputFieldPrivateTableCode");
    // The array index is the digit itself, so Btn_Digits[7] is the part "Btn_7"; InitDialog relies
    // on this match.
    for (int d = 0; d < 10; ++d) Btn_Digits[d] = &Bind<Button>(*this, "Btn_" + std::to_string(d));
    Btn_Clear = &Bind<Button>(*this, "Btn_Clear");
    Btn_Bck = &Bind<Button>(*this, "Btn_Bck");
    BtnJoin = &Bind<Button>(*this, "BtnJoin");
}

// The typed code, the record and the part pointers are not handed over here: the pointers name
// this dialog's own children, so a copy has to bind its own parts.
std::unique_ptr<Node> JoinPrivateTableDialogController::CloneSelf() const {
    auto copy = std::make_unique<JoinPrivateTableDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void JoinPrivateTableDialogController::InitDialog(app::Game game) {
    // Clearing first keeps one handler on each key when the dialog is opened again while still
    // shown; with two, a single press of 7 would add "77".
    RemoveListeners();
    ss::HideDataLoader();
    // Called with an empty code only to get the game's defaults. The fields that mark a join are
    // reset below and stay so until Join fills them.
    tableInfo = PrivateJoinTable(game, "");
    tableInfo.RoomName = std::nullopt;
    tableInfo.IsJoinRoom = false;
    tableInfo.LobbyName = std::nullopt;
    SetAsLastSibling();
    SetActive(true);
    for (int d = 0; d < 10; ++d) {
        const std::string digit = std::to_string(d);
        // The digit is captured by value because the string lives for one round of the loop, while
        // the handler lives until the dialog hides.
        Btn_Digits[d]->OnClick.AddListener([this, digit] { ManageKeypad(digit); });
    }
    Btn_Clear->OnClick.AddListener([this] {
        RoomCode.clear();
        ShowCode();
    });
    Btn_Bck->OnClick.AddListener([this] {
        // pop_back on an empty string is undefined, hence the test. "48" becomes "4", then "", and
        // further presses change nothing.
        if (!RoomCode.empty()) RoomCode.pop_back();
        ShowCode();
    });
    BtnJoin->OnClick.AddListener([this] { Join(); });
}

// Only switches the node off; the clean-up sits in OnDisable.
void JoinPrivateTableDialogController::HideDialog() { SetActive(false); }

void JoinPrivateTableDialogController::ManageKeypad(const std::string& num) {
    // The limit is tested before appending, so the code never grows past MaxTableCodeDigits and a
    // surplus key press is dropped without redrawing.
    if (RoomCode.size() >= MaxTableCodeDigits) return;
    RoomCode += num;
    ShowCode();
}

void JoinPrivateTableDialogController::ShowCode() { InputFieldPrivateTableCode->SetText(RoomCode); }

void JoinPrivateTableDialogController::Join() {
    ss::ShowLoader(LoaderLoadingGame);
    // The code is the room server's to judge: a code naming no table fails the join in the game scene.
    const auto joined = PrivateJoinTable(tableInfo.game, InputFieldPrivateTableCode->GetText());
    // Only the fields that describe the join are taken over; the rest of tableInfo keeps what
    // InitDialog put there.
    tableInfo.LobbyId = joined.LobbyId;
    tableInfo.RoomId = joined.RoomId;
    tableInfo.RoomName = joined.RoomName;
    tableInfo.IsJoinRoom = joined.IsJoinRoom;
    tableInfo.LobbyName = joined.LobbyName;
    // The loader comes down only when the record could not be stored and the user stays here; on
    // success it is left up for the change of scene.
    if (!StoreAndPlay(tableInfo)) game::GameServices::HideLoader();
}

// Tests each pointer, so it can also run while parts are still unbound.
void JoinPrivateTableDialogController::RemoveListeners() {
    for (Button* b : Btn_Digits)
        if (b) b->OnClick.RemoveAllListeners();
    for (Button* b : {Btn_Clear, Btn_Bck, BtnJoin})
        if (b) b->OnClick.RemoveAllListeners();
}

void JoinPrivateTableDialogController::OnDisable() {
    RemoveListeners();
    RoomCode.clear();
    // Empties the field without raising its change event, as this is a reset and not an entry by
    // the user.
    if (InputFieldPrivateTableCode) InputFieldPrivateTableCode->SetTextWithoutNotify("");
}

// ---- the code dialog ----

PrivateGameCodeDialogController::PrivateGameCodeDialogController(std::string name) : Node(std::move(name)) {}

void PrivateGameCodeDialogController::OnLayoutLoaded(const nlohmann::json&) {
    TxtGameCode = &Bind<Text>(*this, "TxtGameCode");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    BtnShare = &Bind<Button>(*this, "BtnShare");
}

std::unique_ptr<Node> PrivateGameCodeDialogController::CloneSelf() const {
    auto copy = std::make_unique<PrivateGameCodeDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// Keeps the code in code_ because Share needs it later, at the click. Old handlers go before new
// ones are added, so showing a second code does not make one press share twice.
void PrivateGameCodeDialogController::InitDialog(const std::string& code) {
    code_ = code;
    TxtGameCode->SetText(code);
    BtnClose->OnClick.RemoveAllListeners();
    BtnShare->OnClick.RemoveAllListeners();
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    BtnShare->OnClick.AddListener([this] { Share(); });
    SetAsLastSibling();
    SetActive(true);
}

void PrivateGameCodeDialogController::HideDialog() { SetActive(false); }

void PrivateGameCodeDialogController::OnDisable() {
    if (BtnClose) BtnClose->OnClick.RemoveAllListeners();
    if (BtnShare) BtnShare->OnClick.RemoveAllListeners();
}

std::string PrivateGameCodeDialogController::ShareSubject(const std::string& brandName) { return "Let's Play " + brandName; }

std::string PrivateGameCodeDialogController::ShareText(const std::string& brandName, const std::string& code,
                                                       const std::string& shareLink) {
    return "Let's Play " + brandName + ", Enter room code: " + code + "\n " + shareLink;
}

// Builds the request from the stored contact record, or from an empty one when there are no
// preferences, so missing details shorten the text but do not stop the share.
void PrivateGameCodeDialogController::Share() {
    auto& services = LobbyServices::Get();
    const auto contact = app::PreferenceManager::HasInstance() ? app::PreferenceManager::GetContactUsData()
                                                               : app::ContactModel{};
    const std::string brand = contact.BrandName.value_or("");
    ShareRequest request;
    request.Subject = ShareSubject(brand);
    request.Text = ShareText(brand, code_, contact.ShareLink.value_or(""));
    if (services.WriteSpritePng && !services.TemporaryCachePath.empty()) {
        const std::string file = services.TemporaryCachePath + "/capture.png";
        // FilePath is set only after the picture was written, so the request never names a file
        // that failed; the text is still shared without it.
        if (services.WriteSpritePng("app_icon", file)) request.FilePath = file;
        else spdlog::warn("{}: the shared picture could not be written", Name());
    }
    // A share sheet of the platform when there is one; the desktop's clipboard otherwise.
    if (services.Share) {
        // A failed share is only logged; the dialog stays open and the button can be pressed
        // again.
        if (!services.Share(request)) spdlog::warn("{}: the code could not be shared", Name());
    } else if (app::ApplicationManager::HasInstance()) {
        app::ApplicationManager::Instance().ShareText(request.Subject, request.Text);
    }
}

}  // namespace pellino::lobby
