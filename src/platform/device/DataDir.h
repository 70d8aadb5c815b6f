#pragma once

#include <optional>
#include <string>

namespace pellino::platform {

// Where the program keeps its files: XDG base directories, created on first use (mode 0700).
class DataDir {
public:
    // The data folder: the override (from --data-dir) when given, else $XDG_DATA_HOME/pellino,
    // else $HOME/.local/share/pellino. Nothing when no folder can be found or created.
    static std::optional<std::string> Resolve(const std::optional<std::string>& override);
    // The cache folder for pictures and downloads: $XDG_CACHE_HOME/pellino, else
    // $HOME/.cache/pellino; under an overridden data folder, its "cache" subfolder.
    static std::optional<std::string> ResolveCache(const std::optional<std::string>& dataDirOverride);
    // mkdir -p with mode 0700 for the folders it creates.
    static bool CreateDirectories(const std::string& path);
};

}  // namespace pellino::platform
