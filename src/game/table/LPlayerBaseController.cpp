/*
 * Runs one seat's panel: it keeps the player's data and mirrors it into the widgets that show it.
 * BindParts looks the widgets up by name and has to run first, since the setters quietly skip a
 * part that is null. The empty, take-seat and default looks switch the parts and then wipe the
 * player through ResetData, so SetData belongs after them. SetAsActive only switches parts and
 * leaves the data alone. Skip marks live twice, as sprites and as flags in skipMarks_, and both
 * change together.
 */
#include "game/table/LPlayerBaseController.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "app/PictureView.h"
#include "app/ApplicationManager.h"
#include "app/Extensions.h"
#include "engine/resources/Resources.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/services/GameServices.h"
#include "game/table/ActionTimeController.h"
#include "game/table/DiceController.h"
#include "game/table/Pawn.h"

namespace pellino::table {

using app::ApplicationManager;
using engine::Tween;

namespace {
constexpr const char* kSkipOn = "GamePlay/skip_mark_on";
constexpr const char* kSkipOff = "GamePlay/skip_mark_off";
constexpr int kMaxSkipMarks = 4;

void Show(engine::Node* n, bool on) {
    if (n) n->SetActive(on);
}
}  // namespace

LPlayerBaseController::LPlayerBaseController(std::string name) : Node(std::move(name)) {}
LPlayerBaseController::~LPlayerBaseController() = default;

// Names must match the scene's nodes exactly. Pawns is not filled here, yet SetPawnColor and
// SetIsEnablePinIndex loop over it, so until it is filled elsewhere those two reach no pawn.
void LPlayerBaseController::BindParts() {
    auto node = [this](const char* n) { return FindDeep(n); };
    ProfilePanel = node("ProfilePanel");
    TakeSeatPanel = node("TakeSeatPanel");
    BtnTakeSeat = FindDeepAs<engine::Button>("BtnTakeSeat");
    EmptyIcon = node("EmptyIcon");
    SittingOutTag = node("SittingOutTag");
    TxtPosition = FindDeepAs<engine::Text>("TxtPosition");
    ImgProfilePic = FindDeepAs<engine::Image>("ImgProfilePic");
    ImgProfilePicBlocked = FindDeepAs<engine::Image>("ImgProfilePicBlocked");
    ImgProfileFrame = FindDeepAs<engine::Image>("ImgProfileFrame");
    ImgProfileScoreFrame = FindDeepAs<engine::Image>("ImgProfileScoreFrame");
    txtName = FindDeepAs<engine::Text>("txtName");
    txtChips = FindDeepAs<engine::Text>("txtChips");
    ActionTimeLayer = FindDeepAs<ActionTimeController>("ActionTimeLayer");
    LocalTurnPanel = FindDeepAs<engine::Image>("LocalTurnPanel");
    SkipTurnPanel = node("SkipTurnPanel");
    DicePanel = node("DicePanel");
    DicePanelBg = FindDeepAs<engine::Image>("DicePanelBg");
    DiceNumberPanel = node("DiceNumberPanel");
    handIcon = FindDeep("HandIcon");
    diceController = FindDeepAs<DiceController>("Dice");
    WinnerPanel = node("WinnerPanel");
    ImgCrown = FindDeepAs<engine::Image>("ImgCrown");
    ImgRank = FindDeepAs<engine::Image>("ImgRank");
    LeftPanel = node("LeftPanel");
    chatPanelLeft = node("chatPanelLeft");
    chatPanelRight = node("chatPanelRight");
    BtnProfile = FindDeepAs<engine::Button>("BtnProfile");
    EmojiPanel = node("EmojiPanel");
    ReadyPanel = node("ReadyPanel");
    // Clearing first lets the binding run again without doubling the marks. Children that are not
    // images are skipped and take no index: image, text, image gives marks 0 and 1.
    SkipTurnToggles.clear();
    if (SkipTurnPanel)
        for (const auto& c : SkipTurnPanel->Children())
            if (auto* img = dynamic_cast<engine::Image*>(c.get())) SkipTurnToggles.push_back(img);
    // Keeps one flag per toggle. ResetSkipTurnOption and SetSkipTurn check only the toggle count
    // before indexing skipMarks_, so the two vectors must stay the same length.
    skipMarks_.assign(SkipTurnToggles.size(), false);
}

// ---- looks ------------------------------------------------------------------

void LPlayerBaseController::SetTakeSeatButton(bool shown, bool enabled) {
    if (!BtnTakeSeat) return;
    BtnTakeSeat->SetActive(shown);
    BtnTakeSeat->SetInteractable(enabled);
}

void LPlayerBaseController::SetProfileButton(bool enabled) {
    if (BtnProfile) BtnProfile->SetInteractable(enabled);
}

void LPlayerBaseController::BlankDice() {
    if (diceController) diceController->Reset(true);
}

void LPlayerBaseController::SetAsEmptySeat() {
    Show(ProfilePanel, false);
    Show(TakeSeatPanel, true);
    SetTakeSeatButton(false, false);
    Show(EmptyIcon, true);
    SetProfileButton(false);
    SetActiveDicePanel(false);
    SetActiveDiceNumberPanel(false);
    Show(SkipTurnPanel, false);
    Show(LeftPanel, false);
    BlankDice();
    ResetData();
    spdlog::debug("{}:::SetAsEmptySeat:::", Name());
}

// IsDefault changes nothing on the seat; it only suppresses the debug line.
void LPlayerBaseController::SetAsTakeSeat(bool IsDefault) {
    Show(ProfilePanel, false);
    Show(TakeSeatPanel, true);
    SetTakeSeatButton(true, true);
    Show(EmptyIcon, false);
    SetProfileButton(false);
    SetActiveDicePanel(false);
    SetActiveDiceNumberPanel(false);
    Show(SkipTurnPanel, false);
    Show(LeftPanel, false);
    BlankDice();
    ResetData();
    if (!IsDefault) spdlog::debug("{}:::SetAsTakeSeat:::", Name());
}

void LPlayerBaseController::SetAsDefault() {
    Show(ProfilePanel, false);
    Show(TakeSeatPanel, false);
    SetTakeSeatButton(false, false);
    Show(EmptyIcon, false);
    SetProfileButton(false);
    SetActiveDicePanel(false);
    SetActiveDiceNumberPanel(false);
    Show(SkipTurnPanel, false);
    Show(LeftPanel, false);
    BlankDice();
    ResetData();
    // Of the looks here, this alone clears the rank display; a crown or rank image stays through
    // the empty and take-seat looks.
    ResetRankPanel();
    spdlog::debug("{}:::SetAsDefault:::", Name());
}

void LPlayerBaseController::SetAsActive() {
    Show(ProfilePanel, true);
    Show(TakeSeatPanel, false);
    SetProfileButton(true);
    SetActiveDicePanel(true);
    SetActiveDiceNumberPanel(true);
    // Shows the panel with its marks as they stand, unlike SetActiveSkipTurnOption, which also
    // clears them.
    Show(SkipTurnPanel, true);
    Show(LeftPanel, false);
}

void LPlayerBaseController::SetAsSittingOut(bool value) { SetSittingOut(value); }

// Wipes who sits here, not the seat itself: position, home position, colour, rank and state keep
// their values. It is virtual, so a subclass's override also runs from within the three looks that
// call it.
void LPlayerBaseController::ResetData() {
    _UserId.clear();
    _Name.clear();
    if (txtName) txtName->SetText("");
    SetCoins(0);
    _profilePicUrl.clear();
    // Goes straight to ShowPicture, not SetProfilePic, so the stored url stays empty while the
    // default picture is on screen.
    ShowPicture(ApplicationManager::GetDefaultUserImagePath("user-profile", ""));
    _IsPlayer = false;
    SetIsReady(false);
    _IsMine = false;
    _IsPlaying = false;
    ResetSkipTurnOption();
    SetActionTimeLayerIsActive(false);
}

// The text is parsed anew on each call, so a caller that needs several values should keep the
// result.
std::optional<app::HudDataModel> LPlayerBaseController::GetHudData() const {
    if (hudData.empty()) return std::nullopt;
    return app::ParseRecord<app::HudDataModel>(hudData);
}

// Absent optional texts become empty strings. The mine, playing and ready flags are not part of
// the record and stay as they were, so the caller sets them separately.
void LPlayerBaseController::SetData(const app::LPlayerData& data) {
    _IsPlayer = true;
    _IsBot = data.IsBot;
    _IsCanBuyEvenOdd = data.IsCanBuyEO;
    SetPosition(data.Pos);
    _UserId = data.UserId.value_or("");
    SetName(data.Name.value_or(""));
    SetCoins(data.Coins);
    SetProfilePic(data.PicUrl.value_or(""));
    state = data.state;
    // This also clears the marks, so feeding an active player's record again wipes them;
    // SetSkipTurn calls must follow SetData.
    if (state == app::PlayerState::ACTIVE) SetActiveSkipTurnOption(true);
    hudData = data.HudData.value_or("");
}

// ---- properties ---------------------------------------------------------------

void LPlayerBaseController::SetState(app::PlayerState value) {
    state = value;
    if (value == app::PlayerState::ACTIVE) SetActiveSkipTurnOption(true);
}

void LPlayerBaseController::SetPosition(int value) {
    _Position = value;
    if (TxtPosition) TxtPosition->SetText(std::to_string(value));
}

// Only the label is shortened; PlayerName() still returns the full name.
void LPlayerBaseController::SetName(const std::string& value) {
    _Name = value;
    if (txtName) txtName->SetText(app::Extensions::ToShortner(value, 6));
}

// The path last given to ShowPicture. For a built-in name such as "3" this is the resolved image
// path, while ProfilePicUrl() still returns "3".
std::string LPlayerBaseController::ProfilePic() const { return profileSprite_; }

void LPlayerBaseController::SetProfilePic(const std::string& value) {
    _profilePicUrl = value;
    std::string path = value;
    // Up to 6 characters names a built-in avatar ("1".."8", "comp_1").
    if (app::Extensions::IsBuiltInPictureName(value)) path = ApplicationManager::GetDefaultUserImagePath(value, value);
    ShowPicture(path);
}

void LPlayerBaseController::ShowPicture(const std::string& path) {
    // Recorded before the widget check, so ProfilePic() answers even on a seat without a picture
    // widget.
    profileSprite_ = path;
    if (!ImgProfilePic) return;
    // The picture may arrive after the image node is gone, so the callback holds a handle and
    // tests it instead of keeping a raw pointer.
    auto pic = ImgProfilePic->GetHandleAs<engine::Image>();
    game::GameServices::ShowPicture(path, [pic](const app::PictureSource& src) {
        if (pic) app::PictureView::Show(*pic, src);
    });
}

void LPlayerBaseController::SetProfileRotation(float angle) {
    if (ProfilePanel) Tween::Rotate(*ProfilePanel, angle, 0.2f);
    // The hand turns about two axes on the device; on a flat screen only the in-plane part shows.
    if (handIcon) Tween::Rotate(*handIcon, 2.0f * angle, 0.2f);
}

void LPlayerBaseController::SetCoins(std::int64_t value) {
    _Coins = value;
    if (txtChips) txtChips->SetText(std::to_string(value));
}

void LPlayerBaseController::SetIsReady(bool value) {
    _IsReady = value;
    Show(ReadyPanel, value);
}

// Neither ResetData nor the looks touch this flag, so the tag stays until this is called with
// false.
void LPlayerBaseController::SetSittingOut(bool value) {
    _IsSittinOut = value;
    Show(SittingOutTag, value);
}

// Switching off also stops the timer; switching on only shows the layer and starts nothing.
void LPlayerBaseController::SetActionTimeLayerIsActive(bool on) {
    if (!ActionTimeLayer) return;
    ActionTimeLayer->SetActive(on);
    if (!on) ActionTimeLayer->Stop();
}

// Paints the turn panel and the pawns but does not store the colour; PlayerColor() changes only
// through SetPlayerColor.
void LPlayerBaseController::SetPawnColor(app::PinColor color) {
    if (LocalTurnPanel) LocalTurnPanel->SetColor(ApplicationManager::GetColor(color));
    const auto sprite = ApplicationManager::GetPawnSprite(color);
    for (Pawn* p : Pawns) {
        // Without a sprite for the colour the pawn keeps its icon, and its ring is still coloured.
        if (p && sprite) p->SetPawnIocn(*sprite);
        if (p) p->SetRingColor(ApplicationManager::GetColor(color));
    }
}

void LPlayerBaseController::SetDicePanelColor(engine::Color color) {
    if (DicePanelBg) DicePanelBg->SetColor(color);
}

// The marks are cleared whether the panel is being shown or hidden.
void LPlayerBaseController::SetActiveSkipTurnOption(bool on) {
    Show(SkipTurnPanel, on);
    ResetSkipTurnOption();
}

void LPlayerBaseController::ResetSkipTurnOption() {
    for (std::size_t i = 0; i < SkipTurnToggles.size(); ++i) {
        skipMarks_[i] = false;
        SkipTurnToggles[i]->SetSprite(kSkipOff);
    }
}

// Lights one mark, counted from 0, and leaves the others alone: three lit marks take calls with 0,
// 1 and 2. An index outside the toggles is ignored.
void LPlayerBaseController::SetSkipTurn(int Index) {
    if (Index < 0 || Index >= static_cast<int>(SkipTurnToggles.size())) return;
    skipMarks_[static_cast<std::size_t>(Index)] = true;
    SkipTurnToggles[static_cast<std::size_t>(Index)]->SetSprite(kSkipOn);
}

void LPlayerBaseController::SetMaxSkipTurn(int Count) {
    for (auto* t : SkipTurnToggles) t->SetActive(false);
    // The smallest limit wins: Count 6 with 5 toggles gives min(6, 4, 5) = 4 marks. Zero or a
    // negative Count leaves them all hidden.
    const int shown = std::min({Count, kMaxSkipMarks, static_cast<int>(SkipTurnToggles.size())});
    for (int i = 0; i < shown; ++i) SkipTurnToggles[static_cast<std::size_t>(i)]->SetActive(true);
}

bool LPlayerBaseController::IsSkipMarkOn(int index) const {
    return index >= 0 && index < static_cast<int>(skipMarks_.size()) && skipMarks_[static_cast<std::size_t>(index)];
}

// Counts marks that are switched on as nodes, lit or not: after SetMaxSkipTurn(3) with four
// toggles the result is 3.
int LPlayerBaseController::VisibleSkipMarks() const {
    return static_cast<int>(std::count_if(SkipTurnToggles.begin(), SkipTurnToggles.end(),
                                          [](const engine::Image* t) { return t->ActiveSelf(); }));
}

void LPlayerBaseController::SetActiveDicePanel(bool on) {
    Show(DicePanel, on);
    // The dice sits beside its panel, not inside it: an empty or finished seat shows neither.
    if (diceController) diceController->SetActive(on);
}
void LPlayerBaseController::SetActiveDiceNumberPanel(bool on) { Show(DiceNumberPanel, on); }

void LPlayerBaseController::SetIsEnablePinIndex(bool on) {
    for (Pawn* p : Pawns)
        if (p) p->SetActivePositionText(on);
}

// Adds the mark over whatever look is current and keeps the player's data; the next change of look
// hides it again.
void LPlayerBaseController::SetAsLeft() { Show(LeftPanel, true); }

void LPlayerBaseController::ResetRankPanel() {
    Show(WinnerPanel, false);
    Show(ImgRank, false);
    Show(ImgCrown, false);
}

void LPlayerBaseController::SetRankImage(int rank) {
    if (rank != 0) {
        Show(WinnerPanel, true);
        // A ranked seat has finished, so its dice goes too; SetAsActive brings it back.
        SetActiveDicePanel(false);
    }
    if (ImgRank) {
        ImgRank->SetSprite(ApplicationManager::GetWinnerRank(rank));
        ImgRank->SetActive(true);
    }
    // First place gets the crown and ranks 2 and 3 lose it; other values leave it as it was.
    if (rank == 1) Show(ImgCrown, true);
    else if (rank == 2 || rank == 3) Show(ImgCrown, false);
}

}  // namespace pellino::table
