#include "main/Options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace pellino::main {

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
    ParsedCommandLine out;
    CLI::App app{"Pellino: Ludo and Snakes and Ladders", "pellino"};
    app.set_version_flag("--version", std::string("pellino ") + PELLINO_VERSION);

    auto& c = out.client;
    std::string renderer;
    uint64_t seed = 0;
    app.add_option("--config", c.configFile, "configuration file (TOML)");
    app.add_option("--data-dir", c.dataDir, "keep preferences and caches in this folder");
    app.add_flag("--headless", c.headless, "run without a window on a virtual clock");
    app.add_option("--scene", c.scene, "first scene (_Splash, _Login, _Lobby, _Game)");
    app.add_option("--time-scale", c.timeScale, "game-time scale")->check(CLI::PositiveNumber);
    auto* seedOpt = app.add_option("--seed", seed, "seed for dice and computer players");
    auto* shot = app.add_option("--screenshot", c.screenshot, "render a frame to this PNG file and exit");
    app.add_option("--at", c.at, "game time in seconds of the screenshot frame")
        ->needs(shot)->check(CLI::NonNegativeNumber);
    app.add_option("--renderer", renderer, "software or gpu")->check(CLI::IsMember({"software", "gpu"}));

    PlayOptions play;
    auto* playOpt = app.add_option("--play", play.mode, "start a game on the device: computer or local")
                        ->check(CLI::IsMember({"computer", "local"}));
    app.add_option("--game", play.game, "ludo or snakes")->check(CLI::IsMember({"ludo", "snakes"}))->needs(playOpt);
    app.add_option("--players", play.players, "2, 3 or 4 players")->check(CLI::Range(2, 4))->needs(playOpt);
    app.add_option("--color", play.color, "your colour (computer games)")
        ->check(CLI::IsMember({"red", "green", "yellow", "blue"}))->needs(playOpt);

    auto* sim = app.add_subcommand("sim", "play whole computer games headless and print a JSON summary");
    auto& s = out.sim;
    sim->add_option("--game", s.game, "ludo or snakes")->check(CLI::IsMember({"ludo", "snakes"}));
    sim->add_option("--players", s.players, "2, 3 or 4")->check(CLI::Range(2, 4));
    sim->add_option("--games", s.games, "number of games")->check(CLI::PositiveNumber);
    sim->add_option("--seed", s.seed, "seed; the same seed gives the same games");
    sim->add_option("--trace", s.traceFile, "write one JSON object per event to this file");
    sim->add_option("--data-dir", s.dataDir, "preferences folder (a temporary one by default)");
    sim->add_option("--frame", s.frameSeconds, "simulation frame length in seconds (default 1)")
        ->check(CLI::Range(0.001, 5.0));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        out.kind = ParsedCommandLine::Kind::Exit;
        out.exitCode = app.exit(e);
        return out;
    }
    if (*sim) {
        out.kind = ParsedCommandLine::Kind::Sim;
        return out;
    }
    if (seedOpt->count() > 0) c.seed = seed;
    c.gpu = renderer == "gpu";
    c.software = renderer == "software";
    if (playOpt->count() > 0) c.play = play;
    return out;
}

}  // namespace pellino::main
