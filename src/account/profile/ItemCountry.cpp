/*
 * Draws one country in a list row and keeps its radio picture in step with the model. SetData
 * stores the country's address and takes the model's single selectedChanged slot, through which
 * SetSelected reaches SelectedChanged; a press goes out through OnClicked. The model must
 * therefore stay at its address until Release, Forget or the next SetData.
 */
#include "account/profile/ItemCountry.h"

#include "app/ApplicationManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::account {

ItemCountry::ItemCountry(std::string name) : Node(std::move(name)) {}

// The country keeps a handle to this row, which is empty once the row is gone.
ItemCountry::~ItemCountry() = default;

std::unique_ptr<engine::Node> ItemCountry::CloneSelf() const {
    // Plain Name() would be this class's text widget getter, which hides the node's own name.
    auto copy = std::make_unique<ItemCountry>(Node::Name());
    CopyNodeStateTo(*copy);
    return copy;
}

engine::Text* ItemCountry::Name() const { return FindDeepAs<engine::Text>("TxtCountryName"); }
engine::Image* ItemCountry::Flag() const { return FindDeepAs<engine::Image>("ImgCountryFlag"); }
engine::Image* ItemCountry::Check() const { return FindDeepAs<engine::Image>("ToggleCheck"); }

void ItemCountry::Release() {
    // Writes to the country, so it must still exist; Forget is for when it may not.
    if (country_) country_->selectedChanged = nullptr;
    country_ = nullptr;
}

void ItemCountry::SetData(CountryModel& country, int dataIndex) {
    Release();
    SetActive(true);
    country_ = &country;
    DataIndex = dataIndex;
    if (auto* name = Name()) name->SetText(country.Name.value_or(""));
    SetCountryFlag();
    // The listener reports only later changes, so the present state is drawn here.
    SelectedChanged(country.Selected());
    auto self = GetHandleAs<ItemCountry>();
    country.selectedChanged = [self](bool selected) {
        if (self) self->SelectedChanged(selected);
    };
    if (auto* button = FindDeepAs<engine::Button>("BtnRow")) {
        button->OnClick.RemoveAllListeners();
        // OnClicked is read at the press, so it may be set after SetData.
        button->OnClick.AddListener([self] {
            if (self && self->OnClicked) self->OnClicked(*self);
        });
    }
}

void ItemCountry::SelectedChanged(bool selected) {
    if (auto* check = Check()) check->SetSprite(app::ApplicationManager::GetRadioIcon(selected));
}

void ItemCountry::SetCountryFlag() {
    if (!country_) return;
    if (auto* flag = Flag()) flag->SetSprite(app::ApplicationManager::GetCountryFlag(country_->FlagName.value_or("")));
}

}  // namespace pellino::account
