// snakesboards_preview: renders an SVG file to a PNG, to look at a picture.
//   snakesboards_preview in.svg out.png [size-in-pixels]
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s in.svg out.png [size]\n", argv[0]);
        return 2;
    }
    // The picture is square: one number gives both width and height, 760 when no third argument is
    // given.
    const int size = argc > 3 ? std::atoi(argv[3]) : 760;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(argv[1], &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], error ? error->message : "?");
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // The viewport covers the whole surface, so librsvg scales the document to fit the requested
    // size.
    const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    // The && keeps a failed render from writing a PNG. The exit code depends on saved, so it is 0
    // only when both steps succeeded.
    const bool saved = drawn && cairo_surface_write_to_png(surface, argv[2]) == CAIRO_STATUS_SUCCESS;
    if (!drawn) std::fprintf(stderr, "cannot render: %s\n", error ? error->message : "?");
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return saved ? 0 : 1;
}
