// The program's services as the games reach them: an installed service is called, a missing one is
// named (and reported when used) instead of being skipped in silence.
#include "game/table/GameServices.h"

#include <gtest/gtest.h>

namespace pellino::table {
namespace {

struct Cleared {
    Cleared() { GameServices::Clear(); }
    ~Cleared() { GameServices::Clear(); }
};

TEST(GameServices, MissingServicesAreNamedAndUsingThemDoesNothing) {
    Cleared guard;
    EXPECT_EQ(GameServices::Missing(), "HideBlockingLoader, StopBackgroundMusic, LoadScene, IsInternetAvailable, Vibrate");
    GameServices::HideLoader();
    GameServices::Load("_Lobby");
    EXPECT_FALSE(GameServices::InternetAvailable()) << "no service: the games act as if offline";

    int hidden = 0;
    std::string loaded;
    GameServices s;
    s.HideBlockingLoader = [&] { ++hidden; };
    s.LoadScene = [&](const std::string& scene) { loaded = scene; };
    s.IsInternetAvailable = [] { return true; };
    GameServices::Install(std::move(s));
    EXPECT_EQ(GameServices::Missing(), "StopBackgroundMusic, Vibrate");
    GameServices::HideLoader();
    GameServices::Load("_Lobby");
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(loaded, "_Lobby");
    EXPECT_TRUE(GameServices::InternetAvailable());
    GameServices::StopMusic();  // still missing: reported, nothing happens
}

}  // namespace
}  // namespace pellino::table
