// The riddle screen's answer field as the renderer records it: the
// placeholder only while the field holds neither text nor a composition,
// the composition after the typed text, and the caret clear of every glyph:
// before the placeholder, after the text and the composition.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/sdl/SdlDevice.h"
#include "engine/platform/sdl/Fonts.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/support/SoftwareTarget.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::TestWorld;

// The world's screen options and the recording target both take this size, so the field's screen
// rectangle and the recorded commands can be compared pixel for pixel.
constexpr int kW = 540;
constexpr int kH = 960;

// Channels from 0 to 1 become bytes by rounding, not truncation: 0.5 gives 127.5 and so 128. Alpha
// is fixed at 255 because SameTint ignores it.
engine::Rgba8 Tint(const engine::Color& c) {
    const auto b = [](float v) { return static_cast<uint8_t>(std::lround(v * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), 255};
}

// One step of slack per channel absorbs a different rounding in the renderer: 127 matches 128, but
// 126 does not.
bool SameTint(engine::Rgba8 a, engine::Rgba8 b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

float Right(const engine::FloatRect& r) { return r.x + r.w; }

struct FieldCase {
    // GoogleTest finds this by argument lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    const char* text = "";
    const char* composition = "";
};

// Each case boots its own world and walks it from the title to the game scene. The test then fills
// the field, RecordWithCaret draws one frame, and Commands hands back what was drawn.
class AnswerField : public ::testing::TestWithParam<FieldCase> {
protected:
    // The fonts are made once for the suite and outlive each case's target, which is built on a
    // reference to them.
    static void SetUpTestSuite() { fonts_ = std::make_unique<engine::Fonts>(); }
    static void TearDownTestSuite() { fonts_.reset(); }

    AnswerField() {
        app::Options o = TestWorld::DefaultOptions();
        o.screenW = kW;
        o.screenH = kH;
        world_ = std::make_unique<TestWorld>(o);
        world_->Boot();
        // A constructor cannot use ASSERT, which returns a value-less return, so a failure is only
        // noted here and the test body checks field_ before using it.
        EXPECT_TRUE(world_->RunUntil([&] { return world_->engine().sceneName() == "TitleScene"; }, 1200));
        // The load is carried out at the end of a frame, so the object search has to wait until
        // frames have run.
        world_->engine().LoadScene("GameScene");
        world_->Frames(3);
        engine::GameObject* o2 = world_->engine().Find("InputField");
        field_ = o2 != nullptr ? o2->GetComponent<engine::InputField>() : nullptr;
        target_ = std::make_unique<testing_support::SoftwareTarget>(*fonts_, kW, kH);
    }

    // Runs frames until the caret is in its shown half-second, then records
    // one frame.
    void RecordWithCaret() {
        // At least one frame runs after the field was changed, even when the clock already suits.
        world_->engine().RunFrame();
        // Stopping at 0.4 keeps clear of the half-second edge: at 12.3 s the frame is recorded, at
        // 12.45 s the wait goes on to 13.0 s.
        ASSERT_TRUE(world_->RunUntil([&] { return std::fmod(world_->engine().realtime(), 1.0) < 0.4; }, 120));
        target_->painter->Draw(world_->engine(), engine::IntRect{0, 0, kW, kH});
        target_->painter->Finish(engine::Repaint::Whole);
    }

    std::vector<engine::DrawCommand> Commands() const {
        const auto c = target_->painter->commands();
        return {c.begin(), c.end()};
    }

    static inline std::unique_ptr<engine::Fonts> fonts_;
    // Members are destroyed in reverse order, so the target goes before the world it drew.
    std::unique_ptr<TestWorld> world_;
    engine::InputField* field_ = nullptr;
    std::unique_ptr<testing_support::SoftwareTarget> target_;
};

TEST_P(AnswerField, PlaceholderOnlyWhenEmptyAndTheCaretClearOfEveryGlyph) {
    const FieldCase c = GetParam();
    ASSERT_NE(field_, nullptr);
    ASSERT_NE(field_->placeholder, nullptr);
    ASSERT_NE(field_->textComponent, nullptr);
    const engine::Text& placeholder = *field_->placeholder->GetComponent<engine::Text>();
    const engine::Text& shown = *field_->textComponent->GetComponent<engine::Text>();
    ASSERT_EQ(placeholder.text, "答え");

    world_->engine().input().Focus(field_);
    field_->SetTextFromTyping(c.text);
    field_->SetComposition(c.composition);
    RecordWithCaret();

    const engine::Rgba8 placeholderTint = Tint(placeholder.color);
    const engine::Rgba8 ink = Tint(shown.color);
    const engine::Rect box = field_->gameObject().GetComponent<engine::Image>()->ScreenRect();
    const float boxLeft = box.x;
    const float boxRight = box.x + box.w;

    // Glyph pictures inside the field, in the order drawn; fills of ink.
    std::vector<engine::FloatRect> placeholderGlyphs;
    std::vector<engine::FloatRect> inkGlyphs;
    std::vector<engine::FloatRect> carets;
    std::vector<engine::FloatRect> underlines;
    // The box is measured from the bottom of the screen and the commands from the top. With a
    // height of 960, a box at y 100 and 80 high has its top at 780.
    const float top = static_cast<float>(kH) - (box.y + box.h);
    for (const engine::DrawCommand& d : Commands()) {
        // Only commands wholly outside the box are dropped; one that overlaps or touches its edge
        // stays.
        if (d.dst.y + d.dst.h < top || d.dst.y > top + box.h || Right(d.dst) < boxLeft || d.dst.x > boxRight) continue;
        // Texture and tint together sort the commands, which needs the placeholder and ink colours
        // to differ by more than SameTint's slack.
        if (d.texture != engine::kNoTexture && SameTint(d.color, placeholderTint)) placeholderGlyphs.push_back(d.dst);
        if (d.texture != engine::kNoTexture && SameTint(d.color, ink)) inkGlyphs.push_back(d.dst);
        // An untextured ink fill is told apart by height: above 4 pixels it is the caret,
        // otherwise an underline.
        if (d.texture == engine::kNoTexture && SameTint(d.color, ink)) (d.dst.h > 4.0f ? carets : underlines).push_back(d.dst);
    }

    const bool empty = std::string(c.text).empty() && std::string(c.composition).empty();
    EXPECT_EQ(field_->placeholder->activeSelf(), empty);
    ASSERT_EQ(carets.size(), 1u) << "one caret";
    const engine::FloatRect caret = carets[0];
    EXPECT_GE(caret.x, boxLeft);
    EXPECT_LE(Right(caret), boxRight);
    if (empty) {
        ASSERT_EQ(placeholderGlyphs.size(), 1u);
        EXPECT_LE(Right(caret), placeholderGlyphs[0].x) << "the caret stands before the placeholder";
        EXPECT_TRUE(inkGlyphs.empty());
        return;
    }
    EXPECT_TRUE(placeholderGlyphs.empty()) << "the placeholder is drawn with text or a composition in the field";
    // Each non-empty string is drawn as one picture, however many characters it has: "ねず" with "み"
    // gives two, "こたえ" alone gives one.
    const size_t expectedInk = (std::string(c.text).empty() ? 0u : 1u) + (std::string(c.composition).empty() ? 0u : 1u);
    ASSERT_EQ(inkGlyphs.size(), expectedInk);
    float end = 0.0f;
    // Taking the furthest right edge makes the caret check independent of drawing order.
    for (const engine::FloatRect& g : inkGlyphs) end = std::max(end, Right(g));
    EXPECT_GE(caret.x, end) << "the caret stands after what the field shows";
    if (!std::string(c.composition).empty()) {
        // The composition is the picture over its underline; any other is the text.
        ASSERT_EQ(underlines.size(), 1u) << "the composition is underlined";
        for (const engine::FloatRect& g : inkGlyphs) {
            // A picture starting within a pixel of the underline is the composition itself. Any
            // other must end by the underline's start, give or take a pixel: a text ending at 120
            // passes with an underline at 119.5.
            if (std::fabs(g.x - underlines[0].x) <= 1.0f) continue;
            EXPECT_GE(underlines[0].x, Right(g) - 1.0f) << "the composition stands after the text";
        }
    }
}

// The four cases cover each pairing of text and composition, present or absent; their names become
// test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(States, AnswerField,
                         ::testing::Values(FieldCase{"Empty", "", ""}, FieldCase{"Composing", "", "こたえ"},
                                           FieldCase{"Typed", "ねず", ""},
                                           FieldCase{"TypedAndComposing", "ねず", "み"}),
                         [](const ::testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.name); });

}  // namespace
