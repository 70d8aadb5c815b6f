// The program's services as the games reach them: an installed service is called, a missing one is
// named (and reported when used) instead of being skipped in silence.
#include "game/services/GameServices.h"

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"

namespace pellino::game {
namespace {

// Clears the services at both ends of a test: they are static state, so leftovers would change
// what Missing reports, and the destructor also runs when an ASSERT returns early.
struct Cleared {
    Cleared() { GameServices::Clear(); }
    ~Cleared() { GameServices::Clear(); }
};

// Everything logged while it lives.
class CapturedLog {
public:
    // Saves the current default logger, then installs one that writes into out_. The level is
    // lowered to trace so that no message is filtered out, and the pattern puts the level name
    // first, giving lines that start with "error" for a test to search.
    CapturedLog() : previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
        logger->set_level(spdlog::level::trace);
        logger->set_pattern("%l %v");
        spdlog::set_default_logger(logger);
    }
    // Puts the old logger back before out_ is destroyed, since the sink holds a reference to that
    // stream.
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    // Returns what was logged since the previous Take and empties the buffer, so each check sees
    // the output of its own call.
    std::string Take() {
        std::string text = out_.str();
        out_.str({});
        return text;
    }

private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::logger> previous_;
};

TEST(GameServices, MissingServicesAreNamedAndUsingThemDoesNothing) {
    Cleared guard;
    EXPECT_EQ(GameServices::Missing(),
              "HideBlockingLoader, StopBackgroundMusic, LoadScene, IsInternetAvailable, Vibrate, LoadPicture, "
              "ConfirmDialog, SetOfflineMode");
    GameServices::HideLoader();
    GameServices::Load("_Lobby");
    EXPECT_FALSE(GameServices::InternetAvailable()) << "no service: the games act as if offline";

    int hidden = 0;
    std::string loaded;
    // Three functions are filled in and five stay empty; Missing must then list exactly those
    // five, in the same order as before.
    GameServices s;
    s.HideBlockingLoader = [&] { ++hidden; };
    s.LoadScene = [&](const std::string& scene) { loaded = scene; };
    s.IsInternetAvailable = [] { return true; };
    GameServices::Install(std::move(s));
    EXPECT_EQ(GameServices::Missing(), "StopBackgroundMusic, Vibrate, LoadPicture, ConfirmDialog, SetOfflineMode");
    GameServices::HideLoader();
    GameServices::Load("_Lobby");
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(loaded, "_Lobby");
    EXPECT_TRUE(GameServices::InternetAvailable());
    GameServices::StopMusic();  // still missing: reported, nothing happens
}

// A screen that needs a service nobody installed must say which one, every time, as an error.
TEST(GameServices, UsingAMissingServiceLogsAnErrorNamingIt) {
    Cleared guard;
    CapturedLog log;
    // The name expected in the log, paired with a call that needs that service.
    struct Case {
        const char* name;
        std::function<void()> use;
    };
    bool shown = false, confirmed = false;
    for (const Case& c : {
             Case{"LoadPicture", [&] { GameServices::ShowPicture("1", [&](const app::PictureSource&) { shown = true; }); }},
             Case{"ConfirmDialog", [&] { GameServices::Confirm("Exit", "Sure?", "Yes", "No", [&] { confirmed = true; }); }},
             Case{"SetOfflineMode", [] { GameServices::SetOffline(true); }},
             Case{"Vibrate", [] { GameServices::VibrateDevice(); }},
         }) {
        // Twice, because a report made just on first use would pass a single round.
        for (int time = 0; time < 2; ++time) {
            c.use();
            const std::string text = log.Take();
            EXPECT_NE(text.find("error"), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find(c.name), std::string::npos) << c.name << ": " << text;
        }
    }
    // Without a service the callbacks must not run: no picture shown, no answer taken as yes.
    EXPECT_FALSE(shown);
    EXPECT_FALSE(confirmed);

    // Installed, the same calls reach the service and log nothing.
    GameServices s;
    // Both stubs call back at once, so the results can be checked right after the calls.
    s.LoadPicture = [](const std::string& source, GameServices::ShowPictureFn show) { show(app::PictureSource{source, {}}); };
    s.ConfirmDialog = [](const std::string&, const std::string&, const std::string&, const std::string&,
                         std::function<void()> onYes) { onYes(); };
    GameServices::Install(std::move(s));
    std::string picture;
    GameServices::ShowPicture("avatars/1", [&](const app::PictureSource& p) { picture = p.builtInPath; });
    GameServices::Confirm("Exit", "Sure?", "Yes", "No", [&] { confirmed = true; });
    EXPECT_EQ(picture, "avatars/1");
    EXPECT_TRUE(confirmed);
    // The last Take in the loop emptied the buffer, so any text here would come from the installed
    // calls.
    EXPECT_EQ(log.Take(), "");
}

}  // namespace
}  // namespace pellino::game
