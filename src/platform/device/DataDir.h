#pragma once

#include <optional>
#include <string>

namespace pellino::platform {

// Where the program keeps its files: XDG base directories, created on first use (mode 0700).
// A folder that already exists is used only when it is a folder of this user that nobody else
// may write to: the key file, the device id and the preferences live there.
class DataDir {
public:
    // The data folder: the override (from --data-dir) when given, else $XDG_DATA_HOME/pellino,
    // else $HOME/.local/share/pellino. Nothing, with the reason in error, when no folder can be
    // found or created, or the folder found is not safe to use.
    static std::optional<std::string> Resolve(const std::optional<std::string>& override,
                                              std::string* error = nullptr);
    // The cache folder for pictures and downloads: $XDG_CACHE_HOME/pellino, else
    // $HOME/.cache/pellino; under an overridden data folder, its "cache" subfolder. Same checks.
    static std::optional<std::string> ResolveCache(const std::optional<std::string>& dataDirOverride,
                                                   std::string* error = nullptr);
    // mkdir -p with mode 0700 for the folders it creates.
    static bool CreateDirectories(const std::string& path);
    // Empty when path is a folder owned by this user and not writable by group or others;
    // otherwise what is wrong with it.
    static std::string CheckPrivate(const std::string& path);
};

}  // namespace pellino::platform
