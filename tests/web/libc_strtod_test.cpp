// The web build's strtod (web/libc_strtod.c) reads every number exactly as
// the C library's does, bit for bit, and ends where it ends: a table of the
// forms a number takes, then many numbers made at random.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

extern "C" double __real_strtod(const char* s, char** end);

namespace {

// Called through a pointer, so that the compiler cannot answer for it.
double (*volatile readNumber)(const char*, char**) = std::strtod;

void ExpectAsTheLibrary(const std::string& text) {
    char* ours = nullptr;
    char* theirs = nullptr;
    const double a = readNumber(text.c_str(), &ours);
    const double b = __real_strtod(text.c_str(), &theirs);
    EXPECT_EQ(ours - text.c_str(), theirs - text.c_str()) << '"' << text << '"';
    if (std::isnan(b)) {
        EXPECT_TRUE(std::isnan(a)) << '"' << text << '"';
    } else {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        EXPECT_EQ(x, y) << '"' << text << "\": " << a << " against " << b;
    }
}

TEST(LibcStrtod, ReadsEveryFormAsTheLibrary) {
    const char* const forms[] = {
        "0", "-0", "+0", "0.0", "-0.0", "1", "-1", "1.5", "-400", "0.25", ".5", "5.", "-.75", "+.5", "1e3", "1E3",
        "1e+3", "1e-3", "2.5e-4", "-7.25E+2", "1e", "1e+", "1e-", "1ex", "1.5e-3x", "12,5", "3.14159", "0.1", "0.2",
        "0.3", "1e22", "1e23", "1e-22", "1e-23", "9007199254740992", "9007199254740993", "123456789012345678",
        "1234567890123456789", "0.000000000000000000000001", "1.00000000000000000000", "4.9e-324", "1e308", "1e309",
        "-1e400", "1e-400", "", " 1", "\t2", "-", "+", ".", "-.", "e5", "inf", "-inf", "infinity", "nan", "NAN(1)",
        "0x1p4", "-0X1.8p1", "0x", "00012", "0.0001e4", "100e-2", "1e0001", "2e-0", "1e99999999999"};
    for (const char* f : forms) ExpectAsTheLibrary(f);
}

TEST(LibcStrtod, ReadsRandomNumbersAsTheLibrary) {
    std::mt19937 random(20260101);
    auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>('0' + random() % 10);
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() % 3 == 0) text += random() % 2 ? "-" : "+";
        text += digits(static_cast<int>(random() % 12));
        if (random() % 3 != 0) text += "." + digits(static_cast<int>(random() % 12));
        if (random() % 3 == 0) {
            text += random() % 2 ? "e" : "E";
            if (random() % 2) text += random() % 2 ? "-" : "+";
            text += std::to_string(random() % 40);
        }
        ExpectAsTheLibrary(text);
    }
}

}  // namespace
