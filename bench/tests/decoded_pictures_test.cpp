// Reading the window's decoded-picture lines and the journal's scene events
// into the window road benchmark's table.

#include "bench/decoded_pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::LineKind;

// Checks the reading of decoded-picture lines and their summary per scene. Three tests give
// ParseDecodedLine literal lines, one test for each outcome: Decoded with its figures, Other, and
// Malformed with its reason. The rest read scene loads with ScenesEntered, and two of them pass
// those loads with the window's output to SummarisePictures, then ask LargestEntries for the
// biggest pictures. The tests share no state: each opens its fixtures or builds its streams anew.
TEST(DecodedPictures, ReadsGoodLines) {
    struct Case {
        const char* line;
        const char* scene;
        long total;
        std::vector<std::pair<std::string, long>> entries;
        // One flag does for the whole list, since the scaled copies can only come last: every
        // earlier entry must have scaledCopies false, and with the flag off so must the last.
        bool lastIsScaled;
    };
    // The totals match the entries, as in 16384 + 16 = 16400, or lie within the rounding: the last
    // line says 5 KiB for entries that add up to 3, a gap of 2 where three entries allow 3. Empty
    // parentheses make a good line without entries, and a carriage return at the end is no part of
    // the last entry.
    const Case cases[] = {
        {"decoded pictures after TitleScene: 16400 KiB (Images/Title_Texture#0 16384 KiB, scaled copies 16 KiB)",
         "TitleScene", 16400, {{"Images/Title_Texture#0", 16384}, {"scaled copies", 16}}, true},
        {"decoded pictures after GameScene: 20480 KiB (Images/GameUI_Texture#0 4096 KiB, Images/Quest1_Texture#12 "
         "16384 KiB)",
         "GameScene", 20480, {{"Images/GameUI_Texture#0", 4096}, {"Images/Quest1_Texture#12", 16384}}, false},
        {"decoded pictures after MapScene: 0 KiB ()", "MapScene", 0, {}, false},
        {"decoded pictures after MapScene: 0 KiB (scaled copies 0 KiB)\r", "MapScene", 0, {{"scaled copies", 0}}, true},
        // Each entry rounded on its own: the total may differ by one KiB an entry.
        {"decoded pictures after A: 5 KiB (S#0 1 KiB, S#1 1 KiB, scaled copies 1 KiB)", "A", 5,
         {{"S#0", 1}, {"S#1", 1}, {"scaled copies", 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const bench::ParsedLine p = bench::ParseDecodedLine(c.line);
        // Stops here on a line that did not parse, printing the parser's reason, as its figures
        // would mean nothing.
        ASSERT_EQ(p.kind, LineKind::Decoded) << p.why;
        EXPECT_EQ(p.line.scene, c.scene);
        EXPECT_EQ(p.line.totalKib, c.total);
        // Must hold before the loop, which indexes both lists by the same i.
        ASSERT_EQ(p.line.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(p.line.entries[i].name, c.entries[i].first);
            EXPECT_EQ(p.line.entries[i].kib, c.entries[i].second);
            EXPECT_EQ(p.line.entries[i].scaledCopies, c.lastIsScaled && i + 1 == c.entries.size());
        }
    }
}

// A line is judged only once it opens with the fixed words. A leading space, "before" in place of
// "after" or the words cut short give Other and not Malformed, so the program's ordinary output is
// not reported as broken.
TEST(DecodedPictures, PassesOverOtherLines) {
    for (const char* line : {"", "Tester VideoStart", "decoded pictures", "decoded pictures before TitleScene: 1 KiB ()",
                             " decoded pictures after TitleScene: 0 KiB ()"}) {
        EXPECT_EQ(bench::ParseDecodedLine(line).kind, LineKind::Other) << line;
    }
}

TEST(DecodedPictures, TellsWhyALineIsMalformed) {
    struct Case {
        const char* line;
        const char* why;
    };
    // Most lines break one rule and keep the others: with the scaled copies first, 16 + 10 is
    // still the 26 of the total, so only the order is at fault. A number too large for the type is
    // refused like a word. The sum may be off by 1 KiB an entry, so 99999 against a single 16384
    // fails, and with no entries the total has to be 0.
    const Case cases[] = {
        {"decoded pictures after TitleScene 10 KiB ()", "no \": \""},
        {"decoded pictures after : 10 KiB ()", "no scene name"},
        {"decoded pictures after Title Scene: 10 KiB ()", "no scene name"},
        {"decoded pictures after TitleScene: 10 KiB", "no \"TOTAL KiB (\""},
        {"decoded pictures after TitleScene: ten KiB ()", "the total is not a whole number"},
        {"decoded pictures after TitleScene: -5 KiB ()", "the total is not a whole number"},
        {"decoded pictures after TitleScene: 99999999999999999999999 KiB ()", "the total is not a whole number"},
        {"decoded pictures after TitleScene: 10 KiB (Images/Title_Texture#0 10 KiB", "do not end with \")\""},
        {"decoded pictures after TitleScene: 10 KiB (Images/Title_Texture 10 KiB)", "names no SHEET#PAGE"},
        {"decoded pictures after TitleScene: 10 KiB (Images/Title_Texture#x 10 KiB)", "names no SHEET#PAGE"},
        {"decoded pictures after TitleScene: 10 KiB (#0 10 KiB)", "names no SHEET#PAGE"},
        {"decoded pictures after TitleScene: 10 KiB (Images/Title_Texture#0 10 MiB)", "is not NAME N KiB"},
        {"decoded pictures after TitleScene: 10 KiB (Images/Title_Texture#0 1.5 KiB)", "is not NAME N KiB"},
        {"decoded pictures after TitleScene: 10 KiB (Images/Title_Texture#0 10 KiB, )", "an empty entry at the end"},
        {"decoded pictures after TitleScene: 26 KiB (scaled copies 16 KiB, Images/Title_Texture#0 10 KiB)",
         "an entry after the scaled copies"},
        {"decoded pictures after TitleScene: 99999 KiB (Images/Title_Texture#0 16384 KiB)",
         "the total 99999 KiB is not the sum of the entries, 16384 KiB"},
        {"decoded pictures after TitleScene: 16 KiB ()", "the total 16 KiB is not the sum of the entries, 0 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const bench::ParsedLine p = bench::ParseDecodedLine(c.line);
        EXPECT_EQ(p.kind, LineKind::Malformed);
        // Looks for the reason as a part of the message, so the parser may put more words around
        // it.
        EXPECT_NE(p.why.find(c.why), std::string::npos) << p.why;
    }
}

TEST(DecodedPictures, ReadsTheScenesOfAJournal) {
    std::ifstream journal(BENCH_TEST_FIXTURES "/window_journal.jsonl");
    // A fixture that did not open would otherwise look like a journal without scenes.
    ASSERT_TRUE(journal);
    // One name for each load, in order and with repeats kept: GameScene twice running is two
    // loads, and the summary's entered counts rest on that.
    const std::vector<std::string> expected = {"BootScene", "TitleScene", "MangaScene", "GameScene", "GameScene",
                                               "TitleScene"};
    EXPECT_EQ(bench::ScenesEntered(journal), expected);
}

TEST(DecodedPictures, SummarisesARoadPerScene) {
    std::ifstream journal(BENCH_TEST_FIXTURES "/window_journal.jsonl");
    std::ifstream output(BENCH_TEST_FIXTURES "/window_output.txt");
    ASSERT_TRUE(journal && output);
    const bench::RoadPictures road = bench::SummarisePictures(bench::ScenesEntered(journal), output);
    // The good lines only, 2 + 1 + 2 + 1 over the rows below. The malformed GameScene line is
    // listed apart and is not among that scene's 2.
    EXPECT_EQ(road.decodedLines, 6);
    ASSERT_EQ(road.malformed.size(), 1u);
    EXPECT_EQ(road.malformed[0].first, "decoded pictures after GameScene: 99 KiB (Images/GameUI_Texture#0 4096 KiB)");

    struct Row {
        const char* scene;
        int entered, lines;
        // -1 stands for a scene without any line, 0 for one whose line reported nothing decoded.
        long maxKib;
        // The two largest entries, biggest first. MangaScene's two make 8192 of its 8256 KiB, so
        // the smaller ones are left out; the total still has them.
        const char* largest;
    };
    // In the order first entered; a scene with lines but no load comes last.
    const Row rows[] = {
        {"BootScene", 1, 0, -1, ""},
        {"TitleScene", 2, 2, 16400, "Images/Title_Texture#0 16384, scaled copies 16"},
        {"MangaScene", 1, 1, 8256, "Images/Manga_Texture#0 4096, Images/Manga_Texture#1 4096"},
        {"GameScene", 2, 2, 24640, "Images/Quest1_Texture#0 16384, Images/GameUI_Texture#0 4096"},
        {"GalleryScene", 0, 1, 0, ""},
    };
    ASSERT_EQ(road.scenes.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].scene);
        const bench::SceneFigures& f = road.scenes[i];
        EXPECT_EQ(f.scene, rows[i].scene);
        EXPECT_EQ(f.entered, rows[i].entered);
        EXPECT_EQ(f.lines, rows[i].lines);
        EXPECT_EQ(f.maxKib, rows[i].maxKib);
        EXPECT_EQ(bench::LargestEntries(f, 2), rows[i].largest);
    }
}

// Today's window writes no such lines: the table has its loads and no figures.
TEST(DecodedPictures, SummarisesARoadWithoutLines) {
    std::istringstream journal("{\"f\":1,\"ev\":\"scene\",\"name\":\"TitleScene\"}\n");
    // Neither line opens with the fixed words, so they count neither as decoded nor as malformed.
    std::istringstream output("Tester VideoStart\nステージ____1\n");
    const bench::RoadPictures road = bench::SummarisePictures(bench::ScenesEntered(journal), output);
    EXPECT_EQ(road.decodedLines, 0);
    EXPECT_TRUE(road.malformed.empty());
    ASSERT_EQ(road.scenes.size(), 1u);
    EXPECT_EQ(road.scenes[0].entered, 1);
    // The load alone makes the row, and its maximum stays at the mark for no figure.
    EXPECT_EQ(road.scenes[0].maxKib, -1);
    // Asking for more entries than there are gives what there is, here an empty text.
    EXPECT_EQ(bench::LargestEntries(road.scenes[0], 3), "");
}

}  // namespace
