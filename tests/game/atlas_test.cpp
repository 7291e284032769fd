// The sprite atlas: sprites of one sheet by exact name, with a log line for
// every miss. The sheets are the index files under fixtures/Images.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "boot/AtlasSprite.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::AtlasSprite;
using game_test::TestWorld;

const std::string kMissing = "以下のspriteが見つかりません: ";

class AtlasTest : public ::testing::Test {
protected:
    AtlasTest() : w(game_test::OptionsWithAssets(NEKONAZO_TEST_FIXTURES)) {}

    // The atlas log lines written since the last call.
    std::vector<std::string> Misses() {
        std::vector<std::string> out;
        const std::vector<std::string> logs = w.journal().Logs();
        for (size_t i = seen_; i < logs.size(); ++i) {
            if (logs[i].rfind(kMissing, 0) == 0) out.push_back(logs[i]);
        }
        seen_ = logs.size();
        return out;
    }

    // The world is never booted: its assets are the fixtures alone.
    TestWorld w;
    size_t seen_ = 0;
};

struct Slice {
    friend void PrintTo(const Slice& c, std::ostream* os) { *os << c.key; }
    const char* key = "";
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class AtlasHits : public AtlasTest, public ::testing::WithParamInterface<Slice> {};

TEST_P(AtlasHits, SliceByItsKey) {
    const Slice c = GetParam();
    const AtlasSprite atlas("Images/Atlas_Texture");
    const engine::Sprite* s = atlas.GetSprite(c.key);
    ASSERT_NE(s, nullptr) << c.key;
    EXPECT_EQ(s->name, c.key);
    EXPECT_EQ(s->x, c.x);
    EXPECT_EQ(s->y, c.y);
    EXPECT_EQ(s->w, c.width);
    EXPECT_EQ(s->h, c.height);
    EXPECT_EQ(Misses(), std::vector<std::string>{});
}

// Folder part and extension are not part of the key.
INSTANTIATE_TEST_SUITE_P(Keys, AtlasHits,
                         ::testing::Values(Slice{"Quest1", 0, 0, 64, 64}, Slice{"ButtonNotShow", 64, 0, 96, 32},
                                           Slice{"Paw", 0, 64, 16, 16}, Slice{"cat.face", 16, 64, 8, 8}));

class AtlasMisses : public AtlasTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AtlasMisses, NoSpriteAndOneLogLineWithTheName) {
    const std::string name = GetParam();
    const AtlasSprite atlas("Images/Atlas_Texture");
    EXPECT_EQ(atlas.GetSprite(name), nullptr);
    EXPECT_EQ(Misses(), std::vector<std::string>{kMissing + name});
}

INSTANTIATE_TEST_SUITE_P(Names, AtlasMisses,
                         ::testing::Values("quest1", "QUEST1", "Quest1 ", "Paw.png", "Parts/Paw.png", "cat",
                                           "Missing", ""));

TEST_F(AtlasTest, TwoAtlasesOfOnePathHoldTheSameSpritesApart) {
    const AtlasSprite first("Images/Atlas_Texture");
    {
        const AtlasSprite second("Images/Atlas_Texture");
        EXPECT_EQ(second.size(), first.size());
        for (const char* key : {"Quest1", "ButtonNotShow", "Paw", "cat.face"}) {
            EXPECT_NE(first.GetSprite(key), nullptr) << key;
            EXPECT_EQ(second.GetSprite(key), first.GetSprite(key)) << key;
        }
    }
    // The first outlives the second untouched.
    EXPECT_EQ(first.size(), 4u);
    EXPECT_NE(first.GetSprite("Quest1"), nullptr);
    EXPECT_EQ(Misses(), std::vector<std::string>{});
}

class EmptyAtlas : public AtlasTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptyAtlas, EveryLookupMisses) {
    const AtlasSprite atlas(GetParam());
    EXPECT_EQ(atlas.size(), 0u);
    EXPECT_EQ(atlas.GetSprite("Quest1"), nullptr);
    EXPECT_EQ(Misses(), std::vector<std::string>{kMissing + "Quest1"});
}

// A sheet without slices, and a path with no sheet at all.
INSTANTIATE_TEST_SUITE_P(Paths, EmptyAtlas, ::testing::Values("Images/Empty_Texture", "Images/NoSuch_Texture"));

}  // namespace
