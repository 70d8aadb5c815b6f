/*
 * Holds what the board games share around the rules: seat lookup, toasts, dialogs, chat bubbles,
 * thrown emoji and the version line. StartGame prepares a table, while BindTableScreens finds the
 * screens in the scene and is called again by methods that need them. Incoming chat and emoji
 * arrive as JSON, are matched to a seat and become clones of template nodes; outgoing ones go
 * through room_, which must be set before anything can be sent. Callbacks that may outlive a node
 * hold handles and test them before use.
 */
#include "game/table/LBaseGameController.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "game/table/LPlayerController.h"
#include "engine/widgets/Text.h"
#include "game/table/LPlayerPositionController.h"
#include "game/rules/SeatOrder.h"
#include "game/services/GameServices.h"
#include "game/table/ResultBanner.h"

#include "game/ui/ChatDialogController.h"
#include "game/ui/ChatPanelItem.h"
#include "game/ui/EmojiItem.h"
#include "game/ui/GameMenuController.h"
#include "game/ui/GameRuleDialogController.h"
#include "game/ui/PlayerHudDialogController.h"
#include "game/ui/PrivateRoomInfoDialogController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameStartController.h"
#include "game/ui/YourTurnItem.h"
#include "game/ui/GameWinDialogController.h"

namespace pellino::table {

// GetColor indexes this list by the numeric value of PinColor, so the order here must follow that
// enum.
LBaseGameController::LBaseGameController(std::string name) : Node(std::move(name)) {
    // Dice-panel backgrounds per pin colour: lighter tints of the board colours.
    BoardColors = {engine::Color::Hex("#F3C6C7"), engine::Color::Hex("#BFE8D0"), engine::Color::Hex("#FCF0B4"),
                   engine::Color::Hex("#C2E3F8")};
}

LBaseGameController::~LBaseGameController() = default;

// The screens are bound before ValidateChatOption, which does nothing while BtnChat is null.
// tableInfo is reset to its defaults here, so details of the table have to be set after this call
// or they are lost.
void LBaseGameController::StartGame() {
    DisplayVersion();
    BindTableScreens();
    // The balance emoji are checked against: the one stored when the game is shown.
    shownCoins_ = 0;
    // Without preferences or a stored profile the balance stays 0, and SendEmojiTo then refuses
    // every emoji with a positive cost.
    if (app::PreferenceManager::HasInstance())
        if (auto profile = app::PreferenceManager::GetUserProfile()) shownCoins_ = profile->Coins;
    ValidateChatOption();
    tableInfo = app::TableInfoModel{};
    // The application's blocking loader (shown while the game was being opened), not the game's own
    // synchronisation overlay, which only online resynchronisation shows and the pawn sort hides.
    game::GameServices::HideLoader();
}

// Rebuilds the list of seat places for this table size, in the order GameSlots gives. Slots beyond
// PlayerPositions are skipped, so the result can be shorter than MaxPlayer.
void LBaseGameController::SetGameMaxPlayers(int MaxPlayer) {
    PlayerPositionTransform.clear();
    for (int slot : pellino::rules::GameSlots(MaxPlayer))
        if (slot < static_cast<int>(PlayerPositions.size()))
            PlayerPositionTransform.push_back(PlayerPositions[static_cast<std::size_t>(slot)]);
}

// Returns the occupied seats ordered by position, whatever their order in GamePlayers. The entries
// are dereferenced without a check, so GamePlayers must not contain null.
std::vector<LPlayerController*> LBaseGameController::GetPlayers() const {
    std::vector<LPlayerController*> out;
    for (LPlayerController* s : GamePlayers)
        if (s->IsPlayer()) out.push_back(s);
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->Position() < b->Position(); });
    return out;
}

std::vector<LPlayerController*> LBaseGameController::GetActivePlayers() const {
    std::vector<LPlayerController*> out;
    for (LPlayerController* s : GetPlayers())
        if (s->State() == app::PlayerState::ACTIVE) out.push_back(s);
    return out;
}

// A non-empty UserId decides alone and Pos is then ignored. The search by position does not test
// IsPlayer, so it can return an empty seat; callers that need a player must check for one. A
// negative Pos without an id finds nothing.
LPlayerController* LBaseGameController::GetPlayer(const std::string& UserId, int Pos) const {
    for (LPlayerController* s : GamePlayers) {
        if (!UserId.empty()) {
            if (s->IsPlayer() && s->UserId() == UserId) return s;
        } else if (Pos >= 0 && s->Position() == Pos) {
            return s;
        }
    }
    return nullptr;
}

LPlayerController* LBaseGameController::GetMePlayer() const {
    const std::string me = DeviceUserId();
    // The empty id is caught here because GetPlayer would take it as a request to search by
    // position.
    return me.empty() ? nullptr : GetPlayer(me);
}

void LBaseGameController::DisplayVersion() {
    // StartGame may run more than once; stopping the earlier clock keeps a single routine writing
    // the text.
    if (clock_.IsRunning()) clock_.Stop();
    if (TxtAppVersion && EnableAppVersion) {
        TxtAppVersion->SetActive(true);
        clock_ = StartRoutine(VersionClock());
    } else if (TxtAppVersion) {
        TxtAppVersion->SetActive(false);
    }
}

// Never finishes by itself: it rewrites the line about once a second until it is stopped. The text
// is checked on each round because the pointer can change between waits.
engine::Routine LBaseGameController::VersionClock() {
    while (true) {
        if (TxtAppVersion) {
            const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
            std::tm tm{};
            localtime_r(&now, &tm);
            char date[32];
            // Two-digit fields make this 17 characters plus the terminator, well within the 32
            // bytes. The hour is on the 12-hour clock.
            std::strftime(date, sizeof date, "%m/%d/%y %I:%M:%S", &tm);
            TxtAppVersion->SetText(fmt::format("Date :{} Version :{}", date, app::ApplicationManager::GetAppVersion()));
        }
        co_await engine::WaitRealtime(1.0f);
    }
}

void LBaseGameController::ShowToastMessage(const MsgModel& data) {
    if (data.MsgType == "Flash") ShowToast(data.Msg, true);
    else ShowWaitingToast(data.Msg, 0);
}

engine::Color LBaseGameController::GetColor(app::PinColor color) const {
    const int i = static_cast<int>(color);
    // A value outside the four pin colours gives white instead of reading past the list.
    if (i < 0 || i > 3) return engine::Color::White();
    return BoardColors[static_cast<std::size_t>(i)];
}

// ---- in-game screens ---------------------------------------------------------

void LBaseGameController::SetYourTurnPanel(bool on) {
    if (YourTurn) YourTurn->SetActive(on);
}

void LBaseGameController::ShowStartCountdown(bool on) {
    if (GameStartPanel) GameStartPanel->SetActive(on);
}

bool LBaseGameController::IsStartCountdownShown() const {
    return GameStartPanel && GameStartPanel->ActiveSelf();
}

void LBaseGameController::ShowToast(const std::string& message, bool autoHide) {
    if (gameMessage) gameMessage->ShowToast(message, autoHide);
}

void LBaseGameController::ShowWaitingToast(const std::string& message, int seconds) {
    if (gameMessage) gameMessage->ShowGameWaitingToast(message, seconds);
}

void LBaseGameController::HideWaitingToast() {
    if (gameMessage) gameMessage->HideGameWaitingToast();
}

void LBaseGameController::OpenMenu() {
    if (MenuDialog) MenuDialog->Show(tableInfo.game, tableInfo.gameType);
}

void LBaseGameController::OpenResultDialog(const std::vector<LWinningDataModel>& list,
                                           std::function<void()> onBackToLobby, const std::string& handId,
                                           const std::string& commission, bool isLocalGame,
                                           const std::string& deviceUserId) {
    // An installed override replaces the scene's dialog completely, so no banner is chosen on that
    // path. onBackToLobby is moved into whichever receiver takes it and must not be used
    // afterwards.
    if (ResultDialogOverride) {
        ResultDialogOverride(list, std::move(onBackToLobby));
        return;
    }
    if (auto* dialog = dynamic_cast<gameui::GameWinDialogController*>(GameWinDialog)) {
        dialog->InitDialog(list, std::move(onBackToLobby), handId, commission, isLocalGame,
                           table::ChooseResultBanner(tableInfo.gameType, deviceUserId, list));
        return;
    }
    spdlog::error("{}::no result dialog in the scene; {} result rows not shown", Name(), list.size());
}

void LBaseGameController::ShowPrivateRoomInfo(int seconds, const std::string& roomCode,
                                              std::function<void()> onBackToLobby) {
    // Bound again here so that a dialog added to the scene since the last call is found.
    BindTableScreens();
    auto* dialog = dynamic_cast<gameui::PrivateRoomInfoDialogController*>(PrivateRoomInfoDialog);
    if (!dialog) {
        spdlog::error("{}::no room information dialog in the scene; room code {} not shown", Name(), roomCode);
        return;
    }
    dialog->InitDialog(seconds, roomCode, std::move(onBackToLobby));
}

void LBaseGameController::HidePrivateRoomInfo() {
    BindTableScreens();
    // A node of another type in this slot has no SetShown, so it is simply deactivated.
    if (auto* dialog = dynamic_cast<gameui::PrivateRoomInfoDialogController*>(PrivateRoomInfoDialog))
        dialog->SetShown(false);
    else if (PrivateRoomInfoDialog)
        PrivateRoomInfoDialog->SetActive(false);
}

// ---- screens of online tables ------------------------------------------------------

engine::Node* LBaseGameController::SceneTop() {
    // Climbs to the root, because the dialogs and layers may sit outside this controller's own
    // subtree.
    engine::Node* top = this;
    while (top->Parent()) top = top->Parent();
    return top;
}

// Fills only the pointers that are still null, so references set elsewhere are kept and the method
// can be called repeatedly. It must not add listeners twice, which the listener count on the
// pictures and chatButtonConnected_ ensure.
void LBaseGameController::BindTableScreens() {
    engine::Node* top = SceneTop();
    // The argument is a null pointer that carries only the type T; the first match in the scene is
    // used.
    auto first = [top]<class T>(T*) -> T* {
        auto all = top->FindAllOfType<T>();
        return all.empty() ? nullptr : all.front();
    };
    if (!PrivateRoomInfoDialog) PrivateRoomInfoDialog = first(static_cast<gameui::PrivateRoomInfoDialogController*>(nullptr));
    if (!ChatDialog) ChatDialog = first(static_cast<gameui::ChatDialogController*>(nullptr));
    if (!PlayerHudDialog) PlayerHudDialog = first(static_cast<gameui::PlayerHudDialogController*>(nullptr));
    if (!EmojiParent) EmojiParent = top->FindDeep("EmojiParent");
    if (!emojiItem && EmojiParent) emojiItem = EmojiParent->FindDeep("EmojiItem");
    if (!chatItem_)
        if (engine::Node* layer = top->FindDeep("ChatLayer")) chatItem_ = layer->FindDeepAs<gameui::ChatPanelItem>("ChatPanelItem");
    if (!BtnChat) BtnChat = top->FindDeepAs<engine::Button>("BtnChat");
    // Tapping a seat's picture opens its player dialog (a game may connect its own handler instead).
    for (LPlayerController* seat : Players) {
        // A picture that already has a listener is passed over, whether the listener came from the
        // game or from an earlier call here.
        if (!seat || !seat->BtnProfile || seat->BtnProfile->OnClick.Count() > 0) continue;
        auto self = GetHandleAs<LBaseGameController>();
        auto handle = seat->GetHandleAs<LPlayerController>();
        seat->BtnProfile->OnClick.AddListener([self, handle] {
            if (self && handle) self->OnClickPlayer(*handle);
        });
    }
    // A flag is used here, not the listener count, so this handler is added once even if the
    // button already has others.
    if (BtnChat && !chatButtonConnected_) {
        chatButtonConnected_ = true;
        auto self = GetHandleAs<LBaseGameController>();
        BtnChat->OnClick.AddListener([self] {
            if (self) self->OnClickChat();
        });
    }
}

namespace {
bool ChatOn() {
    // Chat and emoji are on until the user turns them off (the first run's setting).
    return !game::GameServices::PreferencesPresent("the chat setting") || app::PreferenceManager::GetChatStatus();
}
bool EmojiOn() {
    return !game::GameServices::PreferencesPresent("the emoji setting") || app::PreferenceManager::GetEmojiStatus();
}
}  // namespace

engine::Node* LBaseGameController::ChatBubbleAnchor(const LPlayerController& seat) const {
    // The seat itself stands in when it has no emoji panel. The cast is needed because callers
    // want a mutable node, and the same pointer later identifies the seat's bubble.
    return seat.EmojiPanel ? seat.EmojiPanel : const_cast<LPlayerController*>(&seat);
}

// Checks the setting, parses the message, finds the sender's seat, removes that seat's old bubble
// and then places a new one. Each failed step returns before anything on the screen changes.
void LBaseGameController::ShowChatMessage(const std::string& jsonData) {
    if (!ChatOn()) return;
    BindTableScreens();
    auto chat = app::ParseRecord<ChatModel>(jsonData);
    if (!chat) {
        spdlog::error("{}::ShowChatMessage::not a chat message: {}", Name(), jsonData);
        return;
    }
    // An unnamed sender is rejected here, and so never reaches the search by position.
    LPlayerController* seat = chat->UserId.empty() ? nullptr : GetPlayer(chat->UserId);
    if (!seat) {
        spdlog::warn("{}::ShowChatMessage::no seat for user {}; message dropped", Name(), chat->UserId);
        return;
    }
    engine::Node* anchor = ChatBubbleAnchor(*seat);
    if (!anchor || !chatItem_ || !chatItem_->Parent()) {
        spdlog::error("{}::ShowChatMessage::no bubble for the seat of {}", Name(), chat->UserId);
        return;
    }
    // Only the latest message of a seat stays.
    for (auto it = bubbles_.begin(); it != bubbles_.end();) {
        // Bubbles that are already gone leave an empty handle, and those entries are cleared on
        // the way. erase returns the next iterator, so both erasing branches skip the increment.
        if (!it->second) {
            it = bubbles_.erase(it);
            continue;
        }
        if (it->first == anchor) {
            it->second->Destroy();
            it = bubbles_.erase(it);
            continue;
        }
        ++it;
    }
    engine::Node& layer = *chatItem_->Parent();
    // chatItem_ is only the template; the clone joins the same layer so that both share its
    // coordinates. The cast relies on Clone returning the template's own type.
    auto& bubble = static_cast<gameui::ChatPanelItem&>(layer.AddChild(chatItem_->Clone()));
    bubble.SetName("ChatItem");
    // The bubble's tail touches the anchor; the bubble opens towards the seat's chat side.
    const bool opensRight = seat->chatPanel == ChatPanel::RIGHT;
    const engine::Vec2 half{bubble.Size().x / 2.0f, bubble.Size().y / 2.0f};
    const float tailInset = std::min(24.0f, half.x);
    const engine::Vec2 at = anchor->WorldPosition();
    // For a bubble of 200 by 60 with the anchor at (100, 300), opening right gives a centre of
    // (176, 262): its left edge is at 76, so the anchor lies 24 units in from that edge. Opening
    // left gives x = 24 and a right edge at 124. The 8 leaves a gap between bubble and anchor.
    engine::Vec2 centre{at.x + (opensRight ? half.x - tailInset : tailInset - half.x), at.y - half.y - 8.0f};
    // Kept on the screen (the layer covers it).
    const engine::Rect area = layer.LocalRect();
    // std::clamp needs its lower bound not to exceed the upper one, which a bubble larger than the
    // layer would break; such a bubble stays where it was placed.
    if (area.w > 2.0f * half.x && area.h > 2.0f * half.y) {
        const engine::Vec2 lo = layer.LocalToWorld({area.x, area.y});
        const engine::Vec2 hi = layer.LocalToWorld({area.x + area.w, area.y + area.h});
        // min and max put the corners in order even if an axis is flipped in world space. Between
        // 0 and 1000, a half width of 100 keeps the centre within 100 to 900.
        centre.x = std::clamp(centre.x, std::min(lo.x, hi.x) + half.x, std::max(lo.x, hi.x) - half.x);
        centre.y = std::clamp(centre.y, std::min(lo.y, hi.y) + half.y, std::max(lo.y, hi.y) - half.y);
    }
    bubble.SetWorldPosition(centre);
    bubble.SetSide(opensRight);
    bubble.ShowMessage(chat->Message);
    // Remembered under the anchor, so the seat's next message can find and remove this bubble.
    bubbles_.emplace_back(anchor, bubble.GetHandleAs<gameui::ChatPanelItem>());
}

// Shows an emoji that arrived for the table: a clone of the template flies from the sender's seat
// to the target's, plays there and is then removed. SendEmojiTo is the counterpart that sends one
// out.
void LBaseGameController::SendEmoji(const std::string& jsonData) {
    if (!EmojiOn()) return;
    BindTableScreens();
    // With exceptions turned off, bad input gives a discarded value, which the object test below
    // rejects.
    auto j = nlohmann::json::parse(jsonData, nullptr, false);
    if (!j.is_object()) {
        spdlog::error("{}::SendEmoji::not an emoji: {}", Name(), jsonData);
        return;
    }
    // The emoji by name or number; one this client does not know keeps the template's frames.
    int type = -1;
    if (auto it = j.find("emojiType"); it != j.end()) {
        if (it->is_number_integer()) type = it->get<int>();
        else if (it->is_string())
            if (auto e = app::EnumFromName<Emoji>(it->get<std::string>())) type = static_cast<int>(*e);
        // The field can hold text or a number, so it is read by hand and removed before the rest
        // is parsed as a record.
        j.erase("emojiType");
    }
    auto data = app::ParseRecord<EmojiDataModel>(j.dump());
    if (!data) {
        spdlog::error("{}::SendEmoji::not an emoji: {}", Name(), jsonData);
        return;
    }
    LPlayerController* from = data->FromUserId.empty() ? nullptr : GetPlayer(data->FromUserId);
    // The target is found by position, which may give an empty seat or none at all; both cases are
    // sorted out below.
    LPlayerController* to = GetPlayer("", data->ToUserPosition);
    auto* templ = dynamic_cast<gameui::EmojiItem*>(emojiItem);
    if (!from || !templ || !EmojiParent) return;
    if (!to || !to->IsPlayer()) return;  // nobody to throw it at
    engine::Node* start = from->EmojiPanel ? from->EmojiPanel : from;
    engine::Node* land = to->EmojiPanel ? to->EmojiPanel : to;
    auto& copy = static_cast<gameui::EmojiItem&>(EmojiParent->AddChild(templ->Clone()));
    copy.SetName("EmojiCopy");
    copy.SetWorldPosition(start->WorldPosition());
    copy.SetActive(true);
    copy.SetEmojiSprites(type);
    auto handle = copy.GetHandleAs<gameui::EmojiItem>();
    // The steps are chained: the flight ends, the animation plays, then the copy destroys itself.
    // Each callback tests the handle, since the copy may have been removed with the scene in the
    // meantime.
    engine::Tween::MoveWorld(copy, land->WorldPosition(), EmojiFlightSeconds).SetTarget(copy).OnComplete([handle] {
        if (handle) handle->Play([handle] {
            if (handle) handle->Destroy();
        });
    });
}

// ---- chat button, player dialog, leaving, rules ------------------------------------------

void LBaseGameController::ShowChatButton() {
    BindTableScreens();
    if (!BtnChat) return;
    BtnChat->SetActive(true);
    ValidateChatOption();
}

void LBaseGameController::ValidateChatOption() {
    if (!BtnChat) return;
    // The button is only dimmed while chat is off and is not disabled, because OnClickChat uses
    // that tap to offer switching chat on.
    engine::Tween::Fade(*BtnChat, ChatOn() ? 1.0f : 0.4f, 0.1f).SetTarget(*BtnChat);
}

// With chat off, a tap asks whether to enable it and stops there; the user taps again to open the
// dialog. With chat on, the dialog opens and passes back each text to send.
void LBaseGameController::OnClickChat() {
    BindTableScreens();
    auto self = GetHandleAs<LBaseGameController>();
    if (!ChatOn()) {
        game::GameServices::Confirm("Chat Setting",
                                    "When chat is enable, then other player able to see your messages. Do you want "
                                    "to enable chat option?",
                                    "Yes", "No", [self] {
                                        if (!self) return;
                                        if (!app::PreferenceManager::SetChatStatus(app::EnableStatus::ENABLE))
                                            spdlog::error("LBaseGameController::the chat setting could not be saved");
                                        // Runs even when saving failed, so the button shows the
                                        // setting as it reads now.
                                        self->ValidateChatOption();
                                    });
        return;
    }
    auto* dialog = dynamic_cast<gameui::ChatDialogController*>(ChatDialog);
    if (!dialog) {
        spdlog::error("{}::no chat dialog in the scene", Name());
        return;
    }
    dialog->InitDialog([self](const std::string& text) {
        if (!self) return;
        // Tested when a message is sent and not when the dialog opens, as the room can change
        // while the dialog is up.
        if (!self->room_) {
            spdlog::error("LBaseGameController::chat without a room; message not sent");
            return;
        }
        self->room_->SendMessage(ChatModel{self->DeviceUserId(), text});
    });
}

void LBaseGameController::OpenPlayerDialog(LPlayerController& seat) {
    // Other game types have no player dialog, and neither does an empty seat; both are ignored
    // silently.
    if (tableInfo.gameType != app::GameType::ONLINE && tableInfo.gameType != app::GameType::PRIVATE) return;
    if (!seat.IsPlayer()) return;
    BindTableScreens();
    auto* dialog = dynamic_cast<gameui::PlayerHudDialogController*>(PlayerHudDialog);
    if (!dialog) {
        spdlog::error("{}::no player dialog in the scene", Name());
        return;
    }
    gameui::PlayerHudEntry entry{seat.PlayerName(), seat.UserId(), seat.ProfilePicUrl(),
                                 static_cast<double>(seat.Coins()), seat.HudData()};
    auto self = GetHandleAs<LBaseGameController>();
    auto target = seat.GetHandleAs<LPlayerController>();
    // Emoji chosen in the dialog come back here with their cost and go on to SendEmojiTo. The seat
    // is held by handle, so a choice made after it has gone does nothing.
    dialog->InitDialog(entry, [self, target](int emoji, int cost) {
        if (self && target) self->SendEmojiTo(*target, emoji, cost);
    });
}

void LBaseGameController::SendEmojiTo(const LPlayerController& seat, int emoji, int cost) {
    // Compares with the balance read in StartGame, not a fresh one. An emoji costing exactly the
    // balance passes: with 50 coins, 50 is sent and 51 is refused.
    if (shownCoins_ < static_cast<double>(cost)) {
        ShowToast("insufficient coin to send emoji", true);
        return;
    }
    if (!room_) {
        spdlog::error("{}::emoji without a room; not sent", Name());
        return;
    }
    EmojiDataModel data;
    data.FromUserId = DeviceUserId();
    data.ToUserId = seat.UserId();
    // The position matters to the receiving side, where SendEmoji looks up the target by it.
    data.ToUserPosition = seat.Position();
    data.emojiType = static_cast<Emoji>(emoji);
    room_->SendEmoji(data);
}

void LBaseGameController::RequestLeaveTable() {
    if (!room_) {
        spdlog::error("{}::leaving an online table without a room", Name());
        return;
    }
    // Only asks the room to leave; nothing on this screen is closed here.
    room_->GameLeaveRequest();
}

// Tries the web page first and falls back to the built-in dialog when there is no address, no
// application manager or the page does not open. The connection is checked before either, so
// offline the user gets only the toast.
void LBaseGameController::OpenGameRulesPage(app::Game game) {
    if (!game::GameServices::InternetAvailable()) {
        ShowToast("Please check internet connection!", true);
        return;
    }
    std::string url;
    if (app::PreferenceManager::HasInstance()) url = app::PreferenceManager::GetContactUsData().GameRuleUrl.value_or("");
    if (!url.empty() && app::ApplicationManager::HasInstance() && app::ApplicationManager::Instance().OpenUrl(url))
        return;
    if (!url.empty()) spdlog::warn("{}::the rules page {} could not be opened; showing the rules dialog", Name(), url);
    // Without a rules page the rules dialog shows the rules of the game.
    gameui::GameRuleDialogController::OpenIn(*this, game);
}

}  // namespace pellino::table
