#pragma once
// Component types by name, with the fields that data files may set and the
// methods that controls may be bound to. Scene files and object templates
// name components, fields and methods; the loader looks them up here.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

struct Sprite;

// A data file that cannot be used. The message names the file, the object
// path and the field.
class SceneError : public std::runtime_error {
public:
    SceneError(const std::string& file, const std::string& object, const std::string& field, const std::string& reason);
    const std::string file;
    const std::string object;
    const std::string field;
};

// Arrays and objects within each other in one data file, at most. A real
// file holds a few dozen levels; a deeper one is refused before it is built,
// as is any file that is not JSON.
constexpr int kMaxDataNesting = 256;

// Reads a data file as JSON; throws SceneError naming `shownName` when the
// file cannot be read, is not JSON or nests too deeply.
nlohmann::json ReadDataFile(const std::filesystem::path& file, const std::string& shownName);
// The same for the text of a data file.
nlohmann::json ParseDataText(std::string_view text, const std::string& shownName);

// A value as a message quotes it: its compact JSON form, cut after 60
// characters with "…". Never the whole of a value, which may be megabytes.
std::string Preview(const nlohmann::json& v);
// A string from a file as a message quotes it: in double quotes, escaped and
// cut like Preview.
std::string Quoted(std::string_view s);

// `v` as a whole number from `lo` to `hi`; none when it is not a whole
// number (2.5, "2") or lies outside (also past 2^63, which reads as unsigned).
std::optional<int64_t> WholeNumber(const nlohmann::json& v, int64_t lo, int64_t hi);

// What a field setter may need while a file is being built.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Resolves an object path of the file being built ("Root/Child/...") to
    // its object, after the whole tree exists. Throws SceneError when absent.
    virtual void ResolveLater(std::string path, std::function<void(GameObject*)> assign) = 0;
    // A sprite by "SheetPath:sliceName"; throws SceneError when absent.
    virtual const Sprite* SpriteByRef(const std::string& ref) = 0;
    // Binds a method call: object path, component type, method name.
    virtual void BindLater(const nlohmann::json& binding, std::function<void(std::function<void()>)> assign) = 0;
    // Throws a SceneError for the current object and field.
    [[noreturn]] virtual void Fail(const std::string& reason) = 0;
};

using FieldSetter = std::function<void(Component&, const nlohmann::json&, LoadContext&)>;
using Method = std::function<void(Component&)>;

struct ComponentType {
    std::string name;
    // Names of objects that a file holding this component must contain (the
    // names its screen reads from the object registry).
    std::vector<std::string> requiredNames;
    std::function<std::unique_ptr<Component>()> make;
    std::map<std::string, FieldSetter, std::less<>> fields;
    std::map<std::string, Method, std::less<>> methods;
};

// Reading plain values from JSON, failing through the context.
float ReadFloat(const nlohmann::json& v, LoadContext& ctx);
int ReadInt(const nlohmann::json& v, LoadContext& ctx);
bool ReadBool(const nlohmann::json& v, LoadContext& ctx);
std::string ReadString(const nlohmann::json& v, LoadContext& ctx);
Vec2 ReadVec2(const nlohmann::json& v, LoadContext& ctx);
Vec3 ReadVec3(const nlohmann::json& v, LoadContext& ctx);
Color ReadColor(const nlohmann::json& v, LoadContext& ctx);

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    // `C` is T or one of its bases.
    template <class M, class C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        type_.fields[std::move(name)] = [member](Component& c, const nlohmann::json& v, LoadContext& ctx) {
            Assign(static_cast<C&>(static_cast<T&>(c)).*member, v, ctx);
        };
        return *this;
    }
    TypeBuilder& Custom(std::string name, std::function<void(T&, const nlohmann::json&, LoadContext&)> set) {
        type_.fields[std::move(name)] = [set = std::move(set)](Component& c, const nlohmann::json& v,
                                                               LoadContext& ctx) { set(static_cast<T&>(c), v, ctx); };
        return *this;
    }
    // A file with this component is refused unless it holds objects of these names.
    TypeBuilder& Requires(std::vector<std::string> names) {
        type_.requiredNames.insert(type_.requiredNames.end(), names.begin(), names.end());
        return *this;
    }
    TypeBuilder& Method(std::string name, void (T::*method)()) {
        type_.methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
        return *this;
    }
    TypeBuilder& Method(std::string name, std::function<void(T&)> call) {
        type_.methods[std::move(name)] = [call = std::move(call)](Component& c) { call(static_cast<T&>(c)); };
        return *this;
    }

private:
    static void Assign(float& out, const nlohmann::json& v, LoadContext& ctx) { out = ReadFloat(v, ctx); }
    static void Assign(int& out, const nlohmann::json& v, LoadContext& ctx) { out = ReadInt(v, ctx); }
    static void Assign(bool& out, const nlohmann::json& v, LoadContext& ctx) { out = ReadBool(v, ctx); }
    static void Assign(std::string& out, const nlohmann::json& v, LoadContext& ctx) { out = ReadString(v, ctx); }
    static void Assign(Vec2& out, const nlohmann::json& v, LoadContext& ctx) { out = ReadVec2(v, ctx); }
    static void Assign(Vec3& out, const nlohmann::json& v, LoadContext& ctx) { out = ReadVec3(v, ctx); }
    static void Assign(Color& out, const nlohmann::json& v, LoadContext& ctx) { out = ReadColor(v, ctx); }
    static void Assign(const Sprite*& out, const nlohmann::json& v, LoadContext& ctx) {
        out = v.is_null() ? nullptr : ctx.SpriteByRef(ReadString(v, ctx));
    }
    static void Assign(GameObject*& out, const nlohmann::json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        ctx.ResolveLater(ReadString(v, ctx), [&out](GameObject* o) { out = o; });
    }
    static void Assign(std::vector<GameObject*>& out, const nlohmann::json& v, LoadContext& ctx) {
        if (!v.is_array()) ctx.Fail("expected an array of object paths");
        out.assign(v.size(), nullptr);
        for (size_t i = 0; i < v.size(); ++i) {
            ctx.ResolveLater(ReadString(v[i], ctx), [&out, i](GameObject* o) { out[i] = o; });
        }
    }
    static void Assign(std::vector<std::string>& out, const nlohmann::json& v, LoadContext& ctx) {
        if (!v.is_array()) ctx.Fail("expected an array of strings");
        out.clear();
        for (const auto& e : v) out.push_back(ReadString(e, ctx));
    }
    static void Assign(std::vector<float>& out, const nlohmann::json& v, LoadContext& ctx) {
        if (!v.is_array()) ctx.Fail("expected an array of numbers");
        out.clear();
        for (const auto& e : v) out.push_back(ReadFloat(e, ctx));
    }

    ComponentType& type_;
};

class ComponentRegistry {
public:
    template <class T>
    TypeBuilder<T> Add() {
        ComponentType& t = types_[std::string(T::kTypeName)];
        t.name = std::string(T::kTypeName);
        t.make = [] { return std::unique_ptr<Component>(new T()); };
        return TypeBuilder<T>(t);
    }
    // Adds to a type registered before (a derived class reusing base fields).
    const ComponentType* Find(std::string_view name) const;
    ComponentType* FindMutable(std::string_view name);
    // Looks up `method` on `c`'s registered type.
    const Method* FindMethod(const Component& c, std::string_view method) const;

private:
    std::map<std::string, ComponentType, std::less<>> types_;
};

// Registers the engine's own components (UI, audio, colliders).
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
