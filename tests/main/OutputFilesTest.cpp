// Files the client writes: a screenshot that cannot be written whole fails
// the run and leaves no truncated picture; diagnostics go to standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RunBinary.h"
#include "main/OutputFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(OutputFile, FailedWritesAreReportedAndThePartialFileRemoved) {
    TempDir dir;
    const std::string ok = dir.File("ok.txt");
    {
        auto f = pellino::main::OutputFile::Create(ok, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->Write("hello\n"));
        EXPECT_TRUE(f->Commit());
        f->Discard();  // a committed file stays
    }
    EXPECT_EQ(TempDir::ReadAll(ok), "hello\n");
    {
        auto f = pellino::main::OutputFile::Create(dir.File("dropped.txt"), nullptr);
        ASSERT_TRUE(f);
        f->Write("half");
    }  // never committed
    EXPECT_FALSE(fs::exists(dir.File("dropped.txt")));

    auto full = pellino::main::OutputFile::Create("/dev/full", nullptr);
    ASSERT_TRUE(full);
    full->Write("small enough to sit in the buffer");
    EXPECT_FALSE(full->Commit());
    EXPECT_NE(full->Error().find("No space left"), std::string::npos) << full->Error();
    EXPECT_TRUE(fs::exists("/dev/full"));  // devices are never removed

    std::string error;
    EXPECT_FALSE(pellino::main::OutputFile::Create(dir.File("no/folder/x"), &error));
    EXPECT_NE(error.find("no/folder/x"), std::string::npos);
}

TEST(OutputFile, ScreenshotsOnAFullDiskFail) {
    TempDir dir;
    const std::string run = "--headless --data-dir " + dir.File("data") + " --scene _Splash --at 0.1 --screenshot ";
    auto r = RunPellino(run + "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("screenshot"), std::string::npos) << r.err;

    // A file size limit stands in for a full disk with a regular file.
    const std::string png = dir.File("shot.png");
    r = RunPellino(run + png, "trap '' XFSZ; ulimit -f 8;");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(fs::exists(png));

    r = RunPellino(run + png);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size(png), 4096u);
}

// Standard output carries data only; an unknown log level keeps errors on.
TEST(OutputFile, DiagnosticsGoToStandardError) {
    TempDir dir;
    auto r = RunPellino("--headless --data-dir " + dir.File("data") + " --scene _Splash --screenshot /dev/full",
                        "PELLINO_LOG=loud");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("PELLINO_LOG=loud is not a log level"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("screenshot"), std::string::npos) << r.err;

    r = RunPellino("sim --games 1 --game snakes --players 2 --data-dir " + dir.File("sim"), "PELLINO_LOG=debug");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.err.empty());  // debug lines were written, to stderr
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // one line: the summary
    EXPECT_EQ(r.out.front(), '{');
}
