#pragma once
// SEventController: the event layer of the Snakes and Ladders table (layout type "SEventController",
// a child of the Snakes and Ladders root). Room plugin "SnakeAndLadderPlugin"; the server moves the
// pawn after a roll, and a number choice covers the board until the server answers.
#include "game/online/EventController.h"

namespace pellino::online {

class SEventController : public EventController {
public:
    explicit SEventController(std::string name = "SEventController")
        : EventController(std::move(name), Kind::Snakes) {}
    std::string_view TypeName() const override { return "SEventController"; }
};

}  // namespace pellino::online
