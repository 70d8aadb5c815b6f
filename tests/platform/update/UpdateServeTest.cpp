// The update path against the real pellino-server over loopback: the start-up check names the
// package the server hands out, the package and its signature download, and the downloaded pair
// passes the package check with the release key (and fails with another key).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/rpc/ServerProcess.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/update/UpdatePackage.h"
#include "support/SignedPackage.h"
#include "support/TempDir.h"

using namespace pellino;
namespace fs = std::filesystem;

namespace {

// Turns the asynchronous client into a plain call: the loop runs in 5 ms slices until the callback
// has filled the reply or 20 seconds are over. On a time-out the caller gets a default-built
// response instead of waiting forever.
platform::http::HttpResponse Fetch(platform::http::NetworkService& net, platform::http::HttpRequest request) {
    platform::http::HttpClient client(net);
    std::optional<platform::http::HttpResponse> reply;
    client.Send(std::move(request), [&](platform::http::HttpResponse r) { reply = std::move(r); });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reply && std::chrono::steady_clock::now() < end) net.RunFor(0.005);
    return reply ? *reply : platform::http::HttpResponse{};
}

}  // namespace

TEST(UpdateServe, ServerNamesAndServesASignedPackageThatPassesTheCheck) {
    TempDir dir;
    test::SignedPackage signedPackage(dir.Path());
    // Must come before the server starts, since a server given an unsigned package refuses to
    // start, as the last test shows.
    signedPackage.WriteSignature();
    pellino::testing::ServerProcess server({{"PELLINO_SERVER_UPDATE_PACKAGE", signedPackage.package.string()}});
    ASSERT_TRUE(server.Start()) << server.Error();

    platform::http::NetworkService net;
    platform::http::HttpRequest check;
    check.method = "POST";
    check.url = server.BaseUrl() + "api/authorize";
    check.contentType = "application/x-www-form-urlencoded";
    auto reply = Fetch(net, check);
    ASSERT_TRUE(reply.Ok()) << reply.Describe();
    // If a member on this path is missing, the conversion from null to a string throws and the
    // test fails here.
    std::string link = nlohmann::json::parse(reply.body)["Data"]["ActiveAppVersion"]["AndroidAppLink"];
    EXPECT_EQ(link, server.BaseUrl() + "download/" + signedPackage.package.filename().string());

    auto package = Fetch(net, {.url = link});
    auto signature = Fetch(net, {.url = link + ".sig"});
    ASSERT_TRUE(package.Ok()) << package.Describe();
    ASSERT_TRUE(signature.Ok()) << signature.Describe();
    fs::path saved = dir.File("downloaded.deb");
    // Saved under a name unlike the served one, so the check has to accept the package by its
    // contents.
    TempDir::Write(saved, package.body);
    EXPECT_EQ(platform::update::CheckUpdatePackage(saved, signature.body, signedPackage.key.PublicBase64()), "");
    test::ReleaseKey other;
    // The same bytes with an unrelated key must fail, which shows that the pass above depended on
    // the key.
    EXPECT_NE(platform::update::CheckUpdatePackage(saved, signature.body, other.PublicBase64()), "");

    // A file name other than the package's must not be served from the download path, least of all
    // a database.
    EXPECT_EQ(Fetch(net, {.url = server.BaseUrl() + "download/pellino-server.db"}).status, 404);
    auto page = Fetch(net, {.url = server.BaseUrl() + "download/"});
    EXPECT_NE(page.body.find(signedPackage.package.filename().string() + ".sig"), std::string::npos);
}

TEST(UpdateServe, ServerWithAnUnsignedPackageDoesNotStart) {
    TempDir dir;
    // Builds the package alone, with no signature written beside it, so the server must refuse at
    // start-up and not offer an update that clients would reject.
    fs::path package = test::BuildDebianPackage(dir.Path());
    pellino::testing::ServerProcess server({{"PELLINO_SERVER_UPDATE_PACKAGE", package.string()}});
    EXPECT_FALSE(server.Start());
}
