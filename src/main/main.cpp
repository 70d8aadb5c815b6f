// pellino: the client. `pellino sim ...` plays whole computer games headless.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "main/ClientApp.h"
#include "main/Options.h"
#include "main/RpcCommand.h"
#include "main/Simulation.h"
#include "platform/device/ProcessGuard.h"

namespace {

// Diagnostics go to standard error (standard output carries data such as the
// simulation's JSON). They are limited to warnings and errors unless
// PELLINO_LOG asks for another level; an unknown level is reported and the
// default kept, so a typo never silences errors. They never carry a PIN or key.
void ConfigureLogging() {
    spdlog::set_default_logger(spdlog::stderr_color_mt("pellino"));
    spdlog::set_level(spdlog::level::warn);
    const char* env = std::getenv("PELLINO_LOG");
    if (env == nullptr || *env == '\0') return;
    const std::string_view name(env);
    static constexpr std::pair<std::string_view, spdlog::level::level_enum> kLevels[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},   {"info", spdlog::level::info},
        {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn},  {"error", spdlog::level::err},
        {"err", spdlog::level::err},     {"critical", spdlog::level::critical}, {"off", spdlog::level::off}};
    for (const auto& [levelName, level] : kLevels) {
        if (name == levelName) {
            spdlog::set_level(level);
            return;
        }
    }
    std::fprintf(stderr,
                 "pellino: PELLINO_LOG=%s is not a log level (trace, debug, info, warn, error, critical, off); "
                 "warnings and errors are logged\n",
                 env);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the payload key, the preference key or a PIN is in memory.
    pellino::platform::ProcessGuard::Apply();
    using pellino::main::ParsedCommandLine;
    ConfigureLogging();
    if (argc > 1 && std::string_view(argv[1]) == "rpc") return pellino::main::RunRpcCommand(argc - 1, argv + 1);
    auto cmd = pellino::main::ParseCommandLine(argc, argv);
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
