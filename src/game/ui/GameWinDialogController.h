#pragma once
// GameWinDialogController: the result dialog at the end of a game.
//
// InitDialog shows one line per record in the given order. Games on the device show
// the victory banner and neither game id nor amounts; online games show "Game Id: ..."
// and the table commission, and the win banner with both celebration effects when the
// device user ranked 1, the lose banner otherwise. Left alone, the dialog calls
// OnBackToLobby after 30 s; the back and close buttons call it at once. Both stop the
// effects first.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Handle.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "game/ui/GameUiRecords.h"

namespace pellino::engine {
class Button;
class Text;
class GridLayoutGroup;
}

namespace pellino::gameui {

class WinnerItem;
class WinParticle;
class CongratulationAnim;

class GameWinDialogController : public engine::Node {
public:
    explicit GameWinDialogController(std::string name = "GameWinDialogController");
    std::string_view TypeName() const override { return "GameWinDialogController"; }

    // Seconds until the dialog returns to the lobby by itself.
    static constexpr int AutoCloseSeconds = 30;

    void InitDialog(const std::vector<LWinningDataModel>& dataList, std::function<void()> OnBackToLobby,
                    const std::string& HandId, const std::string& TableCommission, bool IsLocalGame);
    // The banner the game chose: victory (pass-and-play), win (the device's player ranked first, with
    // both celebration effects) or lose.
    enum class Banner { Victory, Win, Lose };
    void InitDialog(const std::vector<LWinningDataModel>& dataList, std::function<void()> OnBackToLobby,
                    const std::string& HandId, const std::string& TableCommission, bool IsLocalGame, Banner banner);
    void ClearItem();
    // Effects shown but stopped.
    void RestWinPartical();

    // The device user's id (read from the stored profile when not set).
    void SetLocalUserId(std::string userId) { localUserId_ = std::move(userId); }

    const std::vector<engine::Handle<WinnerItem>>& Items() const { return items; }
    // The result rows shown, in order (empty before InitDialog).
    const std::vector<LWinningDataModel>& Rows() const { return rows_; }
    engine::Text& HandIdText() const { return *TxtHandId; }
    engine::Text& CommissionText() const { return *TxtTableCommisstion; }
    CongratulationAnim& Banners() const { return *WinLosePanel; }
    WinParticle& Effect(int index) const { return index == 0 ? *winPartical_1 : *winPartical_2; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Routine AutoClose();
    void BackToLobby();
    std::string LocalUserId() const;

    engine::Button* BtnBackToLobby = nullptr;
    engine::Button* BtnClose = nullptr;
    WinnerItem* winnerItem = nullptr;  // line template (kept hidden)
    engine::Text* TxtHandId = nullptr;
    engine::Text* TxtTableCommisstion = nullptr;
    WinParticle* winPartical_1 = nullptr;
    WinParticle* winPartical_2 = nullptr;
    CongratulationAnim* WinLosePanel = nullptr;
    engine::GridLayoutGroup* GridLayoutPanel = nullptr;
    std::vector<engine::Handle<WinnerItem>> items;
    std::function<void()> OnBackToLobby_;
    engine::RoutineHandle autoClose_;
    std::string localUserId_;
    std::vector<LWinningDataModel> rows_;
};

}  // namespace pellino::gameui
