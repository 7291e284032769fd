// The whole road: tests/road/whole_road.txt plays the game from an empty data
// folder to the clear screen and back to the title. The journal is held
// against the scene flow, the fader's timing, the stored values and the
// advertising, analytics and share calls the road makes on its way.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Frames from the tap that asks for a scene change to the load: the fader
// darkens in 14 frames and its finish action loads the scene.
constexpr uint64_t kFadeOutFrames = 14;
// The clear screen's end animation, in frames at 60 per second.
constexpr uint64_t kEndAnimationFrames = 270;

struct Road {
    int status = -1;
    std::string err;
    std::vector<json> journal;
};

// The script runs once for all tests of this file: it plays some 8000 frames.
const Road& RunRoad() {
    static const Road road = [] {
        Road r;
        testing_support::TempDir dir;
        app::Options o = testing_support::TestWorld::DefaultOptions();
        o.script = NEKONAZO_ROAD_SCRIPT;
        o.journal = (dir.path() / "journal.jsonl").string();
        o.dataDir = dir.path() / "data";
        std::ostringstream err;
        r.status = app::RunHeadless(o, err);
        r.err = err.str();
        std::ifstream in(o.journal);
        std::string line;
        while (std::getline(in, line)) r.journal.push_back(json::parse(line));
        return r;
    }();
    return road;
}

class WholeRoad : public ::testing::Test {
protected:
    void SetUp() override {
        const Road& r = RunRoad();
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.journal.empty());
    }
    static const std::vector<json>& Journal() { return RunRoad().journal; }

    static std::vector<json> Of(const std::string& ev) {
        std::vector<json> out;
        for (const json& e : Journal()) {
            if (e["ev"] == ev) out.push_back(e);
        }
        return out;
    }
    static std::vector<json> AdCalls(const std::string& sdk, const std::string& call) {
        std::vector<json> out;
        for (const json& e : Of("ad")) {
            if (e["sdk"] == sdk && e["call"] == call) out.push_back(e);
        }
        return out;
    }
    // The scene loaded at frame `f` (a scene event belongs to its new scene).
    static std::string SceneAt(uint64_t f) {
        std::string name;
        for (const json& e : Of("scene")) {
            if (e["f"].get<uint64_t>() > f) break;
            name = e["name"];
        }
        return name;
    }
    // Index of the scene visit (0 for the boot scene) that frame `f` falls in.
    static size_t VisitAt(uint64_t f) {
        size_t visit = 0;
        const auto scenes = Of("scene");
        for (size_t i = 0; i < scenes.size(); ++i) {
            if (scenes[i]["f"].get<uint64_t>() <= f) visit = i;
        }
        return visit;
    }
};

// ------------------------------------------------------------ the flow

using Scenes = std::vector<std::string>;

// Riddles `from` to `to` played straight on: each riddle screen leads to its
// result, whose next button leads to the following riddle.
Scenes Riddles(int from, int to) {
    Scenes s;
    for (int n = from; n <= to; ++n) {
        s.push_back("GameScene");
        s.push_back("ResultScene");
    }
    return s;
}

Scenes Concat(std::initializer_list<Scenes> parts) {
    Scenes all;
    for (const Scenes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The road of the script through the scene-flow table.
Scenes ExpectedScenes() {
    return Concat({
        // Boot, the first title; with "ShowOpeningManga" unset the start button
        // opens the opening story, whose fifth next leads to the map.
        {"BootScene", "TitleScene", "MangaScene", "MapScene"},
        // Riddle 1: a wrong answer, the result's retry, the hint screen and back,
        // then the right answer.
        {"GameScene", "ResultScene", "GameScene", "HintScene", "GameScene", "ResultScene"},
        // Riddle 2: the hint screen with the skipped video, back, the answer.
        {"GameScene", "HintScene", "GameScene", "ResultScene"},
        Riddles(3, 5),
        // Chapter page 1 by its map button; the map's title button; the start
        // button now leads to the map.
        {"MangaScene", "MapScene", "TitleScene", "MapScene"},
        Riddles(6, 10),
        // Chapter page 2 by its map button; riddle 3 replayed through the retry
        // popup; its result's map button; the third title; the map.
        {"MangaScene", "MapScene", "GameScene", "ResultScene", "MapScene", "TitleScene", "MapScene"},
        // Chapter pages 3 to 9 by their next-quest buttons.
        Riddles(11, 15), {"MangaScene"},
        Riddles(16, 20), {"MangaScene"},
        Riddles(21, 25), {"MangaScene"},
        Riddles(26, 30), {"MangaScene"},
        Riddles(31, 35), {"MangaScene"},
        Riddles(36, 40), {"MangaScene"},
        Riddles(41, 45), {"MangaScene"},
        // Riddle 50's next leads to the ending, the ending to the clear screen,
        // whose top button leads to the title.
        Riddles(46, 50), {"MangaScene", "ClearScene", "TitleScene"},
    });
}

long Count(const Scenes& s, const std::string& name) { return std::count(s.begin(), s.end(), name); }

// Every sheet and sound a screen of the road asks for is in the build.
TEST_F(WholeRoad, NoScreenMissesASheetOrASound) {
    std::set<std::string> missing;
    for (const json& e : Of("log")) {
        const std::string text = e.value("text", "");
        if (text.rfind("Resources: no ", 0) == 0) missing.insert(text);
    }
    EXPECT_EQ(missing, std::set<std::string>{});
}

TEST_F(WholeRoad, ScenesFollowTheFlow) {
    Scenes got;
    for (const json& e : Of("scene")) got.push_back(e["name"]);
    const Scenes expected = ExpectedScenes();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "scene event " << i;
    // Nine chapter pages, the opening and the ending.
    EXPECT_EQ(Count(expected, "MangaScene"), 11);
    // Fifty riddles, one of them answered wrong once and one replayed.
    EXPECT_EQ(Count(expected, "ResultScene"), 52);
}

// The fader: a change asked for in frame C loads its scene at C + 14. The game
// makes no journal event of its own for the fader, so the check goes by the
// cause. Every handler that changes the scene plays the tap effect "pyoko" in
// the tap's frame, except the answer check, which is silent; for those the
// script writes a `prefs` event right after the answer tap, stamped with the
// frame after it (C + 1). A load without the fader would come in the tap's own
// frame, with no such cause 14 frames before it.
TEST_F(WholeRoad, EveryChangeAfterTheBootIsCoveredByTheFader) {
    const auto scenes = Of("scene");
    ASSERT_GE(scenes.size(), 3u);
    std::multimap<uint64_t, std::string> pyoko;
    for (const json& e : Of("se")) {
        if (e["name"] == "pyoko") pyoko.emplace(e["f"].get<uint64_t>(), "pyoko");
    }
    std::vector<uint64_t> markers;
    for (const json& e : Of("prefs")) markers.push_back(e["f"]);
    // The boot scene and the title it opens are the start, not a change.
    for (size_t i = 2; i < scenes.size(); ++i) {
        const uint64_t f = scenes[i]["f"];
        ASSERT_GT(f, kFadeOutFrames);
        const uint64_t cause = f - kFadeOutFrames;
        if (scenes[i]["name"] == "ResultScene") {
            EXPECT_NE(std::find(markers.begin(), markers.end(), cause + 1), markers.end())
                << "ResultScene at " << f << " has no answer tap at " << cause;
        } else {
            EXPECT_EQ(pyoko.count(cause), 1u) << scenes[i]["name"] << " at " << f << " has no tap at " << cause;
        }
        // Nothing else was loaded while the fader darkened.
        EXPECT_GE(f - scenes[i - 1]["f"].get<uint64_t>(), kFadeOutFrames) << "scene event " << i;
    }
}

// ------------------------------------------------------------ stored values

TEST_F(WholeRoad, StoredValuesAtTheEnd) {
    const json& last = Journal().back();
    ASSERT_EQ(last["ev"], "prefs");
    const Scenes flow = ExpectedScenes();
    const json expected = {
        // The first map writes these; the map's later openings leave them.
        {"Init", 1},
        {"MaxStage", 50},
        {"ShowOpeningManga", 1},
        // Raised by each right answer to the highest open riddle, up to 50.
        {"OpenStage", 50},
        // Set by the next button after riddle 50; only the map clears it, and
        // the road does not come back to the map after the ending.
        {"GameClear", 1},
        // Raised by every set-up of the title.
        {"PlayCount", Count(flow, "TitleScene")},
        // The hint screen sets it, the title clears it; the road ends on a title.
        {"IsHint", 0},
        // Both hints of riddle 1; riddle 2's skipped video opened nothing.
        {"HintFirstOpen_1", 1},
        {"HintSecondOpen_1", 1},
        {"TutorialFinish", 1},
        // The riddle screen cleared the pause after the third return; a reward
        // clears it as well.
        {"pause", 0},
        // Written 0 by each rewarded video.
        {"showHintCount", 0},
        // The interstitial on riddle 1 set it to 0 before any result; every
        // opening of the result screen since took one off.
        {"PausedCount", -Count(flow, "ResultScene")},
    };
    EXPECT_EQ(last["values"], expected) << last["values"].dump();
}

TEST_F(WholeRoad, OpenStageRisesOneRiddleAtATime) {
    std::vector<int> values;
    for (const json& e : Of("pref")) {
        if (e["key"] != "OpenStage") continue;
        values.push_back(e["value"]);
        // The first value comes from the first map, the others from results.
        EXPECT_EQ(SceneAt(e["f"]), values.size() == 1 ? "MapScene" : "ResultScene") << e.dump();
    }
    std::vector<int> expected;
    for (int n = 1; n <= 50; ++n) expected.push_back(n);
    EXPECT_EQ(values, expected);
}

TEST_F(WholeRoad, OneWrongAnswerAndFiftyOneRightOnes) {
    long hazure = 0, answer = 0;
    for (const json& e : Of("se")) {
        if (e["name"] == "hazure") ++hazure;
        if (e["name"] == "answer") ++answer;
        if (e["name"] == "hazure" || e["name"] == "answer") {
            EXPECT_EQ(SceneAt(e["f"]), "ResultScene");
        }
    }
    EXPECT_EQ(hazure, 1);
    EXPECT_EQ(answer, 51);
    // The wrong one is the first result of the road.
    for (const json& e : Of("se")) {
        if (e["name"] == "hazure" || e["name"] == "answer") {
            EXPECT_EQ(e["name"], "hazure");
            break;
        }
    }
}

// ------------------------------------------------------------ advertising

TEST_F(WholeRoad, ThreeReturnsFromTheBackgroundBringOneInterstitial) {
    const auto pauses = AdCalls("mediation", "onApplicationPause");
    ASSERT_EQ(pauses.size(), 6u);
    for (size_t i = 0; i < pauses.size(); ++i) {
        EXPECT_EQ(pauses[i]["args"], json::array({i % 2 == 0})) << i;
        EXPECT_EQ(SceneAt(pauses[i]["f"]), "GameScene");
    }
    const auto shown = AdCalls("mediation", "showInterstitial");
    ASSERT_EQ(shown.size(), 1u);
    // The riddle screen's first frame after the third return, on the same visit.
    EXPECT_EQ(shown[0]["f"], pauses[5]["f"]);
    EXPECT_EQ(VisitAt(shown[0]["f"]), VisitAt(pauses[0]["f"]));
    // The first two returns leave the count at 1 and 2, not above 2.
    for (const json& e : Of("pref")) {
        if (e["key"] == "PausedCount" && e["f"].get<uint64_t>() < pauses[5]["f"].get<uint64_t>()) {
            EXPECT_LE(e["value"].get<int>(), 2) << e.dump();
        }
    }
}

TEST_F(WholeRoad, RewardedVideosOpenTheHintsOfRiddleOneOnly) {
    const auto videos = AdCalls("mediation", "showRewardedVideo");
    ASSERT_EQ(videos.size(), 3u);
    for (const json& v : videos) EXPECT_EQ(SceneAt(v["f"]), "HintScene");
    // Two on the first visit of the hint screen, the skipped one on the second.
    EXPECT_EQ(VisitAt(videos[0]["f"]), VisitAt(videos[1]["f"]));
    EXPECT_NE(VisitAt(videos[1]["f"]), VisitAt(videos[2]["f"]));

    std::vector<json> hints;
    for (const json& e : Of("analytics")) {
        if (e["event"] == "HintFirst" || e["event"] == "HintSecond") hints.push_back(e);
    }
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0]["event"], "HintFirst");
    EXPECT_EQ(hints[0]["params"], json({{"HintFirst", 1}}));
    EXPECT_EQ(hints[1]["event"], "HintSecond");
    EXPECT_EQ(hints[1]["params"], json({{"HintSecond", 1}}));
    // Each hint opens 5 s after its video was asked for, when the reward comes.
    EXPECT_GE(hints[0]["f"].get<uint64_t>(), videos[0]["f"].get<uint64_t>() + 300);
    EXPECT_LT(hints[0]["f"].get<uint64_t>(), videos[1]["f"].get<uint64_t>());
    EXPECT_GE(hints[1]["f"].get<uint64_t>(), videos[1]["f"].get<uint64_t>() + 300);

    std::vector<std::string> hintKeys;
    for (const json& e : Of("pref")) {
        const std::string key = e["key"];
        if (key.rfind("Hint", 0) == 0 && key != "IsHint") hintKeys.push_back(key);
    }
    EXPECT_EQ(hintKeys, (std::vector<std::string>{"HintFirstOpen_1", "HintSecondOpen_1"}));
}

TEST_F(WholeRoad, TheFullScreenSpotComesOnTitlesOneTwoAndFourTheReviewOnTheThird) {
    const auto scenes = Of("scene");
    std::vector<size_t> titles;
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i]["name"] == "TitleScene") titles.push_back(i);
    }
    ASSERT_EQ(titles.size(), 4u);
    std::map<size_t, int> spots;
    for (const json& e : AdCalls("network", "showFullScreen")) {
        const size_t visit = VisitAt(e["f"]);
        EXPECT_EQ(scenes[visit]["name"], "TitleScene") << e.dump();
        ++spots[visit];
    }
    EXPECT_GE(spots[titles[0]], 1);
    EXPECT_GE(spots[titles[1]], 1);
    // The third showing offers the review popup instead (the script's tap on
    // its "later" button would be a script error without it).
    EXPECT_EQ(spots[titles[2]], 0);
    EXPECT_GE(spots[titles[3]], 1);
}

// ------------------------------------------------------------ the clear screen and the links

TEST_F(WholeRoad, ClearScreenRefusesTheTopButtonUntilItsAnimationEnds) {
    const auto scenes = Of("scene");
    const size_t clear = scenes.size() - 2;
    ASSERT_EQ(scenes[clear]["name"], "ClearScene");
    // The script taps the top button 1 s into the animation and again after it.
    EXPECT_GE(scenes[clear + 1]["f"].get<uint64_t>() - scenes[clear]["f"].get<uint64_t>(),
              kEndAnimationFrames + kFadeOutFrames);
    std::vector<json> clears;
    for (const json& e : Of("analytics")) {
        if (e["event"] == "Clear") clears.push_back(e);
    }
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]["f"], scenes[clear]["f"].get<uint64_t>() + 1);
}

TEST_F(WholeRoad, SharesAndLinks) {
    const auto shares = Of("share");
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(SceneAt(shares[0]["f"]), "ResultScene");
    EXPECT_EQ(shares[0]["text"], "1問目解けたにゃ〜！みんなもやってみるにゃ！\n#ポルカ堂\n");
    EXPECT_EQ(SceneAt(shares[1]["f"]), "ClearScene");
    EXPECT_EQ(shares[1]["text"],
              "この名探偵が50問解いてやったにゃ…！チョロいもんだにゃ！みんなもやってみるにゃ〜！\n#ポルカ堂\n");
    for (const json& s : shares) {
        EXPECT_TRUE(s["url"].is_string());
        EXPECT_NE(s["image"].get<std::string>().find("data"), std::string::npos) << s.dump();
    }

    const auto urls = Of("url");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(SceneAt(urls[0]["f"]), "TitleScene");
    EXPECT_NE(urls[0]["url"].get<std::string>().find("privacy"), std::string::npos) << urls[0].dump();
    EXPECT_EQ(SceneAt(urls[1]["f"]), "ClearScene");
    EXPECT_NE(urls[1]["url"].get<std::string>().find("play.google.com/store/apps"), std::string::npos)
        << urls[1].dump();
    long reviews = 0;
    for (const json& e : Of("analytics")) {
        if (e["event"] == "OnClickButtonReview") {
            ++reviews;
            EXPECT_EQ(e["f"], urls[1]["f"]);
        }
    }
    EXPECT_EQ(reviews, 1);
}

}  // namespace
