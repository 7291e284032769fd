// Pictures and their PNG files: pixels come back as written, a blank
// picture is as large as asked or empty when it cannot be (never a small
// buffer behind a large size), and a file that is not a picture says why.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Picture.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

TEST(Picture, BlankPicturesAreTheSizeAskedOrNone) {
    struct Case {
        int w;
        int h;
        bool made;
    };
    const std::vector<Case> cases = {
        {1, 1, true},           {640, 480, true}, {0, 5, false}, {5, -1, false},
        {32768, 32768, false},  // 4 GiB: wraps to 0 in a 32-bit size
        {46341, 46341, false},  // past INT_MAX bytes
    };
    for (const Case& c : cases) {
        const engine::Picture p(c.w, c.h);
        EXPECT_EQ(static_cast<bool>(p), c.made) << c.w << "x" << c.h;
        if (!c.made) {
            EXPECT_EQ(p.width(), 0);
            EXPECT_EQ(p.bytes(), 0u);
            continue;
        }
        EXPECT_EQ(p.bytes(), static_cast<size_t>(c.w) * c.h * 4);
        EXPECT_EQ(p.pixels()[p.bytes() - 1], 0);
    }
}

TEST(Picture, PixelsComeBackAsWritten) {
    testing_support::TempDir dir;
    engine::Picture p(37, 11);
    for (size_t i = 0; i < p.bytes(); ++i) p.pixels()[i] = static_cast<uint8_t>(i * 7 + 3);
    const fs::path file = dir.path() / "p.png";
    std::string why;
    ASSERT_TRUE(engine::WritePng(file, p.width(), p.height(), p.pixels(), p.pitch(), &why)) << why;
    const engine::Picture back = engine::ReadPng(file, &why);
    ASSERT_TRUE(back) << why;
    ASSERT_EQ(back.width(), 37);
    ASSERT_EQ(back.height(), 11);
    EXPECT_EQ(std::memcmp(back.pixels(), p.pixels(), p.bytes()), 0);
}

TEST(Picture, WhatIsNotAPictureSaysWhy) {
    testing_support::TempDir dir;
    const fs::path text = dir.path() / "text.png";
    std::ofstream(text) << "not a picture";
    const fs::path cut = dir.path() / "cut.png";
    {
        engine::Picture p(16, 16);
        ASSERT_TRUE(engine::WritePng(cut, 16, 16, p.pixels(), p.pitch()));
        fs::resize_file(cut, 40);
    }
    struct Case {
        fs::path file;
        std::string says;
    };
    for (const Case& c : {Case{dir.path() / "missing.png", "cannot open it"}, Case{text, "not a PNG picture"},
                          Case{cut, "not a PNG picture"}}) {
        std::string why;
        EXPECT_FALSE(engine::ReadPng(c.file, &why)) << c.file;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.file << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(engine::WritePng(dir.path() / "no-such-folder" / "p.png", 1, 1, engine::Picture(1, 1).pixels(), 4, &why));
    EXPECT_NE(why.find("cannot write it"), std::string::npos) << why;
}

}  // namespace
