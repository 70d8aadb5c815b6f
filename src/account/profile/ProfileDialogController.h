#pragma once
// ProfileDialogController: the registered user's profile screen in the lobby.
//
// Shows the stored profile (name, picture, flag of the profile's country, player id, referral
// code, earnings, chips balance, wins and win rate) each time it opens, and follows the
// server's answers while shown: an accepted "editprofile" refreshes it, a new uploaded picture
// is shown and closes it. The chips balance opens the ledger, the referral code shares the
// invitation (on the desktop: to the clipboard, with a toast), the edit button opens the
// editor, and the three kinds of wins open the game history through OpenGameHistory. Every
// listener is removed when the screen hides.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "app/Event.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class Image;
class Text;
class TypeRegistry;
}  // namespace pellino::engine

namespace pellino::account {

class ProfileModificationDialogController;
class LedgerDialogController;

class ProfileDialogController : public engine::Node {
public:
    // The game history screens (wallet) fill this; until then the wins buttons only log.
    static inline std::function<void(app::GameWinType)> OpenGameHistory;

    explicit ProfileDialogController(std::string name = "ProfileDialog");
    std::string_view TypeName() const override { return "ProfileDialogController"; }

    void InitDialog();
    void HideDialog();
    void SetUserData();
    void ProfileUpdated(const net::EditProfileResModel& data);
    void ProfilePictureUpdated(const std::string& ProfilePicUrl);
    void SetFlag();
    void SetUsername(const std::string& name);

    // The win rate as shown: the server's text with one "%" at its end.
    static std::string WinRateText(const app::NullableString& winR);
    // The ledger page of a user under the contact record's base address.
    static std::string LedgerUrl(std::string_view baseUrl, std::string_view userId);

    ProfileModificationDialogController& Editor() const { return *ProfileModificationDialog; }
    LedgerDialogController& Ledger() const { return *Browser; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void AttachButtons();
    void RemoveListeners();
    void ShowPicture(const std::string& picture);
    void OpenHistory(app::GameWinType type);
    void OpenLedger();

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Image* ImgProfilePic = nullptr;
    engine::Button* BtnEditProfile = nullptr;
    engine::Text* TxtUsername = nullptr;
    engine::Image* ImgFlag = nullptr;
    engine::Text* TxtReferralCode = nullptr;
    engine::Text* TxtTotalEarnings = nullptr;
    engine::Text* TxtCurrentCoinBalance = nullptr;
    engine::Text* TxtPlayerId = nullptr;
    engine::Text* TxtGamesWon = nullptr;
    engine::Text* TxtWinRate = nullptr;
    engine::Text* TxtTwoPlayersWin = nullptr;
    engine::Text* TxtFourPlayersWin = nullptr;
    engine::Text* TxtPrivateTableWins = nullptr;
    engine::Button* BtnReferralCode = nullptr;
    engine::Button* BtnTotalEarning = nullptr;
    engine::Button* BtnCurrentCoinBalance = nullptr;
    engine::Button* BtnPlayerId = nullptr;
    engine::Button* BtnGamesWon = nullptr;
    engine::Button* BtnWinRate = nullptr;
    engine::Button* BtnTwoPlayersWin = nullptr;
    engine::Button* BtnFourPlayersWin = nullptr;
    engine::Button* BtnPrivateTableWins = nullptr;
    ProfileModificationDialogController* ProfileModificationDialog = nullptr;
    // The desktop's in-app view of the ledger page.
    LedgerDialogController* Browser = nullptr;

    app::UserProfileModel userProfile;
    std::uint64_t backKey_ = 0;  // the back key closes this dialog while shown
    std::optional<app::Event<const net::EditProfileResModel&>::Token> editToken_;
    std::optional<app::Event<const std::string&>::Token> picToken_;
};

// Registers the profile screens' layout types.
void RegisterProfileTypes(engine::TypeRegistry& registry);

}  // namespace pellino::account
