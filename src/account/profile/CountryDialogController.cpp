/*
 * Keeps the complete country list apart from the one on screen: localCountryList is what searches
 * start from, CountryItemList is what the rows are bound to. Opening enables the dialog, which
 * clears the complete list, and a delayed routine then loads it again; searching or cancelling
 * replaces the shown list. Rows follow their models through a callback, so ReleaseRows has to run
 * before the shown list is replaced. A choice is marked in both lists, and EditProfile sends it.
 */
#include "account/profile/CountryDialogController.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/profile/ItemCountry.h"
#include "app/PreferenceManager.h"
#include "engine/Routine.h"
#include "account/profile/DialogBackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollList.h"
#include "net/RpcController.h"

namespace pellino::account {

using namespace engine;
using app::PreferenceManager;

namespace {
// A copy that no row follows.
std::vector<CountryModel> Unbound(std::vector<CountryModel> list) {
    // Copying a model copies its callback too, so without this a row could be notified by a record
    // it does not show.
    for (auto& c : list) c.selectedChanged = nullptr;
    return list;
}

Routine LoadAfter(CountryDialogController& dialog) {
    // Waits in real time, so the delay passes even when game time is stopped.
    co_await WaitRealtime(0.1f);
    dialog.LoadCountryData();
}
}  // namespace

CountryDialogController::CountryDialogController(std::string name) : Node(std::move(name)) {}

// Cuts the ties between rows and models while CountryItemList still exists, before the members are
// destroyed.
CountryDialogController::~CountryDialogController() { ReleaseRows(); }

void CountryDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "Panel/BtnClose");
    BtnConfirm = &Bind<Button>(*this, "BtnConfirm");
    BtnCancelSearch = &Bind<Button>(*this, "BtnCancelSearch");
    InputFieldSearch = &Bind<InputField>(*this, "InputFieldSearch");
    ContentCountry = &Bind<ScrollList>(*this, "ContentCountry");
    ItemCountryTemplate = &Bind<ItemCountry>(*this, "ItemCountry");
    ContentCountry->SetRowTemplate(ItemCountryTemplate);
}

std::unique_ptr<Node> CountryDialogController::CloneSelf() const {
    auto copy = std::make_unique<CountryDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// Gives an empty string when there is no preference manager, no profile or no country in it.
std::string CountryDialogController::ProfileCountryId() const {
    auto profile = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile() : std::nullopt;
    return profile ? profile->CountryId.value_or("") : std::string();
}

// The order matters: enabling runs OnEnable, which empties localCountryList, so loading must come
// afterwards.
void CountryDialogController::InitDialog() {
    SetActive(true);
    StartRoutine(LoadAfter(*this));
}

void CountryDialogController::HideDialog() { SetActive(false); }

void CountryDialogController::OnEnable() {
    SetAsLastSibling();
    RemoveListeners();
    // Closes the dialog when a profile edit is answered while it is open. The token is kept so
    // that RemoveListeners can unsubscribe.
    if (auto* rpc = net::RpcController::TryInstance())
        editToken_ = rpc->EventDelegateEditProfile.Subscribe([this](const net::EditProfileResModel&) { HideDialog(); });
    ContentCountry->SetDataSource(NumberOfRows(), [this](Node& row, int index) { BindRow(row, index); });
    // Set without notifying, so that resetting the field does not set off its listeners.
    InputFieldSearch->SetTextWithoutNotify("");
    BtnCancelSearch->SetActive(false);
    ReleaseRows();
    localCountryList.clear();
    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    InputFieldSearch->OnEndEdit.AddListener([this](const std::string& text) { Search(text); });
    BtnConfirm->OnClick.AddListener([this] { EditProfile(); });
    BtnCancelSearch->OnClick.AddListener([this] { CancelSearch(); });
    backKey_ = DialogBackKey::Add(*this, *BtnClose);
}

void CountryDialogController::OnDisable() {
    RemoveListeners();
    ContentCountry->ScrollToTop();
}

void CountryDialogController::RemoveListeners() {
    for (Button* b : {BtnOff, BtnClose, BtnConfirm, BtnCancelSearch})
        if (b) b->OnClick.RemoveAllListeners();
    if (InputFieldSearch) InputFieldSearch->OnEndEdit.RemoveAllListeners();
    // The controller may be gone by now; then there is nothing to unsubscribe from, and the token
    // is dropped all the same.
    if (editToken_)
        if (auto* rpc = net::RpcController::TryInstance()) rpc->EventDelegateEditProfile.Unsubscribe(*editToken_);
    editToken_.reset();
    DialogBackKey::Remove(backKey_);
}

// Cuts the link from both ends: the models lose their callback and the existing rows forget their
// model. It also works before the layout is bound, when ContentCountry is null.
void CountryDialogController::ReleaseRows() {
    for (auto& c : CountryItemList) c.selectedChanged = nullptr;
    if (Node* content = ContentCountry ? ContentCountry->Content() : nullptr)
        for (const auto& child : content->Children())
            if (auto* row = dynamic_cast<ItemCountry*>(child.get())) row->Forget();
}

void CountryDialogController::LoadCountryList() { localCountryList = Unbound(CountryList::ReadBuiltIn()); }

void CountryDialogController::LoadCountryData() {
    LoadCountryList();
    const std::string mine = ProfileCountryId();
    // A record without an id is never ticked, even if the profile has no country and mine is
    // empty.
    for (auto& c : localCountryList) c.SetSelected(c.Id && *c.Id == mine);
    ContentCountry->ScrollToTop();
    PopulateList(localCountryList);
}

// Takes its own copy, so the caller's list keeps its marks. Ticks are set again from the stored
// profile, unlike in CancelSearch, which shows the marks of the complete list.
void CountryDialogController::PopulateList(std::vector<CountryModel> list) {
    ReleaseRows();
    const std::string mine = ProfileCountryId();
    CountryItemList = Unbound(std::move(list));
    for (auto& c : CountryItemList) c.SetSelected(c.Id && *c.Id == mine);
    // The list view needs the new count before it reloads, or it would ask for rows by the old
    // one.
    ContentCountry->SetItemCount(NumberOfRows());
    ContentCountry->ReloadData();
}

float CountryDialogController::RowHeight() const { return ItemCountryTemplate->Size().y; }

void CountryDialogController::BindRow(Node& row, int index) {
    auto* item = dynamic_cast<ItemCountry*>(&row);
    // Rows of another type and indexes outside the shown list are ignored, which keeps the element
    // access below in range.
    if (!item || index < 0 || index >= NumberOfRows()) return;
    item->SetData(CountryItemList[static_cast<std::size_t>(index)], index);
    item->OnClicked = [this](ItemCountry& cell) { CountrySelected(cell); };
}

void CountryDialogController::CountrySelected(ItemCountry& cell) {
    if (cell.DataIndex < 0 || cell.DataIndex >= NumberOfRows()) return;
    // Keeps a single tick: with five rows and DataIndex 2, row 2 is set and rows 0, 1, 3 and 4 are
    // cleared.
    for (int i = 0; i < NumberOfRows(); ++i) CountryItemList[static_cast<std::size_t>(i)].SetSelected(i == cell.DataIndex);
    const auto& chosen = CountryItemList[static_cast<std::size_t>(cell.DataIndex)];
    selectedCountryId = chosen.Id;
    updatedCountry = chosen.Id;
    // Matched by id because positions differ after a search: row 0 of a filtered list can be far
    // down in the complete one.
    UpdateLocalCountryList(chosen.Id.value_or(""));
}

void CountryDialogController::UpdateLocalCountryList(const std::string& CountryId) {
    for (auto& c : localCountryList) c.SetSelected(c.Id && *c.Id == CountryId);
}

void CountryDialogController::Search(const std::string& text) {
    BtnCancelSearch->SetActive(!text.empty());
    // Filters the complete list, not the shown one, so a second search is not limited to the
    // results of the first. Empty text matches every named country.
    filteredList = CountryList::StartingWith(localCountryList, text);
    PopulateList(filteredList);
}

void CountryDialogController::CancelSearch() {
    BtnCancelSearch->SetActive(false);
    InputFieldSearch->SetTextWithoutNotify("");
    ReleaseRows();
    // The whole list as it is, with the choice made so far.
    CountryItemList = Unbound(localCountryList);
    ContentCountry->SetItemCount(NumberOfRows());
    ContentCountry->ReloadData();
}

void CountryDialogController::EditProfile() {
    auto profile = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile() : std::nullopt;
    // Without a stored profile nothing is sent, and the dialog just closes.
    if (profile) {
        net::EditProfileReqModel request;
        request.UserId = profile->UserId;
        request.PPic = profile->PPic;
        request.UName = profile->UName;
        request.CountryId = updatedCountry;
        if (auto* rpc = net::RpcController::TryInstance()) {
            rpc->EditProfile(request);
        } else {
            spdlog::warn("CountryDialogController::EditProfile::online play is off");
        }
    }
    // Closes at once without waiting for the server's answer.
    HideDialog();
}

}  // namespace pellino::account
