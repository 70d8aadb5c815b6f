// Writes the built-in country list and its flag pictures.
//
//   pellino-countrygen ISO_3166_1.json FLAG_DIR OUT_COUNTRY_JSON OUT_FLAG_DIR [WIDTH]
//
// ISO_3166_1.json is Debian's iso-codes list (/usr/share/iso-codes/json/iso_3166-1.json),
// FLAG_DIR the 4:3 flags of iso-flags-svg (/usr/share/iso-flags-svg/country-4x3). Every
// country becomes {"Id": numeric code without leading zeros, "Name": the common name where
// the list has one, "ShortName": alpha-2, "FlagName": alpha-2 + ".png"}, sorted by name, and
// its flag is rasterised to OUT_FLAG_DIR/<alpha-2>.png at WIDTH x 3/4 WIDTH pixels (default
// 96). The generic flag becomes default_country.png. A country without a flag, a duplicate
// code or a failed write stops the tool with nothing half-written left behind.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Turns an ISO 3166-1 list and a folder of SVG flags into a sorted JSON country list and a folder
// of PNG flags. Run checks the arguments and every entry, including that its flag exists, before
// it writes anything. RenderFlag then draws one picture per country, and the JSON comes last, so a
// failed flag leaves an existing list untouched. Pictures and list are written under a ".part"
// name and renamed when complete.
struct Country {
    std::string Id, Name, ShortName;
};

// Changes ASCII letters only, whatever the locale; it turns a code such as AX into the flag's file
// name, ax.svg.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Sort key: accented Latin letters as their base letter ("Åland" among the A's).
std::string SortKey(const std::string& name) {
    // Each accented letter here is two bytes in UTF-8, so a match takes two bytes from the name
    // and adds one to the key.
    static const std::pair<const char*, char> kFold[] = {
        {"\u00C5", 'A'}, {"\u00C1", 'A'}, {"\u00C0", 'A'}, {"\u00C2", 'A'}, {"\u00C4", 'A'}, {"\u00C9", 'E'},
        {"\u00C8", 'E'}, {"\u00CD", 'I'}, {"\u00D3", 'O'}, {"\u00D6", 'O'}, {"\u00DA", 'U'}, {"\u00DC", 'U'},
        {"\u00E5", 'a'}, {"\u00E1", 'a'}, {"\u00E0", 'a'}, {"\u00E2", 'a'}, {"\u00E4", 'a'}, {"\u00E7", 'c'},
        {"\u00E9", 'e'}, {"\u00E8", 'e'}, {"\u00EA", 'e'}, {"\u00ED", 'i'}, {"\u00F4", 'o'}, {"\u00F3", 'o'},
        {"\u00F6", 'o'}, {"\u00FA", 'u'}, {"\u00FC", 'u'}};
    std::string key;
    // "Åland" matches at byte 0, adds 'A' and moves on by 2; the rest is copied, giving "Aland".
    for (std::size_t i = 0; i < name.size();) {
        bool folded = false;
        for (const auto& [from, to] : kFold) {
            const std::size_t n = std::char_traits<char>::length(from);
            if (name.compare(i, n, from) == 0) {
                key.push_back(to);
                i += n;
                folded = true;
                break;
            }
        }
        // A letter missing from the table keeps its UTF-8 bytes, which compare higher than ASCII,
        // so it sorts after Z and z.
        if (!folded) key.push_back(name[i++]);
    }
    return key;
}

// An empty string counts as not numeric; Run relies on that when it computes numeric.size() - 1.
bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Renders an SVG into a width x height PNG (the flag stretched to the 4:3 box).
bool RenderFlag(const fs::path& svg, const fs::path& png, int width, int height, std::string& error) {
    // GLib requires an error pointer to start as null before it is passed in.
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(svg.c_str(), &gerror);
    if (handle == nullptr) {
        error = svg.string() + ": " + (gerror != nullptr ? gerror->message : "cannot load");
        if (gerror != nullptr) g_error_free(gerror);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Flags are drawn edge to edge whatever their own aspect: every row shows the same box.
    gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &w, &hasH, &h, &hasViewBox, &viewBox);
    // The drawing's own size comes from the viewBox, else from its width or height, else from the
    // target size.
    double sw = hasViewBox ? viewBox.width : (hasW ? w.length : width);
    double sh = hasViewBox ? viewBox.height : (hasH ? h.length : height);
    // Keeps the divisions below away from zero when a file gives an empty or negative size.
    if (sw <= 0 || sh <= 0) sw = width, sh = height;
    // The axes scale separately. At 96x72 a 640x480 flag scales by 0.15 both ways, while a square
    // 512x512 one gets 0.1875 across and 0.140625 down, so it is stretched to fill the box.
    cairo_scale(cr, width / sw, height / sh);
    RsvgRectangle viewport{0, 0, sw, sh};
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerror) != FALSE;
    if (!ok) {
        error = svg.string() + ": " + (gerror != nullptr ? gerror->message : "cannot render");
        if (gerror != nullptr) g_error_free(gerror);
    }
    // The handle and the context are released on success and failure alike; the surface is still
    // needed for the PNG.
    g_object_unref(handle);
    cairo_destroy(cr);
    if (ok) {
        fs::path part = png;
        part += ".part";
        ok = cairo_surface_write_to_png(surface, part.c_str()) == CAIRO_STATUS_SUCCESS;
        std::error_code ec;
        // A failed rename shows only in ec while ok stays true, so the next test looks at both.
        if (ok) fs::rename(part, png, ec);
        if (!ok || ec) {
            error = "cannot write " + png.string();
            // This call overwrites ec, which is why the failure is carried on in ok.
            fs::remove(part, ec);
            ok = false;
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

// Adds the quotation marks and escapes whatever JSON needs escaped in a name.
std::string Quote(const std::string& s) { return nlohmann::json(s).dump(); }

// Returns 2 for a bad command line, 1 when input or output fails and 0 when everything is written.
int Run(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: pellino-countrygen ISO_3166_1.json FLAG_DIR OUT_COUNTRY_JSON OUT_FLAG_DIR [WIDTH]\n");
        return 2;
    }
    const fs::path isoFile = argv[1], flagDir = argv[2], outJson = argv[3], outFlags = argv[4];
    // Text that is not a number becomes 0 here and is turned away by the range check.
    const int width = argc == 6 ? std::atoi(argv[5]) : 96;
    // A multiple of 4 makes the 3/4 height a whole number: 96 gives 72, 8 gives 6.
    if (width < 8 || width > 1024 || width % 4 != 0) {
        std::fprintf(stderr, "pellino-countrygen: WIDTH must be a multiple of 4 from 8 to 1024\n");
        return 2;
    }
    const int height = width * 3 / 4;

    std::ifstream in(isoFile);
    if (!in) {
        std::fprintf(stderr, "pellino-countrygen: cannot read %s\n", isoFile.c_str());
        return 1;
    }
    // With exceptions off, broken JSON comes back as a discarded value, which is tested before
    // anything is looked up in it.
    nlohmann::json iso = nlohmann::json::parse(in, nullptr, false);
    if (iso.is_discarded() || !iso.contains("3166-1") || !iso["3166-1"].is_array()) {
        std::fprintf(stderr, "pellino-countrygen: %s is not an ISO 3166-1 list\n", isoFile.c_str());
        return 1;
    }

    std::vector<Country> countries;
    std::set<std::string> ids, codes;
    for (const auto& e : iso["3166-1"]) {
        const std::string alpha2 = e.value("alpha_2", ""), numeric = e.value("numeric", "");
        // A common name that is present but empty does not fall back to the formal name; the entry
        // is refused as malformed.
        const std::string name = e.contains("common_name") ? e.value("common_name", "") : e.value("name", "");
        if (alpha2.size() != 2 || !AllDigits(numeric) || name.empty()) {
            std::fprintf(stderr, "pellino-countrygen: malformed entry %s\n", e.dump().c_str());
            return 1;
        }
        // "004" becomes "4". For "000" no other digit is found, and the limit of size - 1 keeps
        // the last zero, giving "0".
        std::string id = numeric.substr(std::min(numeric.find_first_not_of('0'), numeric.size() - 1));
        // Numbers are compared after stripping, so "4" and "004" would count as the same country.
        if (!ids.insert(id).second || !codes.insert(alpha2).second) {
            std::fprintf(stderr, "pellino-countrygen: duplicate country %s / %s\n", id.c_str(), alpha2.c_str());
            return 1;
        }
        if (!fs::is_regular_file(flagDir / (Lower(alpha2) + ".svg"))) {
            std::fprintf(stderr, "pellino-countrygen: no flag for %s (%s) in %s\n", alpha2.c_str(), name.c_str(), flagDir.c_str());
            return 1;
        }
        countries.push_back({id, name, alpha2});
    }
    // The real name breaks ties between names with equal keys, so the order does not depend on the
    // input.
    std::sort(countries.begin(), countries.end(),
              [](const Country& a, const Country& b) { return std::pair(SortKey(a.Name), a.Name) < std::pair(SortKey(b.Name), b.Name); });

    std::error_code ec;
    fs::create_directories(outFlags, ec);
    std::string error;
    for (const auto& c : countries) {
        // The source name is lower case but the picture keeps the code as listed, matching the
        // FlagName written below.
        if (!RenderFlag(flagDir / (Lower(c.ShortName) + ".svg"), outFlags / (c.ShortName + ".png"), width, height, error)) {
            std::fprintf(stderr, "pellino-countrygen: %s\n", error.c_str());
            return 1;
        }
    }
    // The generic flag is optional: when the file is absent the step is skipped without an error.
    if (fs::is_regular_file(flagDir / "_generic.svg") &&
        !RenderFlag(flagDir / "_generic.svg", outFlags / "default_country.png", width, height, error)) {
        std::fprintf(stderr, "pellino-countrygen: %s\n", error.c_str());
        return 1;
    }

    // Built by hand to keep one country per line and the keys in this order.
    std::string text = "[\n";
    for (size_t i = 0; i < countries.size(); ++i) {
        const auto& c = countries[i];
        text += "  {\"Id\": " + Quote(c.Id) + ", \"Name\": " + Quote(c.Name) + ", \"ShortName\": " + Quote(c.ShortName) +
                ", \"FlagName\": " + Quote(c.ShortName + ".png") + "}" + (i + 1 < countries.size() ? ",\n" : "\n");
    }
    text += "]\n";
    fs::path part = outJson;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test flushes the buffer, so a disk that fills up at the last moment
        // is still noticed.
        out.close();
        if (!out) {
            std::fprintf(stderr, "pellino-countrygen: cannot write %s\n", part.c_str());
            fs::remove(part, ec);
            return 1;
        }
    }
    fs::rename(part, outJson, ec);
    if (ec) {
        std::fprintf(stderr, "pellino-countrygen: cannot store %s: %s\n", outJson.c_str(), ec.message().c_str());
        // The message is printed first because this call replaces the error in ec.
        fs::remove(part, ec);
        return 1;
    }
    std::printf("%zu countries, flags %dx%d\n", countries.size(), width, height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
