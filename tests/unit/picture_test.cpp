/*
 * Writes small files of chosen bytes to a temporary folder, has show_picture copy each to the
 * captured output, and compares the result byte for byte. The expected output is a reset of the
 * attributes, then the file without its carriage returns. Descriptor use is checked as well.
 */
#include "screen/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "captured_io.h"

namespace {

// Pictures made for one test, in a folder of their own.
class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/picture-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    std::string picture(const std::string& bytes) {
        const std::string path = folder_ + "/screen.pix";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned. A second call in the same test overwrites the first
        // picture.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string folder_;
};

TEST_F(PictureTest, CopiesEveryByteButCarriageReturnsAfterPlainAttributes) {
    struct Case {
        std::string file;
        std::string written;
    };
    // The explicit lengths carry the text past its NUL: 3+1+3+1+5 = 13 bytes, and 17 with the
    // four-byte reset.
    const Case cases[] = {
        {"", "\x1b[0m"},
        {"A\r\nB", "\x1b[0mA\nB"},
        {"\r\r\r", "\x1b[0m"},
        // Ctrl-Z and NUL do not end the copy.
        {std::string("one\x1atwo\0three", 13), std::string("\x1b[0mone\x1atwo\0three", 17)},
        {"\x1b[2J\x1b[1;1f\x1b[31mtitle\n\xc2\xb0\xff",
         "\x1b[0m\x1b[2J\x1b[1;1f\x1b[31mtitle\n\xc2\xb0\xff"},
    };
    for (const Case& c : cases) {
        const std::string path = picture(c.file);
        EXPECT_EQ(capture_output([&] { show_picture(path.c_str()); }), c.written);
    }
}

TEST_F(PictureTest, LargePictureArrivesWhole) {
    std::string file;
    std::string expected = "\x1b[0m";
    // Byte 13 comes up 20 times in 5000, so 4980 bytes plus the reset are expected.
    for (int i = 0; i < 5000; ++i) {
        const char byte = static_cast<char>(i % 256);
        file += byte;
        if (byte != '\r') {
            expected += byte;
        }
    }
    const std::string path = picture(file);
    EXPECT_EQ(capture_output([&] { show_picture(path.c_str()); }), expected);
}

TEST_F(PictureTest, ClosesTheFileItOpened) {
    const std::string path = picture("x");
    // dup returns the lowest free descriptor, so a leaked one would push the second probe higher.
    const int before = dup(0);
    close(before);
    capture_output([&] { show_picture(path.c_str()); });
    const int after = dup(0);
    close(after);
    EXPECT_EQ(after, before) << "a descriptor was left open";
}

}  // namespace
