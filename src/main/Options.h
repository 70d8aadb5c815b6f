#pragma once
// Command line of the client: options of a normal run and of `pellino sim`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellino::main {

struct PlayOptions {
    std::string mode;    // "computer" or "local"
    std::string game = "ludo";  // "ludo" or "snakes"
    int players = 2;
    std::string color = "red";
};

struct ClientOptions {
    std::string configFile;
    std::string dataDir;
    bool headless = false;
    std::string scene = "_Splash";
    float timeScale = 1.0f;
    std::optional<uint64_t> seed;
    std::string screenshot;
    double at = 0.0;
    bool gpu = false;       // --renderer gpu
    bool software = false;  // --renderer software
    std::optional<PlayOptions> play;
};

struct SimOptions {
    std::string game = "ludo";
    int players = 4;
    int games = 1;
    uint64_t seed = 1;
    std::string traceFile;
    std::string dataDir;
    double frameSeconds = 1.0;  // simulation frame length (timings are exact at any length)
};

struct ParsedCommandLine {
    enum class Kind { Run, Sim, Exit } kind = Kind::Run;
    int exitCode = 0;  // for Exit (help, version, errors)
    ClientOptions client;
    SimOptions sim;
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

}  // namespace pellino::main
