// Chat, emoji and the room information dialog of an online table, driven headless on the virtual
// clock: a small table (the shared game base with four seats) in a scene with the real in-game
// screens, and a recording room in place of the connection.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DialogFixture.h"
#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "app/audio/AudioManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/ToastController.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "game/table/LBaseGameController.h"
#include "game/table/LPlayerController.h"
#include "game/ui/ChatDialogController.h"
#include "game/ui/ChatPanelItem.h"
#include "game/ui/EmojiItem.h"
#include "game/ui/GameMenuController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameRuleDialogController.h"
#include "game/ui/GameUiTypes.h"
#include "game/ui/PlayerHudDialogController.h"
#include "game/ui/PrivateRoomInfoDialogController.h"
#include "platform/crypto/SecretBox.h"
#include "platform/device/Device.h"
#include "platform/prefs/KeyValueStore.h"
#include "support/TempDir.h"
#include "support/TestGameServices.h"

namespace pellino::testing {
namespace {

using app::EnableStatus;
using app::GameType;
using engine::Vec2;
using table::LPlayerController;

// What the screen asked of the room, in order.
class RecordingRoom : public table::RoomRequests {
public:
    // The models are stored as copies in call order. Only chat messages, emoji and leave requests
    // leave a trace; the remaining requests have empty bodies because these tests do not look at
    // them.
    std::vector<table::ChatModel> messages;
    std::vector<table::EmojiDataModel> emoji;
    int leaves = 0;
    void JoinRoom() override {}
    void OnDiceRoll(int) override {}
    void OnPawnClick(int, int) override {}
    void GameLeaveRequest() override { ++leaves; }
    void OnApplicationForground() override {}
    void PurchasesEvenOdd(int) override {}
    void SetEvenOdd(app::NumberChoice) override {}
    void OnClickReadyButton(bool) override {}
    void SetAutoDiceRoll(bool) override {}
    void OnSelectDiceNumber(int) override {}
    void SendMessage(const table::ChatModel& m) override { messages.push_back(m); }
    void SendEmoji(const table::EmojiDataModel& e) override { emoji.push_back(e); }
    void LeaveRoomAndLoadLobby() override {}
};

// The shared game base with nothing of a game: seats at the four corners and the device's user "me".
class TestTable : public table::LBaseGameController {
public:
    TestTable() : LBaseGameController("TestTable") {}
    // Sets the pointer inherited from the base, through which the table sends its requests. The
    // table does not own the room; here it is a member of the fixture.
    void UseRoom(table::RoomRequests* room) { room_ = room; }
    // Must match the user id in the stored profile and that of seat 0. It is the sender in
    // outgoing messages and emoji.
    std::string DeviceUserId() const override { return "me"; }
    // Goes straight to the base's player dialog, so the tests exercise the shared rules about who
    // gets one. The empty overrides that follow are the parts a real game would fill in.
    void OnClickPlayer(LPlayerController& player) override { OpenPlayerDialog(player); }
    void SetDefaultPlayer() override {}
    void SetTableStructure(const app::TableInfoModel&) override {}
    void SetPlayerPosition(const std::vector<table::PlayerPositionModel>&) override {}
    void SetPlayersTransformPosition(int, bool) override {}
    void GameStartAnimation() override {}
    void SetWinner(const std::vector<table::LWinningDataModel>&) override {}
    void SetPawnStyle() override {}
    void SetBoardStyle() override {}
    void TakeSeat(int) override {}
    void StandupRequest() override {}
    void GameLeaveRequest() override {}
    void SittingOut() override {}
    void ResetAllPlayer() override {}
    void SetPlayerAsEmptyOrTakeSeat() override {}
    void SetPlayersData(std::vector<app::LPlayerData>) override {}
    void SetPlayerData(const app::LPlayerData&) override {}
    void StandUpPlayerResponse(const table::PlayerInfoModel&) override {}
    void LeavePlayerResponse() override {}
    void SetPlayerTurn(const std::optional<table::LTurnModel>&) override {}
    void FindMoveablePawn(LPlayerController&, int) override {}
    void OnPawnClick(table::Pawn&, int) override {}
    void SetPlayerHudData(const std::string&) override {}
};

// Builds an online table with three players and an empty seat. Tests feed it the JSON a server
// would broadcast through ShowChatMessage and SendEmoji, and read what the table sends back from
// the recording room. Preferences live in a temporary store, so switching chat or emoji off in one
// test cannot affect another.
class TableChatTest : public DialogFixture {
protected:
    TableChatTest() : DialogFixture([](engine::TypeRegistry& r) { gameui::RegisterGameUiTypes(r); }) {}
    // The services capture this fixture, so they are removed before its members are destroyed.
    ~TableChatTest() override { game::GameServices::Clear(); }

    void SetUp() override {
        DialogFixture::SetUp();
        // The store is opened with a key that is itself created in the temporary directory. Every
        // test thus begins with a fresh key and an empty store.
        auto box = platform::SecretBox::LoadOrCreate(dir.File("prefs.key"));
        store = platform::KeyValueStore::Open(dir.File("prefs.db"), std::shared_ptr<const platform::SecretBox>(std::move(box)));
        ASSERT_TRUE(store);
        // Has to exist before the static preference calls below, which work without being handed a
        // store.
        prefs = std::make_unique<app::PreferenceManager>(*store);
        ASSERT_TRUE(app::PreferenceManager::SetChatStatus(EnableStatus::ENABLE));
        ASSERT_TRUE(app::PreferenceManager::SetEmojiStatus(EnableStatus::ENABLE));
        app::UserProfileModel profile;
        // The id makes this profile the device's user. The 25 coins are the limit the emoji cost
        // is compared with, and they must be stored before StartGame, since the balance is taken
        // when the game starts.
        profile.UserId = "me";
        profile.Coins = 25;
        ASSERT_TRUE(app::PreferenceManager::SetUserProfile(profile));

        game::GameServices services;
        services.LoadPicture = ShowLoadedPicture;
        // Reads the member at each call, so a test can go offline in the middle by changing the
        // flag.
        services.IsInternetAvailable = [this] { return online; };
        services.HideBlockingLoader = [] {};
        services.ConfirmDialog = [this](const std::string& title, const std::string& message, const std::string& yes,
                                        const std::string& no, std::function<void()> onYes) {
            manager->ShowConfirmationDialog(title, message, yes, no, std::move(onYes), {});
        };
        game::GameServices::Install(std::move(services));
        ASSERT_TRUE(h->Load("_Game")) << Errors();
        audio = std::make_unique<app::AudioManager>(h->Backend().Audio(), h->Res(),
                                                    app::AudioManager::Switches{[] { return true; }, [] { return true; }});
        engine::Node& root = *h->Scenes().SceneRoot();
        for (const char* prefab : {"GameUI/ChatLayer", "GameUI/EmojiLayer", "GameUI/GameMessage", "GameUI/ChatDialog",
                                   "GameUI/PlayerHudDialog", "GameUI/PrivateRoomInfoDialog"})
            ASSERT_NE(h->Scenes().Instantiate(prefab, root), nullptr) << prefab;
        // Built inactive: ShowChatButton is what makes it visible, and a test can tell that it
        // did.
        btnChat = dynamic_cast<engine::Button*>(h->Scenes().BuildFromJson(
            nlohmann::json::parse(R"({"type": "Button", "name": "BtnChat", "sprite": "button_white", "size": [96, 96], "active": false})"),
            root, "test"));
        ASSERT_NE(btnChat, nullptr);

        table = &root.Add<TestTable>();
        // Found by name in the scene, so the prefabs above must be created first. LastToast reads
        // its messages through this pointer.
        table->gameMessage = root.FindDeepAs<gameui::GameMessage>("GameMessage");
        // Seats 0 and 1 share the left side, 2 and 3 the right. The distances are large, so an
        // emoji that starts or lands at the wrong seat misses its expected place by far more than
        // the tolerances.
        const std::vector<Vec2> corners{{-300, 600}, {-300, -600}, {300, -600}, {300, 600}};
        for (int k = 0; k < 4; ++k) {
            auto& seat = table->Add<LPlayerController>("Player" + std::to_string(k));
            // The cast picks the node's SetPosition, which takes a point. The seat class has a
            // SetPosition of its own taking a seat number, used a few lines below, and that one
            // hides the node's.
            static_cast<engine::Node&>(seat).SetPosition(corners[static_cast<std::size_t>(k)]);
            // The panel must be in place before BindParts, which looks up the seat's parts. Emoji
            // start and land at it and chat bubbles are placed by it, 40 units away from the
            // seat's centre.
            auto& panel = seat.Add<engine::Node>("EmojiPanel");
            panel.SetPosition({0, -40});
            seat.BindParts();
            seat.SetPosition(k);
            table->Players.push_back(&seat);
            table->GamePlayers.push_back(&seat);
        }
        table->StartGame();
        // Online is the default for these tests because computer and local games open no player
        // dialog. Tests for those types change the field themselves.
        table->tableInfo.gameType = GameType::ONLINE;
        table->UseRoom(&room);
        // Seats 0, 1 and 3 are taken; seat 2 is empty.
        Seat(0, "me", "Me");
        Seat(1, "ann", "Ann");
        Seat(3, "bob", "Bob");
        h->Frame();
        h->Backend().ClearAudioLog();
    }

    // Fills a seat as active. The 500 coins differ on purpose from the device user's 25, so a test
    // can tell which of the two balances a text or a check used.
    void Seat(int pos, const std::string& id, const std::string& name) {
        app::LPlayerData data;
        data.UserId = id;
        data.Name = name;
        data.Pos = pos;
        data.Coins = 500;
        data.state = app::PlayerState::ACTIVE;
        // The statistics are a JSON text inside the player data, with numbers as strings. The
        // dialog reads them from here: "55" for WinR appears as "55%".
        data.HudData = R"({"Earnings": "1200", "WinR": "55", "TwoPWin": "4", "FourPWin": "2", "PvtTblWin": "1"})";
        table->Players[static_cast<std::size_t>(pos)]->SetData(data);
    }

    // Builds the broadcast with the JSON library, so quotes or markup in the text are escaped
    // properly.
    static std::string Chat(const std::string& user, const std::string& text) {
        return nlohmann::json{{"UserId", user}, {"Message", text}}.dump();
    }

    // The bubbles on screen (the template stays hidden), as "seat world x:text".
    std::vector<gameui::ChatPanelItem*> Bubbles() const {
        // The search is limited to the chat layer, and destroyed or hidden items are skipped.
        // Without the active check the template would count as a bubble.
        std::vector<gameui::ChatPanelItem*> out;
        for (auto* b : h->Scenes().SceneRoot()->FindDeep("ChatLayer")->FindAllOfType<gameui::ChatPanelItem>())
            if (b->Name() == "ChatItem" && !b->IsDestroyed() && b->ActiveSelf()) out.push_back(b);
        return out;
    }
    // The texts come in tree order, not in order of arrival, so a test with several bubbles sorts
    // them first.
    std::vector<std::string> BubbleTexts() const {
        std::vector<std::string> out;
        for (auto* b : Bubbles()) out.push_back(b->Message());
        return out;
    }

    std::vector<gameui::EmojiItem*> FlyingEmoji() const {
        // Copies in flight carry a name different from the template's, which keeps the template
        // out of the list. Finished emoji drop out as soon as they are marked destroyed.
        std::vector<gameui::EmojiItem*> out;
        for (auto* e : h->Scenes().SceneRoot()->FindDeep("EmojiParent")->FindAllOfType<gameui::EmojiItem>())
            if (e->Name() == "EmojiCopy" && !e->IsDestroyed()) out.push_back(e);
        return out;
    }

    // World coordinates are needed because emoji and bubbles sit under other parents than the
    // seats.
    Vec2 EmojiPanelOf(int pos) const { return table->Players[static_cast<std::size_t>(pos)]->EmojiPanel->WorldPosition(); }

    // Gives an empty string when there is no toast, so a comparison fails cleanly instead of
    // reading past an empty list.
    std::string LastToast() const {
        auto toasts = table->gameMessage->ToastObjectList();
        return toasts.empty() ? std::string() : toasts.back()->Message();
    }

    int Ticks() const {
        return static_cast<int>(std::count_if(h->Backend().AudioLog().begin(), h->Backend().AudioLog().end(),
                                              [](const engine::AudioLogEntry& e) {
                                                  return e.kind == engine::AudioLogEntry::Kind::Play &&
                                                         e.file.find("clock_tick") != std::string::npos;
                                              }));
    }

    app::ConfirmationDialogController& Ask() { return manager->ConfirmationDialog(); }
    // Takes at least 0.4 s of virtual time, as does Tap. A countdown running behind the dialog
    // goes on during that time, so tests read its number after the answer, not before.
    void Answer(bool yes) {
        h->Advance(0.4);  // past the pop-in
        ClickNode(yes ? static_cast<engine::Node&>(Ask().ConfirmButton()) : Ask().CancelButton());
        h->Frame();
    }
    // Long waits in quarter-second frames (nothing drawn matters; timers stay exact).
    void Wait(double seconds) {
        h->Backend().AdvanceClock(seconds);
        h->GetEngine().AdvanceBy(seconds, 0.25);
    }
    void Tap(const engine::Node& node) {
        h->Advance(0.4);
        ClickNode(node);
        h->Frame();
    }

    // Members are destroyed in reverse order, so the directory goes last, after the store whose
    // files lie in it. In the same way the preference manager goes before the store it refers to.
    // Keep this order when adding members.
    TempDir dir;
    bool online = true;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<app::PreferenceManager> prefs;
    std::unique_ptr<app::AudioManager> audio;
    RecordingRoom room;
    TestTable* table = nullptr;
    engine::Button* btnChat = nullptr;
};

// ---- chat bubbles --------------------------------------------------------------------

TEST_F(TableChatTest, ASeatShowsOnlyItsLatestMessageForFourSecondsOfItsOwn) {
    // Each bubble has its own four seconds. Bob's starts at 0 s and ends at 4 s. Ann's first is
    // replaced at 2 s, and the new one ends at 6 s, not at 4 s as it would if it inherited the
    // earlier timer.
    table->ShowChatMessage(Chat("ann", "Hello!"));
    // Another player's text is shown as typed: markup in it styles nothing.
    table->ShowChatMessage(Chat("bob", "<size=400>Hi all</size>"));
    ASSERT_EQ(Bubbles().size(), 2u);
    for (auto* b : Bubbles()) EXPECT_FALSE(b->FindDeepAs<engine::Text>("TxtMessage")->RichText());
    h->Advance(2.0);
    table->ShowChatMessage(Chat("ann", "Good luck!"));
    h->Frame();
    auto texts = BubbleTexts();
    // Sorting makes the comparison independent of the tree order; "<" comes before "G".
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"<size=400>Hi all</size>", "Good luck!"})) << "the first message of ann is gone";

    // Ann's bubble opens above and to the right of her seat (its chat side), the tail at the seat.
    for (auto* b : Bubbles())
        if (b->Message() == "Good luck!") {
            // With half the bubble's size, c - half is its left edge. The panel must lie between
            // that edge and the centre, that is, under the left half, which puts most of the
            // bubble on the inner side of the table.
            const Vec2 at = EmojiPanelOf(1), c = b->WorldPosition(), half = b->Size() * 0.5f;
            EXPECT_LT(c.x - half.x, at.x);
            EXPECT_GT(c.x, at.x);
            EXPECT_NEAR(c.y + half.y, at.y, 10.0f);
        }

    h->Advance(2.1);  // 4.1 s after Bob's, 2.1 s after Ann's second
    EXPECT_EQ(BubbleTexts(), std::vector<std::string>{"Good luck!"});
    // The clock now stands at about 5.9 s, and the next step brings it to 6.1 s, on either side of
    // the end of Ann's second bubble.
    h->Advance(1.8);
    EXPECT_EQ(BubbleTexts(), std::vector<std::string>{"Good luck!"}) << "still shown 3.9 s after it came";
    h->Advance(0.2);
    EXPECT_TRUE(Bubbles().empty());
}

// A message that arrives while chat is off is dropped, not queued. The final message shows that
// the table takes new ones again without any further set-up.
TEST_F(TableChatTest, WithChatOffNothingIsShownAndNothingIsReplayedLater) {
    ASSERT_TRUE(app::PreferenceManager::SetChatStatus(EnableStatus::DISABLE));
    table->ShowChatMessage(Chat("ann", "missed"));
    h->Frame();
    EXPECT_TRUE(Bubbles().empty());
    ASSERT_TRUE(app::PreferenceManager::SetChatStatus(EnableStatus::ENABLE));
    h->Advance(0.5);
    EXPECT_TRUE(Bubbles().empty()) << "switching chat on replays nothing";
    table->ShowChatMessage(Chat("ann", "now"));
    h->Frame();
    EXPECT_EQ(BubbleTexts(), std::vector<std::string>{"now"});
}

TEST_F(TableChatTest, MessagesThatCannotBePlacedAreDroppedAndTheTableGoesOn) {
    // The five inputs fail at different stages: text that does not parse, JSON that is not an
    // object, an id at no seat, an empty id, and an id of the wrong type. The empty id matters
    // because seat 2 has no player and must not be taken for a match.
    for (const std::string& bad : {std::string("not json"), std::string("[1, 2]"), Chat("stranger", "who am I"),
                                   Chat("", "nobody"), std::string(R"({"UserId": 7, "Message": "typed wrong"})")}) {
        table->ShowChatMessage(bad);
        h->Frame();
        EXPECT_TRUE(Bubbles().empty()) << bad;
    }
    table->ShowChatMessage(Chat("bob", "still here"));
    h->Frame();
    EXPECT_EQ(BubbleTexts(), std::vector<std::string>{"still here"});
}

// ---- chat button and dialog -----------------------------------------------------------

TEST_F(TableChatTest, ChatDialogSendsAPresetWithOneTapAndTypedTextButNeverAnEmptyField) {
    // Covers the path from the button through the dialog to the room. Nothing is drawn locally for
    // the sender.
    table->ShowChatButton();
    ASSERT_TRUE(btnChat->ActiveSelf());
    Tap(*btnChat);
    auto* dialog = h->Scenes().SceneRoot()->FindDeepAs<gameui::ChatDialogController>("ChatDialog");
    ASSERT_TRUE(dialog && dialog->ActiveSelf());
    const auto phrases = dialog->Phrases();
    ASSERT_GE(phrases.size(), 4u);
    for (const std::string& p : phrases) EXPECT_FALSE(p.empty());

    Tap(*dialog->FindDeep("BtnSend"));
    EXPECT_TRUE(room.messages.empty()) << "an empty field sends nothing";
    EXPECT_TRUE(dialog->ActiveSelf()) << "and keeps the dialog";

    // The number in the item's name counts from zero, so ChatItem1 sends phrases[1], the second
    // phrase. One tap both sends and closes.
    Tap(*dialog->FindDeep("ChatItem1"));
    ASSERT_EQ(room.messages.size(), 1u);
    EXPECT_EQ(room.messages[0].UserId, "me");
    EXPECT_EQ(room.messages[0].Message, phrases[1]);
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_TRUE(Bubbles().empty()) << "the own bubble comes with the broadcast, not before";

    Tap(*btnChat);
    auto* field = dialog->FindDeepAs<engine::InputField>("inputChat");
    // The field must be tapped first to take the keyboard, otherwise the typed text would reach
    // nothing.
    Tap(*field);
    h->TypeText("See you");
    h->Frame();
    Tap(*dialog->FindDeep("BtnSend"));
    ASSERT_EQ(room.messages.size(), 2u);
    EXPECT_EQ(room.messages[1].Message, "See you");
    EXPECT_FALSE(dialog->ActiveSelf());
    // Opening the dialog again must clear "See you". A text left behind would go out a second time
    // with the next press of the send button.
    Tap(*btnChat);
    EXPECT_EQ(field->GetText(), "") << "the field starts empty again";
    Tap(*dialog->FindDeep("BtnClose"));
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_EQ(room.messages.size(), 2u);
}

// A disabled chat leaves the button in place, faded to 0.4, so the player can turn chat back on
// from the table. The short waits let the fade finish before alpha is read.
TEST_F(TableChatTest, WithChatOffTheButtonIsFadedAndAsksToTurnChatOn) {
    ASSERT_TRUE(app::PreferenceManager::SetChatStatus(EnableStatus::DISABLE));
    table->ShowChatButton();
    h->Advance(0.15);
    EXPECT_NEAR(btnChat->Alpha(), 0.4f, 0.01f);
    auto* dialog = h->Scenes().SceneRoot()->FindDeep("ChatDialog");

    Tap(*btnChat);
    ASSERT_TRUE(Ask().ActiveSelf());
    EXPECT_EQ(Ask().Title().GetText(), "Chat Setting");
    Answer(false);
    EXPECT_FALSE(app::PreferenceManager::GetChatStatus()) << "\"No\" changes nothing";
    EXPECT_FALSE(dialog->ActiveSelf());

    Tap(*btnChat);
    // A yes stores the setting and restores the button's look, but the dialog needs another tap.
    // This differs from the emoji question, where a yes also sends the emoji that was picked.
    Answer(true);
    EXPECT_TRUE(app::PreferenceManager::GetChatStatus());
    EXPECT_FALSE(dialog->ActiveSelf()) << "turning chat on does not open the dialog by itself";
    h->Advance(0.15);
    EXPECT_NEAR(btnChat->Alpha(), 1.0f, 0.01f);
    Tap(*btnChat);
    EXPECT_TRUE(dialog->ActiveSelf());
}

// ---- emoji ------------------------------------------------------------------------------

class TableEmojiTest : public TableChatTest {
protected:
    void SetUp() override {
        // Must run first: the lines below need the loaded resources, and later steps the seated
        // table.
        TableChatTest::SetUp();
        // Frames of the tea emoji when the art has none yet (a fixture, never written to the assets).
        if (!h->Res().HasSprite("Emoji/tea_emoji/0"))
            for (int k = 0; k < 4; ++k) {
                // Four circles with radii 20, 30, 40 and 50 stand in as frames 0 to 3, under the
                // paths the emoji looks up.
                const std::string path = "Emoji/tea_emoji/" + std::to_string(k);
                h->Res().AddSprite(path, engine::Sprite::FromSvg(path, R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><circle cx="64" cy="64" r=")" +
                                                                          std::to_string(20 + 10 * k) + R"(" fill="#F5B041"/></svg>)"));
            }
        frames = static_cast<int>(gameui::EmojiItem::FramePaths(static_cast<int>(table::Emoji::Tea)).size());
        ASSERT_GT(frames, 0);
    }

    // The type is a JSON value because the broadcast may name the emoji or number it, and tests
    // also pass unknown ones. The receiver's id "x" belongs to no seat, so an emoji that still
    // lands shows that the target is found by its position.
    static std::string Throw(const std::string& from, int toPos, const nlohmann::json& type) {
        return nlohmann::json{{"FromUserId", from}, {"ToUserId", "x"}, {"ToUserPosition", toPos}, {"emojiType", type}}.dump();
    }

    // Opens the dialog the way a tap on the seat does, through OnClickPlayer, so the base's checks
    // on game type and empty seats apply.
    gameui::PlayerHudDialogController& OpenDialogOf(int pos) {
        table->OnClickPlayer(*table->Players[static_cast<std::size_t>(pos)]);
        auto* dialog = h->Scenes().SceneRoot()->FindDeepAs<gameui::PlayerHudDialogController>("PlayerHudDialog");
        EXPECT_TRUE(dialog && dialog->ActiveSelf());
        return *dialog;
    }

    int frames = 0;
};

// The flight takes 0.3 s. After a pause of 0.05 s come three rounds of 0.02 s per frame. With four
// frames that makes 0.3 + 0.05 + 0.24 = 0.59 s from start to end.
TEST_F(TableEmojiTest, AnEmojiFliesForAThirdOfASecondPlaysItsFramesThreeTimesAndGoes) {
    table->SendEmoji(Throw("ann", 3, "Tea"));
    table->SendEmoji(Throw("bob", 0, "Tea"));
    ASSERT_EQ(FlyingEmoji().size(), 2u) << "several fly at once";
    gameui::EmojiItem* first = FlyingEmoji()[0];
    EXPECT_NEAR(first->WorldPosition().x, EmojiPanelOf(1).x, 0.5f);
    EXPECT_EQ(first->ShownFrame(), "Emoji/tea_emoji/0");

    h->Advance(0.15);
    EXPECT_NEAR(first->WorldPosition().x, (EmojiPanelOf(1).x + EmojiPanelOf(3).x) / 2, 20.0f) << "half way";
    // Brings the clock to 0.32 s, just after the landing at 0.3 s.
    h->Advance(0.17);
    EXPECT_NEAR(first->WorldPosition().x, EmojiPanelOf(3).x, 0.5f);
    EXPECT_NEAR(first->WorldPosition().y, EmojiPanelOf(3).y, 0.5f);

    const double play = 0.05 + 3.0 * frames * 0.02;
    // With four frames this step reaches 0.56 s, shortly before the end at 0.59 s, and the next
    // one 0.66 s, shortly after it. The gap of 0.03 s before the end is the same for any number of
    // frames.
    h->Advance(play - 0.05);
    EXPECT_EQ(FlyingEmoji().size(), 2u) << "still playing just before 0.3 + " << play << " s";
    h->Advance(0.1);
    EXPECT_TRUE(FlyingEmoji().empty()) << "destroyed after the third round";
}

TEST_F(TableEmojiTest, FramesFollowTheRoundsAndAnUnknownEmojiKeepsTheTemplatesLook) {
    table->SendEmoji(Throw("ann", 3, "Tea"));
    auto* e = FlyingEmoji().at(0);
    ASSERT_EQ(static_cast<int>(e->FrameCount()), frames);
    // Into the second round: frame k of it shows after 0.3 + 0.05 + (frames + k) * 0.02 s.
    h->Advance(0.3 + 0.05 + (frames + 1) * 0.02 + 0.01);
    EXPECT_EQ(e->ShownFrame(), "Emoji/tea_emoji/" + std::to_string(1 % frames));

    auto* templ = h->Scenes().SceneRoot()->FindDeep("EmojiParent")->FindDeepAs<gameui::EmojiItem>("EmojiItem");
    const std::string look = templ->ShownFrame();
    // Two numbers and a name without an emoji behind them. The emoji still flies, looking like the
    // template, and must remove itself afterwards.
    for (const nlohmann::json& unknown : {nlohmann::json(10), nlohmann::json(42), nlohmann::json("Dance")}) {
        table->SendEmoji(Throw("bob", 1, unknown));
        auto fly = FlyingEmoji();
        // The tea emoji may still be on the screen in the first pass, so the new one is picked out
        // as the one that is not it.
        auto it = std::find_if(fly.begin(), fly.end(), [&](auto* x) { return x != e; });
        ASSERT_NE(it, fly.end()) << unknown;
        EXPECT_EQ((*it)->ShownFrame(), look) << unknown;
        EXPECT_EQ((*it)->FrameCount(), templ->FrameCount()) << unknown;
        h->Advance(2.0);
        EXPECT_TRUE(FlyingEmoji().empty()) << "an emoji with nothing to play does not stay on the screen";
    }
}

TEST_F(TableEmojiTest, NothingFliesToAnEmptySeatFromAStrangerOrWithEmojiOff) {
    table->SendEmoji(Throw("ann", 2, "Tea"));  // seat 2 is empty
    table->SendEmoji(Throw("stranger", 0, "Tea"));
    table->SendEmoji("garbage");
    EXPECT_TRUE(FlyingEmoji().empty());
    // The next throw has a known sender and a taken seat, so only the setting can be what stops
    // it.
    ASSERT_TRUE(app::PreferenceManager::SetEmojiStatus(EnableStatus::DISABLE));
    table->SendEmoji(Throw("ann", 0, "Tea"));
    EXPECT_TRUE(FlyingEmoji().empty());
}

// The texts come from the clicked seat, while the cost is checked against the device user's own
// balance. Bob's 500 coins must therefore not make an emoji affordable.
TEST_F(TableEmojiTest, PlayerDialogShowsTheSeatAndSendsAnEmojiTheBalanceCovers) {
    auto& dialog = OpenDialogOf(3);
    EXPECT_EQ(dialog.FindDeepAs<engine::Text>("txtName")->GetText(), "Bob (bob)");
    EXPECT_EQ(dialog.FindDeepAs<engine::Text>("txtCoin")->GetText(), "500");
    EXPECT_EQ(dialog.FindDeepAs<engine::Text>("txtWinRateValue")->GetText(), "55%");
    // Each emoji button shows its emoji's first frame.
    auto* teaIcon = dialog.FindDeep("Emoji9")->FindDeepAs<gameui::EmojiItem>("EmojiItem");
    ASSERT_NE(teaIcon, nullptr);
    // The number in the button's name is the emoji's value, so Emoji9 is the one that sends Tea
    // below.
    EXPECT_EQ(teaIcon->Type(), 9);

    struct Case {
        int cost;
        bool sent;
    };
    // The balance stored when the game started is 25 chips.
    for (const Case& c : std::vector<Case>{{26, false}, {25, true}, {10, true}}) {
        room.emoji.clear();
        auto& d = OpenDialogOf(3);
        d.emojiCost = c.cost;
        Tap(*d.FindDeep("Emoji9"));
        EXPECT_FALSE(d.ActiveSelf()) << c.cost;
        if (c.sent) {
            ASSERT_EQ(room.emoji.size(), 1u) << c.cost;
            EXPECT_EQ(room.emoji[0].FromUserId, "me");
            EXPECT_EQ(room.emoji[0].ToUserId, "bob");
            EXPECT_EQ(room.emoji[0].ToUserPosition, 3);
            EXPECT_EQ(room.emoji[0].emojiType, table::Emoji::Tea);
        } else {
            EXPECT_TRUE(room.emoji.empty()) << c.cost;
            EXPECT_EQ(LastToast(), "insufficient coin to send emoji");
        }
    }
}

// The cost of 5 is within the balance, so the setting alone decides. A no keeps both the setting
// and the dialog, and the second tap asks again. A yes stores the setting and sends the chosen
// emoji in the same step.
TEST_F(TableEmojiTest, WithEmojiOffTheDialogAsksAndSendsOnlyAfterYes) {
    ASSERT_TRUE(app::PreferenceManager::SetEmojiStatus(EnableStatus::DISABLE));
    auto& dialog = OpenDialogOf(1);
    dialog.emojiCost = 5;
    Tap(*dialog.FindDeep("Emoji2"));
    ASSERT_TRUE(Ask().ActiveSelf());
    EXPECT_EQ(Ask().Title().GetText(), "Emoji Setting");
    Answer(false);
    EXPECT_TRUE(room.emoji.empty());
    EXPECT_TRUE(dialog.ActiveSelf()) << "\"No\" leaves the dialog as it was";

    Tap(*dialog.FindDeep("Emoji2"));
    Answer(true);
    EXPECT_TRUE(app::PreferenceManager::GetEmojiStatus());
    ASSERT_EQ(room.emoji.size(), 1u);
    EXPECT_EQ(room.emoji[0].ToUserId, "ann");
    EXPECT_EQ(room.emoji[0].emojiType, table::Emoji::Angry);
    EXPECT_FALSE(dialog.ActiveSelf());
}

// The seat clicked in the first loop is taken, so the refusal comes from the game type. The
// private game then separates the two reasons: the empty seat 2 still opens nothing, while seat 1
// does.
TEST_F(TableEmojiTest, GamesOnTheDeviceHaveNoPlayerDialog) {
    auto* dialog = h->Scenes().SceneRoot()->FindDeepAs<gameui::PlayerHudDialogController>("PlayerHudDialog");
    for (GameType t : {GameType::COMPUTER, GameType::LOCAL}) {
        table->tableInfo.gameType = t;
        table->OnClickPlayer(*table->Players[1]);
        EXPECT_FALSE(dialog->ActiveSelf());
    }
    table->tableInfo.gameType = GameType::PRIVATE;
    table->OnClickPlayer(*table->Players[2]);
    EXPECT_FALSE(dialog->ActiveSelf()) << "an empty seat has no player";
    table->OnClickPlayer(*table->Players[1]);
    EXPECT_TRUE(dialog->ActiveSelf());
}

// ---- leaving and the room information dialog ---------------------------------------------

TEST_F(TableChatTest, MenuExitAtAnOnlineTableAsksAndThenRaisesTheLeaveRequest) {
    // The menu is not among the fixture's prefabs, so it is created here. Only the leave request
    // is wired, to the table's own method, which passes it on to the room after the confirmation.
    auto* menu = h->Scenes().InstantiateAs<gameui::GameMenuController>("GameUI/GameMenu", *h->Scenes().SceneRoot());
    ASSERT_NE(menu, nullptr);
    gameui::GameMenuController::Actions actions;
    actions.RequestLeave = [this] { table->RequestLeaveTable(); };
    menu->SetActions(app::Game::LUDO, actions);
    menu->Show(app::Game::LUDO, GameType::ONLINE);
    Tap(*menu->FindDeep("BtnExit"));
    EXPECT_EQ(Ask().MessageText().GetText(), "Are you sure you want to leave the game?");
    EXPECT_EQ(room.leaves, 0);
    Answer(true);
    EXPECT_EQ(room.leaves, 1);
}

TEST_F(TableChatTest, GameRulesOpenTheRulesPageInTheBrowserAndNeedTheInternet) {
    std::vector<std::vector<std::string>> launched;
    platform::Device::Options o;
    o.dataDir = dir.Path();
    // Stands in for starting a browser: it records the command and reports success. The address is
    // expected as the last argument.
    o.launcher = [&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    };
    // The application manager receives a pointer to the device, so the device is declared first
    // and destroyed last. Neither is passed to the table, which reaches them by itself.
    platform::Device device(o);
    app::ApplicationManager::Services services;
    services.device = &device;
    app::ApplicationManager appManager(services, dir.File("cache"));
    auto* rules = h->Scenes().InstantiateAs<gameui::GameRuleDialogController>("GameUI/GameRuleDialog", *h->Scenes().SceneRoot());
    ASSERT_NE(rules, nullptr);
    rules->SetActive(false);

    struct Case {
        bool online;
        std::string url;
        bool browser;  // else the rules dialog (or, offline, only the toast)
    };
    // Being offline stops everything before the address is looked at, even a good one. Online, the
    // https address goes to the browser, while an empty one and a file address fall back to the
    // rules dialog.
    for (const Case& c : std::vector<Case>{{false, "https://rules.example/ludo", false},
                                           {true, "https://rules.example/ludo", true},
                                           {true, "", false},
                                           {true, "file:///etc/passwd", false}}) {
        launched.clear();
        rules->SetActive(false);
        online = c.online;
        ASSERT_TRUE(app::PreferenceManager::SetContactUsData(nlohmann::json{{"GameRuleUrl", c.url}}.dump()));
        table->OpenGameRulesPage(app::Game::LUDO);
        h->Frame();
        if (c.browser) {
            ASSERT_EQ(launched.size(), 1u) << c.url;
            EXPECT_EQ(launched[0].back(), c.url);
        } else {
            EXPECT_TRUE(launched.empty()) << c.url;
        }
        // The rules dialog is the fallback for an online player only. In the offline case it must
        // stay closed as well, leaving just the toast.
        EXPECT_EQ(rules->ActiveSelf(), c.online && !c.browser) << c.url;
        if (!c.online) {
            EXPECT_EQ(LastToast(), "Please check internet connection!");
        }
    }
}

class RoomInfoTest : public TableChatTest {
protected:
    gameui::PrivateRoomInfoDialogController& Dialog() {
        return *h->Scenes().SceneRoot()->FindDeepAs<gameui::PrivateRoomInfoDialogController>("PrivateRoomInfoDialog");
    }
    std::string Timer() { return Dialog().FindDeepAs<engine::Text>("TxtTimer")->GetText(); }
    int backs = 0;
};

// The first tick comes with the number 30 itself, so the 31 numbers from 30 to 0 give 31 ticks.
// Zero keeps its full second, and the handler runs at 31 s.
TEST_F(RoomInfoTest, CountsDownWithATickEachSecondAndGoesBackOneSecondAfterZero) {
    table->ShowPrivateRoomInfo(30, "4821930", [this] { ++backs; });
    ASSERT_TRUE(Dialog().ActiveSelf());
    EXPECT_EQ(Dialog().FindDeepAs<engine::Text>("TxtRoomCode")->GetText(), "4821930");
    EXPECT_EQ(Timer(), "30");
    EXPECT_EQ(Ticks(), 1);
    for (int n = 29; n >= 0; --n) {
        Wait(1.0);
        ASSERT_EQ(Timer(), std::to_string(n));
    }
    EXPECT_EQ(Ticks(), 31);
    EXPECT_EQ(backs, 0);
    // The steps land at 30.95 s and 31.05 s, on either side of the end of that last second.
    Wait(0.95);
    EXPECT_EQ(backs, 0) << "0 stays for a whole second";
    Wait(0.1);
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(Dialog().ActiveSelf());
    EXPECT_FALSE(Ask().ActiveSelf()) << "a time-out asks nothing";
}

TEST_F(RoomInfoTest, BackAsksFirstAndNoKeepsTheCountdownRunning) {
    // The back key node is not part of the fixture's scene and is needed only here.
    h->Scenes().BuildFromJson(nlohmann::json::parse(R"({"type": "GameBackKey", "name": "GameBackKey"})"),
                              *h->Scenes().SceneRoot(), "test");
    table->ShowPrivateRoomInfo(10, "55", [this] { ++backs; });
    Wait(2.0);
    h->PressKey(engine::Key::Escape);  // the device's back key asks as the button does
    h->Frame();
    ASSERT_TRUE(Ask().ActiveSelf());
    EXPECT_EQ(Ask().Title().GetText(), "Message");
    EXPECT_EQ(Ask().MessageText().GetText(), "The room will be closed if you leave. Leave anyway?");
    Answer(false);
    EXPECT_EQ(backs, 0);
    EXPECT_TRUE(Dialog().IsCounting());
    // Taken after the answer, because waiting for the question's pop-in has already used up part
    // of the countdown. Comparing with this number avoids depending on how long that took.
    const int before = std::stoi(Timer());
    Wait(1.0);
    EXPECT_EQ(std::stoi(Timer()), before - 1) << "still counting after \"No\"";

    Tap(*Dialog().FindDeep("BtnBackToLobby"));
    Answer(true);
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(Dialog().ActiveSelf());
    // The countdown from 10 would have ended within this wait, so a count of 2 would mean that it
    // outlived the dialog.
    Wait(15.0);
    EXPECT_EQ(backs, 1) << "the countdown stopped with the dialog";
}

// Three ways to end a countdown early: hiding it through the table, deactivating the dialog
// directly, and opening a new one over it. Each wait is longer than the rest of the old countdown
// plus its final second, so a surviving handler would be seen.
TEST_F(RoomInfoTest, HidingStopsTheCountdownAndANewOneStartsAfresh) {
    table->ShowPrivateRoomInfo(3, "1", [this] { ++backs; });
    Wait(1.5);
    table->HidePrivateRoomInfo();
    EXPECT_FALSE(Dialog().ActiveSelf());
    Wait(5.0);
    EXPECT_EQ(backs, 0);
    table->ShowPrivateRoomInfo(5, "2", [this] { ++backs; });
    Wait(1.0);
    Dialog().SetActive(false);  // hidden by a screen that knows nothing of the countdown
    Wait(6.0);
    EXPECT_EQ(backs, 0);
    table->ShowPrivateRoomInfo(5, "2", [this] { ++backs; });
    Wait(1.0);
    // Adds 10 where the other handlers add 1, so the total tells them apart: 10 means this one ran
    // once, 11 that the replaced one ran too, and 20 that this one ran twice.
    table->ShowPrivateRoomInfo(5, "3", [this] { backs += 10; });
    EXPECT_EQ(Timer(), "5");
    // A countdown from 5 ends after 6 s, five for the numbers and one for the zero, so this stops
    // just behind it.
    Wait(6.05);
    EXPECT_EQ(backs, 10) << "only the latest dialog's handler, once";
}

}  // namespace
}  // namespace pellino::testing
