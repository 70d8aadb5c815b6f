// Downloads into a file against the server's listener over loopback: the body lands whole, a
// refused or oversized download and a folder that cannot be written leave nothing behind, and
// an existing file stays as it was until a complete new one replaces it.
#include "platform/http/FileDownload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/http/HttpClient.h"
#include "platform/signalr/LoopbackHub.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace pellino::platform::http;
using ServerRequest = pellino::server::HttpRequest;
using ServerResponse = pellino::server::HttpResponse;

namespace {

// Binary mode keeps the bytes as they are on disk. A missing file yields an empty string instead
// of an error, so a lost target shows up as a failed comparison with the expected text.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the entries directly inside the folder, subfolders included but not what lies in them. A
// folder that cannot be opened sets ec and gives 0, which none of the expected counts match.
std::size_t FilesIn(const fs::path& dir) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
}

class FileDownloadTest : public ::testing::Test {
protected:
    // Turns the asynchronous download into a plain call: the loop runs until the callback has
    // stored its result, for at most 5 s. On a timeout the caller gets a "no reply" result next to
    // the failed expectation.
    FileDownloadResult Download(FileDownloadRequest request) {
        std::optional<FileDownloadResult> out;
        DownloadToFile(client, std::move(request), [&](FileDownloadResult r) { out = std::move(r); });
        EXPECT_TRUE(env.RunUntil([&] { return out.has_value(); }, 5.0));
        return out.value_or(FileDownloadResult{"no reply"});
    }

    // Declared before the client, which is built on env.net. Members are destroyed in reverse
    // order, so the client goes before the network it uses.
    pellino::testing::LoopbackHub env;
    HttpClient client{env.net};
    TempDir dir;
    // 204,803 bytes, well over the 64 KiB cap used below. The different ending exposes a body that
    // lost its tail.
    std::string body = std::string(200 * 1024, 'p') + "end";
};

TEST_F(FileDownloadTest, BodyLandsWholeInANewFolder) {
    env.router.Add("GET", "/pkg", [&](const ServerRequest& r) {
        EXPECT_EQ(r.Header("user-agent"), "Agent/1");
        return ServerResponse::Text(200, body);
    });
    const fs::path target = fs::path(dir.Path()) / "data" / "Pellino.deb";
    // No ratio of bytes can be negative, so ending at 1.0 proves that progress ran with a known
    // total.
    float last = -1;
    FileDownloadRequest req;
    req.url = env.Url("/pkg");
    req.headers = {{"User-Agent", "Agent/1"}};
    req.target = target;
    req.progress = [&](std::uint64_t n, std::optional<std::uint64_t> total) {
        if (total) last = static_cast<float>(n) / static_cast<float>(*total);
    };
    auto r = Download(req);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.createdDir);
    EXPECT_EQ(r.bytes, body.size());
    EXPECT_EQ(Read(target), body);
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_EQ(FilesIn(target.parent_path()), 1u) << "no temporary file stays";
}

TEST_F(FileDownloadTest, FailuresLeaveNothingBehindAndKeepTheOldFile) {
    env.router.Add("GET", "/pkg", [&](const ServerRequest&) { return ServerResponse::Text(200, body); });
    env.router.Add("GET", "/missing", [&](const ServerRequest&) { return ServerResponse::Text(404, "no"); });
    const fs::path folder = fs::path(dir.Path()) / "data";
    // Created in advance, so the counts below start from one entry: the old package.
    fs::create_directories(folder);
    const fs::path target = folder / "Pellino.deb";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // first download starts.
    std::ofstream(target) << "old package";

    // Each case has one reason to fail. The 404 reply is far below its 1 MiB cap, while the good
    // reply of 204,803 bytes exceeds its cap of 65,536.
    struct Case {
        const char* what;
        std::string path;
        std::uint64_t cap;
    } cases[] = {{"HTTP 404", "/missing", 1u << 20}, {"larger than the cap", "/pkg", 64 * 1024}};
    for (const auto& c : cases) {
        FileDownloadRequest req;
        req.url = env.Url(c.path);
        req.target = target;
        req.maxBytes = c.cap;
        auto r = Download(req);
        EXPECT_FALSE(r.Ok()) << c.what;
        // saveFailed is kept for trouble with the disk; a bad status or an oversized body leaves
        // it false.
        EXPECT_FALSE(r.saveFailed) << c.what;
        EXPECT_EQ(Read(target), "old package") << c.what;
        EXPECT_EQ(FilesIn(folder), 1u) << c.what;
    }

    if (geteuid() != 0) {  // root writes anywhere
        // Without write permission on the folder no entry can be added to it or renamed in it,
        // although the old file stays readable.
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        FileDownloadRequest req;
        req.url = env.Url("/pkg");
        req.target = target;
        auto r = Download(req);
        // Restored before the checks, so the folder is writable again whatever they find.
        chmod(folder.c_str(), 0755);
        EXPECT_TRUE(r.saveFailed) << r.error;
        // The count covers what was received, here the whole body, even though none of it was
        // kept.
        EXPECT_EQ(r.bytes, body.size());
        EXPECT_EQ(Read(target), "old package");
        EXPECT_EQ(FilesIn(folder), 1u);
    }
    // A target that is a folder cannot be replaced: the write is refused and nothing stays.
    const fs::path blocked = folder / "Blocked.deb";
    // The inner folder makes the target a directory that is not empty, which a rename cannot
    // replace.
    fs::create_directories(blocked / "inside");
    FileDownloadRequest req;
    req.url = env.Url("/pkg");
    req.target = blocked;
    auto r = Download(req);
    EXPECT_TRUE(r.saveFailed);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // The two entries are the old package and the blocked folder.
    EXPECT_EQ(FilesIn(folder), 2u) << "no temporary file stays";
}

}  // namespace
