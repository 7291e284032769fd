// The layout base: its set-up hook one frame after every enabling; and the
// object registry filled by a pre-order walk of a layout's tree.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "boot/LayoutController.h"
#include "boot/ObjectController.h"
#include "engine/scene/Registry.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::Lookup;
using game::ObjectController;
using game::ObjectDictionary;
using game_test::InFrame;
using game_test::TestWorld;

// A screen controller that notes the frame in which its set-up starts.
class ProbeLayout final : public game::LayoutController {
    ENGINE_COMPONENT(ProbeLayout)
public:
    // A component created by the scene loader cannot be given a vector before it starts, so it
    // writes here unless told otherwise. Being static, it keeps its entries between tests and has
    // to be cleared before use.
    static inline std::vector<uint64_t> sceneStarts;
    // Not owned. Tests that build the object by hand point it at a local vector.
    std::vector<uint64_t>* starts = &sceneStarts;
    // The frame is noted before the first suspension, so it is the one in which the task starts.
    // The co_await is what makes this function a coroutine.
    engine::Task OnActiveLayout() override {
        starts->push_back(engine().frame());
        co_await engine::WaitFrame{};
    }
};

// ------------------------------------------------------------ OnActiveLayout

struct Toggle {
    // GoogleTest finds this by argument lookup and prints the name. Without it a failure would
    // show the raw bytes of the struct.
    friend void PrintTo(const Toggle& t, std::ostream* os) { *os << t.name; }
    const char* name = "";
    // Plain function pointers are enough, because the lambdas in the table capture nothing.
    void (*off)(ProbeLayout&) = nullptr;
    void (*on)(ProbeLayout&) = nullptr;
};

class DelayedActivation : public ::testing::TestWithParam<Toggle> {};

TEST_P(DelayedActivation, StartsOneFrameAfterEachEnabling) {
    const Toggle t = GetParam();
    TestWorld w;
    engine::GameObject& screen = w.engine().CreateObject("Screen");
    // Made inactive before the component is added, so that adding it is not already an enabling.
    // The first one is then the SetActive inside InFrame, whose frame is known.
    screen.SetActive(false);
    std::vector<uint64_t> starts;
    ProbeLayout& layout = screen.AddComponent<ProbeLayout>();
    layout.starts = &starts;

    // InFrame runs the action within a frame and returns that frame's number. With e1 = 10 the
    // set-up must start in frame 11.
    const uint64_t e1 = InFrame(w, [&] { screen.SetActive(true); });
    EXPECT_TRUE(starts.empty()) << "set-up ran in the frame of the enabling";
    w.Frames(1);
    EXPECT_EQ(starts, std::vector<uint64_t>{e1 + 1});
    // The hook runs once per enabling, not once per frame, so more frames add nothing.
    w.Frames(5);
    EXPECT_EQ(starts.size(), 1u);

    // Disabling alone must not start the set-up, neither at once nor later.
    InFrame(w, [&] { t.off(layout); });
    w.Frames(3);
    EXPECT_EQ(starts.size(), 1u);
    const uint64_t e2 = InFrame(w, [&] { t.on(layout); });
    EXPECT_EQ(starts.size(), 1u) << "set-up ran in the frame of the second enabling";
    w.Frames(3);
    // Compares the whole list, so an extra start fails as well as a late one.
    EXPECT_EQ(starts, (std::vector<uint64_t>{e1 + 1, e2 + 1}));
}

// A layout can be switched through its object or through the component alone. Both must count as
// an enabling.
INSTANTIATE_TEST_SUITE_P(
    Toggles, DelayedActivation,
    ::testing::Values(Toggle{"Object", [](ProbeLayout& l) { l.gameObject().SetActive(false); },
                             [](ProbeLayout& l) { l.gameObject().SetActive(true); }},
                      Toggle{"Component", [](ProbeLayout& l) { l.SetEnabled(false); },
                             [](ProbeLayout& l) { l.SetEnabled(true); }}),
    [](const ::testing::TestParamInfo<Toggle>& i) { return std::string(i.param.name); });

TEST(DelayedActivationScene, StartsInTheFrameAfterTheSceneLoad) {
    // Declared before the world, so it is destroyed after it and the files outlast the engine
    // reading them.
    game_test::TempDir assets;
    game_test::WriteText(assets.path() / "Scenes" / "ProbeScene.json",
                         R"({"scene": "ProbeScene", "objects": [)"
                         R"({"name": "Screen", "components": [{"type": "ProbeLayout"}]}]})");
    TestWorld w(game_test::OptionsWithAssets(assets.path()));
    // Must come before the load: the scene file names the component only by its type, which the
    // registry has to know.
    w.engine().registry().Add<ProbeLayout>();
    ProbeLayout::sceneStarts.clear();
    const uint64_t load = InFrame(w, [&] { w.engine().LoadScene("ProbeScene"); });
    // The load has taken effect by the end of the frame that asked for it, so "the frame after the
    // load" is load + 1.
    ASSERT_EQ(w.engine().sceneName(), "ProbeScene");
    EXPECT_TRUE(ProbeLayout::sceneStarts.empty());
    w.Frames(3);
    EXPECT_EQ(ProbeLayout::sceneStarts, std::vector<uint64_t>{load + 1});
}

// ------------------------------------------------------------ registry

// Builds a tree from a compact description: each node is a name and its
// children; `inactive` names are made inactive.
struct Node {
    std::string name;
    // A vector may hold the type still being defined, which lets the tree be written as one nested
    // initializer.
    std::vector<Node> children;
    bool inactive = false;
};

// Creates the node, hangs it under its parent and then builds the children in the order described.
// A child's index in the description is therefore its index in the scene, which At relies on.
engine::GameObject& Build(engine::Engine& e, const Node& n, engine::GameObject* parent) {
    engine::GameObject& o = e.CreateObject(n.name);
    if (parent != nullptr) o.SetParent(parent);
    for (const Node& c : n.children) Build(e, c, &o);
    // Comes last, when the whole subtree is already attached below the node.
    if (n.inactive) o.SetActive(false);
    return o;
}

// The object reached by a path of child indexes from `root`.
engine::GameObject* At(engine::GameObject& root, std::vector<size_t> path) {
    // An empty path gives the root itself. {4, 0, 0} in the tree below goes from Root to Off, to
    // Deep and to the inner Root.
    engine::GameObject* o = &root;
    for (size_t i : path) o = o->children().at(i).get();
    return o;
}

class RegistryTest : public ::testing::Test {
protected:
    TestWorld w;
};

TEST_F(RegistryTest, PreOrderWalkLaterNameWinsRootNotEntered) {
    // Root
    //   A            [0]
    //     X          [0,0]
    //     A          [0,1]   same name as its parent: wins over it
    //   B            [1]
    //     X          [1,0]   later sibling's subtree wins over [0,0]
    //   P            [2]
    //     N          [2,0]
    //   N            [3]     pre-order visits [2,0] first, so this one wins
    //   Off          [4]     inactive, visited like the others
    //     Deep       [4,0]
    //       Root     [4,0,0] a descendant may carry the root's name
    const Node tree{"Root",
                    {{"A", {{"X", {}}, {"A", {}}}},
                     {"B", {{"X", {}}}},
                     {"P", {{"N", {}}}},
                     {"N", {}},
                     {"Off", {{"Deep", {{"Root", {}}}}}, true}}};
    engine::GameObject& root = Build(w.engine(), tree, nullptr);
    ObjectController::GetAllGameObject(root);
    // The registry is a static shared pointer. The reference stays good as long as that dictionary
    // is alive.
    const ObjectDictionary& d = *ObjectController::ObjectGO;

    struct Want {
        const char* name = "";
        std::vector<size_t> path;
    };
    // The root has 11 descendants. A, X and N occur twice each and the later one wins, which
    // leaves these 8 names.
    const Want wants[] = {{"A", {0, 1}}, {"X", {1, 0}}, {"B", {1}},       {"P", {2}},
                          {"N", {3}},    {"Off", {4}},  {"Deep", {4, 0}}, {"Root", {4, 0, 0}}};
    for (const Want& want : wants) {
        // Compares addresses, not names, because the point is which of two objects with the same
        // name was kept.
        EXPECT_EQ(Lookup(d, want.name), At(root, want.path)) << want.name;
    }
    // Rules out entries that are not in the list.
    EXPECT_EQ(d.size(), std::size(wants));
}

TEST_F(RegistryTest, RootItselfIsNotRegistered) {
    engine::GameObject& root = Build(w.engine(), Node{"CanvasUI", {{"Button", {}}}}, nullptr);
    ObjectController::GetAllGameObject(root);
    // Uses count and not Lookup, because Lookup also gives null for an entry whose object has been
    // destroyed.
    EXPECT_EQ(ObjectController::ObjectGO->count("CanvasUI"), 0u);
    EXPECT_NE(Lookup(*ObjectController::ObjectGO, "Button"), nullptr);
}

TEST_F(RegistryTest, RootWithoutChildrenLeavesRegistryUnchanged) {
    engine::GameObject& first = Build(w.engine(), Node{"Canvas", {{"Title", {}}, {"Start", {}}}}, nullptr);
    ObjectController::GetAllGameObject(first);
    // A copy of the contents. The next line copies only the pointer. Together they show that the
    // dictionary was neither changed nor replaced.
    const ObjectDictionary before = *ObjectController::ObjectGO;
    const std::shared_ptr<ObjectDictionary> same = ObjectController::ObjectGO;
    // Carries the name of an existing entry on purpose: if the root were registered, Title would
    // now point here and the comparison would fail.
    engine::GameObject& leaf = w.engine().CreateObject("Title");
    ObjectController::GetAllGameObject(leaf);
    EXPECT_EQ(ObjectController::ObjectGO, same);
    EXPECT_EQ(*ObjectController::ObjectGO, before);
}

TEST_F(RegistryTest, FillIsNotClearedFirst) {
    engine::GameObject& a = Build(w.engine(), Node{"CanvasMap", {{"Stage", {}}, {"Back", {}}}}, nullptr);
    engine::GameObject& b = Build(w.engine(), Node{"Popup", {{"Back", {}}, {"Yes", {}}}}, nullptr);
    ObjectController::GetAllGameObject(a);
    ObjectController::GetAllGameObject(b);
    const ObjectDictionary& d = *ObjectController::ObjectGO;
    // Stage comes only from the first tree and survives the second fill, while Back is in both and
    // now leads to the later one.
    EXPECT_EQ(Lookup(d, "Stage"), At(a, {0}));
    EXPECT_EQ(Lookup(d, "Back"), At(b, {0}));
    EXPECT_EQ(Lookup(d, "Yes"), At(b, {1}));
}

struct HideCase {
    friend void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }
    const char* name = "";
    bool hide = false;
};

class HideDictionaryTest : public RegistryTest, public ::testing::WithParamInterface<HideCase> {};

// Filling writes into the current dictionary, so everyone holding it sees the popup's objects.
// HideDictionary puts a new dictionary in its place, and the one the screen holds stays as it was.
TEST_P(HideDictionaryTest, KeptReferenceSeesLaterFillsOnlyWithoutHide) {
    const bool hide = GetParam().hide;
    engine::GameObject& screen = Build(w.engine(), Node{"CanvasUI", {{"ButtonHint", {}}}}, nullptr);
    ObjectController::GetAllGameObject(screen);
    // The screen keeps the filled dictionary, as in its field GO.
    const std::shared_ptr<ObjectDictionary> GO = ObjectController::ObjectGO;
    if (hide) ObjectController::HideDictionary();

    engine::GameObject& popup = Build(w.engine(), Node{"Popup", {{"ButtonYes", {}}, {"ButtonHint", {}}}}, nullptr);
    ObjectController::GetAllGameObject(popup);

    // Read only after the popup's fill, since HideDictionary may have changed which dictionary the
    // static points to.
    const ObjectDictionary& now = *ObjectController::ObjectGO;
    EXPECT_EQ(Lookup(now, "ButtonYes"), At(popup, {0}));
    EXPECT_EQ(Lookup(now, "ButtonHint"), At(popup, {1}));
    if (hide) {
        EXPECT_NE(GO, ObjectController::ObjectGO);
        EXPECT_EQ(now.size(), 2u) << "the new dictionary starts empty";
        EXPECT_EQ(GO->size(), 1u);
        EXPECT_EQ(Lookup(*GO, "ButtonYes"), nullptr);
        // ButtonHint is in both trees. The kept dictionary must still lead to the screen's button
        // and not to the popup's.
        EXPECT_EQ(Lookup(*GO, "ButtonHint"), At(screen, {0}));
    } else {
        EXPECT_EQ(GO, ObjectController::ObjectGO);
        EXPECT_EQ(Lookup(*GO, "ButtonYes"), At(popup, {0}));
        // Without hiding, the screen's own reference now gives the popup's button for this name.
        EXPECT_EQ(Lookup(*GO, "ButtonHint"), At(popup, {1}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HideDictionaryTest,
                         ::testing::Values(HideCase{"Hidden", true}, HideCase{"Shared", false}),
                         [](const ::testing::TestParamInfo<HideCase>& i) { return std::string(i.param.name); });

TEST_F(RegistryTest, EntryOfDestroyedObjectStaysAndReadsNullUntilRefilled) {
    engine::GameObject& screen = Build(w.engine(), Node{"CanvasClear", {{"Gone", {}}, {"Kept", {}}}}, nullptr);
    ObjectController::GetAllGameObject(screen);
    // Fetched before the destruction, since the child indexes may shift once the first child is
    // gone.
    engine::GameObject* kept = At(screen, {1});
    w.engine().Destroy(*At(screen, {0}));
    w.Frames(1);
    const ObjectDictionary& d = *ObjectController::ObjectGO;
    // Destroying an object does not remove its name. A count of 1 together with a null lookup is
    // how a dead entry shows, and no dangling pointer is handed out.
    EXPECT_EQ(d.count("Gone"), 1u);
    EXPECT_EQ(Lookup(d, "Gone"), nullptr);
    EXPECT_EQ(Lookup(d, "Kept"), kept);

    engine::GameObject& again = Build(w.engine(), Node{"CanvasClear", {{"Gone", {}}}}, nullptr);
    ObjectController::GetAllGameObject(again);
    // A refill overwrites the dead entry under the same name. No clearing is needed in between.
    EXPECT_EQ(Lookup(*ObjectController::ObjectGO, "Gone"), At(again, {0}));
}

TEST(RegistryScene, EntriesOfAnUnloadedSceneReadNull) {
    TestWorld w;
    game_test::BootToTitle(w);
    engine::GameObject* canvas = w.engine().Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    ObjectController::GetAllGameObject(*canvas);
    ASSERT_NE(Lookup(*ObjectController::ObjectGO, "ButtonStart"), nullptr);
    // Loads the same scene again without refilling the registry. The entry still belongs to the
    // button of the old scene, so it must read null even though its name stays.
    InFrame(w, [&] { w.engine().LoadScene("TitleScene"); });
    EXPECT_EQ(ObjectController::ObjectGO->count("ButtonStart"), 1u);
    EXPECT_EQ(Lookup(*ObjectController::ObjectGO, "ButtonStart"), nullptr);
}

}  // namespace
