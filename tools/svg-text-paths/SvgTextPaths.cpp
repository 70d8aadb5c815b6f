// Text outlines as SVG paths, so sprites carry their lettering as paths instead of <text>
// elements (a <text> starts the text engine in every client that draws the sprite).
//   pellino-svg-text-paths FONT SIZE SPACING X Y TEXT [start|middle|end]
//       prints one line per glyph, "<characters> <path data>"
//   pellino-svg-text-paths replace FONT IN.svg OUT.svg
//       writes IN.svg with every <text> replaced by a <path> of the same paint
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "TextOutline.h"

namespace {

using pellino::tools::TextAnchor;
using pellino::tools::TextOutline;

// Accepts a string only if strtod consumes all of it, so "12" passes while "12px", "1 2" and an
// empty string give nothing. Callers can thus reject units instead of silently ignoring them.
std::optional<double> Number(const char* s) {
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s || *end != '\0') return std::nullopt;
    return v;
}

std::optional<TextAnchor> Anchor(const std::string& s) {
    if (s == "start") return TextAnchor::Start;
    if (s == "middle") return TextAnchor::Middle;
    if (s == "end") return TextAnchor::End;
    return std::nullopt;
}

// A presentation attribute of the element or the nearest ancestor that sets it.
std::string Inherited(pugi::xml_node node, const char* name, const char* fallback) {
    // The walk ends at the document node, which is not an element. Only attributes are looked at,
    // so a size set through a style attribute or CSS is not seen.
    for (; node && node.type() == pugi::node_element; node = node.parent())
        if (auto a = node.attribute(name)) return a.value();
    return fallback;
}

// Replaces one <text> by a <path>; false with the reason in error.
bool Replace(const TextOutline& font, pugi::xml_node text, std::string& error) {
    std::string content;
    for (pugi::xml_node child : text.children()) {
        // Plain text and CDATA are joined; any other child, even a comment, stops the conversion,
        // since dropping it could change the picture.
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) {
            error = "a <text> with child elements (tspan) is not converted";
            return false;
        }
        content += child.value();
    }
    const auto size = Number(Inherited(text, "font-size", "16").c_str());
    const auto spacing = Number(Inherited(text, "letter-spacing", "0").c_str());
    // Unlike size, spacing and anchor, the position is read from the element itself, because x and
    // y are not inherited in SVG.
    const auto x = Number(text.attribute("x").as_string("0"));
    const auto y = Number(text.attribute("y").as_string("0"));
    const auto anchor = Anchor(Inherited(text, "text-anchor", "start"));
    if (!size || !spacing || !x || !y || !anchor) {
        error = "unsupported position, size, spacing or anchor on the <text> \"" + content + "\"";
        return false;
    }
    auto run = font.Layout(content, *size, *spacing, *x, *y, *anchor, error);
    if (!run) return false;
    // These attributes are already worked into the outline or have no meaning on a path. The
    // others, such as fill or transform, are copied so the paint stays the same.
    static const std::set<std::string> textOnly = {"x", "y", "font-family", "font-weight", "font-size", "font-style",
                                                   "text-anchor", "letter-spacing"};
    // Inserting at the old element's place keeps the drawing order, so shapes that overlapped the
    // text still do so the same way.
    pugi::xml_node path = text.parent().insert_child_before("path", text);
    path.append_attribute("d") = run->PathData().c_str();
    for (pugi::xml_attribute a : text.attributes())
        if (!textOnly.count(a.name())) path.append_attribute(a.name()) = a.value();
    // Removal comes last because it destroys the node whose attributes were just copied.
    text.parent().remove_child(text);
    return true;
}

// Converts the whole document in memory and saves it only when every <text> succeeded, so one
// unsupported element leaves OUT.svg untouched.
int ReplaceAll(const char* fontFile, const char* in, const char* out) {
    std::string error;
    auto font = TextOutline::Open(fontFile, error);
    if (!font) {
        std::fprintf(stderr, "pellino-svg-text-paths: %s\n", error.c_str());
        return 1;
    }
    pugi::xml_document doc;
    // Keeps whitespace, comments, declaration and doctype, which the default parse would drop, so
    // the rest of the file survives the round trip.
    const auto parsed = doc.load_file(in, pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                                              pugi::parse_declaration | pugi::parse_doctype);
    if (!parsed) {
        std::fprintf(stderr, "pellino-svg-text-paths: %s: %s\n", in, parsed.description());
        return 1;
    }
    int converted = 0;
    for (;;) {
        // Searches from the top each time, since Replace has removed the node found before. Each
        // success leaves one <text> fewer, so the loop ends.
        pugi::xml_node text = doc.find_node([](pugi::xml_node n) { return std::strcmp(n.name(), "text") == 0; });
        if (!text) break;
        if (!Replace(*font, text, error)) {
            std::fprintf(stderr, "pellino-svg-text-paths: %s: %s\n", in, error.c_str());
            return 1;
        }
        ++converted;
    }
    // Raw format adds no indentation to the whitespace kept on loading, and no declaration is
    // added to a file that had none.
    if (!doc.save_file(out, "", pugi::format_raw | pugi::format_no_declaration)) {
        std::fprintf(stderr, "pellino-svg-text-paths: cannot write %s\n", out);
        // A failed save may leave a partial file, which a later build step could take for a good
        // one.
        std::remove(out);
        return 1;
    }
    std::fprintf(stderr, "%s: %d text element(s) as paths\n", out, converted);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "replace") == 0) return ReplaceAll(argv[2], argv[3], argv[4]);
    // The argc tests keep missing arguments from being read; the empty values then lead to the
    // usage text below.
    const auto size = argc >= 7 ? Number(argv[2]) : std::nullopt;
    const auto spacing = argc >= 7 ? Number(argv[3]) : std::nullopt;
    const auto x = argc >= 7 ? Number(argv[4]) : std::nullopt;
    const auto y = argc >= 7 ? Number(argv[5]) : std::nullopt;
    // Leaving out the anchor means start, but a misspelt one gives nothing and is refused.
    const auto anchor = argc == 8 ? Anchor(argv[7]) : std::optional<TextAnchor>(TextAnchor::Start);
    if ((argc != 7 && argc != 8) || !size || !spacing || !x || !y || !anchor) {
        std::fprintf(stderr,
                     "usage: %s FONT SIZE SPACING X Y TEXT [start|middle|end]\n"
                     "       %s replace FONT IN.svg OUT.svg\n",
                     argv[0], argv[0]);
        return 2;
    }
    std::string error;
    auto font = TextOutline::Open(argv[1], error);
    // If the font did not open, run is empty and error still holds the reason from Open, so one
    // branch reports both failures.
    auto run = font ? font->Layout(argv[6], *size, *spacing, *x, *y, *anchor, error) : std::nullopt;
    if (!run) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    for (const auto& g : run->glyphs) std::printf("%s %s\n", g.text.c_str(), g.d.c_str());
    // Output is buffered, so a full disk may show only at the flush; checking here turns it into
    // exit code 1.
    return std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ? 1 : 0;
}
