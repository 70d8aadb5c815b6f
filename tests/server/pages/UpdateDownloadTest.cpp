/*
 * Checks the download pages that hand out one configured package and its signature, and no other
 * file. The fixture writes both into a temporary directory, mounts UpdateDownload on a router and
 * sends requests through Router::Dispatch, so routing is tested along with the handlers. The
 * static helpers Problem and PackageAddress are tested on settings and files alone, without a
 * request.
 */
#include "pages/UpdateDownload.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "web/Router.h"

using namespace pellino::server;

namespace {

struct Download : ::testing::Test {
    TempDir dir;
    UpdatePackageSettings settings;
    Router router;
    std::unique_ptr<UpdateDownload> download;

    void SetUp() override {
        settings.Package = dir.File("pellino_1.2.0_amd64.deb");
        TempDir::Write(settings.Package, "!<arch>\npackage bytes");
        TempDir::Write(settings.Package + ".sig", std::string(64, 's'));
        // Files beside the package that must never be reachable.
        TempDir::Write(dir.File("secret.key"), "private");
        download = std::make_unique<UpdateDownload>(settings);
        download->Mount(router);
    }

    // The reply is moved from the callback into out and returned at once, so Dispatch has to call
    // back before it returns.
    HttpResponse Get(const std::string& path) {
        HttpRequest r;
        r.method = "GET";
        r.path = path;
        r.target = path;
        HttpResponse out;
        router.Dispatch(r, [&](HttpResponse res) { out = std::move(res); });
        return out;
    }
};

}  // namespace

TEST_F(Download, ServesThePackageItsSignatureAndAPageLinkingThem) {
    auto package = Get("/download/pellino_1.2.0_amd64.deb");
    EXPECT_EQ(package.status, 200);
    EXPECT_EQ(package.body, "!<arch>\npackage bytes");
    EXPECT_EQ(package.contentType, "application/vnd.debian.binary-package");
    auto sig = Get("/download/pellino_1.2.0_amd64.deb.sig");
    EXPECT_EQ(sig.status, 200);
    EXPECT_EQ(sig.body, std::string(64, 's'));

    // The page answers with and without the trailing slash, and its links are absolute paths, so
    // they hold for both.
    for (const char* page : {"/download", "/download/"}) {
        auto html = Get(page);
        EXPECT_EQ(html.status, 200) << page;
        EXPECT_NE(html.body.find("href=\"/download/pellino_1.2.0_amd64.deb\""), std::string::npos);
        EXPECT_NE(html.body.find("href=\"/download/pellino_1.2.0_amd64.deb.sig\""), std::string::npos);
    }

    // A package replaced in place is served as it is now.
    TempDir::Write(settings.Package, "!<arch>\nnewer");
    EXPECT_EQ(Get("/download/pellino_1.2.0_amd64.deb").body, "!<arch>\nnewer");
}

TEST_F(Download, NothingButTheTwoConfiguredFilesIsServed) {
    // Get passes the path on undecoded, so .. and %2e%2e arrive as written. Others miss by letter
    // case, an extra folder or a suffix: the name must match exactly.
    for (const char* path : {"/download/secret.key", "/download/../secret.key", "/download/pellino_1.2.0_amd64.deb/../secret.key",
                             "/download/" "pellino_1.2.0_amd64.DEB", "/download/sub/pellino_1.2.0_amd64.deb",
                             "/download/pellino_1.2.0_amd64.deb.part", "/download/.", "/download/%2e%2e"}) {
        auto res = Get(path);
        EXPECT_EQ(res.status, 404) << path;
        EXPECT_EQ(res.body.find("private"), std::string::npos) << path;
    }
    // A signature that went missing is not found, not an empty file.
    std::filesystem::remove(settings.Package + ".sig");
    EXPECT_EQ(Get("/download/pellino_1.2.0_amd64.deb.sig").status, 404);

    // Without a configured package there is nothing under /download.
    Router bare;
    UpdateDownload none{UpdatePackageSettings{}};
    none.Mount(bare);
    HttpRequest r;
    r.method = "GET";
    r.path = "/download/";
    // Starts at 0 so that 404 proves the callback ran.
    int status = 0;
    bare.Dispatch(r, [&](HttpResponse res) { status = res.status; });
    EXPECT_EQ(status, 404);
}

TEST_F(Download, ConfigurationProblemsAndTheAddress) {
    EXPECT_EQ(UpdateDownload::Problem(settings), "");
    // No package configured is a valid state, not a problem; it has no address either.
    EXPECT_EQ(UpdateDownload::Problem(UpdatePackageSettings{}), "");
    EXPECT_EQ(UpdateDownload::PackageAddress(settings, "http://127.0.0.1:5080/"),
              "http://127.0.0.1:5080/download/pellino_1.2.0_amd64.deb");
    EXPECT_EQ(UpdateDownload::PackageAddress(UpdatePackageSettings{}, "http://127.0.0.1:5080/"), "");

    UpdatePackageSettings missing{dir.File("none.deb"), ""};
    EXPECT_NE(UpdateDownload::Problem(missing).find("is not a file"), std::string::npos);
    // This file exists but has no .sig beside it, so the message asks for signing.
    UpdatePackageSettings unsigned_{dir.File("secret.key"), ""};
    EXPECT_NE(UpdateDownload::Problem(unsigned_).find("sign the package"), std::string::npos);
    // The signature is written too, so only the space in the name is left to object to.
    TempDir::Write(dir.File("odd name.deb"), "x");
    TempDir::Write(dir.File("odd name.deb.sig"), "x");
    UpdatePackageSettings odd{dir.File("odd name.deb"), ""};
    EXPECT_NE(UpdateDownload::Problem(odd).find("may only hold"), std::string::npos);
    // An explicitly named signature file.
    UpdatePackageSettings named{settings.Package, dir.File("secret.key")};
    EXPECT_EQ(UpdateDownload::Problem(named), "");
    // The named file replaces the .sig default and needn't end in .sig itself.
    EXPECT_EQ(named.SignaturePath(), dir.File("secret.key"));
}
