#pragma once
// A download into a file: a GET on the HTTP client with progress and a size cap, whose body is
// written to a temporary file beside the target (every write, the flush and the close checked)
// and then renamed onto the target. On any failure nothing is left behind: the temporary file is
// removed and an existing target stays as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/http/Url.h"

namespace pellino::platform::http {

class HttpClient;

struct FileDownloadRequest {
    std::string url;
    Fields headers;
    std::filesystem::path target;
    std::uint64_t maxBytes = 64u << 20;
    double timeout = 600.0;  // seconds for the whole transfer
    // Bytes received so far and the announced total, if any (update thread).
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
};

struct FileDownloadResult {
    std::string error;         // empty on success
    bool saveFailed = false;   // the body arrived but could not be written
    bool createdDir = false;   // the target's folder did not exist and was made
    std::uint64_t bytes = 0;   // body size (also when saving failed)
    bool Ok() const { return error.empty(); }
};

// Starts the download; `done` runs once on the update thread (unless the request is cancelled
// through the client with the returned id, and then never).
std::uint64_t DownloadToFile(HttpClient& client, FileDownloadRequest request,
                             std::function<void(FileDownloadResult)> done);

// Writes `bytes` to `target` through a temporary file in the same folder (made when missing).
// Empty on success, otherwise why; nothing is left behind on failure.
std::string WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes, bool* createdDir = nullptr);

}  // namespace pellino::platform::http
