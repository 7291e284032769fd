/*
 * Writes engine events as JSON lines and turns the object tree into JSON for a dump. Event builds
 * each line in the reused buffer line_ and flushes it, while DumpTree hands the root objects to
 * Node, which calls itself for their children. A failed open leaves file_ null; Event and Flush
 * then do nothing, so the caller has to ask ok().
 */
#include "runner/Journal.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/Object.h"

namespace runner {

Journal::Journal(const std::string& path) {
    if (path.empty() || path == "-") {
        file_ = stdout;
    } else {
        file_ = std::fopen(path.c_str(), "w");
        if (file_ == nullptr) error_ = std::strerror(errno);
        owned_ = true;
    }
    line_.reserve(512);
}

Journal::~Journal() {
    if (file_ != nullptr) {
        std::fflush(file_);
        // Standard output is flushed but left open, since the journal did not open it.
        if (owned_) std::fclose(file_);
    }
}

void Journal::Flush() {
    if (file_ != nullptr) std::fflush(file_);
}

void Journal::Event(uint64_t frame, std::string_view ev, const nlohmann::json& members) {
    if (file_ == nullptr) return;
    // `f` and `ev` lead every line; the members follow in their own order.
    line_.assign("{\"f\":");
    line_ += std::to_string(frame);
    line_ += ",\"ev\":";
    line_ += nlohmann::json(ev).dump();
    if (members.is_object() && !members.empty()) {
        // The replace handler puts a substitute for bytes that are not UTF-8, where the default
        // one would throw.
        const std::string body = members.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        line_ += ',';
        // Drops the opening brace of the body and keeps its closing one, which ends the whole
        // line: frame 7, event "x" and {"a":1} give {"f":7,"ev":"x","a":1}.
        line_.append(body, 1, body.size() - 1);
    } else {
        line_ += '}';
    }
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), file_);
    std::fflush(file_);
}

namespace {
nlohmann::ordered_json Vec(engine::Vec3 v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); }
nlohmann::ordered_json Vec(engine::Vec2 v) { return nlohmann::ordered_json::array({v.x, v.y}); }

nlohmann::ordered_json Node(const engine::GameObject& o) {
    nlohmann::ordered_json n;
    n["name"] = o.name();
    n["active"] = o.activeSelf();
    const engine::Transform& t = o.transform();
    n["position"] = Vec(t.localPosition);
    n["rotation"] = Vec(t.localEulerAngles);
    n["scale"] = Vec(t.localScale);
    if (t.isRect) {
        n["anchorMin"] = Vec(t.anchorMin);
        n["anchorMax"] = Vec(t.anchorMax);
        n["sizeDelta"] = Vec(t.sizeDelta);
    }
    // All components describe themselves into this one object. The key list below then fixes which
    // entries are copied and in what order.
    nlohmann::json extra = nlohmann::json::object();
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const auto& c : o.components()) {
        c->Describe(extra);
        names.push_back(std::string(c->TypeName()));
    }
    for (const char* key : {"text", "sprite", "alpha", "scroll", "field", "surface", "memo"}) {
        if (extra.contains(key)) n[key] = extra[key];
    }
    n["components"] = std::move(names);
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (const auto& c : o.children()) children.push_back(Node(*c));
    n["children"] = std::move(children);
    return n;
}
}  // namespace

nlohmann::ordered_json DumpTree(const engine::Engine& engine) {
    nlohmann::ordered_json roots = nlohmann::ordered_json::array();
    for (const auto& r : engine.sceneRoots()) roots.push_back(Node(*r));
    for (const auto& r : engine.persistentRoots()) roots.push_back(Node(*r));
    return roots;
}

}  // namespace runner
