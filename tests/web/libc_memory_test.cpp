// The web build's own memcmp, memcpy, memmove and memset (web/libc_memory.c),
// held to what the C library promises: the sign of a comparison is that of
// the first differing byte taken as unsigned, wherever it lies in the
// eight-byte words and whatever the alignment; copies between overlapping
// ranges keep the source's bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Called through pointers, so that the compiler cannot answer for them.
int (*volatile compare)(const void*, const void*, size_t) = std::memcmp;
void* (*volatile copy)(void*, const void*, size_t) = std::memcpy;
void* (*volatile move)(void*, const void*, size_t) = std::memmove;
void* (*volatile fill)(void*, int, size_t) = std::memset;

int Sign(int v) { return (v > 0) - (v < 0); }

std::vector<unsigned char> Bytes(size_t n) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(0x21 + i * 7);
    return v;
}

TEST(LibcMemory, CompareGivesTheSignOfTheFirstDifferingByteAnywhere) {
    struct Case {
        unsigned char left;
        unsigned char right;
        int sign;
    };
    // A byte past 0x7f is larger, not negative; a later difference never
    // outweighs an earlier one.
    const Case cases[] = {{0x10, 0x20, -1}, {0x20, 0x10, 1}, {0x7f, 0x80, -1}, {0xff, 0x00, 1}, {0x00, 0x01, -1}};
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length : {1u, 7u, 8u, 9u, 16u, 23u, 40u}) {
            for (size_t at = 0; at < length; ++at) {
                for (const Case& c : cases) {
                    std::vector<unsigned char> a = Bytes(offset + length + 8);
                    std::vector<unsigned char> b = a;
                    a[offset + at] = c.left;
                    b[offset + at] = c.right;
                    // A larger difference after it, the other way round.
                    if (at + 1 < length) {
                        a[offset + at + 1] = static_cast<unsigned char>(c.sign > 0 ? 0x00 : 0xff);
                        b[offset + at + 1] = static_cast<unsigned char>(c.sign > 0 ? 0xff : 0x00);
                    }
                    EXPECT_EQ(Sign(compare(a.data() + offset, b.data() + offset, length)), c.sign)
                        << "offset " << offset << ", length " << length << ", differing at " << at;
                    EXPECT_EQ(compare(a.data() + offset, b.data() + offset, at), 0)
                        << "offset " << offset << ", the " << at << " bytes before the difference";
                }
            }
        }
    }
}

TEST(LibcMemory, CompareStopsAtItsLength) {
    std::vector<unsigned char> a = Bytes(64);
    std::vector<unsigned char> b = a;
    b[20] = 0;
    EXPECT_EQ(compare(a.data(), b.data(), 20), 0);
    EXPECT_NE(compare(a.data(), b.data(), 21), 0);
    EXPECT_EQ(compare(a.data(), b.data(), 0), 0);
    EXPECT_EQ(compare(a.data() + 3, a.data() + 3, 61), 0);
}

TEST(LibcMemory, CopiesAndFillsTouchExactlyTheirBytes) {
    for (size_t offset = 0; offset < 4; ++offset) {
        for (size_t length : {0u, 1u, 3u, 8u, 13u, 64u, 600u}) {
            const std::vector<unsigned char> source = Bytes(length + 8);
            std::vector<unsigned char> to(length + 16, 0xee);
            copy(to.data() + offset, source.data() + 1, length);
            for (size_t i = 0; i < to.size(); ++i) {
                const bool inside = i >= offset && i < offset + length;
                ASSERT_EQ(to[i], inside ? source[i - offset + 1] : 0xee) << "copy of " << length << ", byte " << i;
            }
            std::vector<unsigned char> filled(length + 16, 0xee);
            fill(filled.data() + offset, 0x1a5, length);  // only the low byte counts
            for (size_t i = 0; i < filled.size(); ++i) {
                const bool inside = i >= offset && i < offset + length;
                ASSERT_EQ(filled[i], inside ? 0xa5 : 0xee) << "fill of " << length << ", byte " << i;
            }
        }
    }
}

TEST(LibcMemory, MoveBetweenOverlappingRangesKeepsTheSource) {
    for (int shift : {-9, -1, 1, 3, 8, 17}) {
        for (size_t length : {1u, 7u, 31u, 100u}) {
            std::vector<unsigned char> buffer = Bytes(length + 40);
            const std::vector<unsigned char> before = buffer;
            const size_t from = 20;
            const size_t to = static_cast<size_t>(static_cast<int>(from) + shift);
            move(buffer.data() + to, buffer.data() + from, length);
            for (size_t i = 0; i < buffer.size(); ++i) {
                const bool inside = i >= to && i < to + length;
                ASSERT_EQ(buffer[i], inside ? before[i - to + from] : before[i])
                    << "move of " << length << " by " << shift << ", byte " << i;
            }
        }
    }
}

}  // namespace
