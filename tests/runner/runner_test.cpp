// The headless runner from script to journal: commands, events and exit codes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/Headless.h"
#include "runner/Script.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

using testing_support::RunResult;
using testing_support::RunScript;

TEST(ScriptSyntax, SplitsQuotedArgumentsWithEscapes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"tap ButtonStart", {"tap", "ButtonStart"}},
        {"  type   \"two words\"  ", {"type", "two words"}},
        {R"(type "say \"にゃ\" \\ \n")", {"type", "say \"にゃ\" \\ \n"}},
        {"type \"\"", {"type", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(runner::SplitLine(c.line, 1), c.words) << c.line;
    for (const char* bad : {"type \"open", R"(type "bad \q")", "type \"a\"b"}) {
        EXPECT_THROW(runner::SplitLine(bad, 3), runner::ScriptError) << bad;
    }
    const auto script = runner::ParseScript("# comment\n\nframes 2\n   # indented comment\nquit\n");
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[0].line, 3);
    EXPECT_EQ(script[1].name, "quit");
}

TEST(Runner, BootToTitleWritesPushCallsInOrderThenTheScene) {
    const RunResult r = RunScript("until-scene TitleScene 600\nprefs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> order;
    for (const auto& e : r.journal) {
        ASSERT_TRUE(e.contains("f") && e.contains("ev"));
        if (e["ev"] == "push") order.push_back(e["call"]);
        if (e["ev"] == "scene") order.push_back("scene:" + e["name"].get<std::string>());
    }
    const std::vector<std::string> expected = {"scene:BootScene", "startInit", "setNotificationOpenedHandler",
                                               "endInit", "setInFocusDisplaying", "scene:TitleScene"};
    EXPECT_EQ(order, expected);
    const auto& start = *std::find_if(r.journal.begin(), r.journal.end(), [](const auto& e) { return e["ev"] == "push"; });
    ASSERT_EQ(start["args"].size(), 1u);
    EXPECT_EQ(start["args"][0].get<std::string>().size(), 36u);
    const auto& focus = *std::find_if(r.journal.begin(), r.journal.end(),
                                      [](const auto& e) { return e.value("call", "") == "setInFocusDisplaying"; });
    EXPECT_EQ(focus["args"], nlohmann::json::array({2}));
    EXPECT_EQ(r.journal.back()["ev"], "prefs");
    EXPECT_TRUE(r.journal.back()["values"].is_object());
}

TEST(Runner, FramesAndWaitKeepExactTime) {
    const RunResult r = RunScript("frames 10\nprefs\nwait 0.5\nprefs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint64_t> at;
    for (const auto& e : r.journal) {
        if (e["ev"] == "prefs") at.push_back(e["f"]);
    }
    // 0.5 s of game time is 30 frames at 1/60 s.
    EXPECT_EQ(at, (std::vector<uint64_t>{10, 40}));
}

TEST(Runner, DumpShowsTheTreeOfSceneAndSurvivors) {
    const RunResult r = RunScript("until-scene TitleScene\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& dump = r.journal.back();
    ASSERT_EQ(dump["ev"], "dump");
    EXPECT_EQ(dump["scene"], "TitleScene");
    std::vector<std::string> roots;
    for (const auto& n : dump["tree"]) roots.push_back(n["name"]);
    for (const char* survivor : {"AdController", "VideoScript", "BlackOut", "Sound"}) {
        EXPECT_NE(std::find(roots.begin(), roots.end(), survivor), roots.end()) << survivor;
    }
    for (const auto& n : dump["tree"]) {
        if (n["name"] == "BlackOut") {
            EXPECT_FALSE(n["active"].get<bool>());
            EXPECT_EQ(n["components"], nlohmann::json::array({"SpriteRenderer", "BlackOutController"}));
        }
    }
}

// The first node named `name` in a dump's tree, or null.
const nlohmann::json* FindNode(const nlohmann::json& nodes, const std::string& name) {
    for (const auto& n : nodes) {
        if (n["name"] == name) return &n;
        if (const nlohmann::json* found = FindNode(n["children"], name)) return found;
    }
    return nullptr;
}

TEST(Runner, ACompositionHidesTheAnswerFieldsPlaceholderUntilItEnds) {
    const RunResult r = RunScript(
        "until-scene TitleScene\nload-scene GameScene\nframes 3\ndump\ncompose こたえ\ndump\ncompose \"\"\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<bool> shown;
    std::vector<std::string> typed;
    for (const auto& e : r.journal) {
        if (e["ev"] != "dump") continue;
        const nlohmann::json* placeholder = FindNode(e["tree"], "Placeholder");
        const nlohmann::json* field = FindNode(e["tree"], "InputField");
        ASSERT_NE(placeholder, nullptr);
        ASSERT_NE(field, nullptr);
        shown.push_back((*placeholder)["active"].get<bool>());
        typed.push_back((*field)["field"].get<std::string>());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(typed, (std::vector<std::string>{"", "", ""})) << "a composition is not typed text";
}

TEST(Runner, ScriptErrorsExitWithTwoNamingTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"frames 1\nfrobnicate\n", "script line 2: unknown command \"frobnicate\""},
        {"frames -3\n", "script line 1: frames: \"-3\" is not a whole number"},
        {"frames\n", "script line 1: frames takes 1 argument(s), got 0"},
        {"until-scene TitleScene 600\ntap NoSuchButton\n", "script line 2: tap: no active object named \"NoSuchButton\""},
        {"until-scene MapScene 5\n", "script line 1: until-scene MapScene: not reached within 5 frames"},
        {"pause\nframes 1\n", "script line 2: frames while the application is in the background"},
        {"resume\n", "script line 1: resume: not in the background"},
        {"shot\n", "script line 1: shot takes 1 argument(s), got 0"},
        {"load-scene NoScene\n", "script line 1: load-scene: no scene named \"NoScene\""},
        {"wait x\n", "script line 1: wait: \"x\" is not a number"},
        {"type \"open\n", "script line 1: a quoted argument is not closed"},
        {"until-scene TitleScene\ncompose ね\n", "script line 2: compose: no active text-entry field"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunScript(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(Runner, QuitEndsAtOnceAndPauseResumeRunsAFrame) {
    const RunResult r = RunScript("frames 3\npause\nresume\nquit\nfrobnicate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const RunResult p = RunScript("frames 3\npause\nresume\nprefs\n");
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.journal.back()["f"], 4);
}

TEST(Runner, MissingScriptOrBadSceneDataIsAFailure) {
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.script = "/nonexistent/script.txt";
    std::ostringstream err;
    EXPECT_EQ(app::RunHeadless(o, err), 1);
    testing_support::TempDir assets;
    fs::create_directories(assets.path() / "Scenes");
    std::ofstream(assets.path() / "Scenes/BootScene.json") << "{\"scene\": \"BootScene\", \"objects\": [{\"nme\": 1}]}";
    app::Options bad = testing_support::TestWorld::DefaultOptions();
    bad.assets = assets.path();
    const RunResult r = RunScript("frames 1\n", bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Scenes/BootScene.json"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(Runner, AdCommandsCheckTheirArguments) {
    EXPECT_EQ(RunScript("ad-policy video skip\nad-policy interstitial fail\n"
                        "ad-event RewardedVideoAdRewarded 1 coins\nad-event InterstitialAdShowFail 509 \"no fill\"\n"
                        "ad-event RewardedVideoAvailabilityChanged true\nad-event BannerAdClicked\n")
                  .status,
              0);
    for (const char* bad : {"ad-policy video maybe\n", "ad-policy banner show\n", "ad-event NoSuchEvent\n",
                            "ad-event BannerAdClicked extra\n", "ad-event RewardedVideoAdRewarded coins 1\n",
                            "ad-event RewardedVideoAvailabilityChanged yes\n"}) {
        EXPECT_EQ(RunScript(bad).status, 2) << bad;
    }
}

}  // namespace

namespace {

TEST(Runner, ShotWritesAPictureOfTheScreen) {
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "pictures" / "title.png";
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.screenW = 540;
    o.screenH = 960;
    const RunResult r = RunScript("until-scene TitleScene\nshot \"" + file.string() + "\"\n", o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(file, std::ios::binary);
    std::string head(24, '\0');
    ASSERT_TRUE(in.read(head.data(), 24));
    EXPECT_EQ(head.substr(1, 3), "PNG");
    // Width and height stand big-endian in the header chunk.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_EQ(be32(16), 540u);
    EXPECT_EQ(be32(20), 960u);
}

}  // namespace
