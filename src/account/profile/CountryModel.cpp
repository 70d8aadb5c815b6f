/*
 * Reads the country records from a text resource and offers lookups over lists that the caller
 * owns. Searching by prefix folds both sides to lower case by code point, so accented Latin
 * capitals match their small letters; the lookups by id and by name compare exactly.
 */
#include "account/profile/CountryModel.h"

#include <spdlog/spdlog.h>

#include "app/Extensions.h"
#include "engine/resources/Resources.h"
#include "engine/widgets/TextEditBuffer.h"

namespace pellino::account {

namespace {
char32_t Lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Latin-1 capitals (but the multiplication sign) and the pairs of Latin Extended-A.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // Capital and small letter are neighbours here, mostly with the capital even: 0x100 gives
    // 0x101. In the two odd ranges the capital is odd: 0x139 gives 0x13A. The excluded code points
    // do not follow this pairing; 0x138, for one, would wrongly become 0x139.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
        const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddPairs ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
    }
    // The small form of this capital lies back in Latin-1, so adding one would miss it.
    if (c == 0x178) return 0xFF;
    return c;
}
}  // namespace

// Each failure is logged and gives an empty list, so callers need no error path.
std::vector<CountryModel> CountryList::ReadBuiltIn() {
    auto* res = engine::Resources::TryInstance();
    auto text = res ? res->GetText("country") : std::nullopt;
    if (!text) {
        spdlog::warn("CountryList::the built-in country list is missing");
        return {};
    }
    auto list = app::ParseRecordList<CountryModel>(*text);
    if (!list) {
        spdlog::warn("CountryList::the built-in country list is not a JSON list");
        return {};
    }
    return std::move(*list);
}

// The result points into the caller's list and is valid only until that list changes or goes away.
const CountryModel* CountryList::FindById(const std::vector<CountryModel>& list, std::string_view id) {
    for (const auto& c : list)
        if (c.Id && *c.Id == id) return &c;
    return nullptr;
}

const CountryModel* CountryList::FindUniqueByName(const std::vector<CountryModel>& list, std::string_view name) {
    const CountryModel* found = nullptr;
    for (const auto& c : list) {
        if (!c.Name || *c.Name != name) continue;
        // A second match makes the name ambiguous, so the answer is null, the same as for no
        // match.
        if (found) return nullptr;
        found = &c;
    }
    return found;
}

std::string CountryList::FoldCase(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    // NextCodePoint moves i forward past the character it reads, which is why the loop has no step
    // of its own.
    for (std::size_t i = 0; i < text.size();) folded.push_back(Lower(app::Extensions::NextCodePoint(text, i)));
    return engine::TextEditBuffer::EncodeUtf8(folded);
}

std::vector<CountryModel> CountryList::StartingWith(const std::vector<CountryModel>& list, std::string_view text) {
    const std::string prefix = FoldCase(text);
    std::vector<CountryModel> out;
    for (const auto& c : list) {
        if (!c.Name) continue;
        // Searching backwards from position 0 tests the start alone: "in" matches "India" but not
        // "China".
        if (FoldCase(*c.Name).rfind(prefix, 0) != 0) continue;
        // Copies just the descriptive fields, so the selection mark and the row callback of the
        // source stay behind.
        CountryModel copy;
        copy.Id = c.Id;
        copy.Name = c.Name;
        copy.ShortName = c.ShortName;
        copy.FlagName = c.FlagName;
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace pellino::account
