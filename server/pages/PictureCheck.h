#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellino::server {

// Checks that bytes are a whole PNG or JPEG picture (signature, chunk or segment structure,
// dimensions inside the limit) before the server stores them. Nothing for anything else.
struct PictureInfo {
    std::string Extension;  // "png" or "jpg"
    int Width = 0;
    int Height = 0;
};
std::optional<PictureInfo> CheckPicture(std::string_view bytes, int maxSide = 8192);

// HTML text with &, <, >, " and ' escaped.
std::string HtmlEscape(std::string_view text);

}  // namespace pellino::server
