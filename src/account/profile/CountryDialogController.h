#pragma once
// CountryDialogController: the searchable country list of the profile editor.
//
// Opening it reads the built-in list 0.1 s (real time) later, ticks the profile's country and
// shows the list from its top. The search field filters, when its edit ends, to the countries
// whose name starts with the text (case ignored) and shows the cancel-search button; cancelling
// shows the whole list again with the choice kept. Pressing a row ticks that country (in the
// shown list and the whole one) and remembers it; Confirm sends "editprofile" with that
// country (the stored name and picture unchanged) and closes. Confirming without a choice
// sends no country id. The choice survives closing the list until the scene ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "account/profile/CountryModel.h"
#include "app/Event.h"
#include "engine/Node.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class InputField;
class ScrollList;
}  // namespace pellino::engine

namespace pellino::account {

class ItemCountry;

class CountryDialogController : public engine::Node {
public:
    explicit CountryDialogController(std::string name = "CountryDialog");
    ~CountryDialogController() override;
    std::string_view TypeName() const override { return "CountryDialogController"; }

    void InitDialog();
    void HideDialog();
    // Reads the built-in list into the local list.
    void LoadCountryList();
    // LoadCountryList, tick the profile's country, list from the top.
    void LoadCountryData();
    void PopulateList(std::vector<CountryModel> list);
    void CountrySelected(ItemCountry& cell);
    void UpdateLocalCountryList(const std::string& CountryId);
    void EditProfile();
    void Search(const std::string& text);
    void CancelSearch();

    // The list view's data source.
    int NumberOfRows() const { return static_cast<int>(CountryItemList.size()); }
    float RowHeight() const;
    void BindRow(engine::Node& row, int index);

    const std::vector<CountryModel>& ShownCountries() const { return CountryItemList; }
    const std::vector<CountryModel>& LocalCountries() const { return localCountryList; }
    const std::optional<std::string>& UpdatedCountry() const { return updatedCountry; }
    engine::ScrollList& List() const { return *ContentCountry; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void RemoveListeners();
    void ReleaseRows();
    std::string ProfileCountryId() const;

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Button* BtnConfirm = nullptr;
    engine::Button* BtnCancelSearch = nullptr;
    engine::InputField* InputFieldSearch = nullptr;
    engine::ScrollList* ContentCountry = nullptr;
    engine::Node* ItemCountryTemplate = nullptr;

    std::vector<CountryModel> localCountryList;
    std::vector<CountryModel> CountryItemList;
    std::vector<CountryModel> filteredList;
    std::optional<std::string> selectedCountryId;
    std::optional<std::string> updatedCountry;
    std::uint64_t backKey_ = 0;  // the back key closes this dialog while shown
    std::optional<app::Event<const net::EditProfileResModel&>::Token> editToken_;
};

}  // namespace pellino::account
