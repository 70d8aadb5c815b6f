/*
 * Picks the path or address to fetch for a picture text and later puts the fetched result, a
 * sprite path or encoded bytes, on an image.
 */
#include "app/PictureView.h"

#include <string_view>

#include "app/Extensions.h"
#include "engine/resources/Resources.h"
#include "engine/widgets/Image.h"

namespace pellino::app {

std::string PictureView::SourceOf(const std::string& picture) {
    return Extensions::IsBuiltInPictureName(picture) ? ApplicationManager::GetDefaultUserImagePath(picture, picture)
                                                     : picture;
}

void PictureView::Show(engine::Image& image, const PictureSource& picture) {
    // The built-in path wins when both are set; with neither, the image keeps its sprite.
    if (!picture.builtInPath.empty()) {
        image.SetSprite(std::string_view(picture.builtInPath));
    } else if (!picture.encoded.empty()) {
        const std::string_view bytes(reinterpret_cast<const char*>(picture.encoded.data()), picture.encoded.size());
        if (auto sprite = engine::Resources::SpriteFromEncoded("profile", bytes)) image.SetSprite(sprite);
    }
}

}  // namespace pellino::app
