#pragma once
// Registers the layout types of the shared table (game switch, pawn, tap ring, seat, slot, dice, timer).
namespace pellino::engine {
class TypeRegistry;
}

namespace pellino::table {

void RegisterTableTypes(engine::TypeRegistry& registry);

}  // namespace pellino::table
