/*
 * Plays the game scene by finding the control on offer and sending it pointer events through
 * SceneManager, as a user's finger would. Update drives it: it lifts the last press, lets
 * WatchGame look for a result, then takes a target from NextTarget and passes it to Tap once it
 * has been on offer long enough. Tap advances the ready, chat and emoji state that decides what
 * the finders offer next. WatchGame turns the win dialog's rows, or a game left without them, into
 * at most one callback, and tapping stops as soon as a result is pending or reported.
 */
#include "main/AutoPlayer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/PreferenceManager.h"
#include "engine/Backend.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Selectable.h"
#include "engine/widgets/Text.h"
#include "game/ludo/LGameController.h"
#include "game/ludo/rules/RulesTypes.h"
#include "game/table/LBaseGameController.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "game/ui/GameWinDialogController.h"

namespace pellino::main {

namespace {

constexpr const char* kGameScene = "_Game";
// A control that is still offered this long after its tap is tapped again (the tap was lost
// under an animation that covered it for a moment, say).
constexpr double kRetapAfter = 2.0;

// Lists a parent before its children; an inactive or destroyed node cuts off its whole subtree.
void Collect(engine::Node& node, std::vector<engine::Node*>& out) {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    out.push_back(&node);
    for (const auto& child : node.Children()) Collect(*child, out);
}

// Collect tests nodes from root downwards only, so the match is checked with ActiveInHierarchy as
// well, in case something above root is inactive.
engine::Node* FindShown(engine::Node* root, std::string_view name) {
    if (root == nullptr) return nullptr;
    std::vector<engine::Node*> nodes;
    Collect(*root, nodes);
    // Later in the walk is drawn on top.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if ((*it)->Name() == name && (*it)->ActiveInHierarchy()) return *it;
    return nullptr;
}

}  // namespace

// The result is the index in kNames: "Kiss" is lowered to "kiss" and gives 1. Spelling has to
// match the list exactly, "claping" included, and an unknown name gives nullopt.
std::optional<int> EmojiByName(const std::string& name) {
    static constexpr const char* kNames[] = {"like", "kiss", "angry", "claping", "cry",
                                             "music", "smile", "oops", "smoking", "tea"};
    std::string lower;
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 10; ++i)
        if (lower == kNames[i]) return i;
    return std::nullopt;
}

std::string OutcomeJson(const GameOutcome& outcome) {
    // ordered_json keeps the keys as they are inserted: room, rank, amount, players. An amount of
    // 250.0 prints as 250 and 12.5 stays 12.5. The 1e15 limit keeps the cast within long long and
    // within the whole numbers a double holds exactly; an infinite or NaN amount fails the test
    // and is dumped as null.
    nlohmann::ordered_json j;
    j["room"] = outcome.room ? nlohmann::ordered_json(*outcome.room) : nlohmann::ordered_json(nullptr);
    j["rank"] = outcome.rank;
    // Whole amounts print as integers.
    if (std::floor(outcome.amount) == outcome.amount && std::fabs(outcome.amount) < 1e15)
        j["amount"] = static_cast<long long>(outcome.amount);
    else
        j["amount"] = outcome.amount;
    j["players"] = outcome.players;
    return j.dump();
}

AutoPlayer::AutoPlayer(engine::SceneManager& scenes, Options options)
    : engine::Node("AutoPlayer"), scenes_(scenes), options_(std::move(options)) {
    // With no size and no raycast, this node does not take the presses it sends to the game.
    SetRaycastTarget(false);
    SetInteractable(false);
    SetSize({0, 0});
    // A scene load takes effect at the end of a frame; what it means is judged in the next Update.
    sceneListener_ = scenes_.AddSceneLoadedListener([this](const std::string& name) { pendingScene_ = name; });
}

// The listener captures this, so it must be removed before the object goes away.
AutoPlayer::~AutoPlayer() { scenes_.RemoveSceneLoadedListener(sceneListener_); }

// Tells whether a press at the node's centre would really reach it: the node has to be visible and
// interactable, its centre inside the window, and nothing else on top of it there.
bool AutoPlayer::IsTappable(engine::SceneManager& scenes, engine::Node& node) {
    if (node.IsDestroyed() || !node.ActiveInHierarchy() || node.EffectiveAlpha() <= 0.01f) return false;
    if (auto* s = dynamic_cast<engine::Selectable*>(&node); s && !s->IsInteractable()) return false;
    if (!node.Interactable()) return false;
    const engine::Vec2 point = node.LocalToWorld(node.LocalRect().Center());
    const engine::Vec2 px = scenes.GetCanvas().CanvasToPixels(point);
    const engine::Vec2 window = scenes.GetBackend().WindowSize();
    // The window test is in pixels and excludes the far edge: in a window 1080 wide, x = 1079
    // passes and 1080 does not. ReceiverAt below takes the canvas point instead.
    if (px.x < 0 || px.y < 0 || px.x >= window.x || px.y >= window.y) return false;
    engine::Node* receiver = scenes.ReceiverAt(point);
    if (receiver == nullptr || !receiver->Interactable()) return false;
    // The node itself, a child of it, or the ancestor that a plain child passes the press up to.
    for (engine::Node* n = receiver; n != nullptr; n = n->Parent())
        if (n == &node) return true;
    for (engine::Node* n = node.Parent(); n != nullptr; n = n->Parent())
        if (n == receiver) return true;
    return false;
}

// Returns one of the offered pawns, or null only when none is offered.
engine::Node* AutoPlayer::PawnToTap(const std::vector<engine::Node*>& offered) {
    if (offered.empty()) return nullptr;
    // The computer's choice for this seat when the game's source of turns makes one.
    if (auto* root = scenes_.SceneRoot()) {
        for (auto* game : root->FindAllOfType<ludo::LGameController>()) {
            auto* source = game->Source();
            if (source == nullptr) continue;
            for (auto* player : game->Players) {
                if (player == nullptr || !player->IsMine()) continue;
                const auto choice = source->SuggestMove(player->Position());
                if (!choice) continue;
                // The suggestion is matched against the offered pawns only. One that names a pawn
                // which cannot be tapped now is passed over, and the first offered pawn is used in
                // the end, so the turn does not stall.
                for (engine::Node* n : offered)
                    for (table::Pawn* p : player->Pawns)
                        if (p == n && p->ID() == *choice) return n;
            }
        }
    }
    return offered.front();
}

// Picks by priority: dice, pawn, ready button, settings question, chat, emoji. The dice return at
// once, while pawns are gathered over the whole walk so that PawnToTap can choose among them. Chat
// and emoji come last and therefore do not hold up a turn.
engine::Node* AutoPlayer::NextTarget() {
    engine::Node* root = scenes_.SceneRoot();
    if (root == nullptr || scenes_.ActiveSceneName() != kGameScene) return nullptr;
    std::vector<engine::Node*> nodes;
    Collect(*root, nodes);
    std::vector<engine::Node*> pawns;
    engine::Node* ready = nullptr;
    bool readyShown = false;
    for (engine::Node* n : nodes) {
        const auto type = n->TypeName();
        if (type == "DiceController" && n->RaycastTarget() && IsTappable(scenes_, *n)) return n;
        if (type == "Pawn" && n->RaycastTarget() && IsTappable(scenes_, *n)) pawns.push_back(n);
        // Shown and tappable are kept apart. A ready button that is covered for a moment still
        // counts as shown, so readyTapped_ is not cleared and the button is not answered twice in
        // one showing.
        if (n->Name() == "BtnReady" && n->ActiveInHierarchy()) {
            readyShown = true;
            if (IsTappable(scenes_, *n)) ready = n;
        }
    }
    if (!readyShown) readyTapped_ = false;  // hidden: the next showing is answered again
    if (!pawns.empty()) return PawnToTap(pawns);
    if (ready != nullptr && !readyTapped_) return ready;
    if (engine::Node* setting = SettingTarget()) return setting;
    if (engine::Node* chat = ChatTarget()) return chat;
    return EmojiTarget();
}

engine::Node* AutoPlayer::SettingTarget() {
    // Sending a chat line or an emoji with the option off asks to switch it on: the answer is yes.
    if (chatStep_ == 0 && emojiStep_ == 0) return nullptr;
    // The dialog may sit in the scene or in the persistent layer, so both are searched.
    for (engine::Node* layer : {scenes_.SceneRoot(), &scenes_.PersistentRoot()}) {
        engine::Node* dialog = FindShown(layer, "ConfirmationDialog");
        if (dialog == nullptr) continue;
        auto* title = dynamic_cast<engine::Text*>(dialog->FindDeep("TxtTitle"));
        // The title has to fit a step in progress; a confirmation dialog about something else is
        // not answered.
        const bool ours = title != nullptr && ((chatStep_ > 0 && title->GetText() == "Chat Setting") ||
                                               (emojiStep_ > 0 && title->GetText() == "Emoji Setting"));
        engine::Node* yes = dialog->FindDeep("BtnConfirm");
        if (ours && yes != nullptr && IsTappable(scenes_, *yes)) {
            // Chat switched on by the answer opens nothing: the chat button is tapped again.
            if (title->GetText() == "Chat Setting") chatStep_ = 0;
            return yes;
        }
    }
    return nullptr;
}

// emojiStep_ is 0 before a profile is tapped, 1 while the player dialog is expected and 2 once the
// emoji is tapped. A negative options_.emoji turns this off.
engine::Node* AutoPlayer::EmojiTarget() {
    if (options_.emoji < 0 || emojiStep_ >= 2) return nullptr;
    engine::Node* root = scenes_.SceneRoot();
    if (root == nullptr) return nullptr;
    // For emoji 3 the button looked for is "Emoji3". If the dialog is shown but the button cannot
    // be tapped yet, nothing is offered and the step stays at 1.
    if (emojiStep_ == 1) {
        engine::Node* hud = FindShown(root, "PlayerHudDialog");
        if (hud == nullptr) hud = FindShown(&scenes_.PersistentRoot(), "PlayerHudDialog");
        engine::Node* button = hud ? hud->FindDeep("Emoji" + std::to_string(options_.emoji)) : nullptr;
        if (button != nullptr && IsTappable(scenes_, *button)) return button;
        if (hud != nullptr) return nullptr;
        emojiStep_ = 0;  // the dialog went away: open it again
    }
    // Another seat's player, once the game is on: its profile opens the player dialog.
    for (auto* game : root->FindAllOfType<table::LBaseGameController>())
        for (auto* seat : game->Players)
            if (seat != nullptr && !seat->IsMine() && seat->IsPlayer() && seat->BtnProfile != nullptr &&
                IsTappable(scenes_, *seat->BtnProfile))
                return seat->BtnProfile;
    return nullptr;
}

// chatStep_ is 0 before the chat button is tapped, 1 while the line is entered and 2 once send is
// tapped. An empty options_.say turns this off.
engine::Node* AutoPlayer::ChatTarget() {
    if (options_.say.empty() || chatStep_ >= 2) return nullptr;
    engine::Node* root = scenes_.SceneRoot();
    engine::Node* send = FindShown(root, "BtnSend");
    if (send == nullptr) send = FindShown(&scenes_.PersistentRoot(), "BtnSend");
    if (chatStep_ == 1 && send != nullptr && IsTappable(scenes_, *send)) {
        // The line goes into the dialog's text field (as typed text) before the send button.
        engine::Node* dialog = send->Parent();
        while (dialog != nullptr && dialog->FindDeep("inputChat") == nullptr) dialog = dialog->Parent();
        // The dialog is the nearest ancestor of the send button that contains "inputChat", so the
        // field found belongs to the same dialog as the button.
        auto* field = dialog ? dynamic_cast<engine::InputField*>(dialog->FindDeep("inputChat")) : nullptr;
        if (field == nullptr) return nullptr;
        if (field->GetText() != options_.say) {
            if (!IsTappable(scenes_, *field)) return nullptr;
            scenes_.SetFocus(field);
            engine::InputEvent e;
            e.kind = engine::InputEvent::Kind::TextInput;
            e.text = options_.say;
            scenes_.HandleEvent(e);
            // Typing takes up this call. Send is offered only when a later call finds the field
            // holding exactly the line.
            return nullptr;
        }
        return send;
    }
    engine::Node* chat = FindShown(root, "BtnChat");
    if (chatStep_ == 0 && chat != nullptr && IsTappable(scenes_, *chat)) return chat;
    return nullptr;
}

void AutoPlayer::Tap(engine::Node& node) {
    const engine::Vec2 point = node.LocalToWorld(node.LocalRect().Center());
    // Kept for the release in Update, so press and release hit the same pixel even if the node
    // moves in between.
    pressAt_ = scenes_.GetCanvas().CanvasToPixels(point);
    engine::InputEvent e;
    e.kind = engine::InputEvent::Kind::PointerDown;
    e.position = pressAt_;
    scenes_.HandleEvent(e);
    pointerDown_ = true;  // released in the next frame, as a finger lifts
    ++taps_;
    // State moves on at the press, by node name. At step 2 the chat and emoji finders offer
    // nothing more. An emoji button counts only in step 1, and only with the number asked for.
    if (node.Name() == "BtnReady") readyTapped_ = true;
    if (node.Name() == "BtnChat") chatStep_ = 1;
    if (node.Name() == "BtnSend") chatStep_ = 2;
    if (node.Name() == "BtnProfile") emojiStep_ = 1;
    if (emojiStep_ == 1 && node.Name() == "Emoji" + std::to_string(options_.emoji)) emojiStep_ = 2;
    spdlog::info("autoplay: tap {} ({})", node.Name(), node.TypeName());
}

void AutoPlayer::WatchChat() {
    // The bubbles shown on the seats, once each (the test of a table reads them on standard error).
    engine::Node* root = scenes_.SceneRoot();
    if (root == nullptr) return;
    std::vector<engine::Node*> nodes;
    Collect(*root, nodes);
    for (engine::Node* n : nodes) {
        if (n->TypeName() == "ChatPanelItem" && n->ActiveInHierarchy()) {
            auto* text = dynamic_cast<engine::Text*>(n->FindDeep("TxtMessage"));
            if (text == nullptr || text->GetText().empty()) continue;
            // Serial and text together form the key: a bubble that stays up for many frames is
            // printed once, but the same node with a new text is printed again.
            const std::string key = std::to_string(n->Serial()) + ":" + text->GetText();
            if (std::find(chatSeen_.begin(), chatSeen_.end(), key) != chatSeen_.end()) continue;
            chatSeen_.push_back(key);
            std::fprintf(stderr, "pellino: autoplay: chat shown: %s\n", text->GetText().c_str());
        }
        if (n->TypeName() == "EmojiItem" && n->ActiveInHierarchy() && n->Parent() != nullptr &&
            n->Parent()->Name() == "EmojiParent") {
            // An emoji has no text to compare, so each item node is printed once by its serial
            // alone.
            const std::string key = "emoji:" + std::to_string(n->Serial());
            if (std::find(chatSeen_.begin(), chatSeen_.end(), key) != chatSeen_.end()) continue;
            chatSeen_.push_back(key);
            std::fprintf(stderr, "pellino: autoplay: emoji shown\n");
        }
    }
}

void AutoPlayer::LogBoard() {
    // How far each seat got, as the board shows it at the end (a test reads it on standard error).
    engine::Node* root = scenes_.SceneRoot();
    if (root == nullptr) return;
    for (auto* game : root->FindAllOfType<ludo::LGameController>())
        for (auto* seat : game->Players) {
            // A seat without a user id has nobody to report on.
            if (seat == nullptr || seat->UserId().empty()) continue;
            int home = 0;
            // Either sign is enough for a pawn to count as home: the win flag, or a position at or
            // past TotalPosition.
            for (table::Pawn* p : seat->Pawns)
                if (p != nullptr && (p->IsWin() || p->Position() >= ludo::rules::TotalPosition)) ++home;
            std::fprintf(stderr, "pellino: autoplay: result board: %s home %d\n", seat->UserId().c_str(), home);
        }
}

void AutoPlayer::Report() {
    // Set before anything else, as this flag ends both the tapping and the watching in later
    // updates.
    reported_ = true;
    LogBoard();
    if (!pending_) return;
    // Moved out and cleared before the callbacks run, so that they do not find the result still
    // pending.
    const Pending result = std::move(*pending_);
    pending_.reset();
    if (!result.found) {
        if (options_.onAbandoned) options_.onAbandoned("the result has no row of this user (" + result.userId + ")");
    } else if (options_.onResult) {
        options_.onResult(result.outcome);
    }
}

// Follows the game from entering its scene to a result. A scene change is judged first, then a
// pending result is left to settle, and only then is the win dialog searched for.
void AutoPlayer::WatchGame(double deltaTime) {
    if (!pendingScene_.empty()) {
        // The name is emptied as it is read, so a load is judged once; if two loads came since the
        // last update, only the later one counts.
        const std::string scene = std::exchange(pendingScene_, {});
        if (scene == kGameScene) {
            inGame_ = true;
        } else if (pending_) {
            Report();  // the result was shown: leaving afterwards does not change it
            return;
        } else if (inGame_ && !reported_) {
            reported_ = true;
            if (options_.onAbandoned) options_.onAbandoned("the game screen closed without a result (now " + scene + ")");
            return;
        }
    }
    // reported_ is not cleared in this code, so one AutoPlayer reports one game at most.
    if (!inGame_ || reported_) return;
    if (pending_) {
        // The board is read once the last move has had time to land.
        settle_ += deltaTime;
        if (settle_ >= kSettleSeconds) Report();
        return;
    }
    if (options_.roomId) {
        std::string room = options_.roomId();
        // An empty answer does not overwrite the last known room, so the outcome can still name
        // the room after roomId stops giving one.
        if (!room.empty()) lastRoom_ = std::move(room);
    }
    engine::Node* root = scenes_.SceneRoot();
    if (root == nullptr) return;
    for (auto* dialog : root->FindAllOfType<gameui::GameWinDialogController>()) {
        // A dialog that is hidden or still without rows is not yet a result.
        if (!dialog->ActiveInHierarchy() || dialog->Rows().empty()) continue;
        const auto& rows = dialog->Rows();
        Pending result;
        // The id from the options comes first, the stored profile's is the fallback. If no row
        // carries the id, found stays false and Report calls onAbandoned instead of onResult.
        result.userId = options_.userId ? options_.userId() : std::string();
        if (result.userId.empty()) {
            auto profile = app::PreferenceManager::GetUserProfile();
            if (profile && profile->UserId) result.userId = *profile->UserId;
        }
        if (!lastRoom_.empty()) result.outcome.room = lastRoom_;
        result.outcome.players = static_cast<int>(rows.size());
        // The loop does not stop at a match, so the last row with this id would win if there were
        // several.
        for (const auto& row : rows) {
            if (row.UserId != result.userId) continue;
            result.outcome.rank = row.Rank;
            result.outcome.amount = row.WinAmt;
            result.found = true;
        }
        pending_ = std::move(result);
        settle_ = 0;
        return;
    }
}

void AutoPlayer::Update(float deltaTime) {
    // Comes before every early return below, so a press is lifted even when the player is paused
    // or the game has just ended.
    if (pointerDown_) {
        engine::InputEvent e;
        e.kind = engine::InputEvent::Kind::PointerUp;
        e.position = pressAt_;
        scenes_.HandleEvent(e);
        pointerDown_ = false;
    }
    // Runs whether or not play is set, so a game played by hand can be reported too.
    if (options_.exitAfterGame) WatchGame(deltaTime);
    // Once the result shows nothing more is tapped.
    if (reported_ || pending_ || !options_.play) return;
    WatchChat();
    if (options_.paused && options_.paused()) {
        // Forgetting the target makes its delay start afresh after the pause. sinceTap_ stands
        // still meanwhile.
        seen_ = {};
        return;
    }
    sinceTap_ += deltaTime;
    engine::Node* target = NextTarget();
    if (target == nullptr) {
        seen_ = {};
        return;
    }
    // The control just tapped is given time to react before it is tapped again.
    if (target == tapped_.Get() && sinceTap_ < kRetapAfter) return;
    // The delay has to be served by one target without a break; a change of target starts it again
    // at 0.
    if (target != seen_.Get()) {
        seen_ = target->GetHandle();
        seenFor_ = 0;
    }
    // The frame that first sees the target already counts: with a delay of 0.5 and frames of 0.25
    // s, the tap comes on the second frame.
    seenFor_ += deltaTime;
    if (seenFor_ < options_.delay) return;
    Tap(*target);
    tapped_ = target->GetHandle();
    sinceTap_ = 0;
    // A second tap needs the retap wait and then the delay again. With the same numbers, a control
    // that stays on offer is tapped again 2.25 s after the first tap.
    seen_ = {};
}

}  // namespace pellino::main
