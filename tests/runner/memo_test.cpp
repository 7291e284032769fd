// The memo and the zoom of the riddle picture, driven through the runner as a
// player would: strokes drawn with the memo on, the answer field and buttons
// still working meanwhile, the memo back when the riddle is shown again, a
// bad memo file set aside and said, the zoom by wheel, pinch and double tap,
// the pan, and the commands' argument checks.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Headless.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::RunScript;

// Riddle 7 open on the phone's screen (1080 x 1920), where its picture lies
// from (204, 344) to (876, 1016), origin top-left.
const std::string kToRiddle7 =
    "until-scene TitleScene\npref-set OpenStage 7\npref-set MaxStage 50\nload-scene GameScene\nframes 3\n";

const nlohmann::json* Find(const nlohmann::json& nodes, const std::string& name) {
    for (const nlohmann::json& n : nodes) {
        if (n["name"] == name) return &n;
        if (const nlohmann::json* c = Find(n["children"], name)) return c;
    }
    return nullptr;
}

// The picture's surface and the memo as the last dump shows them.
struct Shown {
    nlohmann::json surface;
    nlohmann::json memo;
};

Shown LastDump(const RunResult& r) {
    Shown s;
    for (const nlohmann::json& e : r.journal) {
        if (e["ev"] != "dump") continue;
        const nlohmann::json* picture = Find(e["tree"], "Image");
        const nlohmann::json* manager = Find(e["tree"], "GameManager");
        s.surface = picture != nullptr ? picture->value("surface", nlohmann::json()) : nlohmann::json();
        s.memo = manager != nullptr ? manager->value("memo", nlohmann::json()) : nlohmann::json();
    }
    return s;
}

app::Options WithData(const fs::path& data) {
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.dataDir = data;
    return o;
}

TEST(Memo, StrokesAreDrawnKeptPerRiddleAndComeBackWhileTheScreenWorksOn) {
    testing_support::TempDir data;
    const RunResult r = RunScript(kToRiddle7 +
                                      "tap ButtonMemo\n"
                                      "drag 300 500 400 560 500 600\n"
                                      "tap MemoInk2\n"
                                      "drag 320 900 760 900\n"
                                      "dump\n"
                                      // With the memo on, the answer field and its button work.
                                      "tap InputField\ntype ねずみ\ntap ButtonAnswer\nuntil-scene ResultScene\n",
                                  WithData(data.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    const Shown s = LastDump(r);
    ASSERT_TRUE(s.surface.is_object());
    EXPECT_EQ(s.memo["riddle"], 7);
    EXPECT_EQ(s.memo["drawing"], true);
    EXPECT_EQ(s.memo["tool"], "MemoInk2");
    const nlohmann::json& strokes = s.surface["strokes"];
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0]["points"].size(), 3u);
    EXPECT_EQ(strokes[1]["points"].size(), 2u);
    // Picture coordinates: (300, 500) is (96, 156) of the 672-pixel picture.
    EXPECT_NEAR(strokes[0]["points"][0][0].get<double>(), 96.0 / 672.0, 1e-3);
    EXPECT_NEAR(strokes[0]["points"][0][1].get<double>(), 156.0 / 672.0, 1e-3);
    EXPECT_NE(strokes[0]["color"], strokes[1]["color"]) << "the second ink";
    EXPECT_TRUE(fs::exists(data.path() / "memo-7.json"));

    // The riddle shown again after an answer (right or wrong, the result
    // screen leaves the memo alone): the memo is back, the mode is off;
    // another riddle has a memo of its own.
    const RunResult again = RunScript(kToRiddle7 + "dump\n", WithData(data.path()));
    ASSERT_EQ(again.status, 0) << again.err;
    const Shown back = LastDump(again);
    EXPECT_EQ(back.surface["strokes"], strokes);
    EXPECT_EQ(back.memo["drawing"], false);
    const RunResult other = RunScript(
        "until-scene TitleScene\npref-set OpenStage 8\npref-set MaxStage 50\nload-scene GameScene\nframes 3\ndump\n",
        WithData(data.path()));
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(LastDump(other).memo["riddle"], 8);
    EXPECT_TRUE(LastDump(other).surface["strokes"].empty());
}

TEST(Memo, EraserUndoClearAndOffAgain) {
    const RunResult r = RunScript(kToRiddle7 +
                                      "tap ButtonMemo\n"
                                      "drag 300 500 700 500\n"
                                      "drag 300 800 700 800\n"
                                      "tap MemoEraser\n"
                                      "drag 500 480 500 520\n"
                                      "dump\n"
                                      "tap MemoUndo\n"
                                      "dump\n"
                                      "tap MemoClear\n"
                                      "dump\n"
                                      "tap ButtonMemo\n"
                                      // Off again: a press on the picture draws nothing.
                                      "drag 300 600 700 600\n"
                                      "dump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<size_t> counts;
    for (const nlohmann::json& e : r.journal) {
        if (e["ev"] == "dump") counts.push_back((*Find(e["tree"], "Image"))["surface"]["strokes"].size());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 0, 0}));
    EXPECT_EQ(LastDump(r).memo["drawing"], false);
}

TEST(Memo, ABadMemoFileIsSetAsideAndSaidAndTheRiddleGoesOn) {
    testing_support::TempDir data;
    const std::string bad = R"({"format":"document","content":{"riddle":7,"strokes":[{"color":[1,0,0],"points":[[0,0]]}]}})";
    std::ofstream(data.path() / "memo-7.json") << bad;
    const RunResult r = RunScript(kToRiddle7 + "tap ButtonMemo\ndrag 300 500 400 500\ndump\n", WithData(data.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> said;
    for (const nlohmann::json& e : r.journal) {
        if (e["ev"] == "log" && e["text"].get<std::string>().find("memo-7.json") != std::string::npos) {
            said.push_back(e["text"]);
        }
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("memo-7.json is damaged (\"strokes\": stroke 1: \"color\" is not four numbers from 0 to 1)"),
              std::string::npos)
        << said[0];
    EXPECT_NE(said[0].find("set aside as memo-7.json.damaged-1"), std::string::npos) << said[0];
    EXPECT_TRUE(fs::exists(data.path() / "memo-7.json.damaged-1"));
    EXPECT_EQ(LastDump(r).surface["strokes"].size(), 1u) << "a new memo";
}

TEST(Zoom, WheelPinchDoubleTapAndPanWithinTheLimits) {
    const RunResult r = RunScript(kToRiddle7 +
                                      "wheel 540 680 1\ndump\n"
                                      "pinch 540 680 100\ndump\n"
                                      "drag 540 680 700 680\ndump\n"
                                      "wheel 540 680 -40\ndump\n"
                                      "tap-at 400 500\ntap-at 400 500\ndump\n"
                                      "tap-at 400 500\ntap-at 400 500\ndump\n"
                                      // Beside the picture the wheel zooms nothing.
                                      "wheel 60 1200 3\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> views;
    for (const nlohmann::json& e : r.journal) {
        if (e["ev"] == "dump") views.push_back((*Find(e["tree"], "Image"))["surface"]);
    }
    ASSERT_EQ(views.size(), 7u);
    EXPECT_NEAR(views[0]["zoom"].get<double>(), 1.25, 1e-4);
    EXPECT_NEAR(views[1]["zoom"].get<double>(), 4.0, 1e-4) << "no closer than 4x";
    // At 4x about the middle the view starts at 0.375; a drag of 160 pixels
    // to the right of a 672-pixel picture moves it back by 160 / 672 / 4.
    EXPECT_NEAR(views[1]["origin"][0].get<double>(), 0.375, 1e-3);
    EXPECT_NEAR(views[2]["origin"][0].get<double>(), 0.375 - 160.0 / 672.0 / 4.0, 1e-3);
    EXPECT_NEAR(views[2]["origin"][1].get<double>(), 0.375, 1e-3);
    EXPECT_NEAR(views[3]["zoom"].get<double>(), 1.0, 1e-4) << "no further than all of it";
    EXPECT_EQ(views[3]["origin"], nlohmann::json::array({0.0, 0.0}));
    EXPECT_NEAR(views[4]["zoom"].get<double>(), 2.0, 1e-4) << "a double tap zooms in";
    EXPECT_NEAR(views[5]["zoom"].get<double>(), 1.0, 1e-4) << "and another back out";
    EXPECT_NEAR(views[6]["zoom"].get<double>(), 1.0, 1e-4);
}

TEST(Zoom, CommandsCheckTheirArguments) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"drag 1 2\n", "script line 1: drag takes 2 to 1000 points (X Y pairs), got 2 argument(s)"},
        {"drag 1 2 3\n", "script line 1: drag takes 2 to 1000 points (X Y pairs), got 3 argument(s)"},
        {"drag 1 2 3 x\n", "script line 1: drag: \"x\" is not a whole number from -100000 to 100000"},
        {"pinch 1 2\n", "script line 1: pinch takes 3 argument(s), got 2"},
        {"pinch 1 2 x\n", "script line 1: pinch: \"x\" is not a factor above 0 and at most 100"},
        {"pinch 1 2 0\n", "script line 1: pinch: \"0\" is not a factor above 0 and at most 100"},
        {"pinch 1 2 101\n", "script line 1: pinch: \"101\" is not a factor above 0 and at most 100"},
        {"wheel 1 2 1000\n", "script line 1: wheel: \"1000\" is not a whole number from -100 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunResult r = RunScript(c.script);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
