// Guarded pointer-event actions: registration through ClickEvent and the
// guards of MainAction, with events delivered by the engine's event system.
// Times are frames at 60 per second: 0.2 s = 12, 0.35 s = 21, 0.5 s = 30,
// 1.1 s = 66.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "boot/BlackOutController.h"
#include "boot/LayoutController.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "input/ClickEvent.h"
#include "tests/game/GameTestSupport.h"

namespace {

using engine::PointerEventKind;
using game::ClickEvent;
using game_test::InFrame;
using game_test::RunUntilNext;
using game_test::TestWorld;

// Warnings() compares whole log lines with these four texts. If the game's wording changes, a
// refusal is no longer recognised, and tests that expect a warning fail with an empty list.
const std::string kFirstTap = "初期タップウェイト";
const std::string kChain = "連続タップ防止";
const std::string kHighSpeed = "高速タップ防止";
const std::string kBlackOut = "ブラックアウト中のタップ防止";

class TapGuardTest : public ::testing::Test {
protected:
    void SetUp() override { game_test::BootToTitle(w); }

    // A new object that survives scene loads, made and registered inside a
    // frame; returns that frame (the one in which the components are enabled).
    uint64_t MakeTarget(engine::GameObject*& out, const std::function<void(engine::GameObject&)>& registerOn) {
        // The object is marked to survive loads before anything is registered on it. The
        // scene-change test relies on this, because it keeps pressing the same target while
        // TitleScene is loaded again. `out` is filled inside the frame, so it can be used once
        // this returns.
        return InFrame(w, [&] {
            engine::GameObject& o = w.engine().CreateObject("Target");
            w.engine().DontDestroyOnLoad(o);
            registerOn(o);
            out = &o;
        });
    }

    // Delivers `kind` to `o` in frame `frame` (which must not have run yet).
    void Deliver(engine::GameObject& o, PointerEventKind kind, uint64_t frame, int times = 1) {
        // A frame that has already run cannot receive events any more. A fatal assertion in a
        // helper leaves only the helper: the test body goes on, with nothing delivered.
        ASSERT_LE(w.engine().frame(), frame);
        RunUntilNext(w, frame);
        // All events are queued before the one frame runs, so `times` = 2 puts two events into the
        // same frame. Two separate calls could not do this, since the second would find the frame
        // already run.
        for (int i = 0; i < times; ++i) w.engine().input().QueueDirect(&o, kind);
        w.Frames(1);
    }

    // The guard warnings logged since the last call.
    std::vector<std::string> Warnings() {
        // Reading also consumes: `seen_` moves to the end of the log, past unrelated lines too. A
        // test that skips a call therefore finds the older warnings in its next one.
        std::vector<std::string> out;
        const std::vector<std::string> logs = w.journal().Logs();
        for (size_t i = seen_; i < logs.size(); ++i) {
            const std::string& l = logs[i];
            if (l == kFirstTap || l == kChain || l == kHighSpeed || l == kBlackOut) out.push_back(l);
        }
        seen_ = logs.size();
        return out;
    }

    TestWorld w;
    size_t seen_ = 0;
};

using Strings = std::vector<std::string>;

// ------------------------------------------------------------ kinds and first tap

struct KindCase {
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    // A plain function pointer, so the setters in the case table must be lambdas without captures.
    void (*set)(engine::GameObject&, game::ClickAction) = nullptr;
    PointerEventKind kind = PointerEventKind::Click;
};

class EventKinds : public TapGuardTest, public ::testing::WithParamInterface<KindCase> {};

// The test brackets the wait without fixing its exact end: an event 12 frames after enabling is
// refused, one 21 frames after is accepted. The second comes 9 frames after the refusal, so a
// refused event must not start the wait anew.
TEST_P(EventKinds, ActionRunsOnItsOwnEventOnceTheFirstTapWaitIsOver) {
    const KindCase c = GetParam();
    int runs = 0;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) { c.set(t, [&] { ++runs; }); });
    EXPECT_NE(o->GetComponent<engine::BoxCollider>(), nullptr);

    Deliver(*o, c.kind, e + 12);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Warnings(), Strings{kFirstTap});

    Deliver(*o, c.kind, e + 21);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Warnings(), Strings{});

    // The other four kinds do not reach this action.
    const PointerEventKind all[] = {PointerEventKind::Down, PointerEventKind::Up, PointerEventKind::Click,
                                    PointerEventKind::Enter, PointerEventKind::Exit};
    // The steps of 100 frames are longer than any wait tested here; a second press passes after
    // 66. An action that wrongly listened to another kind would therefore show up as a run instead
    // of being hidden by a guard.
    uint64_t at = e + 100;
    for (PointerEventKind k : all) {
        if (k == c.kind) continue;
        Deliver(*o, k, at);
        at += 100;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Warnings(), Strings{});
}

// PressByTransform repeats the Down case through the overload that takes a transform. The lambda
// at the end turns the case names into test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EventKinds,
    ::testing::Values(
        KindCase{"Click", [](engine::GameObject& o, game::ClickAction a) { ClickEvent::SetOnClickEvent(o, a); },
                 PointerEventKind::Click},
        KindCase{"Enter", [](engine::GameObject& o, game::ClickAction a) { ClickEvent::SetOnEnterEvent(o, a); },
                 PointerEventKind::Enter},
        KindCase{"Exit", [](engine::GameObject& o, game::ClickAction a) { ClickEvent::SetOnExitEvent(o, a); },
                 PointerEventKind::Exit},
        KindCase{"Press", [](engine::GameObject& o, game::ClickAction a) { ClickEvent::SetOnPressEvent(o, a); },
                 PointerEventKind::Down},
        KindCase{"Release", [](engine::GameObject& o, game::ClickAction a) { ClickEvent::SetOnReleaseEvent(o, a); },
                 PointerEventKind::Up},
        KindCase{"PressByTransform",
                 [](engine::GameObject& o, game::ClickAction a) { ClickEvent::SetOnPressEvent(o.transform(), a); },
                 PointerEventKind::Down}),
    [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ second press after an accepted one

struct SecondPress {
    friend void PrintTo(const SecondPress& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    bool enableChainClick = false;
    // Frames after the accepted press; 0: in the same frame.
    int after = 0;
    // The warning of the refusal, empty when accepted.
    std::string warning;
};

class SecondPressTest : public TapGuardTest, public ::testing::WithParamInterface<SecondPress> {};

// With chain clicks off, a second press in the same or the next frame reports the chain guard,
// although the Free cases show the high-speed guard covering those frames too. The chain guard is
// thus the one that answers first, and a refusal logs one warning, not two.
TEST_P(SecondPressTest, RefusedByTheFirstGuardStillSet) {
    const SecondPress c = GetParam();
    int runs = 0;
    engine::GameObject* o = nullptr;
    const uint64_t e =
        MakeTarget(o, [&](engine::GameObject& t) { ClickEvent::SetOnPressEvent(t, [&] { ++runs; }, c.enableChainClick); });
    // Frame 30 lies past the first-tap wait, so a warning can come only from the second press.
    const uint64_t p = e + 30;
    // Both presses must be queued together here: after a first Deliver the frame has run, and a
    // second call for it would fail its own assertion.
    if (c.after == 0) {
        Deliver(*o, PointerEventKind::Down, p, 2);
    } else {
        Deliver(*o, PointerEventKind::Down, p);
        ASSERT_EQ(runs, 1);
        Deliver(*o, PointerEventKind::Down, p + static_cast<uint64_t>(c.after));
    }
    const bool accepted = c.warning.empty();
    EXPECT_EQ(runs, accepted ? 2 : 1);
    EXPECT_EQ(Warnings(), accepted ? Strings{} : Strings{c.warning});
}

// The Free cases pin the high-speed guard to the frame: 3 frames after the accepted press is
// refused, 4 is accepted. The chain cases leave room: refused at 30, accepted at 66, so the guard
// may end anywhere between.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondPressTest,
    ::testing::Values(SecondPress{"ChainSameFrame", false, 0, kChain}, SecondPress{"ChainNextFrame", false, 1, kChain},
                      SecondPress{"ChainHalfSecond", false, 30, kChain},
                      SecondPress{"ChainAfterOnePointOneSeconds", false, 66, ""},
                      SecondPress{"FreeSameFrame", true, 0, kHighSpeed}, SecondPress{"FreeStep1", true, 1, kHighSpeed},
                      SecondPress{"FreeStep2", true, 2, kHighSpeed}, SecondPress{"FreeStep3", true, 3, kHighSpeed},
                      SecondPress{"FreeAfterThreeSteps", true, 4, ""}, SecondPress{"FreeHalfSecond", true, 30, ""}),
    [](const ::testing::TestParamInfo<SecondPress>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ the fader

TEST_F(TapGuardTest, EveryPressDuringASceneChangeIsRefusedAndChangesNothing) {
    int runs = 0;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) { ClickEvent::SetOnPressEvent(t, [&] { ++runs; }); });
    RunUntilNext(w, e + 30);
    // `c` is the frame that asks for the change; the loop below counts from it. The first-tap wait
    // is already over by then, so it plays no part in the refusals.
    const uint64_t c = InFrame(w, [] { game::LayoutController::ChangeScene("TitleScene"); });
    // Darkening (c+1 .. c+13), black (c+14), holding (.. c+16), lightening
    // (.. c+30); in c+31 the press is delivered before the lightening ends.
    for (uint64_t k = 1; k <= 31; ++k) {
        // Warnings are read after each press, so every frame must give exactly one black-out
        // refusal. Read once after the loop, a frame with none could not be told apart by its
        // number.
        Deliver(*o, PointerEventKind::Down, c + k);
        EXPECT_EQ(Warnings(), Strings{kBlackOut}) << "frame c+" << k;
    }
    EXPECT_EQ(runs, 0);
    ASSERT_FALSE(game::BlackOutController::isBlackOuting);
    // Refused presses started no guard: the next one is accepted.
    Deliver(*o, PointerEventKind::Down, c + 32);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Warnings(), Strings{});
}

// The press at c + 3 falls into the darkening, which needs 13 frames. ForceDisable then runs in a
// frame of its own, and the press in the very next frame must pass: there is no lightening to wait
// for and no guard left from the refused press.
TEST_F(TapGuardTest, ForceDisableDuringDarkeningAcceptsTapsAgain) {
    int runs = 0;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) { ClickEvent::SetOnPressEvent(t, [&] { ++runs; }); });
    RunUntilNext(w, e + 30);
    const uint64_t c = InFrame(w, [] { game::BlackOutController::ToBlack([] {}); });
    Deliver(*o, PointerEventKind::Down, c + 3);
    EXPECT_EQ(Warnings(), Strings{kBlackOut});
    InFrame(w, [] { game::BlackOutController::ForceDisable(); });
    Deliver(*o, PointerEventKind::Down, w.engine().frame());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Warnings(), Strings{});
}

TEST_F(TapGuardTest, DirectBlackRefusesUntilForceDisable) {
    int runs = 0;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) { ClickEvent::SetOnPressEvent(t, [&] { ++runs; }); });
    RunUntilNext(w, e + 30);
    InFrame(w, [] { game::BlackOutController::DirectBlack(); });
    // A scene change frees the screen after about 31 frames. Waiting 100 shows that DirectBlack
    // does not end by itself and holds until ForceDisable.
    Deliver(*o, PointerEventKind::Down, w.engine().frame() + 100);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Warnings(), Strings{kBlackOut});
    InFrame(w, [] { game::BlackOutController::ForceDisable(); });
    Deliver(*o, PointerEventKind::Down, w.engine().frame());
    EXPECT_EQ(runs, 1);
}

// ------------------------------------------------------------ components apart

TEST_F(TapGuardTest, PressAndReleaseComponentsGuardThemselvesApart) {
    Strings ran;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) {
        ClickEvent::SetOnPressEvent(t, [&] { ran.push_back("press"); });
        ClickEvent::SetOnReleaseEvent(t, [&] { ran.push_back("release"); });
    });
    const uint64_t p = e + 30;
    Deliver(*o, PointerEventKind::Down, p);
    Deliver(*o, PointerEventKind::Up, p + 1);
    EXPECT_EQ(ran, (Strings{"press", "release"}));
    EXPECT_EQ(Warnings(), Strings{});
    // The press component's own chain guard still holds.
    Deliver(*o, PointerEventKind::Down, p + 2);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(Warnings(), Strings{kChain});
}

// ------------------------------------------------------------ registration

TEST_F(TapGuardTest, SameIdReplacesNewIdAddsAndOlderIdsRunFirst) {
    Strings ran;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) {
        // The ids 0, 7, 0, -3 give the order a2, b, c. A replacement keeps the place of the action
        // it replaces, and the order follows first registration, not the value of the id: -3 runs
        // last.
        ClickEvent::SetOnPressEvent(t, [&] { ran.push_back("a"); }, true, 0);
        ClickEvent::SetOnPressEvent(t, [&] { ran.push_back("b"); }, true, 7);
        ClickEvent::SetOnPressEvent(t, [&] { ran.push_back("a2"); }, true, 0);
        ClickEvent::SetOnPressEvent(t, [&] { ran.push_back("c"); }, true, -3);
    });
    int presses = 0;
    int colliders = 0;
    // GetComponent would return one match and hide duplicates, so the whole component list is
    // counted. Four registrations must share one press component and one collider.
    for (const auto& c : o->components()) {
        presses += dynamic_cast<game::OnPointerPressEvent*>(c.get()) != nullptr ? 1 : 0;
        colliders += dynamic_cast<engine::BoxCollider*>(c.get()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(colliders, 1);
    Deliver(*o, PointerEventKind::Down, e + 30);
    EXPECT_EQ(ran, (Strings{"a2", "b", "c"}));
}

// The chain setting belongs to the component, not to the action. The presses are 10 frames apart,
// which the `false` of id 0 alone would refuse; the `true` given later with id 1 lets both
// through, and `runs` counts the action of id 0.
TEST_F(TapGuardTest, LastRegistrationDecidesChainSettingForAllActions) {
    int runs = 0;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) {
        ClickEvent::SetOnPressEvent(t, [&] { ++runs; }, false, 0);
        ClickEvent::SetOnPressEvent(t, [] {}, true, 1);
    });
    Deliver(*o, PointerEventKind::Down, e + 30);
    Deliver(*o, PointerEventKind::Down, e + 40);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Warnings(), Strings{});
}

TEST_F(TapGuardTest, ActionsRegisteredDuringARunTakeEffectFromTheNextEvent) {
    Strings ran;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) {
        // While it runs, the action replaces its own id 0 and adds id 1. Neither may join the
        // event in progress: the first press gives "first" alone, the second gives "replaced",
        // then "added". Chain clicks are on so that the press 10 frames later is accepted.
        ClickEvent::SetOnPressEvent(
            t,
            [&ran, &t] {
                ran.push_back("first");
                ClickEvent::SetOnPressEvent(t, [&ran] { ran.push_back("added"); }, true, 1);
                ClickEvent::SetOnPressEvent(t, [&ran] { ran.push_back("replaced"); }, true, 0);
            },
            true, 0);
    });
    Deliver(*o, PointerEventKind::Down, e + 30);
    EXPECT_EQ(ran, Strings{"first"});
    Deliver(*o, PointerEventKind::Down, e + 40);
    EXPECT_EQ(ran, (Strings{"first", "replaced", "added"}));
}

TEST_F(TapGuardTest, ExistingColliderIsKept) {
    engine::GameObject* o = nullptr;
    MakeTarget(o, [&](engine::GameObject& t) {
        engine::BoxCollider& mine = t.AddComponent<engine::BoxCollider>();
        // The width serves as a mark: a collider replaced or resized by the registration would no
        // longer measure 300.
        mine.size = engine::Vec2{300.0f, 40.0f};
        ClickEvent::SetOnClickEvent(t, [] {});
    });
    int colliders = 0;
    for (const auto& c : o->components()) colliders += dynamic_cast<engine::BoxCollider*>(c.get()) != nullptr ? 1 : 0;
    EXPECT_EQ(colliders, 1);
    EXPECT_FLOAT_EQ(o->GetComponent<engine::BoxCollider>()->size.x, 300.0f);
}

// ------------------------------------------------------------ disabling

TEST_F(TapGuardTest, DisablingDuringTheChainGuardDropsItAndRestartsTheFirstTapWait) {
    int runs = 0;
    engine::GameObject* o = nullptr;
    const uint64_t e = MakeTarget(o, [&](engine::GameObject& t) { ClickEvent::SetOnPressEvent(t, [&] { ++runs; }); });
    const uint64_t p = e + 30;
    Deliver(*o, PointerEventKind::Down, p);
    ASSERT_EQ(runs, 1);
    RunUntilNext(w, p + 10);
    InFrame(w, [&] { o->SetActive(false); });
    RunUntilNext(w, p + 12);
    const uint64_t again = InFrame(w, [&] { o->SetActive(true); });
    // Well inside the second after the accepted press.
    Deliver(*o, PointerEventKind::Down, again + 12);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Warnings(), Strings{kFirstTap});
    Deliver(*o, PointerEventKind::Down, again + 21);
    // Guards the test itself: if the accepted press came later than the chain guard lasts, it
    // would pass anyway and prove nothing about the dropped guard.
    ASSERT_LT(again + 21, p + 60);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Warnings(), Strings{});
}

}  // namespace
