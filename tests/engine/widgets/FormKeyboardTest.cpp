// Forms with the keyboard, through the real scene routing: Tab order inside
// the topmost modal layer only, Enter and Space on focused buttons and
// toggles, Enter pressing the form's default button, paste through the
// field's rules, no copying out of masked fields, and the focus ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "SceneHarness.h"
#include "engine/scene/TempAssets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/WidgetTypes.h"

namespace pellino::engine {
namespace {

using testing::SceneHarness;
using testing::TempAssets;

// A screen with a field and a button, and a dialog over it (hidden at first)
// whose form names BtnOk as its default button; the code field names its own.
constexpr const char* kForm = R"({"name": "_Form", "children": [
  {"type": "Image", "name": "Background", "stretch": true, "color": "#2E2A57"},
  {"type": "InputField", "name": "SceneField", "pos": [0, -700], "size": [600, 100],
   "children": [{"type": "Text", "name": "Text", "stretch": true}]},
  {"type": "Button", "name": "SceneButton", "pos": [0, -550], "size": [400, 100]},
  {"type": "Node", "name": "Dialog", "stretch": true, "active": false, "submit": "BtnOk", "children": [
    {"type": "Button", "name": "Backdrop", "stretch": true, "color": "#1B1838B3"},
    {"type": "Image", "name": "Panel", "size": [800, 1100], "color": "#FFFFFF", "children": [
      {"type": "InputField", "name": "InputMobile", "pos": [0, -420], "size": [600, 100],
       "contentType": "IntegerNumber", "characterLimit": 10,
       "children": [{"type": "Text", "name": "Text", "stretch": true}]},
      {"type": "InputField", "name": "InputPin", "pos": [0, -290], "size": [600, 100],
       "contentType": "Pin", "characterLimit": 4,
       "children": [{"type": "Text", "name": "Text", "stretch": true}]},
      {"type": "Toggle", "name": "ToggleRemember", "pos": [0, -170], "size": [100, 100]},
      {"type": "Button", "name": "BtnDisabled", "pos": [0, -50], "size": [400, 100], "interactable": false},
      {"type": "Button", "name": "BtnHidden", "active": false},
      {"type": "Button", "name": "BtnOk", "pos": [0, 80], "size": [400, 100]},
      {"type": "InputField", "name": "InputOtp", "pos": [0, 220], "size": [600, 100], "submit": "BtnVerify",
       "children": [{"type": "Text", "name": "Text", "stretch": true}]},
      {"type": "Button", "name": "BtnVerify", "pos": [0, 350], "size": [400, 100]},
      {"type": "Button", "name": "BtnClose", "pos": [340, -500], "size": [80, 80]}
    ]}
  ]}
]})";

// Each test gets a fresh fixture: the layout is written to a temporary folder, loaded through the
// harness and run for one frame, with the dialog still hidden. Tests that need the dialog call
// OpenDialog first.
class FormKeyboardTest : public ::testing::Test {
protected:
    // Building the options also writes the screen file, so the layout is on disk before the
    // harness is constructed. This needs assets to be initialised already, which the order of the
    // member declarations provides.
    FormKeyboardTest() : h(MakeOptions(assets)) {}
    static SceneHarness::Options MakeOptions(const TempAssets& assets) {
        assets.WriteScreen("_Form.json", kForm);
        SceneHarness::Options o;
        o.assetDir = assets.Dir();
        o.registerTypes = [](TypeRegistry& t) { RegisterWidgetTypes(t); };
        return o;
    }
    void SetUp() override {
        auto loaded = h.Load("_Form");
        ASSERT_TRUE(loaded) << (loaded.errors.empty() ? "" : loaded.errors.front());
        h.Frame();
    }
    template <class T>
    T& Get(const char* name) {
        T* t = h.FindAs<T>(name);
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }
    // Takes the names straight from the scene's focus order, so a comparison checks both which
    // controls can be reached and the sequence in which Tab visits them.
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (Node* n : h.Scenes().FocusOrder()) names.push_back(n->Name());
        return names;
    }
    std::string FocusedName() {
        Node* f = h.Scenes().Focused();
        return f ? f->Name() : "(none)";
    }
    void OpenDialog() {
        Get<Node>("Dialog").SetActive(true);
        // The frame lets the scene react to the newly shown layer, so tests can check focus right
        // after this call.
        h.Frame();
    }
    // The second argument of PressKey is Shift and the third is Ctrl. The key press needs the
    // following frame to be routed to the focused control before a test looks at the result.
    void Ctrl(Key key) {
        h.Backend().PressKey(key, false, true);
        h.Frame();
    }
    // Gives focus directly through the scene rather than with a click. The helper returns void
    // because ASSERT_TRUE can only be used in a function that does.
    void Focus(InputField& field) {
        h.Scenes().SetFocus(&field);
        ASSERT_TRUE(field.IsFocused());
    }

    TempAssets assets;  // outlives the harness
    SceneHarness h;
};

TEST_F(FormKeyboardTest, TabStaysInsideTheTopmostDialogInLayoutOrder) {
    EXPECT_EQ(Order(), (std::vector<std::string>{"SceneField", "SceneButton"}));
    // A field focused on the screen and then covered by a dialog takes no more text.
    ASSERT_TRUE(h.Click("SceneField"));
    h.TypeText("ab");
    OpenDialog();
    h.TypeText("cd");
    EXPECT_EQ(Get<InputField>("SceneField").GetText(), "ab");
    EXPECT_EQ(h.Scenes().Focused(), nullptr);

    // Disabled and hidden controls, the backdrop and the screen behind are skipped.
    const std::vector<std::string> dialog{"InputMobile", "InputPin", "ToggleRemember", "BtnOk",
                                          "InputOtp",    "BtnVerify", "BtnClose"};
    EXPECT_EQ(Order(), dialog);
    std::vector<std::string> visited;
    // The loop runs one step more than the list is long: nothing has focus at the start, so seven
    // presses visit the seven controls and the eighth shows the wrap to the first.
    for (size_t i = 0; i <= dialog.size(); ++i) {
        h.PressKey(Key::Tab);
        visited.push_back(FocusedName());
    }
    std::vector<std::string> expected = dialog;
    expected.push_back("InputMobile");  // round again
    EXPECT_EQ(visited, expected);
    // Shift+Tab goes backwards: from InputMobile, the first control, it wraps to BtnClose, the
    // last, and the next one steps to BtnVerify.
    h.Backend().PressKey(Key::Tab, true);
    h.Frame();
    EXPECT_EQ(FocusedName(), "BtnClose");
    EXPECT_FALSE(h.Backend().TextInputActive()) << "text entry stays on for a button";
    h.Backend().PressKey(Key::Tab, true);
    h.Frame();
    EXPECT_EQ(FocusedName(), "BtnVerify");

    // A dialog that focuses its first field while it fades in keeps it.
    auto& dialogNode = Get<Node>("Dialog");
    // At alpha 0 the dialog is fully transparent but still active. The frame after
    // ActivateInputField must not take the focus away again, or a dialog could not focus a field
    // at the start of its fade.
    dialogNode.SetAlpha(0.0f);
    Get<InputField>("InputMobile").ActivateInputField();
    h.Frame();
    EXPECT_EQ(FocusedName(), "InputMobile");
    dialogNode.SetAlpha(1.0f);

    // A control switched off leaves the order; the closed dialog gives the screen back.
    Get<Button>("BtnOk").SetInteractable(false);
    const auto order = Order();
    EXPECT_EQ(std::count(order.begin(), order.end(), "BtnOk"), 0);
    Get<Node>("Dialog").SetActive(false);
    h.Frame();
    // InputMobile had the focus when its dialog was hidden. Tab now starts again at the first
    // control of the screen instead of looking for a neighbour of the hidden field.
    h.PressKey(Key::Tab);
    EXPECT_EQ(FocusedName(), "SceneField");
    EXPECT_TRUE(h.Backend().TextInputActive());
}

TEST_F(FormKeyboardTest, EnterAndSpaceActivateTheFocusedButtonOrToggleAndATapFocusesNeither) {
    OpenDialog();
    int ok = 0;
    Get<Button>("BtnOk").OnClick.AddListener([&] { ++ok; });
    auto& remember = Get<Toggle>("ToggleRemember");
    ASSERT_TRUE(h.Click("BtnOk"));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(h.Scenes().Focused(), nullptr) << "a tap leaves no focus ring on a button";
    ASSERT_TRUE(h.Click("ToggleRemember"));
    EXPECT_TRUE(remember.IsOn());
    EXPECT_EQ(h.Scenes().Focused(), nullptr);

    // The taps left nothing focused, so three presses go from InputMobile over InputPin to
    // ToggleRemember.
    h.PressKey(Key::Tab);
    h.PressKey(Key::Tab);
    h.PressKey(Key::Tab);
    ASSERT_EQ(FocusedName(), "ToggleRemember");
    // The earlier tap switched the toggle on, so Space turns it off and Enter turns it on again.
    // Checking both directions shows that each key flips the state once.
    h.PressKey(Key::Space);
    EXPECT_FALSE(remember.IsOn());
    h.PressKey(Key::Enter);
    EXPECT_TRUE(remember.IsOn());
    h.PressKey(Key::Tab);
    ASSERT_EQ(FocusedName(), "BtnOk");
    h.PressKey(Key::Enter);
    h.PressKey(Key::Space);
    // One tap, one Enter and one Space make three clicks. A key that fired twice, or a button that
    // lost focus after Enter, would give another count.
    EXPECT_EQ(ok, 3);
    // Escape still reaches the back-key listeners from a focused button.
    int backs = 0;
    // The listener returns true from its first call on, since backs is raised before the
    // comparison. It captures a local by reference, so it is removed before the test ends.
    const auto id = h.GetEngine().AddBackKeyListener([&] { return ++backs > 0; });
    h.PressKey(Key::Escape);
    EXPECT_EQ(backs, 1);
    h.GetEngine().RemoveBackKeyListener(id);
}

TEST_F(FormKeyboardTest, EnterInAFieldSubmitsAndPressesTheDefaultButton) {
    OpenDialog();
    // Both listeners write to one list, so the comparison also fixes the order: the field reports
    // its submit before the default button is clicked.
    std::vector<std::string> events;
    auto& pin = Get<InputField>("InputPin");
    pin.OnSubmit.AddListener([&](const std::string& s) { events.push_back("submit " + s); });
    Get<Button>("BtnOk").OnClick.AddListener([&] { events.push_back("ok"); });
    Get<Button>("BtnVerify").OnClick.AddListener([&] { events.push_back("verify"); });

    // The form around the field names BtnOk.
    ASSERT_TRUE(h.Click("InputPin"));
    h.TypeText("1234");
    h.PressKey(Key::Enter);
    EXPECT_EQ(events, (std::vector<std::string>{"submit 1234", "ok"}));
    EXPECT_FALSE(pin.IsFocused());
    // A field naming its own button presses that one instead.
    events.clear();
    ASSERT_TRUE(h.Click("InputOtp"));
    h.PressKey(Key::Enter);
    // InputOtp sits inside the dialog that names BtnOk, yet only BtnVerify is pressed: the field's
    // own submit entry wins over that of the form. No submit line appears because no listener was
    // added to this field.
    EXPECT_EQ(events, (std::vector<std::string>{"verify"}));
    // A default button that is greyed out is not pressed.
    events.clear();
    // The pin field still holds 1234 from the first round, so Enter submits the same text without
    // typing. Only the press of the button is left out.
    Get<Button>("BtnOk").SetInteractable(false);
    ASSERT_TRUE(h.Click("InputPin"));
    h.PressKey(Key::Enter);
    EXPECT_EQ(events, (std::vector<std::string>{"submit 1234"}));
    // Outside any form Enter only submits.
    Get<Node>("Dialog").SetActive(false);
    h.Frame();
    int sceneButton = 0;
    Get<Button>("SceneButton").OnClick.AddListener([&] { ++sceneButton; });
    ASSERT_TRUE(h.Click("SceneField"));
    h.PressKey(Key::Enter);
    // Neither SceneField nor the root around it has a submit entry, so the button next to the
    // field must stay unpressed.
    EXPECT_EQ(sceneButton, 0);
}

TEST_F(FormKeyboardTest, PasteGoesThroughTheFieldsRules) {
    OpenDialog();
    auto& field = Get<InputField>("InputMobile");
    // A limit of 0 means no limit. Rejected characters are dropped before the limit is counted:
    // "12 34 56" becomes 123456 and is then cut to 1234, and "+91 98765-43210" leaves twelve
    // digits, of which the first ten stay. Line breaks and tabs vanish without a space in their
    // place. With "abc" and a limit of 5 there is room for two more characters, hence "abcde".
    struct Case {
        ContentType type;
        int limit;
        const char* before;
        bool selectAll;
        const char* clipboard;
        const char* after;
    };
    const Case cases[] = {
        {ContentType::Pin, 4, "", false, "12 34 56", "1234"},
        {ContentType::IntegerNumber, 10, "", false, "+91 98765-43210", "9198765432"},
        {ContentType::Standard, 0, "", false, "line one\r\nline\ttwo\n", "line onelinetwo"},
        {ContentType::EmailAddress, 0, "", false, " ravi@example.com\n", "ravi@example.com"},
        {ContentType::Standard, 5, "abc", false, "defgh", "abcde"},
        {ContentType::Standard, 0, "hello", true, "bye", "bye"},
        // Nothing the field accepts: the selection is not wiped.
        {ContentType::Pin, 4, "12", true, "abc\n", "12"},
    };
    for (const auto& c : cases) {
        // The same field serves all cases, so type and limit are set before the text; otherwise
        // the starting text would be judged by the rules of the previous case. Focus comes last,
        // as the shortcuts go to the focused control.
        field.SetContentType(c.type);
        field.SetCharacterLimit(c.limit);
        field.SetText(c.before);
        Focus(field);
        if (c.selectAll) Ctrl(Key::A);
        h.Backend().SetClipboardText(c.clipboard);
        Ctrl(Key::V);
        EXPECT_EQ(field.GetText(), c.after) << "pasting \"" << c.clipboard << "\" into \"" << c.before << "\"";
    }
    // A read-only field takes nothing.
    field.SetContentType(ContentType::Standard);
    // With the Standard type and no limit, being read-only is the only reason left for the paste
    // to be refused.
    field.SetCharacterLimit(0);
    field.SetText("fixed");
    field.SetReadOnly(true);
    Focus(field);
    Ctrl(Key::V);
    EXPECT_EQ(field.GetText(), "fixed");
}

TEST_F(FormKeyboardTest, CopyAndCutTakeTheSelectionButNeverFromMaskedFields) {
    OpenDialog();
    auto& field = Get<InputField>("InputMobile");
    field.SetCharacterLimit(0);
    const std::pair<ContentType, bool> cases[] = {
        {ContentType::Standard, true}, {ContentType::Password, false}, {ContentType::Pin, false}};
    for (auto [type, gives] : cases) {
        field.SetContentType(type);
        // Digits are accepted by all three types, so the field really holds the text in each round
        // and an unchanged clipboard can only come from the masking.
        field.SetText("2468");
        Focus(field);
        h.Backend().SetClipboardText("before");
        Ctrl(Key::C);  // nothing selected yet
        EXPECT_EQ(h.Backend().GetClipboardText(), "before");
        Ctrl(Key::A);
        Ctrl(Key::C);
        EXPECT_EQ(h.Backend().GetClipboardText(), gives ? "2468" : "before") << static_cast<int>(type);
        // Copy may just have put 2468 on the clipboard, so it is reset; without this a cut that
        // wrote nothing would still pass.
        h.Backend().SetClipboardText("before");
        Ctrl(Key::X);
        EXPECT_EQ(h.Backend().GetClipboardText(), gives ? "2468" : "before") << static_cast<int>(type);
        // A cut from a masked field does nothing at all: the text must stay too, or the user would
        // lose it without having it on the clipboard.
        EXPECT_EQ(field.GetText(), gives ? "" : "2468") << static_cast<int>(type);
    }
    // Part of the text: Shift+Left selects the last two characters.
    field.SetContentType(ContentType::Standard);
    field.SetText("Ravi Kumar");
    Focus(field);
    // After focusing, the caret stands at the end of the text, so two steps left select "ar". Both
    // key presses are handled in the one frame that follows.
    h.Backend().PressKey(Key::Left, true);
    h.Backend().PressKey(Key::Left, true);
    h.Frame();
    Ctrl(Key::X);
    EXPECT_EQ(h.Backend().GetClipboardText(), "ar");
    EXPECT_EQ(field.GetText(), "Ravi Kum");
}

TEST_F(FormKeyboardTest, TheFocusedControlHasAVisibleRing) {
    OpenDialog();
    auto& ok = Get<Button>("BtnOk");
    // A point in the ring's band, just right of the button's middle.
    const Rect r = ok.LocalRect();
    // The point lies 10 units outside the right edge at half height, where the white panel shows
    // as long as there is no ring. It is converted from the button's local space to the canvas and
    // then to pixels of the rendered image.
    const Vec2 px = h.GetCanvas().CanvasToPixels(ok.LocalToWorld({r.x + r.w + 10.0f, r.y + r.h * 0.5f}));
    auto colourAt = [&] {
        PixelImage img = h.RenderFrame();
        const auto x = static_cast<size_t>(px.x), y = static_cast<size_t>(px.y);
        // Rows follow each other with four bytes per pixel: in an image 100 wide, the pixel at x
        // 2, y 1 starts at byte (100 + 2) * 4 = 408. The first three bytes are red, green and
        // blue.
        const uint8_t* p = &img.rgba[(y * static_cast<size_t>(img.width) + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Uses ranges rather than one exact colour, which leaves room for blending at the ring. The
    // white panel fails on both green and blue, as 255 is above either bound.
    auto isGold = [](std::array<int, 3> c) { return c[0] > 220 && c[1] > 170 && c[1] < 230 && c[2] < 110; };
    EXPECT_FALSE(isGold(colourAt()));
    h.Scenes().SetFocus(&ok);
    const auto ringed = colourAt();
    EXPECT_TRUE(isGold(ringed)) << ringed[0] << "," << ringed[1] << "," << ringed[2];
    h.Scenes().SetFocus(nullptr);
    EXPECT_FALSE(isGold(colourAt()));
}

}  // namespace
}  // namespace pellino::engine
