/*
 * Turns scene and template files into trees of game objects, and holds the JSON readers, error
 * texts and component look-ups this needs. Read fetches a file through a cache, Described checks
 * its outline, and a Builder makes objects, components and fields. References and bindings are
 * only noted while the tree grows; Finish resolves them once the paths are known, and required
 * names are checked after that. A template instance gets a Builder of its own, which runs all
 * these steps before the outer one goes on. Faults in a file's content are thrown as SceneError.
 */
#include "engine/scene/SceneLoader.h"

#include <sys/stat.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Resources.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Templates within templates, at most. It ends the build of a template that contains itself, which
// would otherwise recurse without end.
constexpr int kMaxTemplateDepth = 16;
// Object levels of one built tree, templates included; a real scene holds a
// handful. The loader and every walk of the tree recurse once per level.
constexpr int kMaxObjectDepth = 64;

// The member `key` of a JSON object, or null (also when `j` is no object):
// one look-up, with no string made for the key.
const nlohmann::json* Member(const nlohmann::json& j, std::string_view key) {
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// The field a message names ("components[2].sprite", "rect.pivot", "name"),
// kept as its parts while a file is built and written out only for a
// message: most fields never need one. The parts are literals or keys of the
// file's JSON, which outlives the build.
struct FieldName {
    std::string_view base;
    // -1 stands for no index, since 0 is the first element and has to be written.
    int index = -1;
    std::string_view member;

    // {"components", 2, "sprite"} is written "components[2].sprite"; {"rect", -1, "pivot"} is
    // written "rect.pivot"; a base alone is written as it is.
    std::string Text() const {
        std::string s(base);
        if (index >= 0) s += "[" + std::to_string(index) + "]";
        if (!member.empty()) {
            s += '.';
            s += member;
        }
        return s;
    }
};

// The members of an object in a file, found in one walk over its keys.
struct ObjectMembers {
    const nlohmann::json* name = nullptr;
    const nlohmann::json* active = nullptr;
    const nlohmann::json* position = nullptr;
    const nlohmann::json* rotation = nullptr;
    const nlohmann::json* scale = nullptr;
    const nlohmann::json* rect = nullptr;
    const nlohmann::json* components = nullptr;
    const nlohmann::json* children = nullptr;
    const nlohmann::json* templatePath = nullptr;
    // The first key, in the object's order, that an object does not take.
    const std::string* unknown = nullptr;

    // `j` must be a JSON object, since keys are read from its iterators; BuildObject checks that
    // first. A key that is absent leaves its pointer null, while a key given as JSON null sets it,
    // so the reader of that member then refuses the value. "comment" is let through without being
    // kept.
    explicit ObjectMembers(const nlohmann::json& j) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string_view key = it.key();
            const nlohmann::json* value = &it.value();
            if (key == "name") {
                name = value;
            } else if (key == "active") {
                active = value;
            } else if (key == "position") {
                position = value;
            } else if (key == "rotation") {
                rotation = value;
            } else if (key == "scale") {
                scale = value;
            } else if (key == "rect") {
                rect = value;
            } else if (key == "components") {
                components = value;
            } else if (key == "children") {
                children = value;
            } else if (key == "template") {
                templatePath = value;
            } else if (key != "comment" && unknown == nullptr) {
                unknown = &it.key();
            }
        }
    }
};

// Builds the objects of one file. `objectPath_` and `field_` say where the work stands, and Fail
// puts them into its message, so each step sets them before it can fail. The tree is held by
// unique_ptr throughout: when a SceneError is thrown, what was built so far is freed on the way
// out.
class Builder final : public LoadContext {
public:
    // `levelsAbove`: the levels of the tree above this file's roots (a
    // template instance's parents).
    Builder(Engine& engine, SceneLoader& loader, std::string file, int depth, int levelsAbove)
        : engine_(engine), loader_(loader), file_(std::move(file)), depth_(depth), levelsAbove_(levelsAbove) {}

    // `objects` is an array, as Described has checked. The order of the steps counts: a reference
    // may name an object that comes later in the file, so Finish runs only after the last root is
    // built.
    std::vector<std::unique_ptr<GameObject>> BuildRoots(const nlohmann::json& objects) {
        std::vector<std::unique_ptr<GameObject>> roots;
        for (size_t i = 0; i < objects.size(); ++i) {
            field_ = {"objects", static_cast<int>(i)};
            roots.push_back(BuildObject(objects[i], "", levelsAbove_ + 1));
        }
        Finish();
        CheckRequiredNames(roots);
        return roots;
    }

    void ResolveLater(std::string path, std::function<void(GameObject*)> assign) override {
        // The place is stored with the request, because by the time Finish runs `objectPath_` and
        // `field_` have moved on, and an error must name the field that holds the reference.
        refs_.push_back({std::move(path), std::move(assign), objectPath_, field_});
    }

    // Takes the three keys in whatever order they come. A key that matches none leaves `k` at 3
    // and is refused, so a misspelt key is reported by its own name and not as a missing one.
    // Whether object, component and method exist is checked in Finish.
    void BindLater(const nlohmann::json& binding, std::function<void(std::function<void()>)> assign) override {
        if (!binding.is_object()) Fail("a binding is {\"object\": path, \"component\": type, \"method\": name}");
        const char* const keys[3] = {"object", "component", "method"};
        const nlohmann::json* parts[3] = {};
        for (auto it = binding.begin(); it != binding.end(); ++it) {
            const std::string_view key = it.key();
            int k = 0;
            while (k < 3 && key != keys[k]) ++k;
            if (k == 3) Fail("unknown key " + Quoted(it.key()) + " in a binding");
            parts[k] = &it.value();
        }
        for (int k = 0; k < 3; ++k) {
            if (parts[k] == nullptr || !parts[k]->is_string()) Fail(std::string("binding needs \"") + keys[k] + "\"");
        }
        binds_.push_back({parts[0]->get<std::string>(), parts[1]->get<std::string>(), parts[2]->get<std::string>(),
                          std::move(assign), objectPath_, field_});
    }

    const Sprite* SpriteByRef(const std::string& ref) override {
        // The last colon divides the two parts: "UI/Icons:star" is the sheet "UI/Icons" and the
        // sprite "star". The sprite's name is the key made when the sheet was read, without folder
        // or extension.
        const size_t colon = ref.rfind(':');
        if (colon == std::string::npos) Fail("a sprite is \"SheetPath:name\", not " + Quoted(ref));
        const std::string path = ref.substr(0, colon);
        const std::string_view name = std::string_view(ref).substr(colon + 1);
        const SpriteSheet* sheet = engine_.resources().LoadSheet(path);
        if (sheet == nullptr) Fail("no sprite sheet " + Quoted(path));
        for (const auto& s : sheet->sprites) {
            // The pointer may be kept by a component: the sprite belongs to its sheet, and the
            // sheet to Resources, which keeps it loaded.
            if (s->name == name) return s.get();
        }
        Fail("sprite sheet " + Quoted(path) + " has no sprite " + Quoted(name));
    }

    [[noreturn]] void Fail(const std::string& reason) override {
        throw SceneError(file_, objectPath_, field_.Text(), reason);
    }

private:
    struct Ref {
        std::string path;
        std::function<void(GameObject*)> assign;
        std::string objectPath;
        FieldName field;
    };
    struct Bind {
        std::string object;
        std::string component;
        std::string method;
        std::function<void(std::function<void()>)> assign;
        std::string objectPath;
        FieldName field;
    };

    // Sets only the members that the file gives and leaves the others as they are. For a template
    // instance this means that a position given beside "template" replaces the one of the
    // template's root, while a scale left out stays the template's. `field_` is put back at the
    // end for the caller's messages.
    void ApplyTransform(const ObjectMembers& m, GameObject& o) {
        const FieldName base = field_;
        Transform& t = o.transform();
        if (m.position != nullptr) {
            field_ = {"position"};
            t.localPosition = ReadVec3(*m.position, *this);
        }
        if (m.rotation != nullptr) {
            field_ = {"rotation"};
            t.localEulerAngles = ReadVec3(*m.rotation, *this);
        }
        if (m.scale != nullptr) {
            field_ = {"scale"};
            t.localScale = ReadVec3(*m.scale, *this);
        }
        if (m.rect != nullptr) {
            field_ = {"rect"};
            const nlohmann::json& r = *m.rect;
            if (!r.is_object()) Fail("must be an object");
            const char* const keys[4] = {"anchorMin", "anchorMax", "sizeDelta", "pivot"};
            Vec2* const out[4] = {&t.anchorMin, &t.anchorMax, &t.sizeDelta, &t.pivot};
            const nlohmann::json* values[4] = {};
            // The keys are sorted into slots before a value is read, so an unknown key is reported
            // ahead of a bad value, and the values are then read in the order of `keys`.
            for (auto it = r.begin(); it != r.end(); ++it) {
                const std::string_view key = it.key();
                int k = 0;
                while (k < 4 && key != keys[k]) ++k;
                if (k == 4) {
                    field_ = {"rect", -1, key};
                    Fail("unknown key");
                }
                values[k] = &it.value();
            }
            // The presence of "rect" makes the transform a rect, even when the object is empty and
            // sets none of the four values.
            t.isRect = true;
            for (int k = 0; k < 4; ++k) {
                if (values[k] == nullptr) continue;
                field_ = {"rect", -1, keys[k]};
                *out[k] = ReadVec2(*values[k], *this);
            }
        }
        field_ = base;
    }

    // `level`: 1 for a root of the whole tree.
    std::unique_ptr<GameObject> BuildObject(const nlohmann::json& j, const std::string& parentPath, int level) {
        // Checked on entry, before the object is made or its children are visited, so the
        // recursion stops at a fixed depth whatever the file holds.
        if (level > kMaxObjectDepth) Fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        if (!j.is_object()) Fail("an object must be a JSON object");
        const ObjectMembers m(j);
        // The path is set before anything else is looked at, so that an unknown key or a bad
        // member is reported under this object's name and not its parent's.
        if (m.name != nullptr && m.name->is_string()) {
            const std::string& name = m.name->get_ref<const std::string&>();
            objectPath_ = parentPath.empty() ? name : parentPath + "/" + name;
        }
        if (m.unknown != nullptr) {
            field_ = {*m.unknown};
            Fail("unknown key");
        }
        std::unique_ptr<GameObject> obj;
        if (m.templatePath != nullptr) {
            obj = BuildTemplateInstance(m, parentPath, level);
        } else {
            if (m.name == nullptr || !m.name->is_string() || m.name->get_ref<const std::string&>().empty()) {
                field_ = {"name"};
                Fail("every object needs a name");
            }
            obj = std::make_unique<GameObject>(engine_, m.name->get_ref<const std::string&>());
            // emplace keeps an entry that is already there: of two objects with the same path,
            // references reach the one built first.
            paths_.emplace(objectPath_, obj.get());
            ApplyTransform(m, *obj);
            if (m.components != nullptr) BuildComponents(*m.components, *obj);
            if (m.children != nullptr) {
                const nlohmann::json& children = *m.children;
                field_ = {"children"};
                if (!children.is_array()) Fail("must be an array");
                // A copy is needed, because building a child overwrites `objectPath_`. It is put
                // back after each child, so that a fault in the next one, found before its name is
                // read, is reported under this parent.
                const std::string myPath = objectPath_;
                for (size_t i = 0; i < children.size(); ++i) {
                    field_ = {"children", static_cast<int>(i)};
                    obj->AdoptChild(BuildObject(children[i], myPath, level + 1));
                    objectPath_ = myPath;
                }
            }
        }
        // Read last and for both kinds of object, so an "active" given beside "template" follows
        // whatever the template's own root had set.
        if (m.active != nullptr) {
            field_ = {"active"};
            obj->SetActiveDetached(ReadBool(*m.active, *this));
        }
        return obj;
    }

    // Builds the template's tree with a Builder of its own, then lays this object's name and
    // transform over the root. The instance may change name, transform and "active"; components
    // and children can come only from the template.
    std::unique_ptr<GameObject> BuildTemplateInstance(const ObjectMembers& m, const std::string& parentPath, int level) {
        field_ = {"template"};
        const std::string path = ReadString(*m.templatePath, *this);
        if (m.components != nullptr || m.children != nullptr) Fail("a template instance takes no components or children");
        // The file that Build was called for has depth 0 and each template inside adds 1. A
        // Builder at depth 16 may still make objects, but no further instance.
        if (depth_ >= kMaxTemplateDepth) Fail("templates nest too deeply (a template that contains itself?)");
        const SceneDescription* desc = loader_.DescribeTemplate(path);
        if (desc == nullptr) Fail("no object template " + Quoted(path));
        // The instance's root takes the level of the object it stands for: at level 3 the inner
        // Builder is told of 2 levels above and builds its root at 2 + 1 = 3. Template levels thus
        // count towards kMaxObjectDepth.
        Builder inner(engine_, loader_, desc->file, depth_ + 1, level - 1);
        std::vector<std::unique_ptr<GameObject>> roots = inner.BuildRoots(*Member(desc->json, "objects"));
        // A template has exactly one root, which Described has checked, so front() is there. The
        // inner Builder has already resolved the template's own references, under the root's
        // original name; the new name must come after that.
        std::unique_ptr<GameObject> obj = std::move(roots.front());
        if (m.name != nullptr) {
            field_ = {"name"};
            obj->SetName(ReadString(*m.name, *this));
        }
        // The name is asked of the object, since "name" may be left out and the root then keeps
        // the template's.
        objectPath_ = parentPath.empty() ? obj->name() : parentPath + "/" + obj->name();
        ApplyTransform(m, *obj);
        // References of this file may reach into the instance.
        RegisterSubtree(*obj, objectPath_);
        return obj;
    }

    // Enters the object and everything below it under the names they have now. A template root
    // renamed "Ok" below "Menu", with a child "Label", can be reached as "Menu/Ok" and
    // "Menu/Ok/Label".
    void RegisterSubtree(GameObject& o, const std::string& path) {
        paths_.emplace(path, &o);
        for (const auto& c : o.children()) RegisterSubtree(*c, path + "/" + c->name());
    }

    // Makes each component, sets its fields through the setters of its registered type and
    // attaches it. A field that the file leaves out keeps the value the component was made with.
    void BuildComponents(const nlohmann::json& list, GameObject& obj) {
        field_ = {"components"};
        if (!list.is_array()) Fail("must be an array");
        for (size_t i = 0; i < list.size(); ++i) {
            const int at = static_cast<int>(i);
            field_ = {"components", at};
            const nlohmann::json& cj = list[i];
            const nlohmann::json* typeName = Member(cj, "type");
            if (typeName == nullptr || !typeName->is_string()) Fail("a component needs a \"type\"");
            const std::string& type = typeName->get_ref<const std::string&>();
            const ComponentType* ct = engine_.registry().Find(type);
            field_ = {"components", at, "type"};
            if (ct == nullptr) Fail("unknown component type " + Quoted(type));
            std::unique_ptr<Component> c = ct->make();
            for (auto it = cj.begin(); it != cj.end(); ++it) {
                const std::string_view key = it.key();
                if (key == "type" || key == "comment") continue;
                field_ = {"components", at, key};
                auto f = ct->fields.find(key);
                if (f == ct->fields.end()) Fail(type + " has no field " + Quoted(key));
                // A setter may hand the address of a member to ResolveLater, to be filled in by
                // Finish. The component must therefore stay where it is in memory until then.
                f->second(*c, it.value(), *this);
            }
            field_ = {"components", at};
            // Only the unique_ptr is moved, not the component, so addresses noted by its setters
            // remain good.
            obj.Attach(std::move(c));
        }
    }

    // A component whose screen relies on names refuses a file without them,
    // at load, naming the first missing one.
    void CheckRequiredNames(const std::vector<std::unique_ptr<GameObject>>& roots) {
        // The trees include those of template instances. A template's component was already
        // checked against the template's own tree when the inner Builder ended, so a name it
        // requires must be in the template itself; here it is checked again as part of the whole
        // file.
        std::vector<std::pair<std::string, const ComponentType*>> needs;
        std::function<void(const GameObject&)> collect = [&](const GameObject& o) {
            for (const auto& c : o.components()) {
                const ComponentType* t = engine_.registry().Find(c->TypeName());
                if (t != nullptr && !t->requiredNames.empty()) needs.emplace_back(o.name(), t);
            }
            for (const auto& child : o.children()) collect(*child);
        };
        for (const auto& r : roots) collect(*r);
        for (const auto& [owner, type] : needs) {
            try {
                SceneLoader::Require(file_, roots, type->requiredNames);
            } catch (const SceneError& e) {
                // Require knows only the missing name. The error is thrown anew to add which
                // component needs it and on which object.
                throw SceneError(file_, e.object, "", type->name + " on " + Quoted(owner) +
                                                          " relies on this object, and the file has none");
            }
        }
    }

    // Hands each noted reference its object, then makes the call for each noted binding. The
    // stored path and field are put back first, so that Fail names the place in the file where the
    // request was made.
    void Finish() {
        for (Ref& r : refs_) {
            objectPath_ = r.objectPath;
            field_ = r.field;
            auto it = paths_.find(r.path);
            if (it == paths_.end()) Fail("no object " + Quoted(r.path) + " in this file");
            r.assign(it->second);
        }
        for (Bind& b : binds_) {
            objectPath_ = b.objectPath;
            field_ = b.field;
            auto it = paths_.find(b.object);
            if (it == paths_.end()) Fail("no object " + Quoted(b.object) + " in this file");
            Component* target = nullptr;
            for (const auto& c : it->second->components()) {
                // The loop runs to the end, so with two components of the same type on the object
                // the later one is bound.
                if (c->TypeName() == b.component) target = c.get();
            }
            if (target == nullptr) Fail("object " + Quoted(b.object) + " has no component " + Quoted(b.component));
            const Method* m = engine_.registry().FindMethod(*target, b.method);
            if (m == nullptr) Fail(b.component + " has no method " + Quoted(b.method));
            // Copied, so that the call made later does not depend on the registry's entry.
            const Method method = *m;
            GameObject* owner = it->second;
            // The call finds its component again, so a destroyed one is skipped.
            b.assign([owner, target, method]() {
                for (const auto& c : owner->components()) {
                    if (c.get() == target) {
                        method(*target);
                        return;
                    }
                }
            });
        }
    }

    Engine& engine_;
    SceneLoader& loader_;
    std::string file_;
    int depth_ = 0;
    int levelsAbove_ = 0;
    std::string objectPath_;
    FieldName field_;
    // Objects by their path from this file's roots, as "Root/Child". The pointers own nothing: the
    // objects belong to the tree being built.
    std::map<std::string, GameObject*> paths_;
    std::vector<Ref> refs_;
    std::vector<Bind> binds_;
};

}  // namespace

SceneLoader::SceneLoader(Engine& engine) : engine_(engine) {}

namespace {
// Checks the outline that the Builder relies on: the key "scene" or "template" is present,
// whatever its value, "objects" is an array, and a template has one root. The checks come before
// the move, which leaves `j` without its content.
SceneDescription Described(nlohmann::json j, const std::string& shownName, bool isTemplate) {
    const char* kind = isTemplate ? "template" : "scene";
    if (!j.is_object() || !j.contains(kind)) throw SceneError(shownName, "", kind, "is missing");
    if (!j.contains("objects") || !j["objects"].is_array()) throw SceneError(shownName, "", "objects", "must be an array");
    if (isTemplate && j["objects"].size() != 1) throw SceneError(shownName, "", "objects", "a template has exactly one root");
    SceneDescription desc;
    desc.file = shownName;
    desc.json = std::move(j);
    return desc;
}
}  // namespace

namespace {
// What the cache knows a file by: its modification time and size, from one
// look at the file; none when the file cannot be looked at (it is not there).
struct FileStamp {
    int64_t time = 0;
    int64_t size = 0;
};

std::optional<FileStamp> StampOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    // Seconds and nanoseconds make one number: 2 s and 5 ns give 2000000005. The cast comes before
    // the multiplication, so the product is 64 bits wide even where the seconds are stored in
    // fewer.
    return FileStamp{static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<int64_t>(st.st_size)};
}
}  // namespace

// Null when there is no such file; a file that is there but malformed throws. The result points
// into the cache, and a later call that finds the file changed replaces what it points to, so it
// is not to be kept across calls.
const SceneDescription* SceneLoader::Read(const fs::path& file, const std::string& shownName, bool isTemplate) {
    // Taken before the file is read. If the file changes between the two, the entry carries the
    // older stamp, which no longer matches, and the next call reads the file again.
    const std::optional<FileStamp> stamp = StampOf(file);
    if (!stamp) return nullptr;
    // A file is read once, and again only when it has changed on disk.
    const std::string key = file.string();
    if (auto it = cache_.find(key); it != cache_.end() && it->second.stamp == stamp->time && it->second.size == stamp->size) {
        return &it->second;
    }
    SceneDescription desc = Described(ReadDataFile(file, shownName), shownName, isTemplate);
    desc.stamp = stamp->time;
    desc.size = stamp->size;
    // Reached only when reading and checking went well. After an error the former entry stays, but
    // its stamp differs from the file's, so a later call tries the file again.
    return &cache_.insert_or_assign(key, std::move(desc)).first->second;
}

SceneDescription SceneLoader::Parse(std::string_view text, const std::string& shownName, bool isTemplate) {
    return Described(ParseDataText(text, shownName), shownName, isTemplate);
}

// A missing scene is an error here, while DescribeTemplate returns null and leaves it to its
// caller whether to throw or to log.
const SceneDescription& SceneLoader::Describe(const std::string& sceneName) {
    const std::string shownName = "Scenes/" + sceneName + ".json";
    const SceneDescription* desc = Read(engine_.resources().SceneFile(sceneName), shownName, false);
    if (desc == nullptr) throw SceneError(shownName, "", "", "no such scene");
    return *desc;
}

const SceneDescription* SceneLoader::DescribeTemplate(const std::string& path) {
    return Read(engine_.resources().TemplateFile(path), path + ".json", true);
}

std::vector<std::unique_ptr<GameObject>> SceneLoader::Build(const SceneDescription& desc) {
    Builder b(engine_, *this, desc.file, 0, 0);
    return b.BuildRoots(desc.json["objects"]);
}

// Returns the new root, or null with a log line when there is no such template; a malformed one
// throws SceneError. The tree belongs to `parent`, or to the engine when `parent` is null, so the
// caller must not delete the pointer.
GameObject* SceneLoader::InstantiateTemplate(const std::string& path, GameObject* parent) {
    const SceneDescription* desc = DescribeTemplate(path);
    if (desc == nullptr) {
        engine_.LogError("Resources: no object template at " + Quoted(path));
        return nullptr;
    }
    std::vector<std::unique_ptr<GameObject>> roots = Build(*desc);
    std::unique_ptr<GameObject> root = std::move(roots.front());
    // Taken before the unique_ptr is moved away, after which `root` is empty.
    GameObject* ptr = root.get();
    if (parent != nullptr) {
        parent->AdoptChild(std::move(root));
    } else {
        engine_.AdoptRoot(std::move(root));
    }
    return ptr;
}

namespace {
// The set holds views and not copies of the names, so it must not outlive the objects or a change
// of their names.
void CollectNames(const GameObject& o, std::unordered_set<std::string_view>& names) {
    names.insert(o.name());
    for (const auto& c : o.children()) CollectNames(*c, names);
}
}  // namespace

// Throws for the first of `names`, in their order, that no object bears. An object at whatever
// depth counts, and only its name is compared, not its path.
void SceneLoader::Require(const std::string& file, const std::vector<std::unique_ptr<GameObject>>& roots,
                          const std::vector<std::string>& names) {
    // The trees are walked once, whatever the number of names.
    std::unordered_set<std::string_view> present;
    for (const auto& r : roots) CollectNames(*r, present);
    for (const std::string& name : names) {
        if (present.count(name) == 0) {
            throw SceneError(file, name, "", "the screen relies on this object, and the file has none");
        }
    }
}

// ------------------------------------------------------------ errors and readers

namespace {

constexpr size_t kPreviewLength = 60;
// Object paths and field names are cut a little longer than values.
constexpr size_t kNameLength = 160;

// True for a byte that starts a UTF-8 character. The bytes that continue one have the form
// 10xxxxxx: "é" is C3 A9, where C3 starts the character and A9 does not, so it counts once.
bool IsLeadByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Text appended up to a number of characters (UTF-8 code points); what does
// not fit is dropped and the end marked with "…".
class ShortText {
public:
    explicit ShortText(size_t limit) : limit_(limit) {}
    bool full() const { return cut_; }
    // Counts at lead bytes and lets the bytes that follow one through, so a character is never cut
    // in half. The count is kept between calls, so a text may come in one byte at a time. The cut
    // is set only when a character beyond the limit arrives: a text of exactly `limit_` characters
    // gets no "…".
    void Add(std::string_view s) {
        for (char c : s) {
            if (cut_) return;
            if (IsLeadByte(c)) {
                if (count_ == limit_) {
                    cut_ = true;
                    return;
                }
                ++count_;
            }
            text_ += c;
        }
    }
    // For one call at the end, since it moves the text out.
    std::string Take() { return cut_ ? std::move(text_) + "…" : std::move(text_); }

private:
    size_t limit_;
    size_t count_ = 0;
    bool cut_ = false;
    std::string text_;
};

// The JSON form of the first characters of `s`: enough for a ShortText of
// kPreviewLength, whose cut then falls before the closing quote.
std::string JsonStringStart(std::string_view s) {
    size_t end = 0;
    size_t chars = 0;
    // Takes up to 61 whole characters. With the opening quote that makes at least 62, more than
    // the 60 a ShortText here lets through, so a shortened string cannot pass for a complete one.
    // Only this start is escaped, however long the string is.
    while (end < s.size() && chars <= kPreviewLength) {
        ++end;
        while (end < s.size() && !IsLeadByte(s[end])) ++end;
        ++chars;
    }
    // With the `replace` handler, invalid UTF-8 becomes a replacement character; the default
    // handler would throw while a message is being made.
    return nlohmann::json(std::string(s.substr(0, end))).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One line of at most `limit` characters: control characters escaped.
std::string OneLine(std::string_view s, size_t limit) {
    ShortText out(limit);
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) {
            const nlohmann::json escaped = std::string(1, c);
            const std::string e = escaped.dump();
            // dump() puts quotes around the escape, and these are cut off: a line end is dumped as
            // four characters, of which the middle two, \n, are kept.
            out.Add(std::string_view(e).substr(1, e.size() - 2));
        } else {
            out.Add(std::string_view(&c, 1));
        }
        if (out.full()) break;
    }
    return out.Take();
}

std::string Describe(const std::string& file, const std::string& object, const std::string& field,
                     const std::string& reason) {
    // npos is a limit that is not reached, so the file name is escaped but not shortened. Empty
    // parts are left out: with a field but no object the message reads file, field, reason.
    std::string s = OneLine(file, std::string::npos);
    if (!object.empty()) s += ": object \"" + OneLine(object, kNameLength) + "\"";
    if (!field.empty()) s += ": field \"" + OneLine(field, kNameLength) + "\"";
    return s + ": " + reason;
}

// The line on which `text` first nests deeper than `limit` arrays and
// objects, or 0. Counting brackets outside strings is exact for JSON, and a
// text that is not JSON is refused by the parser anyway.
int LineNestedTooDeep(std::string_view text, int limit) {
    int depth = 0;
    int line = 1;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (c == '\n') ++line;
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and a bracket behind it is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return line;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

}  // namespace

// The value {"a":[1,2]} is written piece by piece as {, "a", :, [, 1, a comma, 2, ] and }. When
// the text is full the loop stops and brackets still open stay open, since the "…" shows the cut.
std::string Preview(const nlohmann::json& v) {
    // Walks the value with a stack of its own: a value may nest as deep as a
    // file allows, and the message must not cost more than its 60 characters.
    ShortText out(kPreviewLength);
    struct Open {
        const nlohmann::json* value;
        nlohmann::json::const_iterator next;
        bool first;
    };
    std::vector<Open> open;
    auto add = [&](const nlohmann::json& x) {
        if (x.is_array() || x.is_object()) {
            out.Add(x.is_array() ? "[" : "{");
            open.push_back({&x, x.cbegin(), true});
        } else if (x.is_string()) {
            out.Add(JsonStringStart(x.get_ref<const std::string&>()));
        } else {
            out.Add(x.dump());  // a number, true, false or null: a few characters
        }
    };
    add(v);
    while (!open.empty() && !out.full()) {
        // A reference into the vector, which add() may enlarge and so move. That is why `next` is
        // advanced before add() is called and `o` is not touched after it; `item` refers to the
        // JSON value itself and is not affected.
        Open& o = open.back();
        if (o.next == o.value->cend()) {
            out.Add(o.value->is_array() ? "]" : "}");
            open.pop_back();
            continue;
        }
        if (!o.first) out.Add(",");
        o.first = false;
        if (o.value->is_object()) {
            out.Add(JsonStringStart(o.next.key()));
            out.Add(":");
        }
        const nlohmann::json& item = *o.next;
        ++o.next;
        add(item);
    }
    return out.Take();
}

std::string Quoted(std::string_view s) {
    ShortText out(kPreviewLength);
    out.Add(JsonStringStart(s));
    return out.Take();
}

std::optional<int64_t> WholeNumber(const nlohmann::json& v, int64_t lo, int64_t hi) {
    // Asked first, because is_number_integer() is true for unsigned numbers as well. Read as
    // signed, 2^63 would turn negative and might fall within a range that it lies far above.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        const auto n = static_cast<int64_t>(u);
        if (n < lo || n > hi) return std::nullopt;
        return n;
    }
    if (!v.is_number_integer()) return std::nullopt;
    const auto n = v.get<int64_t>();
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

nlohmann::json ParseDataText(std::string_view text, const std::string& shownName) {
    // Done before parsing, so that a text which nests too deeply is refused without its values
    // being built.
    if (const int line = LineNestedTooDeep(text, kMaxDataNesting); line != 0) {
        throw SceneError(shownName, "", "",
                         "nests deeper than " + std::to_string(kMaxDataNesting) +
                             " levels of arrays and objects, at line " + std::to_string(line));
    }
    // With exceptions turned off, a fault in the text gives a discarded value, which becomes a
    // SceneError that names the file.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) throw SceneError(shownName, "", "", "is not valid JSON");
    return j;
}

nlohmann::json ReadDataFile(const fs::path& file, const std::string& shownName) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(shownName, "", "", "cannot be read");
    // In pieces, not a character at a time through the stream buffers.
    std::string text;
    std::array<char, 16 * 1024> piece;
    while (in.read(piece.data(), piece.size()) || in.gcount() > 0) text.append(piece.data(), in.gcount());
    if (in.bad()) throw SceneError(shownName, "", "", "cannot be read");
    return ParseDataText(text, shownName);
}

// The parts are kept beside the finished message, uncut, so that a catcher can make a new error
// from them, as CheckRequiredNames does with `object`.
SceneError::SceneError(const std::string& f, const std::string& o, const std::string& fl, const std::string& reason)
    : std::runtime_error(Describe(f, o, fl, reason)), file(f), object(o), field(fl) {}

float ReadFloat(const nlohmann::json& v, LoadContext& ctx) {
    if (!v.is_number()) ctx.Fail("expected a number, found " + Preview(v));
    const double d = v.get<double>();
    // Past a float's range the value would become infinity.
    if (!(std::fabs(d) <= FLT_MAX)) ctx.Fail("expected a number from -3.4e+38 to 3.4e+38, found " + Preview(v));
    return static_cast<float>(d);
}

int ReadInt(const nlohmann::json& v, LoadContext& ctx) {
    // Asked apart from the range, so that 2.5 is reported as no whole number and 3000000000 as out
    // of range.
    if (!v.is_number_integer()) ctx.Fail("expected a whole number, found " + Preview(v));
    const std::optional<int64_t> n = WholeNumber(v, INT32_MIN, INT32_MAX);
    if (!n) ctx.Fail("expected a whole number from -2147483648 to 2147483647, found " + Preview(v));
    return static_cast<int>(*n);
}

bool ReadBool(const nlohmann::json& v, LoadContext& ctx) {
    if (!v.is_boolean()) ctx.Fail("expected true or false, found " + Preview(v));
    return v.get<bool>();
}

std::string ReadString(const nlohmann::json& v, LoadContext& ctx) {
    if (!v.is_string()) ctx.Fail("expected a string, found " + Preview(v));
    return v.get<std::string>();
}

namespace {
// The array must hold exactly `n` numbers: [1, 2, 3] is refused for a Vec2. The callers read into
// an array of their own, so a bad second number does not leave the target half set.
void ReadFloats(const nlohmann::json& v, LoadContext& ctx, float* out, size_t n, const char* what) {
    if (!v.is_array() || v.size() != n) ctx.Fail(std::string("expected ") + what + ", found " + Preview(v));
    for (size_t i = 0; i < n; ++i) out[i] = ReadFloat(v[i], ctx);
}
}  // namespace

Vec2 ReadVec2(const nlohmann::json& v, LoadContext& ctx) {
    float f[2] = {};
    ReadFloats(v, ctx, f, 2, "[x, y]");
    return {f[0], f[1]};
}

Vec3 ReadVec3(const nlohmann::json& v, LoadContext& ctx) {
    float f[3] = {};
    ReadFloats(v, ctx, f, 3, "[x, y, z]");
    return {f[0], f[1], f[2]};
}

Color ReadColor(const nlohmann::json& v, LoadContext& ctx) {
    float f[4] = {};
    ReadFloats(v, ctx, f, 4, "[r, g, b, a]");
    return {f[0], f[1], f[2], f[3]};
}

// ------------------------------------------------------------ registry

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    // The map compares with std::less<>, so the view is looked up without making a string of it.
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

ComponentType* ComponentRegistry::FindMutable(std::string_view name) {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

// Goes by the type name that the component itself reports, so its class must be registered under
// that name. Null when either the type or the method is unknown.
const Method* ComponentRegistry::FindMethod(const Component& c, std::string_view method) const {
    const ComponentType* t = Find(c.TypeName());
    if (t == nullptr) return nullptr;
    auto it = t->methods.find(method);
    return it == t->methods.end() ? nullptr : &it->second;
}

}  // namespace engine
