// pellino: the client. `pellino sim ...` plays whole computer games headless.
#include <spdlog/spdlog.h>

#include "main/ClientApp.h"
#include "main/Options.h"
#include "main/Simulation.h"
#include "platform/device/ProcessGuard.h"

int main(int argc, char** argv) {
    // Before the payload key, the preference key or a PIN is in memory.
    pellino::platform::ProcessGuard::Apply();
    using pellino::main::ParsedCommandLine;
    auto cmd = pellino::main::ParseCommandLine(argc, argv);
    // Diagnostics are off unless asked for; they never carry a PIN or key.
    if (const char* lvl = std::getenv("PELLINO_LOG"); lvl && *lvl) {
        spdlog::set_level(spdlog::level::from_str(lvl));
    } else {
        spdlog::set_level(spdlog::level::warn);
    }
    switch (cmd.kind) {
        case ParsedCommandLine::Kind::Exit:
            return cmd.exitCode;
        case ParsedCommandLine::Kind::Sim:
            return pellino::main::RunSimulation(cmd.sim);
        case ParsedCommandLine::Kind::Run:
            break;
    }
    pellino::main::ClientApp app(cmd.client);
    if (!app.Init()) return 1;
    return app.Run();
}
