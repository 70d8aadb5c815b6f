#pragma once
// LPlayerBaseController: the abstract seat panel (one per seat position 0..3). It shows the player's
// picture, name, chips, dice, turn marks, timer ring, skip marks and rank, references the player's
// four pawns and dice, and carries the per-seat state the rules read. Looks:
//
//   part               empty seat   take seat        default          player
//   profile panel      -            -                -                shown
//   take-seat panel    shown        shown            -                -
//   take-seat button   -            shown, enabled   -, disabled      unchanged
//   empty icon         shown        -                -                unchanged
//   profile button     disabled     disabled         disabled         enabled
//   dice panels, marks -            -                -                shown
//   player-left mark   -            -                -                -
//   dice               blank, not tappable (all three)                 unchanged
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Enums.h"
#include "app/models/HudDataModel.h"
#include "app/models/LPlayerData.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/widgets/Image.h"
#include "game/table/TableModels.h"

namespace pellino::engine {
class Text;
class Button;
}  // namespace pellino::engine

namespace pellino::table {

class ActionTimeController;
class DiceController;
class Pawn;

class LPlayerBaseController : public engine::Node {
public:
    explicit LPlayerBaseController(std::string name = "Player");
    ~LPlayerBaseController() override;

    // ---- screen parts (declaration order) ------------------------------
    engine::Node* ProfilePanel = nullptr;
    engine::Node* TakeSeatPanel = nullptr;
    engine::Button* BtnTakeSeat = nullptr;
    engine::Node* EmptyIcon = nullptr;
    engine::Node* SittingOutTag = nullptr;
    engine::Text* TxtPosition = nullptr;
    engine::Image* ImgProfilePic = nullptr;
    engine::Image* ImgProfilePicBlocked = nullptr;
    engine::Image* ImgProfileFrame = nullptr;
    engine::Image* ImgProfileScoreFrame = nullptr;
    engine::Text* txtName = nullptr;
    engine::Text* txtChips = nullptr;
    ActionTimeController* ActionTimeLayer = nullptr;
    engine::Image* LocalTurnPanel = nullptr;
    engine::Node* SkipTurnPanel = nullptr;
    engine::Node* DicePanel = nullptr;
    engine::Image* DicePanelBg = nullptr;
    engine::Node* DiceNumberPanel = nullptr;
    engine::Node* handIcon = nullptr;  // the hand hint (a gameui::HandIcon in the real screen)
    std::vector<engine::Image*> SkipTurnToggles;
    DiceController* diceController = nullptr;
    std::vector<Pawn*> Pawns;
    engine::Node* WinnerPanel = nullptr;
    engine::Image* ImgCrown = nullptr;
    engine::Image* ImgRank = nullptr;
    engine::Node* LeftPanel = nullptr;
    ChatPanel chatPanel = ChatPanel::RIGHT;
    engine::Node* chatPanelLeft = nullptr;
    engine::Node* chatPanelRight = nullptr;
    engine::Button* BtnProfile = nullptr;
    engine::Node* EmojiPanel = nullptr;
    engine::Node* ReadyPanel = nullptr;

    // Finds the parts above among the children by name (the builder or the layout made them).
    void BindParts();

    // ---- virtual operations (slot order) --------------------------------
    virtual void SetAsEmptySeat();
    virtual void SetAsTakeSeat(bool IsDefault);
    virtual void SetAsDefault();
    virtual void SetAsActive();
    virtual void SetAsSittingOut(bool value);
    virtual void ResetData();
    virtual void ResetComponent() = 0;
    virtual std::optional<app::HudDataModel> GetHudData() const;
    virtual void SetData(const app::LPlayerData& data);
    virtual void SetTurn(int DiceNumber, float ActionTime, float RemainingTime, std::function<void()> OnTimeOut,
                         std::function<void(DiceRollData)> OnRollDice, bool IsAllowToRoll) = 0;
    virtual void SetTurn(int DiceNumber, std::function<void(DiceRollData)> OnRollDice) = 0;
    virtual void HideTurn() = 0;

    // ---- properties and plain operations ---------------------------------
    app::PlayerState State() const { return state; }
    void SetState(app::PlayerState value);
    int Rank() const { return _rank; }
    void SetRank(int value) { _rank = value; }
    int HomePosition() const { return _HomePosition; }
    void SetHomePosition(int value) { _HomePosition = value; }
    void SetActivePanel(bool on) { Node::SetActive(on); }
    int Position() const { return _Position; }
    void SetPosition(int value);
    bool IsPlayer() const { return _IsPlayer; }
    bool IsMine() const { return _IsMine; }
    void SetIsMine(bool value) { _IsMine = value; }
    bool IsPlaying() const { return _IsPlaying; }
    void SetIsPlaying(bool value) { _IsPlaying = value; }
    const std::string& PlayerName() const { return _Name; }
    void SetName(const std::string& value);
    const std::string& UserId() const { return _UserId; }
    bool IsBot() const { return _IsBot; }
    void SetIsBot(bool value) { _IsBot = value; }
    std::string ProfilePic() const;
    const std::string& ProfilePicUrl() const { return _profilePicUrl; }
    void SetProfilePic(const std::string& value);
    void SetProfileRotation(float angle);
    bool IsCanBuyEvenOdd() const { return _IsCanBuyEvenOdd; }
    void SetIsCanBuyEvenOdd(bool value) { _IsCanBuyEvenOdd = value; }
    std::int64_t Coins() const { return _Coins; }
    void SetCoins(std::int64_t value);
    bool IsReady() const { return _IsReady; }
    void SetIsReady(bool value);
    bool IsSittingOut() const { return _IsSittinOut; }
    void SetSittingOut(bool value);
    void SetActionTimeLayerIsActive(bool on);
    app::PinColor PlayerColor() const { return playerColor; }
    void SetPlayerColor(app::PinColor value) { playerColor = value; }
    void SetPawnColor(app::PinColor color);
    void SetDicePanelColor(engine::Color color);
    void SetActiveSkipTurnOption(bool on);
    void ResetSkipTurnOption();
    void SetSkipTurn(int Index);
    void SetMaxSkipTurn(int Count);
    bool IsSkipMarkOn(int index) const;
    int VisibleSkipMarks() const;
    void SetActiveDicePanel(bool on);
    void SetActiveDiceNumberPanel(bool on);
    void SetIsEnablePinIndex(bool on);
    void SetAsLeft();
    void ResetRankPanel();
    void SetRankImage(int rank);
    const std::string& HudData() const { return hudData; }

protected:
    // Hides every look-specific part; the looks then show theirs.
    void SetTakeSeatButton(bool shown, bool enabled);
    void SetProfileButton(bool enabled);
    void BlankDice();
    void ShowPicture(const std::string& path);

    app::PlayerState state = app::PlayerState::INACTIVE;
    int _rank = 0;
    int _HomePosition = -1;
    int _Position = -1;
    bool _IsPlayer = false;
    bool _IsMine = false;
    bool _IsPlaying = false;
    std::string _Name;
    std::string _UserId;
    bool _IsBot = false;
    std::string _profilePicUrl;
    bool _IsCanBuyEvenOdd = true;
    std::int64_t _Coins = 0;
    bool _IsReady = false;
    bool _IsSittinOut = false;
    std::vector<engine::Node*> ChatItemList;
    app::PinColor playerColor = app::PinColor::red;
    std::string hudData;
    std::vector<bool> skipMarks_;
    std::string profileSprite_;
};

}  // namespace pellino::table
