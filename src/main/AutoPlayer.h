#pragma once
// AutoPlayer: plays the device user's own seat through the game screen, as a person would. It
// watches the screen each frame and, a short while (game time) after something becomes tappable,
// taps it through the normal input routing: the dice on turn, one of the offered pawns (the
// computer's choice when the game suggests one, else the first), and the ready button of an
// online table. A control that is hidden, faded out or covered by another one is never pressed,
// and nothing else on screen is dismissed.
//
// With exitAfterGame it also watches for the end of the game: once the result dialog shows its
// rows, it reports them (room, the local user's rank and amount, number of rows) through
// onResult (a moment later, once the last move has landed); a game screen left any other way (to the lobby, the table lost) goes to onAbandoned
// with the reason.
//
// It lives on the persistent root (it survives scene loads) and takes no input itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Node.h"

namespace pellino::engine {
class SceneManager;
}

namespace pellino::main {

struct GameOutcome {
    std::optional<std::string> room;  // the room of an online table; nothing on the device
    int rank = 0;
    double amount = 0;
    int players = 0;
};

// The emoji of that name ("like", "kiss", ... "tea"; any case), nothing for another name.
std::optional<int> EmojiByName(const std::string& name);

// The one JSON line of a finished game: {"room": ..., "rank": ..., "amount": ..., "players": ...}.
std::string OutcomeJson(const GameOutcome& outcome);

class AutoPlayer final : public engine::Node {
public:
    struct Options {
        bool play = true;            // tap the dice, pawns and ready button
        bool exitAfterGame = false;  // report the result (or the abandoned game)
        double delay = 0.25;         // game seconds between seeing a control and tapping it
        std::string say;             // a chat line to send once at the table (empty: none)
        int emoji = -1;              // an emoji (0..9) to send once to another seat (-1: none)
        // The local user's id (for the result rows); empty: the stored profile's.
        std::function<std::string()> userId;
        // The room the client is in now (empty when none).
        std::function<std::string()> roomId;
        // True while the application is in the background: nobody taps then.
        std::function<bool()> paused;
        std::function<void(const GameOutcome&)> onResult;
        std::function<void(const std::string& why)> onAbandoned;
    };

    AutoPlayer(engine::SceneManager& scenes, Options options);
    ~AutoPlayer() override;
    std::string_view TypeName() const override { return "AutoPlayer"; }

    void Update(float deltaTime) override;

    // Taps made so far (dice, pawns, ready, chat).
    int Taps() const { return taps_; }

    // The control at the point receives a tap there: it is active, shown, interactable, on screen
    // and the node that the input routing hands a press at its centre to is it (or belongs to it).
    static bool IsTappable(engine::SceneManager& scenes, engine::Node& node);

private:
    engine::Node* NextTarget();
    engine::Node* PawnToTap(const std::vector<engine::Node*>& offered);
    engine::Node* ChatTarget();
    engine::Node* EmojiTarget();
    engine::Node* SettingTarget();
    void Tap(engine::Node& node);
    void WatchGame(double deltaTime);
    void LogBoard();
    void Report();

    // Game seconds between the result showing and its report: online the result can show while
    // the last moves still walk (they wait for one another), and the board is read once they land.
    static constexpr double kSettleSeconds = 5.0;
    struct Pending {
        GameOutcome outcome;
        bool found = false;
        std::string userId;
    };
    std::optional<Pending> pending_;  // the result seen, reported after the settle time
    double settle_ = 0;
    void WatchChat();

    engine::SceneManager& scenes_;
    Options options_;
    engine::NodeHandle seen_;      // the control waiting for its tap
    double seenFor_ = 0;           // game seconds it has been waiting
    engine::NodeHandle tapped_;    // the last control tapped
    double sinceTap_ = 0;          // game seconds since that tap
    bool pointerDown_ = false;     // a press sent, its release goes out next frame
    engine::Vec2 pressAt_;
    bool readyTapped_ = false;     // the ready button was pressed while it showed
    int chatStep_ = 0;             // 0 waiting for the chat button, 1 the dialog, 2 sent
    int emojiStep_ = 0;            // 0 waiting for another seat, 1 the player dialog, 2 sent
    bool inGame_ = false;
    bool reported_ = false;
    std::string lastRoom_;
    std::vector<std::string> chatSeen_;
    std::size_t sceneListener_ = 0;
    std::string pendingScene_;
    int taps_ = 0;
};

}  // namespace pellino::main
