#pragma once

#include "Wave.h"

#include <functional>
#include <string>
#include <vector>

namespace pellino::tools {

// One generated sound: the file name (without extension) and how to make it.
struct Recipe {
    std::string Name;
    std::function<Wave()> Make;
};

// Every sound of the game, one per AUDIO member in lower case, plus the
// background loop "bg_music".
std::vector<Recipe> AllRecipes();

}  // namespace pellino::tools
