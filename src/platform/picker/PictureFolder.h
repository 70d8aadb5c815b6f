#pragma once
// PictureFolder: where the desktop keeps the user's pictures, and the picture files in it, for
// the in-app chooser shown when the desktop offers no file chooser.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellino::platform::picker {

class PictureFolder {
public:
    using Env = std::function<std::optional<std::string>(const std::string&)>;
    // The process environment.
    static std::optional<std::string> ProcessEnv(const std::string& name);

    // XDG_PICTURES_DIR from the environment, else from the user-dirs file
    // ($XDG_CONFIG_HOME or ~/.config, "user-dirs.dirs", "$HOME" expanded), else ~/Pictures.
    // Nothing without a home folder.
    static std::optional<std::string> Locate(const Env& env = ProcessEnv);

    // PNG and JPEG files (by extension, any case) under the folder and its subfolders down to
    // `depth` levels, hidden entries and links to folders skipped, sorted by path, at most `limit`.
    static std::vector<std::string> List(const std::string& folder, int depth = 2, std::size_t limit = 500);
    static bool IsPictureName(const std::string& name);
};

}  // namespace pellino::platform::picker
