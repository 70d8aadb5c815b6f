# The picture picker reads and writes pictures through gdk-pixbuf (a dependency of librsvg).
pkg_check_modules(PELLINO_PICKER_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
target_link_libraries(pellino_platform PRIVATE PkgConfig::PELLINO_PICKER_PIXBUF)
