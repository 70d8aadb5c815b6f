#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pellino::platform::http {
class NetworkService;
}

namespace pellino::account {

// A one-shot HTTP listener on 127.0.0.1 (an ephemeral port) that waits for the browser to come
// back to `path`. The first request for that path is answered with the page the handler returns,
// and then the listener closes; other paths (a browser asking for an icon) get 404 and it keeps
// waiting. Runs on the network service's loop (polled by the frame loop), so the handler runs on
// the update thread. Closing (or destroying) it stops everything; the handler is not called after.
class LoopbackRedirect {
public:
    struct Page {
        int Status = 200;
        std::string Html;
    };
    // Gets the request target ("/callback?code=...&state=...").
    using Handler = std::function<Page(const std::string& target)>;

    // Nothing, with the reason, when no loopback port can be opened.
    static std::unique_ptr<LoopbackRedirect> Open(platform::http::NetworkService& network, std::string path,
                                                  Handler handler, std::string& error);
    ~LoopbackRedirect();
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    std::uint16_t Port() const;
    // "http://127.0.0.1:PORT" followed by the path.
    std::string RedirectUri() const;
    bool IsOpen() const;
    void Close();

    struct State;

private:
    explicit LoopbackRedirect(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace pellino::account
