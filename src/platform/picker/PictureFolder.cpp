/*
 * Finds the user's picture folder from environment values and the user-dirs file, then walks it
 * for PNG and JPEG names. Locate only builds a path and does not check that it exists; List gives
 * an empty result for a folder it cannot open.
 */
#include "platform/picker/PictureFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pellino::platform::picker {

namespace fs = std::filesystem;

std::optional<std::string> PictureFolder::ProcessEnv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // A variable that is set but empty counts as unset, so Locate moves on to its next source.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::optional<std::string> PictureFolder::Locate(const Env& env) {
    if (auto direct = env("XDG_PICTURES_DIR")) return direct;
    auto home = env("HOME");
    if (!home) return std::nullopt;
    const std::string config = env("XDG_CONFIG_HOME").value_or(*home + "/.config");
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        // XDG_PICTURES_DIR="$HOME/Pictures"
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With HOME=/home/a, "$HOME/Pictures" becomes /home/a plus the text after the fifth
        // character, /Pictures. A value that is still not absolute is passed over.
        if (value.rfind("$HOME", 0) == 0) value = *home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return *home + "/Pictures";
}

bool PictureFolder::IsPictureName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

std::vector<std::string> PictureFolder::List(const std::string& folder, int depth, std::size_t limit) {
    std::vector<std::string> out;
    std::error_code ec;
    std::vector<std::pair<fs::path, int>> pending{{fs::path(folder), 0}};
    // Breadth first, so a huge subfolder cannot hide the pictures at the top.
    for (std::size_t i = 0; i < pending.size() && out.size() < limit * 4; ++i) {
        // Copied, not referenced, because push_back below can reallocate pending.
        auto [dir, level] = pending[i];
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        if (ec) continue;
        // Collecting stops at four times the limit, 2000 paths for 500, which bounds the walk but
        // leaves the sort more to choose from.
        for (; it != fs::directory_iterator() && out.size() < limit * 4; it.increment(ec)) {
            if (ec) break;
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            // is_directory follows links, so this skips linked folders, which could form loops,
            // while a link to a picture file is still listed.
            if (it->is_symlink(ec) && it->is_directory(ec)) continue;
            if (it->is_directory(ec)) {
                if (level < depth) pending.push_back({it->path(), level + 1});
            } else if (it->is_regular_file(ec) && IsPictureName(name)) {
                out.push_back(it->path().string());
            }
        }
    }
    std::sort(out.begin(), out.end());
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace pellino::platform::picker
