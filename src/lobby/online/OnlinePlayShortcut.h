#pragma once
// OnlinePlayShortcut: `--play online|private` without clicking through. It logs in with the
// remembered login (or the one given), then fills the game settings record through the same
// steps as the set-up screens (OnlineTableSetup.h) and loads the game scene:
//   online:          the bet list of the pool, the bet looked up there, the balance check, the
//                    record with its lobby and room names;
//   private create:  the bet list of the private pool, the bet looked up there, the checks of
//                    the create button, "createpvttable", the record with the table code (the
//                    code is also printed on standard output, to be shared);
//   private join:    the keypad's record with the code.
// Any refusal ends it with a plain message; nothing is stored then.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "app/Enums.h"
#include "app/models/TableInfoModel.h"

namespace pellino::lobby {

struct OnlinePlayRequest {
    app::GameType gameType = app::GameType::ONLINE;  // ONLINE or PRIVATE
    app::Game game = app::Game::LUDO;
    app::GameMode mode = app::GameMode::CLASSIC;
    int players = 2;
    std::int64_t bet = 0;
    app::PlayType playType = app::PlayType::FUN;
    bool create = false;      // private: create a table
    std::string code;         // private: join the table of this code
    std::optional<std::string> loginId, loginPin;  // nothing: the remembered login
};

class OnlinePlayShortcut {
public:
    // Called once: nothing when the game scene is on its way, else why not.
    using Done = std::function<void(const std::optional<std::string>& error)>;
    // Called with the code of a table just created.
    using TableCode = std::function<void(const std::string& code)>;

    explicit OnlinePlayShortcut(OnlinePlayRequest request);
    ~OnlinePlayShortcut();

    // Starts the steps; the replies come in on later frames.
    void Start(Done done, TableCode onTableCode = nullptr);
    bool Finished() const { return finished_; }
    // The record stored for the game scene (after success).
    const std::optional<app::TableInfoModel>& Stored() const { return stored_; }

    // Seconds of game time each server step may take before the shortcut gives up.
    static constexpr float StepTimeout = 30.0f;

private:
    void Step(const std::string& what);
    void LoggedIn();
    void BetListArrived(const std::vector<std::int64_t>& amounts);
    void Play(const app::TableInfoModel& table);
    void Fail(const std::string& message);

    OnlinePlayRequest request_;
    Done done_;
    TableCode onTableCode_;
    app::TableInfoModel table_;
    std::optional<app::TableInfoModel> stored_;
    bool finished_ = false;
    std::uint64_t timer_ = 0;
    std::shared_ptr<OnlinePlayShortcut*> self_;  // callbacks check it: the shortcut may be gone
};

}  // namespace pellino::lobby
