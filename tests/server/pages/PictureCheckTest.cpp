/*
 * Checks that CheckPicture reads type and size from whole PNG and JPEG data and refuses damaged,
 * cut or disguised input, and that HtmlEscape replaces the characters special to HTML. The PNG is
 * a fixture file, the JPEG is built here.
 */
#include "pages/PictureCheck.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using namespace pellino::server;

namespace {
std::string Png() { return TempDir::ReadAll(PELLINO_TEST_FIXTURE_DIR "/server/pixel.png"); }

// The segment structure of a baseline JPEG (start, frame header with the size, scan, end).
std::string Jpeg(int w, int h) {
    std::string j = "\xFF\xD8";
    // The explicit length keeps the zero bytes; from the bare literal the string would end at the
    // first one.
    j += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    j += std::string("\xFF\xC0\x00\x0B\x08", 5);
    // The size goes high byte first, height before width: 480 is 0x01E0, so 01 E0, and 640 becomes
    // 02 80.
    j += static_cast<char>(h >> 8);
    j += static_cast<char>(h & 0xFF);
    j += static_cast<char>(w >> 8);
    j += static_cast<char>(w & 0xFF);
    j += std::string("\x01\x01\x11\x00", 4);
    j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    j += std::string("\x12\x34\x56", 3);
    j += "\xFF\xD9";
    return j;
}
}  // namespace

TEST(PictureCheck, AcceptsWholePngAndJpegOnly) {
    auto png = CheckPicture(Png());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->Extension, "png");
    EXPECT_EQ(png->Width, 4);
    auto jpg = CheckPicture(Jpeg(640, 480));
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->Extension, "jpg");
    EXPECT_EQ(jpg->Height, 480);

    std::string flipped = Png();
    flipped[40] ^= 0x01;  // a byte inside a chunk: its checksum no longer matches
    std::string script = "<?php system($_GET['c']); ?>";
    // The JPEGs 0 and 20000 wide are complete in structure, so only their width can get them
    // refused.
    for (const std::string& bad : {std::string(), script, Png().substr(0, 30), flipped, std::string("\x89PNG\r\n\x1a\n", 8) + script,
                                   Jpeg(640, 480).substr(0, 20), Jpeg(0, 10), Jpeg(20000, 10), std::string("\xFF\xD8") + script + "\xFF\xD9"})
        EXPECT_FALSE(CheckPicture(bad)) << bad.size();
}

TEST(PictureCheck, EscapesHtml) {
    EXPECT_EQ(HtmlEscape("<a href=\"x\">O'Neil & co</a>"), "&lt;a href=&quot;x&quot;&gt;O&#39;Neil &amp; co&lt;/a&gt;");
}
