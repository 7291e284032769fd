/*
 * Boots the engine in a test world and steps it until the title scene is the current one.
 */
#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

TEST(Smoke, BootsToTitle) {
    testing_support::TestWorld w;
    w.Boot();
    EXPECT_TRUE(w.RunUntil([&] { return w.engine().sceneName() == "TitleScene"; }));
}
