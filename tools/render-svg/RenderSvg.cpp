// Renders SVG sprites to PNG for previewing the art.
//   pellino-render-svg one IN.svg OUT.png WIDTH [HEIGHT]
//   pellino-render-svg sheet OUT.png CELL COLUMNS IN.svg...
// The sheet draws every sprite fitted into a square cell on a checkered
// background (so white and transparent parts stay visible) with its name below.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Size in the document's own units; the callers use only the ratio of the two sides.
struct SvgSize {
    double Width = 0;
    double Height = 0;
};

// Prefers the viewBox, then the width and height attributes with their units ignored, and
// otherwise assumes a square.
SvgSize IntrinsicSize(RsvgHandle* handle) {
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength w{};
    RsvgLength h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
    if (hasViewBox) {
        return {viewBox.width, viewBox.height};
    }
    if (hasWidth && hasHeight) {
        return {w.length, h.length};
    }
    return {100, 100};
}

// Loads the file anew on each call and fits the drawing into the given rectangle of cr. Failures
// are reported on stderr and returned as false, and the handle and any GError are released here.
bool DrawSvg(cairo_t* cr, const std::string& path, double x, double y, double w, double h) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error != nullptr ? error->message : "load failed");
        if (error != nullptr) {
            g_error_free(error);
        }
        return false;
    }
    RsvgRectangle viewport{x, y, w, h};
    // error is still null after a successful load, as GLib requires before it is passed to another
    // call.
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error != nullptr ? error->message : "render failed");
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    g_object_unref(handle);
    return ok;
}

int RenderOne(const std::string& in, const std::string& out, int width, int height) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(in.c_str(), &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "%s: cannot load\n", in.c_str());
        if (error != nullptr) {
            g_error_free(error);
        }
        return 1;
    }
    // This handle serves only to measure the picture; DrawSvg opens the file again to draw it.
    const SvgSize size = IntrinsicSize(handle);
    g_object_unref(handle);
    if (height <= 0) {
        // Without a usable height the picture's proportions decide, rounded to the nearest pixel:
        // width 100 for a 3 by 2 picture gives 66.67 + 0.5, cut to 67.
        height = static_cast<int>(width * size.Height / size.Width + 0.5);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const bool ok = DrawSvg(cr, in, 0, 0, width, height);
    cairo_destroy(cr);
    // The PNG is written even when drawing failed, so the exit code tells whether the picture is
    // complete. The surface has to outlive the context until this is done.
    const bool written = cairo_surface_write_to_png(surface, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok && written ? 0 : 1;
}

// Each sprite gets a slot of cell plus padding on all sides, with a strip for the name below. A
// file that fails is counted and the rest are still drawn, so one bad sprite gives exit code 1 but
// not an empty sheet.
int RenderSheet(const std::string& out, int cell, int columns, const std::vector<std::string>& inputs) {
    const int label = 14;
    const int pad = 6;
    const int count = static_cast<int>(inputs.size());
    // Rounds up so that a part-filled last row has room: 7 sprites in 3 columns give (7 + 2) / 3 =
    // 3 rows. columns must not be 0.
    const int rows = (count + columns - 1) / columns;
    const int cw = cell + 2 * pad;
    const int ch = cell + 2 * pad + label;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw * columns, ch * std::max(rows, 1));
    cairo_t* cr = cairo_create(surface);
    // checkered background
    for (int y = 0; y < ch * rows; y += 8) {
        for (int x = 0; x < cw * columns; x += 8) {
            // Neighbouring squares differ by one in column or row, so the parity of the sum
            // alternates the two shades. Squares reaching past the edge are clipped by cairo.
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            cairo_set_source_rgb(cr, dark ? 0.62 : 0.72, dark ? 0.64 : 0.74, dark ? 0.70 : 0.80);
            cairo_rectangle(cr, x, y, 8, 8);
            cairo_fill(cr);
        }
    }
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        // Top left corner of the drawing area inside the slot. With cell 64 and 3 columns, sprite
        // 4 is in column 1 and row 1: cx = 76 + 6 = 82 and cy = 90 + 6 = 96.
        const int cx = (i % columns) * cw + pad;
        const int cy = (i / columns) * ch + pad;
        GError* error = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_file(inputs[static_cast<size_t>(i)].c_str(), &error);
        if (handle == nullptr) {
            if (error != nullptr) {
                g_error_free(error);
            }
            ++failures;
            // The slot keeps its bare background and gets no name, but its place is not given to
            // the next sprite.
            continue;
        }
        const SvgSize size = IntrinsicSize(handle);
        g_object_unref(handle);
        // The smaller factor lets the longer side fill the cell, and the rest is split evenly when
        // drawing. A 128 by 64 sprite in a cell of 64 becomes 64 by 32 with 16 pixels above and
        // below.
        const double scale = std::min(cell / size.Width, cell / size.Height);
        const double w = size.Width * scale;
        const double h = size.Height * scale;
        if (!DrawSvg(cr, inputs[static_cast<size_t>(i)], cx + (cell - w) / 2, cy + (cell - h) / 2, w, h)) {
            ++failures;
        }
        std::string name = inputs[static_cast<size_t>(i)];
        const auto slash = name.find("sprites/");
        if (slash != std::string::npos) {
            // Drops everything through "sprites/", which has 8 characters, so
            // "assets/sprites/Emoji/a/0.svg" is labelled "Emoji/a/0" once the extension is cut
            // too.
            name = name.substr(slash + 8);
        }
        if (name.size() > 4 && name.ends_with(".svg")) {
            name.resize(name.size() - 4);
        }
        // The background loop leaves its grey as the source colour, so black must be set before
        // the text.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10);
        cairo_move_to(cr, cx, cy + cell + label - 2);
        cairo_show_text(cr, name.c_str());
    }
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return failures == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 4 && args[0] == "one") {
        // A missing height is passed as 0, which RenderOne takes as a request to derive it.
        return RenderOne(args[1], args[2], std::atoi(args[3].c_str()), args.size() > 4 ? std::atoi(args[4].c_str()) : 0);
    }
    if (args.size() >= 5 && args[0] == "sheet") {
        const std::vector<std::string> inputs(args.begin() + 4, args.end());
        // atoi gives 0 for text that is not a number, so the lower limits keep the cell drawable
        // and the column count fit to divide by.
        return RenderSheet(args[1], std::max(16, std::atoi(args[2].c_str())), std::max(1, std::atoi(args[3].c_str())), inputs);
    }
    std::fprintf(stderr,
                 "usage: pellino-render-svg one IN.svg OUT.png WIDTH [HEIGHT]\n"
                 "       pellino-render-svg sheet OUT.png CELL COLUMNS IN.svg...\n");
    // Wrong usage returns 2, apart from the 1 of a failed rendering.
    return 2;
}
