#pragma once
namespace pellino::engine {
class TypeRegistry;
}
namespace pellino::account {
// Registers the layout types of the account screens.
void RegisterAccountTypes(engine::TypeRegistry& registry);
}  // namespace pellino::account
