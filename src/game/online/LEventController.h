#pragma once
// LEventController: the event layer of the Ludo table (layout type "LEventController", a child of
// the Ludo root). Room plugin "LudoPlugin"; the player's pawn choice goes to the server.
#include "game/online/EventController.h"

namespace pellino::online {

class LEventController : public EventController {
public:
    explicit LEventController(std::string name = "LEventController") : EventController(std::move(name), Kind::Ludo) {}
    std::string_view TypeName() const override { return "LEventController"; }
};

}  // namespace pellino::online
