// pellino-soundgen OUTDIR [NAME...]
// Writes the game's sounds as 16-bit mono WAV files into OUTDIR (all of them,
// or only the named ones). Every sound is synthesised from fixed seeds, so
// running it again gives the same bytes.
#include "Recipes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pellino-soundgen OUTDIR [NAME...]\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    const std::vector<std::string> only(argv + 2, argv + argc);
    int failures = 0;
    for (const auto& recipe : pellino::tools::AllRecipes()) {
        if (!only.empty() && std::find(only.begin(), only.end(), recipe.Name) == only.end()) {
            continue;
        }
        const auto wave = recipe.Make();
        const auto path = (outDir / (recipe.Name + ".wav")).string();
        if (!wave.WriteWav(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        std::printf("%-16s %6.2f s  %5d Hz  peak %.2f\n", recipe.Name.c_str(), wave.Seconds(), wave.SampleRate(),
                    static_cast<double>(wave.Peak()));
    }
    return failures == 0 ? 0 : 1;
}
