#include "advisor/number_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "captured_io.h"

namespace {

struct ConversionCase {
    const char* text;
    std::int16_t value;
};

TEST(ConvertNumber, ReadsLikeTheStandardConversionAndSaturates) {
    const ConversionCase cases[] = {
        {"085", 85},
        {"85.9", 85},
        {"85F", 85},
        {" -3", -3},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"\t\n\v\f\r 12", 12},
        {"1 2", 1},
        {"32767", 32767},
        {"32768", 32767},
        {"65606", 32767},
        {"65636", 32767},
        {"99999", 32767},
        {"-32768", -32768},
        {"-32769", -32768},
        {"-99999", -32768},
        {"00000000000000000000000070", 70},
        {"123456789012345678901234567890", 32767},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(convert_number(c.text), c.value) << '"' << c.text << '"';
    }
}

// The entry field of the evaluation, with guard bytes after it to catch writes past its end.
struct GuardedField {
    std::array<char, 10> bytes{};
    GuardedField() {
        bytes.fill('#');
    }
    std::span<char> field() {
        return std::span<char>(bytes.data(), 6);
    }
    bool guards_intact() const {
        return std::memcmp(bytes.data() + 6, "####", 4) == 0;
    }
};

TEST(ReadNumber, KeepsFiveCharactersAndDropsTheRestOfTheLine) {
    struct LineCase {
        std::string input;
        std::string stored;
        std::int16_t value;
    };
    const LineCase cases[] = {
        {"85\n", "85", 85},
        {"\n", "", 0},
        {"7\r5\r\n", "75", 75},
        {"12345\n", "12345", 12345},
        {"1234567\n", "12345", 12345},
        {"656061\n", "65606", 32767},
        {"   -1000000\n", "   -1", -1},
        {std::string(5000, '9') + "\n", "99999", 32767},
        // From a pipe the field keeps what it keeps from a keyboard: the editing keys work,
        // other control bytes and whole escape sequences are dropped.
        {"1\x7f"
         "2\n",
         "2", 2},
        {"\t8\x01\x03\xe9\n", "8", 8},
        {"\x1b[A9\x1bOP\n", "9", 9},
        // An ESC inside a sequence begins the next key; a mouse report's three bytes are no
        // keys, whatever their values.
        {"\x1b[\x1b[B7\x1bO\x1bOQ\n", "7", 7},
        {"\x1b[M 5(6\x1b[M\x7f\x1b\n\n", "6", 6},
        {"12 34\x17\n", "12 ", 12},
    };
    for (const LineCase& c : cases) {
        GuardedField guarded;
        std::int16_t value = 0;
        const std::string input = c.input + "next";
        const std::size_t left = with_input(input, [&] { value = read_number(guarded.field()); });
        EXPECT_EQ(std::string(guarded.bytes.data()), c.stored);
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(guarded.guards_intact());
        // Only the line itself is read: what follows it is left for the next read.
        EXPECT_EQ(left, 4u) << "input \"" << c.input << '"';
    }
}

TEST(ReadNumber, TakesTypedAheadLinesOneAtATime) {
    GuardedField guarded;
    std::int16_t first = 0;
    std::int16_t second = 0;
    with_input("72\n85\n", [&] {
        first = read_number(guarded.field());
        second = read_number(guarded.field());
    });
    EXPECT_EQ(first, 72);
    EXPECT_EQ(second, 85);
}

}  // namespace
