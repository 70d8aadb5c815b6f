// pellino-server: the reference room server (hub "Event" at /signalr, the web endpoints and pages).
#include <CLI/CLI.hpp>
#include <boost/asio.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "main/ServerApp.h"
#include "main/ServerConfig.h"

int main(int argc, char** argv) {
    CLI::App cli{"pellino-server: the reference room server"};
    std::string configFile, listen, dataDir;
    cli.add_option("--config", configFile, "TOML configuration file");
    cli.add_option("--listen", listen, "HOST:PORT to listen on (port 0: any free port)");
    cli.add_option("--data-dir", dataDir, "folder of the database and uploads");
    CLI11_PARSE(cli, argc, argv);

    // Diagnostics on standard error; standard output carries only the listening line.
    auto logger = spdlog::stderr_color_mt("pellino-server");
    // Set before the configuration is loaded, so that the complaints about a bad file below
    // already go to standard error.
    spdlog::set_default_logger(logger);

    std::string error;
    auto env = [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // Without --config, PELLINO_SERVER_CONFIG names the file (test and development set-ups).
    if (configFile.empty())
        if (auto named = env("PELLINO_SERVER_CONFIG")) configFile = *named;
    auto config = pellino::server::ServerConfig::Load(configFile.empty() ? std::nullopt : std::optional<std::string>(configFile), env, error);
    if (!config) {
        spdlog::critical("configuration: {}", error);
        return 2;
    }
    // Applied after Load, so the command line wins over the file and the environment. A wrong
    // setting ends with status 2, a server that cannot start with status 1.
    if (!listen.empty() && !config->SetListen(listen)) {
        spdlog::critical("--listen must be HOST:PORT");
        return 2;
    }
    if (!dataDir.empty()) config->DataDir = dataDir;
    // With no folder from any source, XDG_DATA_HOME=/x gives /x/pellino-server; without it the
    // folder goes under HOME, and without either it is relative to the working directory.
    if (config->DataDir.empty()) {
        const char* home = std::getenv("XDG_DATA_HOME");
        const char* user = std::getenv("HOME");
        config->DataDir = home ? std::string(home) + "/pellino-server" : user ? std::string(user) + "/.local/share/pellino-server" : "pellino-server-data";
    }
    spdlog::set_level(spdlog::level::from_str(config->LogLevel));

    boost::asio::io_context io;
    // The io_context is declared before the app and so destroyed after it; keep that order, since
    // the app is started on it.
    pellino::server::ServerApp app(*config);
    if (auto failure = app.Start(io)) {
        spdlog::critical("{}", *failure);
        return 1;
    }
    // Printed only once Start has succeeded, so a parent process can wait for it. The flush
    // matters because output to a pipe is buffered and io.run() below blocks.
    std::printf("listening on %s\n", app.ListenAddress().c_str());
    if (std::fflush(stdout) != 0) spdlog::warn("standard output could not be written");
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    // The handler runs inside io.run(), so its references to locals are still valid. Stopping the
    // context makes run() return and main end with status 0.
    signals.async_wait([&](const boost::system::error_code&, int sig) {
        spdlog::info("signal {}: stopping", sig);
        app.Stop();
        io.stop();
    });
    io.run();
    return 0;
}
