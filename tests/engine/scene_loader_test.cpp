// Scene files and templates: what they build, and how a bad one is refused.

#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/Registry.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Ui.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Replaces whatever the file held and creates missing folders on the way. The stream closes when
// the function returns, so the text is complete on disk before the caller's next line loads it.
void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    // Binary mode keeps every byte as given, with no newline translation on Windows.
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// Every test starts from a fresh asset directory with one good scene and one template, and a world
// whose engine reads from it. Tests may therefore overwrite or delete these files, or load another
// scene, without disturbing each other.
class SceneFiles : public ::testing::Test {
protected:
    SceneFiles() {
        app::Options o = testing_support::TestWorld::DefaultOptions();
        o.assets = assets_.path();
        // Object paths start at the root's name, as in "Canvas/Label". The Button names a Probe
        // that comes after it in the same component list, so a binding to a later component is
        // covered too. The last child takes its content from the template but sets its own name
        // and position.
        Write(assets_.path() / "Scenes/Good.json", R"({"scene": "Good", "objects": [
            {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
              {"name": "Label", "rect": {"sizeDelta": [200, 50]}, "components": [{"type": "Text", "text": "こんにちは"}]},
              {"name": "Go", "rect": {}, "components": [{"type": "Image"},
                 {"type": "Button", "onClick": {"object": "Canvas/Go", "component": "Probe", "method": "Hit"}},
                 {"type": "Probe", "other": "Canvas/Label"}]},
              {"template": "Prefabs/Box", "name": "BoxA", "position": [10, 20, 0]}
            ]}]})");
        Write(assets_.path() / "Prefabs/Box.json",
              R"({"template": "Prefabs/Box", "objects": [{"name": "Box", "children": [{"name": "Inner"}]}]})");
        world_ = std::make_unique<testing_support::TestWorld>(o);
        // Scene files can use Probe, its field and its method only once they are registered, so
        // this comes before any load. The strings are the spellings used in the JSON.
        world_->engine().registry().Add<Probe>().Field("other", &Probe::other).Method("Hit", &Probe::Hit);
    }

    // A minimal component that makes the loader's work visible: one object reference to fill in
    // and one method for a button to call.
    struct Probe final : engine::Component {
        ENGINE_COMPONENT(Probe)
    public:
        // Stays null in scenes that leave the field out.
        engine::GameObject* other = nullptr;
        int hits = 0;
        void Hit() { ++hits; }
    };

    // Returns the message of a refused load, or an empty string if the scene loaded, in which case
    // it is now the current one. Only SceneError is caught; another exception type escapes and
    // fails the test. Every call rewrites the same Bad.json, so loops over cases also rely on the
    // loader noticing that the file changed.
    std::string LoadError(const std::string& content) {
        Write(assets_.path() / "Scenes/Bad.json", content);
        try {
            world_->engine().LoadSceneNow("Bad");
        } catch (const engine::SceneError& e) {
            return e.what();
        }
        return "";
    }

    // Members are destroyed in reverse order, so the world goes before the directory it reads
    // from. Keep this one declared first.
    testing_support::TempDir assets_;
    std::unique_ptr<testing_support::TestWorld> world_;
};

TEST_F(SceneFiles, BuildsTreeFieldsReferencesBindingsAndTemplates) {
    engine::Engine& e = world_->engine();
    e.LoadSceneNow("Good");
    // An ASSERT rather than an EXPECT, since indexing an empty list on the next line would be
    // undefined.
    ASSERT_EQ(e.sceneRoots().size(), 1u);
    engine::GameObject& canvas = *e.sceneRoots()[0];
    engine::Transform* go = canvas.transform().Find("Go");
    ASSERT_NE(go, nullptr);
    auto* probe = go->gameObject().GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    // Compares addresses: the reference must be the very object built in this tree, not an equal
    // copy.
    EXPECT_EQ(probe->other, &canvas.transform().Find("Label")->gameObject());
    EXPECT_EQ(canvas.transform().Find("Label")->gameObject().GetComponent<engine::Text>()->text, "こんにちは");
    engine::Transform* box = canvas.transform().Find("BoxA");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->localPosition, (engine::Vec3{10.0f, 20.0f, 0.0f}));
    // The scene's name replaces only that of the template's root; the child below it is still
    // called Inner.
    EXPECT_NE(canvas.transform().Find("BoxA/Inner"), nullptr);
    // The binding reaches the method.
    e.input().QueueDirect(&go->gameObject(), engine::PointerEventKind::Click);
    // The click was only queued above; running a frame lets the engine deliver it, and it must
    // arrive exactly once.
    e.RunFrame();
    EXPECT_EQ(probe->hits, 1);
}

// Each case is a whole scene file and a piece of the message it must produce. Messages run from
// file to object path to field, with list positions in brackets, so components[1] is the second
// component.
TEST_F(SceneFiles, BadFilesAreRefusedNamingFileObjectAndField) {
    struct Case {
        const char* content;
        const char* expected;
    };
    // The two huge numbers guard against wrapping. 18446744073709551615 is 2^64 - 1 and would turn
    // into -1 if narrowed to an int; 18446744071562067968 is 2^64 - 2^31 and would turn into
    // -2147483648. Both results look in range, so the check has to see the value before it is
    // converted. 2147483648 and -2147483649 are one step past either end.
    const Case cases[] = {
        {"{ not json", "Scenes/Bad.json: is not valid JSON"},
        {R"({"objects": []})", "Scenes/Bad.json: field \"scene\": is missing"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "colour": 1}]})", "field \"colour\": unknown key"},
        {R"({"scene": "Bad", "objects": [{"children": []}]})", "field \"name\": every object needs a name"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
         "object \"A/B\": field \"components[0].type\": unknown component type \"Nope\""},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Text", "fontSize": "big"}]}]})",
         "object \"A\": field \"components[0].fontSize\": expected a whole number"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Text", "size": 3}]}]})",
         "object \"A\": field \"components[0].size\": Text has no field \"size\""},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Probe", "other": "A/Missing"}]}]})",
         "object \"A\": field \"components[0].other\": no object \"A/Missing\" in this file"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Probe"},
            {"type": "Button", "onClick": {"object": "A", "component": "Probe", "method": "Miss"}}]}]})",
         "object \"A\": field \"components[1].onClick\": Probe has no method \"Miss\""},
        {R"({"scene": "Bad", "objects": [{"name": "A", "position": [1, 2]}]})",
         "object \"A\": field \"position\": expected [x, y, z]"},
        {R"({"scene": "Bad", "objects": [{"template": "Prefabs/Nope"}]})", "no object template \"Prefabs/Nope\""},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Image", "sprite": "Images/None:x"}]}]})",
         "object \"A\": field \"components[0].sprite\": no sprite sheet \"Images/None\""},
        // Whole numbers past an int, the largest of them read as unsigned.
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Text", "fontSize": 18446744073709551615}]}]})",
         "object \"A\": field \"components[0].fontSize\": expected a whole number from -2147483648 to 2147483647, "
         "found 18446744073709551615"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Text", "fontSize": 18446744071562067968}]}]})",
         "field \"components[0].fontSize\": expected a whole number from -2147483648 to 2147483647, "
         "found 18446744071562067968"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Text", "fontSize": 2147483648}]}]})",
         "field \"components[0].fontSize\": expected a whole number from -2147483648 to 2147483647, found 2147483648"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Text", "fontSize": -2147483649}]}]})",
         "field \"components[0].fontSize\": expected a whole number from -2147483648 to 2147483647, found -2147483649"},
        {R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Text", "fontSize": 12.5}]}]})",
         "field \"components[0].fontSize\": expected a whole number, found 12.5"},
        // A float field takes what a float holds, not infinity.
        {R"({"scene": "Bad", "objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
         "object \"A\": field \"position\": expected a number from -3.4e+38 to 3.4e+38, found 1e+39"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.content);
        // A substring match lets a case leave out the parts it is not about. A scene that loads by
        // mistake gives an empty string, which contains none of the expected texts and so fails
        // here as well.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nwanted: " << c.expected;
    }
}

// The counterpart of the out-of-range cases above: both end values themselves must load and arrive
// unchanged.
TEST_F(SceneFiles, IntFieldsTakeTheWholeIntRange) {
    for (const int n : {INT32_MIN, INT32_MAX}) {
        Write(assets_.path() / "Scenes/Edge.json", R"({"scene": "Edge", "objects": [{"name": "A", "components": [
            {"type": "Text", "fontSize": )" + std::to_string(n) + "}]}]}");
        world_->engine().LoadSceneNow("Edge");
        EXPECT_EQ(world_->engine().sceneRoots().at(0)->GetComponent<engine::Text>()->fontSize, n);
    }
}

// Nesting fixtures are made here, not kept as large files.
std::string NestedChildren(int levels, const std::string& leaf = R"({"name": "Leaf"})") {
    // Wraps the leaf in the given number of objects named A, so the tree is levels + 1 objects
    // deep. With 2 levels it is A, A, Leaf. Each level costs two levels of JSON nesting, one for
    // the object and one for its children array.
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"name": "A", "children": [)";
    s += leaf;
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
}

// NestedArrays(3) gives [[[1]]].
std::string NestedArrays(int levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

// The scene name has to match the Bad.json that LoadError writes. The wrapper itself adds two
// levels of JSON nesting, the outer object and the objects array.
std::string Scene(const std::string& objects) { return R"({"scene": "Bad", "objects": [)" + objects + "]}"; }

TEST_F(SceneFiles, DeepNestingIsRefusedWithOneShortError) {
    // Sixty-four object levels in all, across the template, load; one more is refused.
    Write(assets_.path() / "Prefabs/Tall.json",
          R"({"template": "Prefabs/Tall", "objects": [)" + NestedChildren(31) + "]}");
    // 63 wrappers and the leaf make exactly 64.
    EXPECT_EQ(LoadError(Scene(NestedChildren(63))), "");
    // 32 wrappers here, then 31 wrappers and a leaf from the template, again make 64. The object
    // that names the template takes no level of its own, because the template's root stands in its
    // place.
    EXPECT_EQ(LoadError(Scene(NestedChildren(32, R"({"template": "Prefabs/Tall"})"))), "");

    // The path of the 64th object: 64 names joined by slashes, 127 characters long.
    std::string deepPath = "A";
    for (int i = 1; i < 64; ++i) deepPath += "/A";
    const std::string tooDeepJson = "nests deeper than 256 levels of arrays and objects, at line 1";
    struct Case {
        std::string content;
        std::string expected;
    };
    // Two limits are at work. 64 wrappers are about 130 JSON levels, well under 256, so the object
    // limit answers and blames the deepest allowed object, whose child is one too many. In the
    // template case the path restarts at the template's root: 61 characters are 31 names. The
    // remaining cases pass 256 JSON levels and are refused for that before their content is
    // judged, even where an array stands in place of an object.
    const Case cases[] = {
        {Scene(NestedChildren(64)),
         "Scenes/Bad.json: object \"" + deepPath + "\": field \"children[0]\": objects nest deeper than 64 levels"},
        {Scene(NestedChildren(33, R"({"template": "Prefabs/Tall"})")),
         "Prefabs/Tall.json: object \"" + deepPath.substr(0, 61) + "\": field \"children[0]\": objects nest deeper than 64 levels"},
        {Scene(NestedChildren(10000)), "Scenes/Bad.json: " + tooDeepJson},
        {Scene(R"({"name": "A", "components": [{"type": "Text", "fontSize": )" + NestedArrays(100000) + "}]}"),
         "Scenes/Bad.json: " + tooDeepJson},
        {Scene("\n\n" + NestedArrays(300)), "Scenes/Bad.json: nests deeper than 256 levels of arrays and objects, at line 3"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.content);
        // Compares the whole message, so a prefix added again at each level on the way out would
        // fail.
        EXPECT_EQ(error, c.expected);
    }
    // The scene that uses this template is shallow; the error must name the template file, where
    // the nesting is.
    Write(assets_.path() / "Prefabs/Deep.json",
          R"({"template": "Prefabs/Deep", "objects": [)" + NestedChildren(10000) + "]}");
    EXPECT_EQ(LoadError(Scene(R"({"template": "Prefabs/Deep"})")), "Prefabs/Deep.json: " + tooDeepJson);
}

// What a message quotes from the file is cut short: a whole value may be
// megabytes.
TEST_F(SceneFiles, MessagesQuoteOnlyAShortPrefixOfAValue) {
    const std::string longText(100000, 'x');
    std::string longKana;
    for (int i = 0; i < 1000; ++i) longKana += "あ";
    std::string longArray = "[0";
    for (int i = 1; i < 10000; ++i) longArray += "," + std::to_string(i);
    longArray += "]";
    struct Case {
        std::string content;
        std::string expected;
    };
    // A quoted value is cut at 60 characters, counting its opening punctuation: a quote and 59 x,
    // or the six characters {"k":" and 54 x. Each あ takes three bytes in UTF-8, so 59 of them are
    // 177 bytes. The 200 nested arrays stay under the 256-level limit on purpose, so that the
    // position check is the one to answer.
    const Case cases[] = {
        {Scene(R"({"name": "A", "components": [{"type": "Text", "fontSize": ")" + longText + R"("}]})"),
         "field \"components[0].fontSize\": expected a whole number, found \"" + std::string(59, 'x') + "…"},
        {Scene(R"({"name": "A", "components": [{"type": "Text", "fontSize": )" + longArray + "}]}"),
         "field \"components[0].fontSize\": expected a whole number, found " + longArray.substr(0, 60) + "…"},
        {Scene(R"({"name": "A", "position": )" + NestedArrays(200) + "}"),
         "field \"position\": expected [x, y, z], found " + std::string(60, '[') + "…"},
        {Scene(R"({"name": "A", "position": [1, 2, {"k": ")" + longText + R"("}]})"),
         "field \"position\": expected a number, found {\"k\":\"" + std::string(54, 'x') + "…"},
        {Scene(R"({"name": "A", "components": [{"type": "Image", "sprite": ")" + longText + R"("}]})"),
         "field \"components[0].sprite\": a sprite is \"SheetPath:name\", not \"" + std::string(59, 'x') + "…"},
        // Object paths and field names are cut a little longer.
        {Scene(R"({"name": "A", ")" + longText + R"(": 1})"), "object \"A\": field \"" + std::string(160, 'x') + "…\": unknown key"},
        {Scene(R"({"name": "A", "components": [{"type": ")" + longText + R"("}]})"),
         "unknown component type \"" + std::string(59, 'x') + "…"},
        // Cut between characters, not inside one.
        {Scene(R"({"name": "A", "components": [{"type": "Text", "fontSize": ")" + longKana + R"("}]})"),
         "expected a whole number, found \"" + longKana.substr(0, 59 * 3) + "…"},
        // A message is one line.
        {Scene(R"({"name": "A\nB", "colour": 1})"), "Scenes/Bad.json: object \"A\\nB\": field \"colour\": unknown key"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.content);
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error.substr(0, 400) << "\nwanted: " << c.expected;
        // The size is in bytes, so the limit leaves room for the kana case, whose quote alone
        // takes about 180.
        EXPECT_LT(error.size(), 300u) << error.substr(0, 400);
    }
}

TEST_F(SceneFiles, FailedLoadLeavesTheCurrentSceneAlone) {
    engine::Engine& e = world_->engine();
    e.LoadSceneNow("Good");
    // Confirms that the load really failed; otherwise the checks below would prove nothing.
    EXPECT_FALSE(LoadError(R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})").empty());
    EXPECT_EQ(e.sceneName(), "Good");
    ASSERT_EQ(e.sceneRoots().size(), 1u);
    EXPECT_EQ(e.sceneRoots()[0]->name(), "Canvas");
}

TEST_F(SceneFiles, AFileChangedOnDiskIsReadAgainAndAGoneOneIsRefused) {
    engine::Engine& e = world_->engine();
    e.LoadSceneNow("Good");
    e.LoadSceneNow("Good");  // read once, built twice
    ASSERT_EQ(e.sceneRoots()[0]->name(), "Canvas");
    // The loader has already read this file, so only a fresh read can produce the new root.
    Write(assets_.path() / "Scenes/Good.json", R"({"scene": "Good", "objects": [{"name": "Changed"}]})");
    e.LoadSceneNow("Good");
    ASSERT_EQ(e.sceneRoots().size(), 1u);
    EXPECT_EQ(e.sceneRoots()[0]->name(), "Changed");
    fs::remove(assets_.path() / "Scenes/Good.json");
    try {
        // The earlier content may still be in memory, but a scene whose file is gone must not be
        // built from it.
        e.LoadSceneNow("Good");
        ADD_FAILURE() << "a scene whose file is gone was built";
    } catch (const engine::SceneError& error) {
        EXPECT_STREQ(error.what(), "Scenes/Good.json: no such scene");
    }
    // The refused load has left the previous scene in place.
    EXPECT_EQ(e.sceneRoots()[0]->name(), "Changed");
}

TEST_F(SceneFiles, TemplateThatContainsItselfIsRefused) {
    // Expanding this template never reaches an end, as every copy of L holds another one. Only a
    // depth limit can stop it.
    Write(assets_.path() / "Prefabs/Loop.json", R"({"template": "Prefabs/Loop", "objects": [{"name": "L", "children": [{"template": "Prefabs/Loop"}]}]})");
    EXPECT_NE(LoadError(R"({"scene": "Bad", "objects": [{"template": "Prefabs/Loop"}]})").find("nest too deeply"), std::string::npos);
}

TEST_F(SceneFiles, AComponentRefusesAFileWithoutTheNamesItReliesOn) {
    // Label is present in the scene below and ButtonStart is not, so the message must single out
    // ButtonStart. It stands in the object's place in the message, while Probe and "A" tell who
    // asked for it.
    world_->engine().registry().FindMutable("Probe")->requiredNames = {"Label", "ButtonStart"};
    const std::string error = LoadError(R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Probe"}],
        "children": [{"name": "Label"}]}]})");
    EXPECT_NE(error.find("Scenes/Bad.json: object \"ButtonStart\": Probe on \"A\" relies on this object"), std::string::npos)
        << error;
    world_->engine().registry().FindMutable("Probe")->requiredNames.clear();
}

TEST_F(SceneFiles, RequireNamesTheMissingObject) {
    engine::Engine& e = world_->engine();
    // Describe and Build are called directly, so the roots belong to this test and do not go
    // through LoadSceneNow.
    auto roots = e.loader().Build(e.loader().Describe("Good"));
    // Names are looked up at any depth and without a path: Label is a child of the root, Inner
    // sits a level lower inside the template.
    EXPECT_NO_THROW(engine::SceneLoader::Require("Scenes/Good.json", roots, {"Label", "Inner"}));
    try {
        engine::SceneLoader::Require("Scenes/Good.json", roots, {"Label", "ButtonStart"});
        FAIL() << "no error";
    } catch (const engine::SceneError& err) {
        EXPECT_EQ(err.object, "ButtonStart");
        EXPECT_NE(std::string(err.what()).find("Scenes/Good.json"), std::string::npos);
    }
}

// The text of a file, checked without the file (what the fuzz targets feed).
TEST_F(SceneFiles, TextIsCheckedAsItsFileWouldBe) {
    engine::Engine& e = world_->engine();
    // Parse gets the text and only a name for the file; no Scenes/T.json exists on disk. The
    // template it refers to is still taken from the asset directory when Build runs.
    const engine::SceneDescription desc = engine::SceneLoader::Parse(
        R"({"scene": "T", "objects": [{"template": "Prefabs/Box", "name": "B"}]})", "Scenes/T.json", false);
    const auto roots = e.loader().Build(desc);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_NE(roots[0]->transform().Find("Inner"), nullptr);
    // Only the type of the error is checked, since this text breaks more than one rule: it is a
    // scene where a template is expected, and its objects have no names.
    EXPECT_THROW(engine::SceneLoader::Parse(R"({"scene": "T", "objects": [{}, {}]})", "Prefabs/T.json", true),
                 engine::SceneError);
    try {
        // Parse and Build share the try, so the test holds whichever of them finds the excess
        // depth.
        e.loader().Build(engine::SceneLoader::Parse(Scene(NestedChildren(64)), "Scenes/T.json", false));
        FAIL() << "no error";
    } catch (const engine::SceneError& err) {
        EXPECT_EQ(err.file, "Scenes/T.json");
        EXPECT_EQ(err.field, "children[0]");
    }
}

}  // namespace

namespace {

// The limits of a zoomable drawing surface come from the scene file; one out
// of reason is refused naming the file, the object and the field.
TEST_F(SceneFiles, AStrokeSurfacesLimitsOutOfReasonAreRefused) {
    // The fields are spliced in right after the component's type, so each non-empty string has to
    // begin with a comma. StrokeSurface is the second component, hence components[1] in the
    // expected fields.
    const auto scene = [](const std::string& fields) {
        return R"({"scene": "Bad", "objects": [{"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}],
                   "children": [{"name": "Picture", "rect": {}, "components": [{"type": "Image"},
                   {"type": "StrokeSurface")" +
               fields + "}]}]}]}";
    };
    // Sensible limits load, which shows that the refusals below come from the values and not from
    // the surrounding scene.
    EXPECT_EQ(LoadError(scene(R"(, "minZoom": 1, "maxZoom": 4, "doubleTapZoom": 2, "lineWidth": 0.01)")), "");
    struct Case {
        const char* fields;
        const char* field;
    };
    // Each case sets a single field and leaves out the others, so the one named in the error is
    // the one that was written. "thick" is refused for its type, the rest for their size.
    const Case cases[] = {
        {R"(, "maxZoom": 0.5)", "components[1].maxZoom"},
        {R"(, "minZoom": 100)", "components[1].minZoom"},
        {R"(, "doubleTapSeconds": 0)", "components[1].doubleTapSeconds"},
        {R"(, "lineWidth": "thick")", "components[1].lineWidth"},
        {R"(, "eraserRadius": -1)", "components[1].eraserRadius"},
    };
    for (const Case& c : cases) {
        // Adds the case's fields to any failure below, as all cases share the same checks.
        SCOPED_TRACE(c.fields);
        const std::string error = LoadError(scene(c.fields));
        EXPECT_NE(error.find("Scenes/Bad.json"), std::string::npos) << error;
        EXPECT_NE(error.find("object \"Canvas/Picture\": field \"" + std::string(c.field) + "\""), std::string::npos)
            << error;
    }
}

}  // namespace
