#pragma once
// Golden files: a recorded text kept under tests/fixtures/golden. With PELLINO_UPDATE_GOLDEN=1 in the
// environment the text is written instead of compared (after a deliberate change of the rules).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace pellino::testsupport {

inline std::string GoldenPath(const std::string& name) {
    return std::string(PELLINO_TEST_FIXTURE_DIR) + "/golden/" + name;
}

// Compares `text` with the golden file `name` (or writes it in update mode).
inline void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = GoldenPath(name);
    const char* update = std::getenv("PELLINO_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream out(path, std::ios::trunc | std::ios::binary);
        out << text;
        out.close();
        ASSERT_TRUE(out) << "cannot write " << path;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path << " (PELLINO_UPDATE_GOLDEN=1 writes it)";
    std::stringstream buf;
    buf << in.rdbuf();
    EXPECT_EQ(buf.str(), text) << "the game differs from " << path;
}

}  // namespace pellino::testsupport
