#pragma once
// TextEditBuffer: the editing model of a one-line input field, without any
// drawing: the text, a caret and a selection (in characters, i.e. Unicode
// code points), the content type's character rules and the length limit.
//
// Content types and what they accept:
//   Standard       any printable character
//   IntegerNumber  digits, and '-' only as the first character
//   DecimalNumber  as IntegerNumber plus one '.'
//   Alphanumeric   ASCII letters and digits
//   EmailAddress   ASCII letters, digits, one '@' and !#$%&'*+-/=?^_`{|}~.
//                  (no two dots in a row)
//   Password       any printable character, shown masked
//   Pin            digits only, shown masked
// Control characters and line breaks are never accepted; malformed UTF-8 is
// dropped. Text set from code passes the same rules and the limit, so a
// field never holds what a user could not have typed.
#include <cstdint>
#include <string>
#include <string_view>

namespace pellino::engine {

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, EmailAddress, Password, Pin };

class TextEditBuffer {
public:
    const std::u32string& Chars() const { return chars_; }
    std::string Text() const;
    // Replaces the text (filtered and cut to the limit); caret at the end.
    void SetText(std::string_view utf8);
    size_t Length() const { return chars_.size(); }

    ContentType GetContentType() const { return type_; }
    // Re-filters the current text under the new rules.
    void SetContentType(ContentType t);
    // 0 = no limit.
    int CharacterLimit() const { return limit_; }
    void SetCharacterLimit(int limit);

    // Caret between characters (0..Length); the anchor is the other end of
    // the selection (equal to the caret when nothing is selected).
    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    int SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    int SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    void SetCaret(int position, bool extendSelection = false);
    void SelectAll();

    // Editing; each returns whether the text changed.
    // Inserts at the caret, replacing the selection; characters the content
    // type refuses, or beyond the limit, are skipped.
    bool Insert(std::string_view utf8);
    bool Backspace();
    bool Delete();
    bool DeleteSelection();
    void MoveLeft(bool extendSelection);
    void MoveRight(bool extendSelection);
    void MoveHome(bool extendSelection);
    void MoveEnd(bool extendSelection);

    bool IsMasked() const { return type_ == ContentType::Password || type_ == ContentType::Pin; }
    // What the field shows: the text, or one mask character per character.
    std::string DisplayText(char32_t mask = U'\u2022') const;

    // Whether `c` may go at `position` of `text` under `type`.
    static bool Accepts(ContentType type, const std::u32string& text, size_t position, char32_t c);

    static std::u32string DecodeUtf8(std::string_view utf8);
    static std::string EncodeUtf8(std::u32string_view chars);

private:
    void Refilter();

    std::u32string chars_;
    ContentType type_ = ContentType::Standard;
    int limit_ = 0;
    int caret_ = 0;
    int anchor_ = 0;
};

}  // namespace pellino::engine
