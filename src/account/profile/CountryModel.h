#pragma once
// CountryModel: one entry of the built-in "country" list, with a selection flag that tells its
// listener (the row showing it) of every change. CountryList holds the list operations the
// country screens share: reading the built-in list, finding a country by id or name, and the
// prefix search.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/Serialization.h"

namespace pellino::account {

class CountryModel {
public:
    app::NullableString Id;
    app::NullableString Name;
    app::NullableString ShortName;
    app::NullableString FlagName;
    // Told of every change of Selected (one listener: the row that shows this country).
    std::function<void(bool)> selectedChanged;

    bool Selected() const { return selected_; }
    void SetSelected(bool value) {
        selected_ = value;
        if (selectedChanged) selectedChanged(value);
    }

    static constexpr auto Fields() {
        using T = CountryModel;
        return std::make_tuple(PELLINO_FIELD(T, Id), PELLINO_FIELD(T, Name), PELLINO_FIELD(T, ShortName),
                               PELLINO_FIELD(T, FlagName));
    }

private:
    bool selected_ = false;
};

struct CountryList {
    // The built-in "country" text asset; an empty list (logged) when it is missing or unreadable.
    static std::vector<CountryModel> ReadBuiltIn();
    static const CountryModel* FindById(const std::vector<CountryModel>& list, std::string_view id);
    // The one country of that name; nothing when none or several carry it.
    static const CountryModel* FindUniqueByName(const std::vector<CountryModel>& list, std::string_view name);
    // The countries whose name starts with the text, ignoring case (letters of the Latin
    // alphabets compare without case; other characters as they are). An empty text keeps all.
    static std::vector<CountryModel> StartingWith(const std::vector<CountryModel>& list, std::string_view text);
    // Lower-case form used by the search (UTF-8 in, UTF-8 out).
    static std::string FoldCase(std::string_view text);
};

}  // namespace pellino::account
