#pragma once
// HTTP requests on the network service: GET, form posts (urlencoded and
// multipart), downloads with progress, a body size limit, a deadline, and
// redirects that never leave https. Completions run on the update thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/Url.h"

namespace pellino::platform::http {

class NetworkService;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    Fields headers;           // extra request headers
    std::string body;
    std::string contentType;  // sent when not empty
    double timeout = 30.0;    // seconds for the whole exchange, redirects included
    std::size_t maxBodyBytes = 16u << 20;
    int maxRedirects = 5;
    // Bytes of the body received so far and the announced total, if any.
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
};

struct HttpResponse {
    int status = 0;     // 0 when no reply arrived
    std::string error;  // transport failure (no reply, TLS refused, too large, timed out); empty otherwise
    Fields headers;     // names as received
    std::string body;
    std::string finalUrl;  // after redirects

    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
    // First header of that name (case-insensitive); empty when absent.
    std::string Header(std::string_view name) const;
    // "HTTP 404" or the transport error, for logs and failure callbacks.
    std::string Describe() const;
};

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string value;
    std::string fileName;     // sent as a file part when not empty
    std::string contentType;  // of a file part (default application/octet-stream)
};

class HttpClient {
public:
    using Callback = std::function<void(HttpResponse)>;

    explicit HttpClient(NetworkService& network);
    // Requests still running are cancelled; their callbacks never run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request; the callback runs exactly once (unless cancelled).
    // Returns an id for Cancel.
    std::uint64_t Send(HttpRequest request, Callback done);
    std::uint64_t Get(std::string url, Callback done);
    std::uint64_t PostForm(std::string url, const Fields& fields, Callback done);
    std::uint64_t PostMultipart(std::string url, const std::vector<FormPart>& parts, Callback done);
    // Stops a running request; its callback is not called.
    void Cancel(std::uint64_t id);
    std::size_t InFlight() const;

    // Body and content type of a multipart/form-data request (exposed for tests and servers).
    static std::pair<std::string, std::string> EncodeMultipart(const std::vector<FormPart>& parts);

    struct State;

private:
    NetworkService& network_;
    std::shared_ptr<State> state_;
};

}  // namespace pellino::platform::http
