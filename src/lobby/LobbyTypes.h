#pragma once
namespace pellino::engine {
class TypeRegistry;
}
namespace pellino::lobby {
// Registers the layout types of the lobby screens.
void RegisterLobbyTypes(engine::TypeRegistry& registry);
}  // namespace pellino::lobby
