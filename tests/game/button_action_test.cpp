// Button press effects: kind 0 shrinks the button by 10 with "pyoko" on the
// press and returns on the release, kinds 1 to 3 swap to the pushed picture
// of the quest sheets and back, all under the guards of the press and
// release events. Times are frames at 60 per second: both tweens take 12.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "data/UserData.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "input/ButtonAction.h"
#include "input/ClickEvent.h"
#include "screens/GameManager.h"
#include "tests/game/ScreenWorld.h"

namespace {

namespace fs = std::filesystem;
using engine::PointerEventKind;
using game::ButtonAction;
using game::GameManager;
using game_test::ScreenWorld;
using Strings = std::vector<std::string>;

// The picture-button sprites the tests add to the quest sheets.
const Strings kFirstSheetButtons = {"DetailWitchQuest_Button", "DetailWitchQuest_ButtonPush"};
const Strings kSecondSheetButtons = {"DetailWoodBoxQuest_Button12", "DetailWoodBoxQuest_Button12Push",
                                     "DetailWoodBoxQuest_Button3", "DetailWoodBoxQuest_Button3Push",
                                     "DetailLampQuest_Lamp", "DetailLampQuest_LampPush"};

// Adds `names` as small slices to the sheet index `file`.
void AddSprites(const fs::path& file, const Strings& names) {
    nlohmann::json sheet;
    {
        std::ifstream in(file);
        in >> sheet;
    }
    int x = 0;
    for (const std::string& n : names) {
        sheet["sprites"].push_back({{"name", n}, {"x", x}, {"y", 0}, {"w", 8}, {"h", 8}});
        x += 8;
    }
    game_test::WriteText(file, sheet.dump(1));
}

void WithButtonSprites(const fs::path& assets) {
    AddSprites(assets / "Images/Quest1_Texture.sheet.json", kFirstSheetButtons);
    AddSprites(assets / "Images/Quest2_Texture.sheet.json", kSecondSheetButtons);
}

struct Fields {
    int actionType = 0;
    float scale = 100.0f;
    std::string buttonName;
    int buttonNumber = 0;
};

class ButtonActionTest : public ::testing::Test {
protected:
    ButtonActionTest() : s(game_test::PlayScreens(WithButtonSprites)) {}
    void SetUp() override { s.Boot(); }

    // A button that survives scene loads, with a picture at rest and its
    // transform at `fields.scale`, made inside a frame as a scene makes it:
    // the fields are set before the component wakes. Returns that frame.
    uint64_t MakeButton(const Fields& fields, const std::string& restSprite = "") {
        return s.InFrame([&] {
            engine::GameObject& o = s.e().CreateObject("PictureButton");
            s.e().DontDestroyOnLoad(o);
            o.SetActive(false);
            o.transform().localScale = {fields.scale, fields.scale, 1.0f};
            engine::Image& image = o.AddComponent<engine::Image>();
            if (!restSprite.empty()) image.sprite = Sheet(restSprite).GetSprite(restSprite);
            ButtonAction& b = o.AddComponent<ButtonAction>();
            b.actionType = fields.actionType;
            b.scale = fields.scale;
            b.buttonName = fields.buttonName;
            b.buttonNumber = fields.buttonNumber;
            o.SetActive(true);
            button = &o;
        });
    }

    const game::AtlasSprite& Sheet(const std::string& sprite) {
        LoadQuestSheets();
        const bool first = sprite.rfind("DetailWitchQuest", 0) == 0;
        return first ? *GameManager::atlasSprite1 : *GameManager::atlasSprite2;
    }

    // The riddle screen's two sheets, as its set-up loads them.
    static void LoadQuestSheets() {
        if (!GameManager::atlasSprite1) GameManager::atlasSprite1.emplace("Images/Quest1_Texture");
        if (!GameManager::atlasSprite2) GameManager::atlasSprite2.emplace("Images/Quest2_Texture");
    }

    // Delivers `kind` to the button in frame `frame`, which it runs.
    void Deliver(PointerEventKind kind, uint64_t frame) {
        ASSERT_LE(s.e().frame(), frame);
        s.RunUntilNext(frame);
        s.e().input().QueueDirect(button, kind);
        s.Frames(1);
    }

    engine::Vec3 Scale() const { return button->transform().localScale; }
    std::string SpriteName() const {
        const engine::Sprite* sp = button->GetComponent<engine::Image>()->sprite;
        return sp != nullptr ? sp->name : std::string();
    }
    // Frames of the `se` events named "pyoko" since `mark`.
    std::vector<uint64_t> PyokoFrames(size_t mark) {
        std::vector<uint64_t> out;
        for (const auto& e : s.EventsSince("se", mark)) {
            if (e.members.value("name", "") == "pyoko") out.push_back(e.f);
        }
        return out;
    }
    bool Logged(const std::string& text, size_t mark) {
        for (const auto& e : s.EventsSince("log", mark)) {
            if (e.members.value("text", "") == text) return true;
        }
        return false;
    }

    ScreenWorld s{game_test::PlayScreens()};
    engine::GameObject* button = nullptr;
};

float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

// ------------------------------------------------------------ kind 0

class ShrinkTest : public ButtonActionTest, public ::testing::WithParamInterface<float> {};

TEST_P(ShrinkTest, PressShrinksByTenWithPyokoAndReleaseReturnsEachInTwelveFrames) {
    const float rest = GetParam();
    const float pressed = rest - 10.0f;
    const uint64_t made = MakeButton(Fields{0, rest});
    const uint64_t p = made + 30;

    size_t mark = s.Mark();
    Deliver(PointerEventKind::Down, p);
    EXPECT_EQ(PyokoFrames(mark), std::vector<uint64_t>{p});
    // The tween runs from the press frame on: after frame p + k it is at (k + 1) / 12.
    for (int k = 0; k < 12; ++k) {
        if (k > 0) s.Frames(1);
        const float expected = rest + (pressed - rest) * OutQuad(static_cast<float>(k + 1) / 12.0f);
        EXPECT_NEAR(Scale().x, expected, 1e-3f) << "press frame +" << k;
        EXPECT_NEAR(Scale().y, expected, 1e-3f) << "press frame +" << k;
        EXPECT_EQ(Scale().z, 1.0f);
    }
    EXPECT_EQ(Scale().x, pressed);
    s.Frames(20);
    EXPECT_EQ(Scale().x, pressed);

    mark = s.Mark();
    const uint64_t r = p + 40;
    Deliver(PointerEventKind::Up, r);
    for (int k = 0; k < 12; ++k) {
        if (k > 0) s.Frames(1);
        const float expected = pressed + (rest - pressed) * OutQuad(static_cast<float>(k + 1) / 12.0f);
        EXPECT_NEAR(Scale().x, expected, 1e-3f) << "release frame +" << k;
        EXPECT_NEAR(Scale().y, expected, 1e-3f) << "release frame +" << k;
    }
    EXPECT_EQ(Scale().x, rest);
    EXPECT_EQ(Scale().y, rest);
    EXPECT_EQ(Scale().z, 1.0f);
    // The release is silent.
    EXPECT_TRUE(PyokoFrames(mark).empty());
}

// 100 ends at 90, not at nine tenths of 50.
INSTANTIATE_TEST_SUITE_P(RestScales, ShrinkTest, ::testing::Values(100.0f, 50.0f));

TEST_F(ButtonActionTest, ReleaseDuringThePressTweenEndsAtRest) {
    const uint64_t made = MakeButton(Fields{0, 100.0f});
    const uint64_t p = made + 30;
    Deliver(PointerEventKind::Down, p);
    const uint64_t r = p + 3;
    Deliver(PointerEventKind::Up, r);
    // The press tween ends at p + 11; the release tween runs on to r + 11.
    s.RunUntilNext(r + 11);
    EXPECT_LT(Scale().x, 100.0f);
    s.Frames(1);
    EXPECT_EQ(Scale().x, 100.0f);
    EXPECT_EQ(Scale().y, 100.0f);
    s.Frames(30);
    EXPECT_EQ(Scale().x, 100.0f);
}

struct RefusedPress {
    friend void PrintTo(const RefusedPress& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    // Frames after the button was made.
    int at = 0;
    // An accepted press this many frames before `at` (0: none).
    int earlierPress = 0;
    bool fader = false;
    std::string warning;
};

class RefusedPressTest : public ButtonActionTest, public ::testing::WithParamInterface<RefusedPress> {};

TEST_P(RefusedPressTest, IsSilentAndLeavesTheScale) {
    const RefusedPress c = GetParam();
    const uint64_t made = MakeButton(Fields{0, 100.0f});
    const uint64_t at = made + static_cast<uint64_t>(c.at);
    if (c.earlierPress > 0) {
        Deliver(PointerEventKind::Down, at - static_cast<uint64_t>(c.earlierPress));
        Deliver(PointerEventKind::Up, at - static_cast<uint64_t>(c.earlierPress) + 1);
        s.Frames(c.earlierPress - 2);
        ASSERT_EQ(Scale().x, 100.0f);
    }
    if (c.fader) {
        s.RunUntilNext(at - 5);
        s.InFrame([] { game::LayoutController::ChangeScene("TitleScene"); });
    }
    const size_t mark = s.Mark();
    Deliver(PointerEventKind::Down, at);
    EXPECT_TRUE(PyokoFrames(mark).empty());
    EXPECT_TRUE(Logged(c.warning, mark)) << c.warning;
    s.Frames(15);
    EXPECT_EQ(Scale().x, 100.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Guards, RefusedPressTest,
    ::testing::Values(RefusedPress{"FirstTapWait", 12, 0, false, "初期タップウェイト"},
                      // 0.5 s after an accepted press: kind 0 takes no chain taps.
                      RefusedPress{"ChainTap", 100, 30, false, "連続タップ防止"},
                      RefusedPress{"Fader", 100, 0, true, "ブラックアウト中のタップ防止"}),
    [](const ::testing::TestParamInfo<RefusedPress>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ kinds 1 to 3

struct PictureCase {
    friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    Fields fields;
    std::string rest;
    std::string pushed;
};

class PictureTest : public ButtonActionTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTest, PressShowsThePushedPictureReleaseTheRestOneSilentlyAndChainTapsCount) {
    const PictureCase c = GetParam();
    const uint64_t made = MakeButton(c.fields, c.rest);
    const size_t mark = s.Mark();
    const uint64_t p = made + 30;
    Deliver(PointerEventKind::Down, p);
    EXPECT_EQ(SpriteName(), c.pushed);
    Deliver(PointerEventKind::Up, p + 1);
    EXPECT_EQ(SpriteName(), c.rest);
    // A second press a sixth of a second later is taken.
    Deliver(PointerEventKind::Down, p + 10);
    EXPECT_EQ(SpriteName(), c.pushed);
    Deliver(PointerEventKind::Up, p + 11);
    EXPECT_EQ(SpriteName(), c.rest);
    s.Frames(15);
    EXPECT_EQ(Scale().x, c.fields.scale);
    EXPECT_TRUE(s.EventsSince("se", mark).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PictureTest,
    ::testing::Values(
        PictureCase{"Witch", Fields{1, 1.0f}, "DetailWitchQuest_Button", "DetailWitchQuest_ButtonPush"},
        PictureCase{"WoodBox12", Fields{2, 1.0f, "", 12}, "DetailWoodBoxQuest_Button12", "DetailWoodBoxQuest_Button12Push"},
        PictureCase{"WoodBox3", Fields{2, 1.0f, "", 3}, "DetailWoodBoxQuest_Button3", "DetailWoodBoxQuest_Button3Push"},
        PictureCase{"Named", Fields{3, 1.0f, "DetailLampQuest_Lamp"}, "DetailLampQuest_Lamp", "DetailLampQuest_LampPush"}),
    [](const ::testing::TestParamInfo<PictureCase>& i) { return std::string(i.param.name); });

TEST_F(ButtonActionTest, MissingSpriteOrSheetIsLoggedAndThePictureStays) {
    const uint64_t made = MakeButton(Fields{3, 1.0f, "DetailLampQuest_Lamp"}, "DetailLampQuest_Lamp");
    // A name the sheet does not hold.
    s.InFrame([&] { button->GetComponent<ButtonAction>()->ActionType2(99); });
    size_t mark = s.Mark();
    Deliver(PointerEventKind::Down, made + 30);
    EXPECT_TRUE(Logged("以下のspriteが見つかりません: DetailWoodBoxQuest_Button99Push", mark));
    EXPECT_EQ(SpriteName(), "DetailLampQuest_Lamp");

    // Away from the riddle screen the sheets are not loaded.
    s.InFrame([] { GameManager::atlasSprite2.reset(); });
    mark = s.Mark();
    Deliver(PointerEventKind::Up, made + 40);
    EXPECT_TRUE(Logged("ButtonAction: Images/Quest2_Texture is not loaded, DetailWoodBoxQuest_Button99 is not shown", mark));
    EXPECT_EQ(SpriteName(), "DetailLampQuest_Lamp");
}

// ------------------------------------------------------------ no effect

class NoEffectTest : public ButtonActionTest, public ::testing::WithParamInterface<int> {};

TEST_P(NoEffectTest, OtherKindsRegisterNothing) {
    MakeButton(Fields{GetParam(), 100.0f});
    EXPECT_EQ(button->GetComponent<game::OnPointerPressEvent>(), nullptr);
    EXPECT_EQ(button->GetComponent<game::OnPointerUpEvent>(), nullptr);
    EXPECT_EQ(button->GetComponent<engine::BoxCollider>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoEffectTest, ::testing::Values(4, -1));

// ------------------------------------------------------------ the scenes

// Every kind-0 button of every scene and template rests at its `scale`:
// otherwise its first release would leave it at another size.
TEST(ButtonActionScenes, KindZeroButtonsRestAtTheirScale) {
    int buttons = 0;
    for (const auto& entry : fs::recursive_directory_iterator(NEKONAZO_TEST_ASSETS)) {
        const fs::path& file = entry.path();
        if (file.extension() != ".json" || file.string().find(".sheet.") != std::string::npos) continue;
        nlohmann::json doc;
        std::ifstream in(file);
        in >> doc;
        if (!doc.is_object()) continue;
        std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
            for (const auto& c : o.value("components", nlohmann::json::array())) {
                if (c.value("type", "") != "ButtonAction" || c.value("actionType", 0) != 0) continue;
                ++buttons;
                const float scale = c.value("scale", 100.0f);
                const nlohmann::json rest = o.value("scale", nlohmann::json::array({1.0f, 1.0f, 1.0f}));
                EXPECT_EQ(rest[0].get<float>(), scale) << file << " " << o.value("name", "");
                EXPECT_EQ(rest[1].get<float>(), scale) << file << " " << o.value("name", "");
                EXPECT_GT(scale - 10.0f, 0.0f) << file << " " << o.value("name", "");
            }
            for (const auto& child : o.value("children", nlohmann::json::array())) walk(child);
        };
        for (const auto& root : doc.value("objects", nlohmann::json::array())) walk(root);
    }
    EXPECT_GT(buttons, 0);
}

// The answer button of the riddle screen: "pyoko" on the press, before the
// check, and the check still leads to the result.
TEST(ButtonActionScenes, AnswerButtonShrinksWithPyokoAndStillSubmits) {
    ScreenWorld s(game_test::PlayScreens());
    s.Boot();
    game::UserData::nowStage = 1;
    s.Enter("GameScene");
    s.Frames(20);
    engine::GameObject* answer = s.e().Find("ButtonAnswer");
    ASSERT_NE(answer, nullptr);
    const size_t mark = s.Mark();
    s.e().input().QueueDirect(answer, PointerEventKind::Down);
    s.Frames(1);
    EXPECT_EQ(s.Names("se", mark), Strings{"pyoko"});
    s.Frames(11);
    EXPECT_EQ(answer->transform().localScale.x, 90.0f);
    EXPECT_EQ(s.e().sceneName(), "GameScene");
    s.e().input().QueueDirect(answer, PointerEventKind::Up);
    s.e().input().QueueDirect(answer, PointerEventKind::Click);
    ASSERT_TRUE(s.RunUntil([&] { return s.e().sceneName() == "ResultScene"; }));
    EXPECT_EQ(s.Names("scene", mark), Strings{"ResultScene"});
}

}  // namespace
