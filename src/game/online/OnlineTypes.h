#pragma once
// Registers the layout types of the event layer (LEventController, SEventController).
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::online {

void RegisterOnlineTypes(engine::TypeRegistry& registry);

}  // namespace pellino::online
