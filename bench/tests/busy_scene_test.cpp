// frame_bench reports what its busy scene holds and what ran in it from the
// engine's own tallies: those tallies count what is there and what ran.

#include "bench/busy_scene.h"

#include <gtest/gtest.h>

#include "engine/tween/Tween.h"

namespace {

TEST(BusyScene, HoldsWhatItIsMeantToAndItAllRuns) {
    bench::BusyScene scene(30);
    const bench::BusyCounts before = scene.Count();
    EXPECT_EQ(before.frames, 30u);
    EXPECT_EQ(before.objects, bench::BusyScene::kObjects);
    EXPECT_EQ(before.tweens, bench::BusyScene::kTweens);
    // 100 single tweens and 25 sequences.
    EXPECT_EQ(before.topLevelTweens, 125u);
    EXPECT_EQ(before.tasks, bench::BusyScene::kTasks);

    const engine::Vec3 was = scene.tweened().localPosition;
    for (int i = 0; i < 60; ++i) scene.RunFrame();
    const bench::BusyCounts after = scene.Count();
    EXPECT_EQ(after.frames, 90u);
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_EQ(after.tweens, before.tweens);
    EXPECT_EQ(after.tasks, before.tasks);
    // A second: 25 tasks resume every frame, 25 every quarter second; the
    // 200 spinners step every frame; the tweens move what they animate.
    EXPECT_EQ(after.taskResumes - before.taskResumes, 25u * 60u + 25u * 4u);
    EXPECT_EQ(after.updates - before.updates, 200u * 60u);
    EXPECT_NE(scene.tweened().localPosition.x, was.x);
}

TEST(BusyScene, LiveTweensCountChildrenAndDropWhatEnded) {
    bench::BusyScene scene(0);
    engine::Tweens& tw = scene.engine().tweens();
    tw.KillAll();
    EXPECT_EQ(tw.LiveTweenCount(), 0u);
    engine::GameObject& o = scene.engine().CreateObject("Counted");
    const engine::Tween single = tw.LocalMove(o.transform(), {1.0f, 0.0f, 0.0f}, 0.5f);
    engine::Sequence seq = tw.CreateSequence();
    seq.Append(tw.LocalScale(o.transform(), {2.0f, 2.0f, 1.0f}, 0.2f))
        .AppendInterval(0.1f)
        .AppendCallback([] {})
        .Append(tw.LocalRotate(o.transform(), {0.0f, 0.0f, 90.0f}, 0.2f));
    seq.SetLoops(-1);
    // The sequence, its interval and its callback animate nothing.
    EXPECT_EQ(tw.LiveTweenCount(), 3u);
    EXPECT_EQ(tw.ActiveCount(), 2u);
    tw.Kill(seq.id());
    EXPECT_EQ(tw.LiveTweenCount(), 1u);
    tw.Step(1.0f);
    EXPECT_FALSE(tw.IsActive(single.id()));
    EXPECT_EQ(tw.LiveTweenCount(), 0u);
}

}  // namespace
