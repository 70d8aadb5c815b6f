/*
 * Fetches an address into memory and then swaps the body into place as a file. DownloadToFile
 * hands the request to HttpClient::Send, whose completion passes a 2xx body to WriteFileReplacing;
 * a failed transfer never touches the disk. The order write, flush, close, rename means the target
 * name shows either its old content or the full new one.
 */
#include "platform/http/FileDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/http/HttpClient.h"

namespace pellino::platform::http {

namespace fs = std::filesystem;

std::string WriteFileReplacing(const fs::path& target, std::string_view bytes, bool* createdDir) {
    if (createdDir) *createdDir = false;
    if (target.empty() || !target.has_filename()) return "no target file";
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        if (!fs::create_directories(dir, ec) || ec) return "cannot create " + dir.string() + ": " + ec.message();
        if (createdDir) *createdDir = true;
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // For out/a.bin the pattern is out/.a.bin.XXXXXX, and mkstemp overwrites the six X in the
    // buffer.
    std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
    const std::string temp(name.data());
    auto fail = [&](const std::string& what) {
        // errno is read first, since unlink may overwrite it.
        const std::string why = what + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return why;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take only a part: after 4096 of 10000 bytes the next call asks for the other
        // 5904.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = fail("write failed");
            ::close(fd);
            return why;
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file readable by its owner alone, so the mode is widened before the file
    // gets its final name.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
        const std::string why = fail("flush failed");
        ::close(fd);
        return why;
    }
    if (::close(fd) != 0) return fail("close failed");
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot move into " + target.string());
    return {};
}

std::uint64_t DownloadToFile(HttpClient& client, FileDownloadRequest request,
                             std::function<void(FileDownloadResult)> done) {
    HttpRequest r;
    r.url = request.url;
    r.headers = request.headers;
    r.timeout = request.timeout;
    r.maxBodyBytes = static_cast<std::size_t>(request.maxBytes);
    r.progress = std::move(request.progress);
    return client.Send(std::move(r), [target = request.target, done = std::move(done)](HttpResponse response) {
        FileDownloadResult result;
        if (!response.Ok()) {
            result.error = response.Describe();
            if (done) done(std::move(result));
            return;
        }
        result.bytes = response.body.size();
        result.error = WriteFileReplacing(target, response.body, &result.createdDir);
        // Set only on this path, so a 404 or a timeout leaves it false.
        result.saveFailed = !result.error.empty();
        if (done) done(std::move(result));
    });
}

}  // namespace pellino::platform::http
