#pragma once
// Splits UTF-8 text into runs of one script so each run can be shaped with a
// font that has its glyphs: Devanagari (with its shaping rules for conjuncts
// and vowel signs) and everything else (Latin font). Spaces and joiners stay
// with the run they sit in, so a Hindi phrase is shaped as one piece.
#include <string_view>
#include <vector>

namespace pellino::engine::backend {

enum class Script { Latin, Devanagari };

struct ScriptRun {
    Script script = Script::Latin;
    std::string_view text;  // a slice of the input
};

// Malformed UTF-8 bytes are kept in the current run (the font draws them as
// missing glyphs); the runs always cover the whole input in order.
std::vector<ScriptRun> SplitScriptRuns(std::string_view utf8);

// True for code points of the Devanagari blocks (U+0900..U+097F and the
// extended and Vedic blocks).
bool IsDevanagari(char32_t cp);

}  // namespace pellino::engine::backend
