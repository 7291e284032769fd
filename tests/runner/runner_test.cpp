// The headless runner from script to journal: commands, events and exit codes.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "app/Headless.h"
#include "runner/Script.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

using testing_support::RunResult;
using testing_support::RunScript;

// SplitLine cuts one script line into words and undoes the escapes inside quotes, and ParseScript
// applies the line rules on top: comments and blank lines yield no command. The second argument of
// SplitLine is the number of the line in the script.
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
    // Three ways to misuse quotes: one that is not closed, an escape that is not known, and text
    // straight after a closing quote. The last must not be joined into the word ab.
    for (const char* bad : {"type \"open", R"(type "bad \q")", "type \"a\"b"}) {
        EXPECT_THROW(runner::SplitLine(bad, 3), runner::ScriptError) << bad;
    }
    const auto script = runner::ParseScript("# comment\n\nframes 2\n   # indented comment\nquit\n");
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[0].line, 3);
    EXPECT_EQ(script[1].name, "quit");
}

// Push calls and scene changes are gathered into one list, so the test pins their order relative
// to each other: the four calls fall after BootScene is entered and before TitleScene is.
TEST(Runner, BootToTitleWritesPushCallsInOrderThenTheScene) {
    const RunResult r = RunScript("until-scene TitleScene 600\nprefs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> order;
    for (const auto& e : r.journal) {
        // The lookups below and in the searches further down index a const event by key, which is
        // undefined in nlohmann::json for a missing key. A malformed event therefore has to end
        // the test here.
        ASSERT_TRUE(e.contains("f") && e.contains("ev"));
        if (e["ev"] == "push") order.push_back(e["call"]);
        if (e["ev"] == "scene") order.push_back("scene:" + e["name"].get<std::string>());
    }
    const std::vector<std::string> expected = {"scene:BootScene", "startInit", "setNotificationOpenedHandler",
                                               "endInit", "setInFocusDisplaying", "scene:TitleScene"};
    // The whole list is compared, so an extra call or a scene entered twice fails as much as a
    // missing one.
    EXPECT_EQ(order, expected);
    const auto& start = *std::find_if(r.journal.begin(), r.journal.end(), [](const auto& e) { return e["ev"] == "push"; });
    ASSERT_EQ(start["args"].size(), 1u);
    // The content of the argument is left open and just its length is pinned.
    EXPECT_EQ(start["args"][0].get<std::string>().size(), 36u);
    // Events of other kinds, such as scene, have no call key. value() with a default gives an
    // empty string for them, where indexing would not be allowed.
    const auto& focus = *std::find_if(r.journal.begin(), r.journal.end(),
                                      [](const auto& e) { return e.value("call", "") == "setInFocusDisplaying"; });
    EXPECT_EQ(focus["args"], nlohmann::json::array({2}));
    // prefs is the last command of the script, so its event must be the last in the journal.
    EXPECT_EQ(r.journal.back()["ev"], "prefs");
    EXPECT_TRUE(r.journal.back()["values"].is_object());
}

// The prefs commands serve as time stamps: their events carry the frame number and take no frame
// themselves. The second stamp is thus 10 + 30 = 40, and a wait that ran one frame too many would
// show as 41.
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

// Objects that outlive the change from BootScene must stand in the dump beside those of the
// current scene. The limit of until-scene is left out here, so it is optional.
TEST(Runner, DumpShowsTheTreeOfSceneAndSurvivors) {
    const RunResult r = RunScript("until-scene TitleScene\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& dump = r.journal.back();
    ASSERT_EQ(dump["ev"], "dump");
    EXPECT_EQ(dump["scene"], "TitleScene");
    std::vector<std::string> roots;
    // Just the top level is collected: a survivor that ended up as the child of another object
    // would not be found.
    for (const auto& n : dump["tree"]) roots.push_back(n["name"]);
    for (const char* survivor : {"AdController", "VideoScript", "BlackOut", "Sound"}) {
        EXPECT_NE(std::find(roots.begin(), roots.end(), survivor), roots.end()) << survivor;
    }
    // An inactive object must still be listed, with its flag off. The component list is compared
    // as an array, so the order of the components counts too.
    for (const auto& n : dump["tree"]) {
        if (n["name"] == "BlackOut") {
            EXPECT_FALSE(n["active"].get<bool>());
            EXPECT_EQ(n["components"], nlohmann::json::array({"SpriteRenderer", "BlackOutController"}));
        }
    }
}

// The first node named `name` in a dump's tree, or null.
const nlohmann::json* FindNode(const nlohmann::json& nodes, const std::string& name) {
    // Depth first, a node before its children, so with equal names the one met first in that order
    // wins. The result points into the caller's document and is valid as long as that document is
    // alive and unchanged.
    for (const auto& n : nodes) {
        if (n["name"] == name) return &n;
        if (const nlohmann::json* found = FindNode(n["children"], name)) return found;
    }
    return nullptr;
}

// Three dumps are compared: before the composition, during it, and after an empty compose has
// ended it. The placeholder goes from shown to hidden and back, while the text of the field stays
// empty throughout.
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
        // The pointers are followed below, so a node that was not found must end the test at this
        // point.
        ASSERT_NE(placeholder, nullptr);
        ASSERT_NE(field, nullptr);
        shown.push_back((*placeholder)["active"].get<bool>());
        typed.push_back((*field)["field"].get<std::string>());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(typed, (std::vector<std::string>{"", "", ""})) << "a composition is not typed text";
}

// Exactly one line on standard error, holding `message`.
void ExpectOneLineError(const std::string& err, const std::string& message) {
    EXPECT_NE(err.find(message), std::string::npos) << "got: " << err;
    // One newline in total, and the check below that it is the last character, together mean a
    // single complete line; either check alone would accept text after the newline or several
    // lines.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(!err.empty() && err.back() == '\n') << err;
    // An argument is shown by a short prefix, never whole.
    EXPECT_LT(err.size(), 300u) << err;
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
        {"until-scene MapScene 5\n", "script line 1: until-scene \"MapScene\": not reached within 5 frames"},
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

// These cases stress how the message is built rather than which command fails: whatever bytes an
// argument holds, the error must stay one short, readable line.
TEST(Runner, BadArgumentsExitWithTwoAndTheTrueReasonOnOneLine) {
    testing_support::TempDir dir;
    // A plain file used below as if it were a folder, so that a path through it cannot be created.
    const fs::path file = dir.path() / "file";
    std::ofstream(file) << "x";
    struct Case {
        std::string script;
        std::string message;
    };
    // Escapes are doubled for C++: the script holds a backslash and an n, the splitter makes a
    // newline of them, and the message must turn it back into \n. After a bad backslash a whole
    // UTF-8 character is shown as it is, but the lone byte 81 as \x81. For wait, 10000000 frames
    // at 60 a second are 166666.67 s, hence 166666; 200000 s would need 12000000 frames.
    const Case cases[] = {
        // Control characters and stray bytes of an argument are shown as
        // escapes, so that the error stays one line.
        {"tap \"a\\nb\"\n", "script line 1: tap: no active object named \"a\\nb\""},
        {"frames \"1\\n2\"\n", "script line 1: frames: \"1\\n2\" is not a whole number"},
        {"\"fro\\nb\"\n", "script line 1: unknown command \"fro\\nb\""},
        {"until-scene \"Map\\nScene\" 1\n", "script line 1: until-scene \"Map\\nScene\": not reached within 1 frames"},
        {"ad-event \"Banner\\nAdClicked\"\n", "script line 1: ad-event \"Banner\\nAdClicked\": no such event"},
        {"ad-policy video \"a\\nb\"\n", "script line 1: ad-policy: unknown kind or outcome \"video a\\nb\""},
        {"tap \"a\x01\tb\"\n", "script line 1: tap: no active object named \"a\\x01\\tb\""},
        {"type \"\\\xe3\x81\xad\"\n", "script line 1: unknown escape: a backslash before \"\xe3\x81\xad\""},
        {"type \"\\\x81\"\n", "script line 1: unknown escape: a backslash before \"\\x81\""},
        {"tap " + std::string(5000, 'x') + "\n", "script line 1: tap: no active object named \"xxxxxxxx"},
        // A scene name is a name in the scene folder, not a path to some
        // other file.
        {"load-scene ../Prefabs/BlackOut\n",
         "script line 1: load-scene: no scene named \"../Prefabs/BlackOut\" (a scene name has no folder part)"},
        // The file of a picture must be one that can be written.
        {"shot \"\"\n", "script line 1: shot: a file name is needed"},
        {"shot \"" + dir.path().string() + "\"\n", "script line 1: shot: \"" + dir.path().string() + "\" is a folder"},
        {"shot \"" + (dir.path() / "new/").string() + "\"\n",
         "script line 1: shot: \"" + (dir.path() / "new/").string() + "\" is a folder"},
        {"shot \"" + (file / "a.png").string() + "\"\n",
         "script line 1: shot: cannot write \"" + (file / "a.png").string() + "\": \"" + file.string() +
             "\" is not a folder"},
        {"shot \"" + (file / "sub/a.png").string() + "\"\n",
         "script line 1: shot: cannot write \"" + (file / "sub/a.png").string() + "\": \"" + file.string() +
             "\" is not a folder"},
        // Longer than the most frames a wait may run: said at once, with the
        // true reason.
        {"wait 200000\n", "script line 1: wait: \"200000\" is longer than the longest wait, 166666 s (10000000 frames)"},
    };
    for (const Case& c : cases) {
        // One script holds a name of 5000 characters, so the trace is cut to keep a failure
        // readable.
        SCOPED_TRACE(c.script.substr(0, 80));
        const RunResult r = RunScript(c.script);
        EXPECT_EQ(r.status, 2);
        ExpectOneLineError(r.err, "nekonazo: " + c.message);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "new")) << "a refused shot makes no folder";
}

// The run's own files and folders: a script, journal, data folder, asset
// folder or start scene that cannot be used is refused before the game runs,
// with exit status 2 and one line naming the option and the path. A scene
// file that is a scene but damaged stays a failure of the game (status 1,
// BadSceneDataIsAFailure).
TEST(Runner, PathsThatCannotBeUsedExitWithTwoOnOneLine) {
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "folder";
    const fs::path file = dir.path() / "file";
    const fs::path script = dir.path() / "s.txt";
    fs::create_directories(folder);
    std::ofstream(file) << "x";
    std::ofstream(script) << "frames 1\n";
    // An asset folder of its own: a scene to boot, and a template file and a
    // folder in the scene folder.
    const fs::path assets = dir.path() / "assets";
    // The folder bears the name of a scene file, so a lookup that merely asks whether the path
    // exists would take it for a scene. The call also makes Scenes itself, which the two files
    // below need.
    fs::create_directories(assets / "Scenes" / "Folder.json");
    std::ofstream(assets / "Scenes/BootScene.json") << R"({"scene": "BootScene", "objects": []})";
    // Well-formed data with an objects list but template in place of scene: it can be read, yet
    // must be refused as not a scene.
    std::ofstream(assets / "Scenes/Notes.json") << R"({"template": "Notes", "objects": [{"name": "A"}]})";
    // Quotes a path the way the messages do. It adds no escapes, so the cases with a newline in a
    // name spell out their expected text by hand.
    auto q = [](const fs::path& p) { return "\"" + p.string() + "\""; };
    struct Case {
        std::string what;
        std::function<void(app::Options&)> set;
        int status;
        std::string message;
    };
    // Each case changes one thing in options that otherwise work, apart from the scene cases,
    // which also switch to the asset folder made above. The device file has no end, so the reader
    // must stop at its size limit instead of reading until the input is over.
    const Case cases[] = {
        {"script folder", [&](app::Options& o) { o.script = folder.string(); }, 2,
         "cannot read the script " + q(folder) + ": it is a folder"},
        {"script without end", [&](app::Options& o) { o.script = "/dev/zero"; }, 2,
         "cannot read the script \"/dev/zero\": it is longer than 64 MB"},
        {"no script", [&](app::Options& o) { o.script = (dir.path() / "none.txt").string(); }, 2,
         "cannot read the script " + q(dir.path() / "none.txt") + ": No such file or directory"},
        {"script name with a newline", [&](app::Options& o) { o.script = (dir.path() / "a\nb").string(); }, 2,
         "cannot read the script \"" + dir.path().string() + "/a\\nb\": No such file or directory"},
        {"journal folder", [&](app::Options& o) { o.journal = folder.string(); }, 2,
         "cannot write the journal " + q(folder) + ": Is a directory"},
        {"journal in no folder", [&](app::Options& o) { o.journal = (dir.path() / "none/j.jsonl").string(); }, 2,
         "cannot write the journal " + q(dir.path() / "none/j.jsonl") + ": No such file or directory"},
        {"data folder is a file", [&](app::Options& o) { o.dataDir = file; }, 2,
         "--data-dir " + q(file) + " is not a folder"},
        {"data folder under a file", [&](app::Options& o) { o.dataDir = file / "sub/data"; }, 2,
         "--data-dir " + q(file / "sub/data") + ": " + q(file) + " is not a folder"},
        {"asset folder is a file", [&](app::Options& o) { o.assets = file; }, 2,
         "--assets " + q(file) + " is not a folder"},
        {"no asset folder", [&](app::Options& o) { o.assets = dir.path() / "none"; }, 2,
         "--assets " + q(dir.path() / "none") + " is not a folder"},
        {"start scene from another folder", [&](app::Options& o) { o.scene = "../Prefabs/BlackOut"; }, 2,
         "--scene: no scene named \"../Prefabs/BlackOut\" (a scene name has no folder part)"},
        {"start scene with a newline", [&](app::Options& o) { o.scene = "Title\nScene"; }, 2,
         "--scene: no scene named \"Title\\nScene\""},
        {"start scene not a scene",
         [&](app::Options& o) {
             o.assets = assets;
             o.scene = "Notes";
         },
         2, "--scene: \"Notes\" is not a scene"},
        {"load a template",
         [&](app::Options& o) {
             o.assets = assets;
             std::ofstream(script) << "frames 1\nload-scene Notes\n";
         },
         2, "script line 2: load-scene: \"Notes\" is not a scene"},
        {"load a folder",
         [&](app::Options& o) {
             o.assets = assets;
             std::ofstream(script) << "load-scene Folder\n";
         },
         2, "script line 1: load-scene: no scene named \"Folder\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases overwrite the script, so it is put back for each one. This has to come before
        // c.set, which would otherwise lose its own script, and the same goes for the options set
        // below.
        std::ofstream(script) << "frames 1\n";
        app::Options o = testing_support::TestWorld::DefaultOptions();
        o.script = script.string();
        o.journal = (dir.path() / "j.jsonl").string();
        o.dataDir = dir.path() / "data";
        c.set(o);
        std::ostringstream err;
        EXPECT_EQ(app::RunHeadless(o, err), c.status);
        ExpectOneLineError(err.str(), "nekonazo: " + c.message);
    }
    EXPECT_FALSE(fs::exists(file / "sub")) << "nothing is made under a file";
}

TEST(Runner, QuitEndsAtOnceAndPauseResumeRunsAFrame) {
    // The unknown command after quit would end a run with status 2 if it were reached; status 0
    // shows that quit stops before it.
    const RunResult r = RunScript("frames 3\npause\nresume\nquit\nfrobnicate\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const RunResult p = RunScript("frames 3\npause\nresume\nprefs\n");
    ASSERT_EQ(p.status, 0) << p.err;
    // Three frames from the first command and one from the pause and resume pair make 4.
    EXPECT_EQ(p.journal.back()["f"], 4);
}

TEST(Runner, BadSceneDataIsAFailure) {
    testing_support::TempDir assets;
    fs::create_directories(assets.path() / "Scenes");
    // The scene key is there, so the file passes as a scene, and it is the misspelt key of its
    // object that fails. That is what separates status 1 here from status 2 for a file that is not
    // a scene.
    std::ofstream(assets.path() / "Scenes/BootScene.json") << "{\"scene\": \"BootScene\", \"objects\": [{\"nme\": 1}]}";
    app::Options bad = testing_support::TestWorld::DefaultOptions();
    bad.assets = assets.path();
    const RunResult r = RunScript("frames 1\n", bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Scenes/BootScene.json"), std::string::npos) << r.err;
    // The same for a scene that the script loads.
    std::ofstream(assets.path() / "Scenes/BootScene.json") << R"({"scene": "BootScene", "objects": []})";
    // With the boot scene now in order, the failure can come just from the scene loaded by the
    // script. The options still point at the same folder, so they are used again as they are.
    std::ofstream(assets.path() / "Scenes/Broken.json") << R"({"scene": "Broken", "objects": [{"nme": 1}]})";
    const RunResult l = RunScript("load-scene Broken\n", bad);
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.err.find("Scenes/Broken.json"), std::string::npos) << l.err;
}

}  // namespace

namespace {

// Valid forms go together in one script, since it must run to its end. Faulty ones get a script
// each, because the first error ends a run and would hide those after it.
TEST(Runner, AdCommandsCheckTheirArguments) {
    EXPECT_EQ(RunScript("ad-policy video skip\nad-policy interstitial fail\n"
                        "ad-event RewardedVideoAdRewarded 1 coins\nad-event InterstitialAdShowFail 509 \"no fill\"\n"
                        "ad-event RewardedVideoAvailabilityChanged true\nad-event BannerAdClicked\n")
                  .status,
              0);
    // Several of these mirror a valid line above: the two arguments of the reward event swapped,
    // yes in place of true, and an argument for an event that was accepted without one.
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
    // The folder pictures does not exist yet, so the command must make it before it writes the
    // file.
    const fs::path file = dir.path() / "pictures" / "title.png";
    app::Options o = testing_support::TestWorld::DefaultOptions();
    o.screenW = 540;
    o.screenH = 960;
    const RunResult r = RunScript("until-scene TitleScene\nshot \"" + file.string() + "\"\n", o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just to the end of the picture size: 8 of signature, 4 of chunk length, 4 of
    // chunk type, then width at offset 16 and height at offset 20. A shorter or absent file ends
    // the test at the read below.
    std::string head(24, '\0');
    ASSERT_TRUE(in.read(head.data(), 24));
    EXPECT_EQ(head.substr(1, 3), "PNG");
    // Width and height stand big-endian in the header chunk.
    auto be32 = [&](size_t at) {
        // The casts keep bytes from 128 up positive where char is signed. 960 is stored as 0, 0,
        // 3, 192, that is 3 * 256 + 192; without the cast 192 would become -64 and its sign bits
        // would swamp the result.
        return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_EQ(be32(16), 540u);
    EXPECT_EQ(be32(20), 960u);
}

}  // namespace
