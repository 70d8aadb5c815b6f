#pragma once
// ItemCountry: one row of the country list: the flag (ImgCountryFlag), the name
// (TxtCountryName) and the radio picture (ToggleCheck) that follows the country's selection.
// A press anywhere on the row (its BtnRow) selects it through OnClicked.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "account/profile/CountryModel.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Image;
class Text;
}  // namespace pellino::engine

namespace pellino::account {

class ItemCountry : public engine::Node {
public:
    explicit ItemCountry(std::string name = "ItemCountry");
    ~ItemCountry() override;
    std::string_view TypeName() const override { return "ItemCountry"; }

    // Shows the country and follows its selection until the row shows another one.
    void SetData(CountryModel& country, int dataIndex);
    void SelectedChanged(bool selected);
    void SetCountryFlag();
    // Stops following the country shown.
    void Release();
    // Forgets the country shown without touching it (its list is about to be replaced).
    void Forget() { country_ = nullptr; }

    int DataIndex = -1;
    // Called with the row when it is pressed.
    std::function<void(ItemCountry&)> OnClicked;

    const CountryModel* Country() const { return country_; }
    engine::Text* Name() const;
    engine::Image* Flag() const;
    engine::Image* Check() const;

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    CountryModel* country_ = nullptr;
};

}  // namespace pellino::account
