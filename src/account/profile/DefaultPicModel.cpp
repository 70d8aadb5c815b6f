/*
 * Loads the "default_pic" text and parses it into picture records, ending in the same empty list,
 * with a warning, when either step fails.
 */
#include "account/profile/DefaultPicModel.h"

#include <spdlog/spdlog.h>

#include "engine/resources/Resources.h"

namespace pellino::account {

std::vector<DefaultPicModel> DefaultPicModel::ReadBuiltIn() {
    auto* res = engine::Resources::TryInstance();
    auto text = res ? res->GetText("default_pic") : std::nullopt;
    if (!text) {
        spdlog::warn("DefaultPicModel::the built-in picture list is missing");
        return {};
    }
    auto list = app::ParseRecordList<DefaultPicModel>(*text);
    if (!list) {
        spdlog::warn("DefaultPicModel::the built-in picture list is not a JSON list");
        return {};
    }
    // Moves the records out of the optional, which spares a copy.
    return std::move(*list);
}

}  // namespace pellino::account
