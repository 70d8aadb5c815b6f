/*
 * Fills the profile screen from the locally stored profile and follows the server's answers while
 * it is active. Activation leads to OnEnable, which drops old listeners, subscribes to two server
 * events, copies the stored profile into userProfile and the widgets, and then attaches the
 * buttons. An accepted edit runs SetUserData again, so the widgets are refilled from the store and
 * not from the event's payload. The handlers read userProfile at the moment of the click and so
 * follow the last refresh. OnLayoutLoaded has to run before the first activation, because the
 * filling and attaching steps use the bound widgets directly.
 */
#include "account/profile/ProfileDialogController.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/profile/CountryDialogController.h"
#include "account/profile/CountryModel.h"
#include "account/profile/ImagePickerDialogController.h"
#include "account/profile/ItemCountry.h"
#include "account/profile/ItemDefaultPic.h"
#include "account/profile/LedgerDialogController.h"
#include "account/profile/ProfileModificationDialogController.h"
#include "app/PictureView.h"
#include "app/ApplicationManager.h"
#include "app/Extensions.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/BackKey.h"
#include "engine/resources/Resources.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "net/RpcController.h"

namespace pellino::account {

using namespace engine;
using app::ApplicationManager;
using app::PreferenceManager;

namespace {
// Turns a missing text into an empty one, so a null profile field clears its widget instead of
// leaving the earlier text there.
std::string Shown(const app::NullableString& s) { return s.value_or(""); }

// A number in its default text form: whole numbers without decimals.
std::string NumberText(double value) { return fmt::format("{}", value); }
}  // namespace

ProfileDialogController::ProfileDialogController(std::string name) : Node(std::move(name)) {}

// The strings are node names from the layout, so renaming a node there means changing it here too.
// The pointers do not own anything: the widgets belong to the node tree.
void ProfileDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "Panel/BtnClose");
    ImgProfilePic = &Bind<Image>(*this, "ImgProfilePic");
    BtnEditProfile = &Bind<Button>(*this, "BtnEditProfile");
    TxtUsername = &Bind<Text>(*this, "TxtUsername");
    ImgFlag = &Bind<Image>(*this, "ImgFlag");
    TxtReferralCode = &Bind<Text>(*this, "TxtReferralCode");
    TxtTotalEarnings = &Bind<Text>(*this, "TxtTotalEarnings");
    TxtCurrentCoinBalance = &Bind<Text>(*this, "TxtCurrentCoinBalance");
    TxtPlayerId = &Bind<Text>(*this, "TxtPlayerId");
    TxtGamesWon = &Bind<Text>(*this, "TxtGamesWon");
    TxtWinRate = &Bind<Text>(*this, "TxtWinRate");
    TxtTwoPlayersWin = &Bind<Text>(*this, "TxtTwoPlayersWin");
    TxtFourPlayersWin = &Bind<Text>(*this, "TxtFourPlayersWin");
    TxtPrivateTableWins = &Bind<Text>(*this, "TxtPrivateTableWins");
    BtnReferralCode = &Bind<Button>(*this, "BtnReferralCode");
    BtnTotalEarning = &Bind<Button>(*this, "BtnTotalEarning");
    BtnCurrentCoinBalance = &Bind<Button>(*this, "BtnCurrentCoinBalance");
    BtnPlayerId = &Bind<Button>(*this, "BtnPlayerId");
    BtnGamesWon = &Bind<Button>(*this, "BtnGamesWon");
    BtnWinRate = &Bind<Button>(*this, "BtnWinRate");
    BtnTwoPlayersWin = &Bind<Button>(*this, "BtnTwoPlayersWin");
    BtnFourPlayersWin = &Bind<Button>(*this, "BtnFourPlayersWin");
    BtnPrivateTableWins = &Bind<Button>(*this, "BtnPrivateTableWins");
    ProfileModificationDialog = &Bind<ProfileModificationDialogController>(*this, "ProfileModificationDialog");
    Browser = &Bind<LedgerDialogController>(*this, "LedgerDialog");
}

// The copy gets the name and the node state only. Nothing here hands over the widget pointers, the
// loaded profile or the event tokens, so two dialogs never share a subscription.
std::unique_ptr<Node> ProfileDialogController::CloneSelf() const {
    auto copy = std::make_unique<ProfileDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ProfileDialogController::InitDialog() {
    // Read before SetActive, because afterwards a fresh opening and a repeated one look alike. A
    // fresh opening gets its OnEnable from the activation itself; only a repeated one needs the
    // direct call below.
    const bool wasShown = ActiveInHierarchy();
    SetActive(true);
    // Shown again while already open: the data is read again.
    if (wasShown) OnEnable();
}

// Deactivating leads to OnDisable and so to RemoveListeners; callers need no clean-up of their
// own.
void ProfileDialogController::HideDialog() { SetActive(false); }

void ProfileDialogController::OnEnable() {
    SetAsLastSibling();
    // InitDialog can call this method on a dialog that is already active. Without this step each
    // click would then run its handler twice, and the old tokens would be overwritten while their
    // subscriptions lived on.
    RemoveListeners();
    // With no RpcController the dialog still opens and shows the stored data, only without
    // updates. The callbacks capture this, which is why both tokens are kept for unsubscribing.
    if (auto* rpc = net::RpcController::TryInstance()) {
        editToken_ = rpc->EventDelegateEditProfile.Subscribe([this](const net::EditProfileResModel& r) { ProfileUpdated(r); });
        picToken_ = rpc->EventDelegateProfilePicUpdated.Subscribe([this](const std::string& url) { ProfilePictureUpdated(url); });
    }
    SetUserData();
    AttachButtons();
}

void ProfileDialogController::OnDisable() { RemoveListeners(); }

// Runs before every attach as well as on hiding, so it must work when nothing is attached yet and
// when it is called twice in a row.
void ProfileDialogController::RemoveListeners() {
    for (Button* b : {BtnOff, BtnClose, BtnEditProfile, BtnReferralCode, BtnTotalEarning, BtnCurrentCoinBalance, BtnPlayerId,
                      BtnGamesWon, BtnWinRate, BtnTwoPlayersWin, BtnFourPlayersWin, BtnPrivateTableWins})
        if (b) b->OnClick.RemoveAllListeners();
    if (auto* rpc = net::RpcController::TryInstance()) {
        if (editToken_) rpc->EventDelegateEditProfile.Unsubscribe(*editToken_);
        if (picToken_) rpc->EventDelegateProfilePicUpdated.Unsubscribe(*picToken_);
    }
    // Reset even when there was no controller to unsubscribe from, so a stale token is not used
    // against a later one.
    editToken_.reset();
    picToken_.reset();
    // On the first opening backKey_ is still 0, so Remove is also reached with a key that was
    // never added.
    app::BackKey::Remove(backKey_);
}

void ProfileDialogController::AttachButtons() {
    // The back key is tied to BtnClose, so it takes the same way out as a click on that button.
    backKey_ = app::BackKey::Add(*this, *BtnClose);
    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    BtnCurrentCoinBalance->OnClick.AddListener([this] { OpenLedger(); });
    BtnEditProfile->OnClick.AddListener([this] { ProfileModificationDialog->InitDialog(); });
    BtnReferralCode->OnClick.AddListener([this] {
        // The code is taken from userProfile at the click, so a profile refreshed since the
        // opening shares its new code.
        if (ApplicationManager::HasInstance()) ApplicationManager::Instance().ShareReferral(Shown(userProfile.RefferalCode));
    });
    BtnTwoPlayersWin->OnClick.AddListener([this] { OpenHistory(app::GameWinType::TWO_PLAYER); });
    BtnFourPlayersWin->OnClick.AddListener([this] { OpenHistory(app::GameWinType::FOUR_PLAYER); });
    BtnPrivateTableWins->OnClick.AddListener([this] { OpenHistory(app::GameWinType::PRIVATE); });
}

// OpenGameHistory is static: one handler serves every instance of this dialog, and it is looked up
// at each click, so it may be set after the dialog was opened.
void ProfileDialogController::OpenHistory(app::GameWinType type) {
    if (OpenGameHistory) {
        OpenGameHistory(type);
        return;
    }
    spdlog::info("ProfileDialogController::game history {} is not available yet", app::EnumToString(type));
}

// All trailing slashes of the base go before the path is added: "host//" and user "7" give
// "host/user/ledger/?userid=7". An empty base leaves just the path and query.
std::string ProfileDialogController::LedgerUrl(std::string_view baseUrl, std::string_view userId) {
    std::string base(baseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/user/ledger/?userid=" + std::string(userId);
}

void ProfileDialogController::OpenLedger() {
    // Without a PreferenceManager a default contact record stands in, and a missing BaseUrl
    // becomes an empty base.
    const auto contact = PreferenceManager::HasInstance() ? PreferenceManager::GetContactUsData() : app::ContactModel{};
    Browser->InitDialog(LedgerUrl(contact.BaseUrl.value_or(""), Shown(userProfile.UserId)), "Ledger");
}

// "45" becomes "45%" and "45%" stays as it is. A null or empty rate gives a lone "%".
std::string ProfileDialogController::WinRateText(const app::NullableString& winR) {
    std::string text = winR.value_or("");
    // The server may already send the sign ("45%"); it is shown once.
    if (text.empty() || text.back() != '%') text += "%";
    return text;
}

void ProfileDialogController::SetUserData() {
    // With no stored profile a default one is used, so every widget is still written and nothing
    // from an earlier profile stays in the texts.
    auto stored = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile() : std::nullopt;
    userProfile = stored.value_or(app::UserProfileModel{});
    SetUsername(Shown(userProfile.UName));
    TxtReferralCode->SetText(Shown(userProfile.RefferalCode));
    TxtTotalEarnings->SetText(Shown(userProfile.Earnings));
    // Coins is the one number among these fields, hence the formatting; the others are already
    // texts.
    TxtCurrentCoinBalance->SetText(NumberText(userProfile.Coins));
    TxtPlayerId->SetText(Shown(userProfile.UserId));
    TxtGamesWon->SetText(Shown(userProfile.GWon));
    TxtWinRate->SetText(WinRateText(userProfile.WinR));
    TxtTwoPlayersWin->SetText(Shown(userProfile.TwoPWin));
    TxtFourPlayersWin->SetText(Shown(userProfile.FourPWin));
    TxtPrivateTableWins->SetText(Shown(userProfile.PvtTblWin));
    ShowPicture(Shown(userProfile.PPic));
    SetFlag();
}

void ProfileDialogController::SetUsername(const std::string& name) { TxtUsername->SetText(name); }

void ProfileDialogController::SetFlag() {
    const auto countries = CountryList::ReadBuiltIn();
    // The country is looked up by the profile's id, not by its name. An unknown id gives null just
    // like a missing one, and both hide the flag.
    const CountryModel* country = CountryList::FindById(countries, Shown(userProfile.CountryId));
    // No country chosen yet (a new account): no flag rather than a blank plate.
    ImgFlag->SetActive(country != nullptr);
    if (country) ImgFlag->SetSprite(ApplicationManager::GetCountryFlag(country->FlagName.value_or("")));
}

void ProfileDialogController::ShowPicture(const std::string& picture) {
    // A missing picture text leaves the picture as it is.
    if (picture.empty() || !ApplicationManager::HasInstance()) return;
    // The picture may arrive after this node is gone, so the callback holds a handle to the image
    // instead of this, and tests it before drawing.
    auto image = ImgProfilePic->GetHandleAs<Image>();
    ApplicationManager::Instance().GetImageFromURL(app::PictureView::SourceOf(picture), [image](const app::PictureSource& source) {
        if (image) app::PictureView::Show(*image, source);
    });
}

// The payload is ignored: this relies on the stored profile being up to date when the event is
// raised.
void ProfileDialogController::ProfileUpdated(const net::EditProfileResModel&) { SetUserData(); }

// The new address is shown directly, without going through userProfile. Hiding right after is fine
// for a picture still loading, since its callback does not depend on the dialog's subscriptions.
void ProfileDialogController::ProfilePictureUpdated(const std::string& ProfilePicUrl) {
    ShowPicture(ProfilePicUrl);
    HideDialog();
}

// A layout names its node types by these strings. For the two dialogs they have to equal what
// TypeName returns.
void RegisterProfileTypes(TypeRegistry& registry) {
    registry.Register<ProfileDialogController>("ProfileDialogController");
    registry.Register<ProfileModificationDialogController>("ProfileModificationDialogController");
    registry.Register<CountryDialogController>("CountryDialogController");
    registry.Register<LedgerDialogController>("LedgerDialogController");
    registry.Register<ImagePickerDialogController>("ImagePickerDialogController");
    registry.Register<ItemCountry>("ItemCountry");
    registry.Register<ItemDefaultPic>("ItemDefaultPic");
}

}  // namespace pellino::account
