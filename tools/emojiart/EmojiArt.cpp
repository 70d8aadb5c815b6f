// pellino-emojiart: writes the frames of the ten emoji animations.
//
//   pellino-emojiart OUTDIR      (normally assets/sprites/Emoji)
//
// Frame k of <name> goes to OUTDIR/<name>_emoji/<k>.svg. Each file is written
// beside its place and renamed into it, so a failed write leaves the previous
// frame; numbered frames past the last one are removed, as the game takes
// frames 0, 1, ... until the next is missing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Animations.h"

namespace fs = std::filesystem;
using namespace pellino::emojiart;

namespace {

bool WriteFile(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::fprintf(stderr, "pellino-emojiart: cannot write %s\n", temp.string().c_str());
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::fprintf(stderr, "pellino-emojiart: cannot replace %s: %s\n", path.string().c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Removes <k>.svg for k >= FrameCount (left over from a longer animation).
bool RemoveExtraFrames(const fs::path& folder) {
    bool ok = true;
    for (int k = FrameCount;; ++k) {
        const fs::path extra = folder / (std::to_string(k) + ".svg");
        std::error_code ec;
        if (!fs::exists(extra, ec)) break;
        if (!fs::remove(extra, ec)) {
            std::fprintf(stderr, "pellino-emojiart: cannot remove %s\n", extra.string().c_str());
            ok = false;
            break;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellino-emojiart OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    bool ok = true;
    size_t total = 0;
    for (const Animation& a : Animations()) {
        const fs::path folder = out / (a.Name + "_emoji");
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "pellino-emojiart: cannot create %s: %s\n", folder.string().c_str(),
                         ec.message().c_str());
            ok = false;
            continue;
        }
        size_t bytes = 0;
        for (int k = 0; k < FrameCount; ++k) {
            const std::string svg = a.Frame(static_cast<double>(k) / FrameCount);
            bytes += svg.size();
            ok &= WriteFile(folder / (std::to_string(k) + ".svg"), svg);
        }
        ok &= RemoveExtraFrames(folder);
        total += bytes;
        std::printf("%-8s %2d frames %6zu bytes\n", a.Name.c_str(), FrameCount, bytes);
    }
    std::printf("total    %zu bytes\n", total);
    return ok ? 0 : 1;
}
