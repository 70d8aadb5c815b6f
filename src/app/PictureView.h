#pragma once
// PictureView: how a profile picture reaches a screen image. A picture text of up to six
// characters names a built-in picture ("3.png"), anything longer is an address; the picture
// the application manager fetches for it is either a built-in sprite or encoded bytes.
#include <string>

#include "app/ApplicationManager.h"

namespace pellino::engine {
class Image;
}

namespace pellino::app {

struct PictureView {
    // The path or address to fetch for a stored picture text.
    static std::string SourceOf(const std::string& picture);
    // Shows a fetched picture in the image (a picture that cannot be decoded leaves it as it is).
    static void Show(engine::Image& image, const PictureSource& picture);
};

}  // namespace pellino::app
