// pellino: the client. `pellino sim ...` plays whole computer games headless.
#include <spdlog/spdlog.h>

#include "main/ClientApp.h"
#include "main/Options.h"
#include "main/RpcCommand.h"
#include "main/Simulation.h"

int main(int argc, char** argv) {
    using pellino::main::ParsedCommandLine;
    if (argc > 1 && std::string_view(argv[1]) == "rpc") return pellino::main::RunRpcCommand(argc - 1, argv + 1);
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
