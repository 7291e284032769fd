// Sprite-sheet indexes: slices by key, and a bad index refused naming the
// file, the slice and the field.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/Registry.h"
#include "engine/scene/Resources.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

fs::path WriteIndex(const testing_support::TempDir& dir, const std::string& json) {
    const fs::path p = dir.path() / "Sheet.sheet.json";
    std::ofstream(p) << json;
    return p;
}

TEST(SpriteSheet, KeysDropFolderAndExtension) {
    testing_support::TempDir dir;
    const auto file = WriteIndex(dir, R"({"image": "Sheet.png", "width": 64, "height": 32, "sprites": [
        {"name": "ui/ButtonStart.png", "x": 0, "y": 0, "w": 32, "h": 32},
        {"name": "Quest1", "x": 32, "y": 0, "w": 32, "h": 16}]})");
    const auto sheet = engine::Resources::ParseSheet("Images/Sheet", file);
    ASSERT_EQ(sheet->sprites.size(), 2u);
    EXPECT_EQ(sheet->sprites[0]->name, "ButtonStart");
    EXPECT_EQ(sheet->sprites[1]->name, "Quest1");
    EXPECT_EQ(sheet->sprites[1]->h, 16);
    EXPECT_EQ(sheet->image, dir.path() / "Sheet.png");
}

TEST(SpriteSheet, BadIndexesAreRefused) {
    struct Case {
        std::string json;
        std::string expected;
    };
    const Case cases[] = {
        {"{", "Images/Sheet.sheet.json: is not valid JSON"},
        {R"({"width": 4, "height": 4, "sprites": []})", "field \"image\": is missing"},
        {R"({"image": "a.png", "width": 0, "height": 4, "sprites": []})",
         "field \"width\": must be a whole number from 1 to 2147483647, found 0"},
        {R"({"image": "a.png", "width": 4294967300, "height": 4, "sprites": []})",
         "field \"width\": must be a whole number from 1 to 2147483647, found 4294967300"},
        {R"({"image": "a.png", "width": 4, "height": 18446744073709551615, "sprites": []})",
         "field \"height\": must be a whole number from 1 to 2147483647, found 18446744073709551615"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 2}]})",
         "object \"A\": field \"h\": is missing"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 3, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"x/y/w/h\": lies outside the sheet image"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 2, "h": 2},
            {"name": "A.png", "x": 2, "y": 2, "w": 2, "h": 2}]})",
         "object \"A\": field \"name\": is given twice"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0.5, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"x\": must be a whole number"},
        // The far edge of a slice past an int's range.
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 2147483000, "y": 0, "w": 1000, "h": 2}]})",
         "object \"A\": field \"x/y/w/h\": lies outside the sheet image"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0, "y": 2147483647, "w": 2, "h": 2147483647}]})",
         "object \"A\": field \"x/y/w/h\": lies outside the sheet image"},
        // Numbers that an int cannot hold, and sizes that are not sizes.
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 4294967296, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"x\": must be a whole number from 0 to 2147483647, found 4294967296"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0, "y": 18446744073709551615, "w": 2, "h": 2}]})",
         "object \"A\": field \"y\": must be a whole number from 0 to 2147483647, found 18446744073709551615"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0, "y": 0, "w": -2, "h": 2}]})",
         "object \"A\": field \"w\": must be a whole number from 1 to 2147483647, found -2"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 2, "h": 0}]})",
         "object \"A\": field \"h\": must be a whole number from 1 to 2147483647, found 0"},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 2, "h": "tall"}]})",
         "object \"A\": field \"h\": must be a whole number from 1 to 2147483647, found \"tall\""},
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "Images/Sheet.sheet.json: nests deeper than 256 levels of arrays and objects, at line 1"},
    };
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        try {
            engine::Resources::ParseSheet("Images/Sheet", WriteIndex(dir, c.json));
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const engine::SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_LT(std::string(e.what()).size(), 300u);
        }
    }
}

TEST(SpriteSheet, TextIsCheckedAsItsFileWouldBe) {
    const auto sheet = engine::Resources::ParseSheetText(
        "Images/Sheet", R"({"image": "Sheet.png", "width": 8, "height": 8, "sprites": [{"name": "A", "x": 4, "y": 4, "w": 4, "h": 4}]})",
        "/assets/Images");
    EXPECT_EQ(sheet->image, fs::path("/assets/Images/Sheet.png"));
    EXPECT_EQ(sheet->sprites.at(0)->x, 4);
    try {
        engine::Resources::ParseSheetText(
            "Images/Sheet", R"({"image": "a.png", "width": 8, "height": 8, "sprites": [{"name": "A", "x": 5, "y": 4, "w": 4, "h": 4}]})",
            "/assets/Images");
        ADD_FAILURE() << "accepted";
    } catch (const engine::SceneError& e) {
        EXPECT_EQ(std::string(e.what()), "Images/Sheet.sheet.json: object \"A\": field \"x/y/w/h\": lies outside the sheet image");
    }
}

TEST(SpriteSheet, MissingSheetAndClipYieldNoneAndOneLogLine) {
    testing_support::TestWorld w;
    EXPECT_EQ(w.engine().resources().LoadSheet("Images/Nothing"), nullptr);
    EXPECT_EQ(w.engine().resources().LoadClip("Sounds/SE/nothing"), nullptr);
    const auto logs = w.journal().Logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("Images/Nothing"), std::string::npos);
    EXPECT_NE(logs[1].find("Sounds/SE/nothing"), std::string::npos);
}

}  // namespace
