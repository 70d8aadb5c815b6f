/*
 * Seeds the table with the three basic node classes and answers lookups by type name: Find gives
 * nullptr for an unknown name, and Names lists the entries in the map's sorted order.
 */
#include "engine/scene/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {

TypeRegistry::TypeRegistry() {
    Register<Node>("Node");
    Register<Image>("Image");
    Register<Text>("Text");
}

const TypeRegistry::Entry* TypeRegistry::Find(std::string_view type) const {
    auto it = entries_.find(type);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries_) out.push_back(name);
    return out;
}

}  // namespace pellino::engine
