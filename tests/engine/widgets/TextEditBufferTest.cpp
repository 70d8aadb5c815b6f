/*
 * Tests the text model behind an input field, without any widget: which characters each content
 * type accepts, how the length limit counts, and how caret and selection react to editing keys.
 * TypeInto feeds text one character at a time, while other tests call the buffer directly.
 * Positions count characters, whereas Text() returns UTF-8 bytes.
 */
#include "engine/widgets/TextEditBuffer.h"

#include <gtest/gtest.h>

namespace pellino::engine {
namespace {

// Typing a string character by character (as text input events arrive).
std::string TypeInto(ContentType type, int limit, const std::string& start, const std::string& typed) {
    TextEditBuffer b;
    b.SetContentType(type);
    b.SetCharacterLimit(limit);
    b.SetText(start);
    // The result of Insert is ignored, so a refused character is skipped and typing goes on with
    // the next one.
    for (char32_t c : TextEditBuffer::DecodeUtf8(typed)) b.Insert(TextEditBuffer::EncodeUtf8(std::u32string(1, c)));
    return b.Text();
}

TEST(TextEditBufferTest, ContentTypesAcceptOnlyTheirCharacters) {
    // Acceptance depends on what is already there: a minus counts only at the start, so "-12-3a4"
    // becomes "-1234", and a decimal takes one point, so "-1.5.2" becomes "-1.52". An email
    // address drops a second @ and a dot that follows a dot.
    struct Case {
        ContentType type;
        std::string typed;
        std::string result;
    } cases[] = {
        {ContentType::Standard, "Ram Kumar <b>!", "Ram Kumar <b>!"},
        {ContentType::Standard, "a\tb\nc\x7f", "abc"},
        {ContentType::Standard, "नमस्ते", "नमस्ते"},
        {ContentType::IntegerNumber, "-12-3a4", "-1234"},
        {ContentType::IntegerNumber, "5-", "5"},
        {ContentType::DecimalNumber, "-1.5.2", "-1.52"},
        {ContentType::DecimalNumber, ".5", ".5"},
        {ContentType::Alphanumeric, "ab 12_Z", "ab12Z"},
        {ContentType::EmailAddress, "ram..kumar@x@y.in", "ram.kumar@xy.in"},
        {ContentType::EmailAddress, "a b+c@d", "ab+c@d"},
        {ContentType::Password, "p@ss word", "p@ss word"},
        {ContentType::Pin, "12-3a.4", "1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A limit of 0 means no limit.
        EXPECT_EQ(TypeInto(c.type, 0, "", c.typed), c.result);
    }
}

TEST(TextEditBufferTest, LimitCountsCharactersNotBytes) {
    EXPECT_EQ(TypeInto(ContentType::Pin, 4, "", "123456"), "1234");
    // Each of these code points takes three bytes, so three characters are nine bytes.
    EXPECT_EQ(TypeInto(ContentType::Standard, 3, "", "नमस्ते"), "नमस");
    // Text set from code obeys the limit and the rules as well.
    TextEditBuffer b;
    b.SetContentType(ContentType::IntegerNumber);
    b.SetCharacterLimit(5);
    b.SetText("98x7654321");
    // The x is removed before the limit is applied; cutting to five first would leave "9876".
    EXPECT_EQ(b.Text(), "98765");
    EXPECT_EQ(b.Caret(), 5);
    b.SetCharacterLimit(2);
    EXPECT_EQ(b.Text(), "98");
}

TEST(TextEditBufferTest, FullFieldStillReplacesASelection) {
    TextEditBuffer b;
    b.SetCharacterLimit(3);
    b.SetText("abc");
    b.SetCaret(1);
    // True keeps the other end of the selection at 1, so "bc" is selected.
    b.SetCaret(3, true);
    // The two selected characters make room before the limit is checked: 3 - 2 + 2 = 3.
    EXPECT_TRUE(b.Insert("xy"));
    EXPECT_EQ(b.Text(), "axy");
    EXPECT_EQ(b.Caret(), 3);
}

TEST(TextEditBufferTest, RefusedCharacterKeepsTheSelection) {
    TextEditBuffer b;
    b.SetContentType(ContentType::Pin);
    b.SetText("1234");
    b.SelectAll();
    // The input is filtered before the selection is deleted, so a refused key cannot wipe the
    // field.
    EXPECT_FALSE(b.Insert("x"));
    EXPECT_EQ(b.Text(), "1234");
    EXPECT_TRUE(b.HasSelection());
}

TEST(TextEditBufferTest, EditingKeysTable) {
    // Each step on "hello" with the caret at the end; '|' marks the caret
    // and [..] the selection in the expected result.
    enum Op { Left, Right, ShiftLeft, ShiftRight, Home, End, ShiftHome, Back, Del, TypeX };
    // The closing bracket goes in first, because inserting the opening one would shift the end
    // position. Caret positions serve as byte indices here, which holds because the text is plain
    // ASCII.
    auto render = [](const TextEditBuffer& b) {
        std::string s = b.Text();
        if (!b.HasSelection()) return s.insert(static_cast<size_t>(b.Caret()), "|");
        s.insert(static_cast<size_t>(b.SelectionEnd()), "]");
        s.insert(static_cast<size_t>(b.SelectionStart()), "[");
        return s;
    };
    // Left and Right on a selection collapse it to its start or end without a further step: from
    // "hel[lo]" Left gives "hel|lo". At either end of the text the keys do nothing.
    struct Case {
        std::vector<Op> ops;
        std::string result;
    } cases[] = {
        {{}, "hello|"},
        {{Back}, "hell|"},
        {{Del}, "hello|"},
        {{Left, Left, Back}, "he|lo"},
        {{Home, Back, Del}, "|ello"},
        {{Home, Right, TypeX}, "hx|ello"},
        {{Left, Left, End, TypeX}, "hellox|"},
        {{ShiftLeft, ShiftLeft}, "hel[lo]"},
        {{ShiftLeft, ShiftLeft, Back}, "hel|"},
        {{ShiftLeft, ShiftLeft, Del}, "hel|"},
        {{ShiftLeft, ShiftLeft, TypeX}, "helx|"},
        {{ShiftLeft, ShiftLeft, Left}, "hel|lo"},
        {{ShiftLeft, ShiftLeft, Right}, "hello|"},
        {{ShiftHome}, "[hello]"},
        {{Home, ShiftRight, ShiftRight, ShiftLeft}, "[h]ello"},
        {{Home, Left, Left}, "|hello"},
        {{Right, Right}, "hello|"},
    };
    for (const auto& c : cases) {
        TextEditBuffer b;
        b.SetText("hello");
        for (Op op : c.ops) {
            switch (op) {
                case Left: b.MoveLeft(false); break;
                case Right: b.MoveRight(false); break;
                case ShiftLeft: b.MoveLeft(true); break;
                case ShiftRight: b.MoveRight(true); break;
                case Home: b.MoveHome(false); break;
                case End: b.MoveEnd(false); break;
                case ShiftHome: b.MoveHome(true); break;
                case Back: b.Backspace(); break;
                case Del: b.Delete(); break;
                case TypeX: b.Insert("x"); break;
            }
        }
        EXPECT_EQ(render(b), c.result) << "expected " << c.result;
    }
}

TEST(TextEditBufferTest, MaskShowsOneDotPerCharacter) {
    TextEditBuffer b;
    b.SetContentType(ContentType::Password);
    b.SetText("pässwörd");
    EXPECT_EQ(b.DisplayText(), "••••••••");
    EXPECT_EQ(b.DisplayText(U'*'), "********");
    b.SetContentType(ContentType::Standard);
    // The mask affects display only, so changing the type reveals the stored text.
    EXPECT_EQ(b.DisplayText(), "pässwörd");
}

TEST(TextEditBufferTest, MalformedUtf8IsDropped) {
    // Stray continuation byte, truncated sequence, overlong '/', surrogate.
    std::string bad = std::string("a\x80") + "b\xC3" + "\xC0\xAF" + "\xED\xA0\x80" + "c";
    // Decoding must resume after each broken run, or the b and c that follow one would be lost.
    // The input is joined from pieces because a b or c right after a hex escape would be read as
    // another digit of it.
    EXPECT_EQ(TypeInto(ContentType::Standard, 0, "", bad), "abc");
}

}  // namespace
}  // namespace pellino::engine
