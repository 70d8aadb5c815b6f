/*
 * Owns the event loop and decides how long callers may block on it. Network code takes a WorkToken
 * for each piece of work in flight, and the resulting count steers RunWhilePending,
 * PaceVirtualFrame and MaxIdleWait. Handlers run only inside the polling and running calls, on the
 * calling thread. The TLS context is built at first use and kept until the CA file is set again.
 */
#include "platform/http/NetworkService.h"

#include <spdlog/spdlog.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <algorithm>
#include <chrono>

namespace pellino::platform::http {
namespace {
NetworkService* g_instance = nullptr;
}

NetworkService* NetworkService::TryInstance() { return g_instance; }

NetworkService::NetworkService() : io_(std::make_unique<boost::asio::io_context>(1)) {
    // Remembers the service it displaces, so that destroying a nested one brings the outer one
    // back.
    previous_ = g_instance;
    g_instance = this;
}

NetworkService::~NetworkService() {
    // Handlers that still hold sockets run their cancellation here, while the
    // objects they point to are alive.
    io_->stop();
    // Destroys the waiting handlers now. Their tokens lower pending_ as they go, so this must not
    // wait for member destruction, where io_ is declared first and would go last.
    io_.reset();
    if (g_instance == this) g_instance = previous_;
}

void NetworkService::SetCaFile(std::string path) {
    caFile_ = std::move(path);
    // Live connections keep their own counted reference to the OpenSSL context.
    tls_.reset();
    tlsBuilt_ = false;
}

boost::asio::ssl::context* NetworkService::TlsContext() {
    if (tlsBuilt_) return tls_.get();
    // Set before the attempt, so a failure is remembered too: later calls return null without
    // logging again until SetCaFile.
    tlsBuilt_ = true;
    auto ctx = std::make_unique<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
    boost::system::error_code ec;
    // With these versions off, TLS 1.2 is the oldest that can be agreed.
    ctx->set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                         boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                         boost::asio::ssl::context::no_tlsv1_1,
                     ec);
    ctx->set_verify_mode(boost::asio::ssl::verify_peer, ec);
    if (caFile_.empty()) {
        ctx->set_default_verify_paths(ec);
    } else {
        ctx->load_verify_file(caFile_, ec);
    }
    if (ec) {
        spdlog::error("NetworkService::TLS trust anchors could not be loaded ({}): {}",
                      caFile_.empty() ? "system store" : caFile_, ec.message());
        return nullptr;
    }
    tls_ = std::move(ctx);
    return tls_.get();
}

void NetworkService::Poll() {
    io_->poll();
    // The loop stops when it runs out of work, and a stopped loop runs nothing until restarted.
    if (io_->stopped()) io_->restart();
}

double NetworkService::RunWhilePending(double seconds) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Poll();
    while (pending_ > 0) {
        auto now = Clock::now();
        if (now >= deadline) break;
        // Runs one handler at most, so the pending count is checked after each.
        std::size_t ran = io_->run_one_for(deadline - now);
        if (io_->stopped()) {
            io_->restart();
            if (ran == 0) break;  // nothing outstanding that could end the work
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void NetworkService::PaceVirtualFrame(double step) {
    if (pending_ > 0) {
        RunWhilePending(step);
    } else {
        Poll();
    }
}

std::optional<double> NetworkService::MaxIdleWait(double frameTime) const {
    if (pending_ > 0) return frameTime;
    // For a frame of 0.016 s this gives 0.05; a frame of 0.1 s stays 0.1.
    if (openConnections_ > 0) return std::max(frameTime, 0.05);
    return std::nullopt;
}

void NetworkService::RunFor(double seconds) {
    io_->run_for(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    if (io_->stopped()) io_->restart();
}

NetworkService::WorkToken::WorkToken(NetworkService& service) : service_(&service) { ++service.pending_; }

NetworkService::WorkToken::WorkToken(WorkToken&& other) noexcept : service_(other.service_) { other.service_ = nullptr; }

NetworkService::WorkToken& NetworkService::WorkToken::operator=(WorkToken&& other) noexcept {
    if (this != &other) {
        // Gives back the count already held before taking over the other's.
        Reset();
        service_ = other.service_;
        other.service_ = nullptr;
    }
    return *this;
}

// Clearing the pointer makes a second call harmless. The service must outlive its active tokens.
void NetworkService::WorkToken::Reset() {
    if (service_ && service_->pending_ > 0) --service_->pending_;
    service_ = nullptr;
}

}  // namespace pellino::platform::http
