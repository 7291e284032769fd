// Sprite-sheet indexes: slices by key, and a bad index refused naming the
// file, the slice and the field.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/Registry.h"
#include "engine/scene/Resources.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// The file name is fixed, so a second call in the same directory overwrites the first index. The
// directory must outlive the returned path's use.
fs::path WriteIndex(const testing_support::TempDir& dir, const std::string& json) {
    const fs::path p = dir.path() / "Sheet.sheet.json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // index is whole on disk before the parser opens it.
    std::ofstream(p) << json;
    return p;
}

// "ui/ButtonStart.png" loses its folder and its ending, while "Quest1" has neither and stays as it
// is. The slices keep the order of the index.
TEST(SpriteSheet, KeysDropFolderAndExtension) {
    testing_support::TempDir dir;
    const auto file = WriteIndex(dir, R"({"image": "Sheet.png", "width": 64, "height": 32, "sprites": [
        {"name": "ui/ButtonStart.png", "x": 0, "y": 0, "w": 32, "h": 32},
        {"name": "Quest1", "x": 32, "y": 0, "w": 32, "h": 16}]})");
    const auto sheet = engine::Resources::ParseSheet("Images/Sheet", file);
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(sheet->sprites.size(), 2u);
    EXPECT_EQ(sheet->sprites[0]->name, "ButtonStart");
    EXPECT_EQ(sheet->sprites[1]->name, "Quest1");
    EXPECT_EQ(sheet->sprites[1]->h, 16);
    ASSERT_EQ(sheet->pages.size(), 1u);
    // The image is looked for beside the index file, not under the folder named in the key
    // "Images/Sheet".
    EXPECT_EQ(sheet->pages[0].image, dir.path() / "Sheet.png");
    // The single-image form becomes a sheet of one page, so its slices are on page 0.
    EXPECT_EQ(sheet->sprites[1]->page, 0);
}

// Each case must throw a SceneError whose message holds the expected piece. An exception of
// another type is not caught here and fails the test.
TEST(SpriteSheet, BadIndexesAreRefused) {
    struct Case {
        std::string json;
        std::string expected;
    };
    // The large numbers are picked so that narrowing them would hide the fault: 4294967300 is 2^32
    // + 4 and would become a valid width of 4, and 4294967296 would become an x of 0. The far
    // edges are picked the same way: 2147483000 + 1000 is past 2147483647, and a sum wrapped to a
    // negative would seem to lie inside a sheet 4 wide. "A" and "A.png" clash because both give
    // the key "A".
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
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const engine::SceneError& e) {
            // A search, not an equality: the expected piece may leave out the file name in front
            // and any detail behind it.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            // The message must stay short whatever the input. The deeply nested case is over
            // 200,000 characters long, so a message quoting the index would fail here.
            EXPECT_LT(std::string(e.what()).size(), 300u);
        }
    }
}

// Both slices end exactly on their page's edge, which is allowed: A at 40 + 24 = 64 across, B at
// 60 + 40 = 100 down. B would not fit the first page, 32 high, so it must be measured against its
// own.
TEST(SpriteSheet, PagesAndTheSpritesOnThem) {
    const auto sheet = engine::Resources::ParseSheetText("Images/Sheet", R"({"pages": [
        {"image": "Sheet.png", "width": 64, "height": 32}, {"image": "Sheet.1.png", "width": 8, "height": 100}],
        "sprites": [{"name": "A", "x": 40, "y": 0, "w": 24, "h": 32},
                    {"name": "B", "page": 1, "x": 0, "y": 60, "w": 8, "h": 40}]})",
                                                         "/assets/Images");
    ASSERT_EQ(sheet->pages.size(), 2u);
    // With text there is no index file to stand beside, so page images are joined to the folder
    // passed as the last argument.
    EXPECT_EQ(sheet->pages[1].image, fs::path("/assets/Images/Sheet.1.png"));
    EXPECT_EQ(sheet->pages[1].width, 8);
    EXPECT_EQ(sheet->pages[1].height, 100);
    // A sprite without a page is on the first.
    EXPECT_EQ(sheet->sprites.at(0)->page, 0);
    EXPECT_EQ(sheet->sprites.at(1)->page, 1);
}

TEST(SpriteSheet, BadPagesAreRefused) {
    struct Case {
        std::string json;
        std::string expected;
    };
    // Each page is larger than the other in one direction, so measuring a slice against the wrong
    // page gives the wrong answer. The outer braces are left out, and each case adds them together
    // with its sprites.
    const std::string two = R"("pages": [{"image": "a.png", "width": 8, "height": 8}, {"image": "b.png", "width": 4, "height": 16}])";
    // Page numbers run from 0 to one less than the count, so 2 is already too high for two pages.
    // 4294967297 is 2^32 + 1 and would pass as page 1 if narrowed. Of the slices, x 3 + 2 = 5 fits
    // a width of 8 but not 4, and y 10 + 2 = 12 fits a height of 16 but not 8.
    const Case cases[] = {
        {R"({"pages": [], "sprites": []})", "field \"pages\": must be a list of pages"},
        {R"({"pages": {"image": "a.png"}, "sprites": []})", "field \"pages\": must be a list of pages"},
        {R"({"pages": [3], "sprites": []})", "object \"pages[0]\": must be an object"},
        {R"({"pages": [{"width": 4, "height": 4}], "sprites": []})", "object \"pages[0]\": field \"image\": is missing"},
        {R"({"pages": [{"image": 7, "width": 4, "height": 4}], "sprites": []})",
         "object \"pages[0]\": field \"image\": must be a file name"},
        {R"({"pages": [{"image": "a.png", "width": 4, "height": 4}, {"image": "b.png", "width": 0, "height": 4}], "sprites": []})",
         "object \"pages[1]\": field \"width\": must be a whole number from 1 to 2147483647, found 0"},
        {R"({"pages": [{"image": "a.png", "width": 4, "height": 4294967300}], "sprites": []})",
         "object \"pages[0]\": field \"height\": must be a whole number from 1 to 2147483647, found 4294967300"},
        // One image or pages, never both.
        {R"({"image": "a.png", "pages": [{"image": "a.png", "width": 4, "height": 4}], "sprites": []})",
         "field \"image\": cannot stand beside \"pages\""},
        {R"({"width": 4, "pages": [{"image": "a.png", "width": 4, "height": 4}], "sprites": []})",
         "field \"width\": cannot stand beside \"pages\""},
        // A sprite's page, and its rectangle on that page.
        {"{" + two + R"(, "sprites": [{"name": "A", "page": 2, "x": 0, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"page\": must be a page of the sheet, from 0 to 1, found 2"},
        {"{" + two + R"(, "sprites": [{"name": "A", "page": -1, "x": 0, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"page\": must be a page of the sheet, from 0 to 1, found -1"},
        {"{" + two + R"(, "sprites": [{"name": "A", "page": "1", "x": 0, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"page\": must be a page of the sheet, from 0 to 1, found \"1\""},
        {"{" + two + R"(, "sprites": [{"name": "A", "page": 4294967297, "x": 0, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"page\": must be a page of the sheet, from 0 to 1, found 4294967297"},
        // Inside the first page, outside the second (4 wide).
        {"{" + two + R"(, "sprites": [{"name": "A", "page": 1, "x": 3, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"x/y/w/h\": lies outside its page image (1)"},
        // Inside the second page (16 high), outside the first.
        {"{" + two + R"(, "sprites": [{"name": "A", "x": 0, "y": 10, "w": 2, "h": 2}]})",
         "object \"A\": field \"x/y/w/h\": lies outside its page image (0)"},
        // Whether it is opaque, said as a truth value.
        {"{" + two + R"(, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 2, "h": 2, "opaque": 1}]})",
         "object \"A\": field \"opaque\": must be true or false, found 1"},
        // The single-image form has one page.
        {R"({"image": "a.png", "width": 4, "height": 4, "sprites": [{"name": "A", "page": 1, "x": 0, "y": 0, "w": 2, "h": 2}]})",
         "object \"A\": field \"page\": must be a page of the sheet, from 0 to 0, found 1"},
    };
    for (const Case& c : cases) {
        try {
            engine::Resources::ParseSheetText("Images/Sheet", c.json, "/assets/Images");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const engine::SceneError& e) {
            // Stricter than the search in BadIndexesAreRefused: the expected piece must follow the
            // file name directly, so a fault of the sheet itself cannot be reported under some
            // object.
            EXPECT_NE(std::string(e.what()).find("Images/Sheet.sheet.json: " + c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(SpriteSheet, TextIsCheckedAsItsFileWouldBe) {
    const auto sheet = engine::Resources::ParseSheetText(
        "Images/Sheet", R"({"image": "Sheet.png", "width": 8, "height": 8, "sprites": [{"name": "A", "x": 4, "y": 4, "w": 4, "h": 4}]})",
        "/assets/Images");
    EXPECT_EQ(sheet->pages.at(0).image, fs::path("/assets/Images/Sheet.png"));
    // The slice ends at 4 + 4 = 8, the full size of the image, and is accepted.
    EXPECT_EQ(sheet->sprites.at(0)->x, 4);
    // A slice that does not mention "opaque" counts as not opaque.
    EXPECT_FALSE(sheet->sprites.at(0)->opaque);
    const auto opaque = engine::Resources::ParseSheetText(
        "Images/Sheet", R"({"image": "Sheet.png", "width": 8, "height": 8, "sprites": [{"name": "A", "x": 4, "y": 4, "w": 4, "h": 4, "opaque": true}]})",
        "/assets/Images");
    EXPECT_TRUE(opaque->sprites.at(0)->opaque);
    try {
        // One pixel further than the accepted slice: 5 + 4 = 9 is past the width of 8.
        engine::Resources::ParseSheetText(
            "Images/Sheet", R"({"image": "a.png", "width": 8, "height": 8, "sprites": [{"name": "A", "x": 5, "y": 4, "w": 4, "h": 4}]})",
            "/assets/Images");
        ADD_FAILURE() << "accepted";
    } catch (const engine::SceneError& e) {
        // The whole message is compared. Its file name is built from the key plus ".sheet.json",
        // though no file was read, and the single-image form speaks of "the sheet image" instead
        // of a numbered page.
        EXPECT_EQ(std::string(e.what()), "Images/Sheet.sheet.json: object \"A\": field \"x/y/w/h\": lies outside the sheet image");
    }
}

// Unlike a malformed index, a missing resource is no exception: the caller gets a null pointer and
// must check it.
TEST(SpriteSheet, MissingSheetAndClipYieldNoneAndOneLogLine) {
    testing_support::TestWorld w;
    EXPECT_EQ(w.engine().resources().LoadSheet("Images/Nothing"), nullptr);
    EXPECT_EQ(w.engine().resources().LoadClip("Sounds/SE/nothing"), nullptr);
    const auto logs = w.journal().Logs();
    // Two in total, so neither load logs twice and setting up the world adds no line of its own.
    // The order follows the calls, sheet first.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("Images/Nothing"), std::string::npos);
    EXPECT_NE(logs[1].find("Sounds/SE/nothing"), std::string::npos);
}

}  // namespace
