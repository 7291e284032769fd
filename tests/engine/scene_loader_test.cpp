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

void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << s;
}

class SceneFiles : public ::testing::Test {
protected:
    SceneFiles() {
        app::Options o = testing_support::TestWorld::DefaultOptions();
        o.assets = assets_.path();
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
        world_->engine().registry().Add<Probe>().Field("other", &Probe::other).Method("Hit", &Probe::Hit);
    }

    struct Probe final : engine::Component {
        ENGINE_COMPONENT(Probe)
    public:
        engine::GameObject* other = nullptr;
        int hits = 0;
        void Hit() { ++hits; }
    };

    std::string LoadError(const std::string& content) {
        Write(assets_.path() / "Scenes/Bad.json", content);
        try {
            world_->engine().LoadSceneNow("Bad");
        } catch (const engine::SceneError& e) {
            return e.what();
        }
        return "";
    }

    testing_support::TempDir assets_;
    std::unique_ptr<testing_support::TestWorld> world_;
};

TEST_F(SceneFiles, BuildsTreeFieldsReferencesBindingsAndTemplates) {
    engine::Engine& e = world_->engine();
    e.LoadSceneNow("Good");
    ASSERT_EQ(e.sceneRoots().size(), 1u);
    engine::GameObject& canvas = *e.sceneRoots()[0];
    engine::Transform* go = canvas.transform().Find("Go");
    ASSERT_NE(go, nullptr);
    auto* probe = go->gameObject().GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->other, &canvas.transform().Find("Label")->gameObject());
    EXPECT_EQ(canvas.transform().Find("Label")->gameObject().GetComponent<engine::Text>()->text, "こんにちは");
    engine::Transform* box = canvas.transform().Find("BoxA");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->localPosition, (engine::Vec3{10.0f, 20.0f, 0.0f}));
    EXPECT_NE(canvas.transform().Find("BoxA/Inner"), nullptr);
    // The binding reaches the method.
    e.input().QueueDirect(&go->gameObject(), engine::PointerEventKind::Click);
    e.RunFrame();
    EXPECT_EQ(probe->hits, 1);
}

TEST_F(SceneFiles, BadFilesAreRefusedNamingFileObjectAndField) {
    struct Case {
        const char* content;
        const char* expected;
    };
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
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.content);
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nwanted: " << c.expected;
    }
}

TEST_F(SceneFiles, FailedLoadLeavesTheCurrentSceneAlone) {
    engine::Engine& e = world_->engine();
    e.LoadSceneNow("Good");
    EXPECT_FALSE(LoadError(R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})").empty());
    EXPECT_EQ(e.sceneName(), "Good");
    ASSERT_EQ(e.sceneRoots().size(), 1u);
    EXPECT_EQ(e.sceneRoots()[0]->name(), "Canvas");
}

TEST_F(SceneFiles, TemplateThatContainsItselfIsRefused) {
    Write(assets_.path() / "Prefabs/Loop.json", R"({"template": "Prefabs/Loop", "objects": [{"name": "L", "children": [{"template": "Prefabs/Loop"}]}]})");
    EXPECT_NE(LoadError(R"({"scene": "Bad", "objects": [{"template": "Prefabs/Loop"}]})").find("nest too deeply"), std::string::npos);
}

TEST_F(SceneFiles, AComponentRefusesAFileWithoutTheNamesItReliesOn) {
    world_->engine().registry().FindMutable("Probe")->requiredNames = {"Label", "ButtonStart"};
    const std::string error = LoadError(R"({"scene": "Bad", "objects": [{"name": "A", "components": [{"type": "Probe"}],
        "children": [{"name": "Label"}]}]})");
    EXPECT_NE(error.find("Scenes/Bad.json: object \"ButtonStart\": Probe on \"A\" relies on this object"), std::string::npos)
        << error;
    world_->engine().registry().FindMutable("Probe")->requiredNames.clear();
}

TEST_F(SceneFiles, RequireNamesTheMissingObject) {
    engine::Engine& e = world_->engine();
    auto roots = e.loader().Build(e.loader().Describe("Good"));
    EXPECT_NO_THROW(engine::SceneLoader::Require("Scenes/Good.json", roots, {"Label", "Inner"}));
    try {
        engine::SceneLoader::Require("Scenes/Good.json", roots, {"Label", "ButtonStart"});
        FAIL() << "no error";
    } catch (const engine::SceneError& err) {
        EXPECT_EQ(err.object, "ButtonStart");
        EXPECT_NE(std::string(err.what()).find("Scenes/Good.json"), std::string::npos);
    }
}

}  // namespace
