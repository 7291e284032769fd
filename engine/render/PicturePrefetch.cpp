#include "engine/render/PicturePrefetch.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// One name for one file, however the path to it is written.
std::string Key(const fs::path& file) {
    std::error_code ec;
    const fs::path whole = fs::absolute(file, ec);
    return (ec ? file : whole).lexically_normal().string();
}

}  // namespace

PicturePrefetch::PicturePrefetch(const FileList& files, int threads)
    : PicturePrefetch([files] { return files; }, std::min(threads, static_cast<int>(files.size()))) {}

PicturePrefetch::PicturePrefetch(std::function<FileList()> list, int threads) : list_(std::move(list)) {
    const int count = std::max(threads, 0);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            workers_.emplace_back([this, i] { Work(i == 0); });
        } catch (const std::system_error&) {
            // Without a thread the pictures are decoded when drawn.
            break;
        }
    }
    if (workers_.empty()) List(list_());
}

void PicturePrefetch::List(const FileList& files) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> seen;
    for (const fs::path& f : files) {
        std::string key = Key(f);
        if (!seen.insert(key).second) continue;
        entries_.push_back(Entry{f, std::move(key)});
    }
    listed_ = true;
    done_.notify_all();
}

PicturePrefetch::~PicturePrefetch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    for (std::thread& t : workers_) t.join();
}

void PicturePrefetch::Work(bool lists) {
    if (lists) {
        FileList files;
        try {
            files = list_();
        } catch (const std::exception&) {
            // Nothing found: the pictures are decoded when drawn.
        }
        List(files);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return listed_; });
    while (!stopping_) {
        auto next = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.state == State::Waiting; });
        if (next == entries_.end()) return;
        next->state = State::Decoding;
        const fs::path file = next->file;
        lock.unlock();
        Picture picture = ReadPng(file);
        lock.lock();
        const bool decoded = static_cast<bool>(picture);
        next->picture = std::move(picture);
        next->state = decoded ? State::Ready : State::Failed;
        if (decoded) ++decodedAhead_;
        done_.notify_all();
    }
}

Picture PicturePrefetch::Take(const fs::path& file) {
    const std::string key = Key(file);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return listed_; });
    for (Entry& e : entries_) {
        if (e.key != key) continue;
        Picture picture;
        if (e.state == State::Waiting) {
            // Sooner here than after the files the workers are on.
            e.state = State::Gone;
            lock.unlock();
            picture = ReadPng(file);
            lock.lock();
        } else {
            done_.wait(lock, [&e] { return e.state != State::Decoding; });
            picture = std::move(e.picture);
            e.state = State::Gone;
        }
        if (picture) ++taken_;
        return picture;
    }
    return {};
}

void PicturePrefetch::Spent(Picture picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    spent_.push_back(std::move(picture));
}

int PicturePrefetch::taken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
}

int PicturePrefetch::decodedAhead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decodedAhead_;
}

Picture LoadPicture(PicturePrefetch* prefetch, const fs::path& file, std::string* why) {
    if (prefetch != nullptr) {
        if (Picture picture = prefetch->Take(file)) return picture;
    }
    return ReadPng(file, why);
}

// ------------------------------------------------------------ a scene's pictures

namespace {

// Deeper than any file the loader accepts (it refuses more than 64 object
// levels).
constexpr int kMaxDepth = 64;

nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

// A resource path inside the asset folder, as the data files write them:
// relative, without a way out of the folder.
bool InsideAssets(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : fs::path(path)) {
        if (part == "..") return false;
    }
    return true;
}

class Collector {
public:
    explicit Collector(const fs::path& assets) : assets_(assets) {}

    void Scene(const std::string& name) {
        if (!InsideAssets(name) || name.find('/') != std::string::npos) return;
        Roots(ReadJson(assets_ / "Scenes" / (name + ".json")), 0);
    }

    std::vector<fs::path> files;

private:
    // The image of each sprite of a sheet index, by sprite name: the one
    // image of an index of that form, or the image of the sprite's page.
    using Sheet = std::map<std::string, fs::path, std::less<>>;

    void Roots(const nlohmann::json& file, int depth) {
        if (!file.is_object() || !file.contains("objects") || !file["objects"].is_array()) return;
        for (const nlohmann::json& o : file["objects"]) Object(o, depth);
    }

    void Object(const nlohmann::json& o, int depth) {
        if (depth > kMaxDepth || !o.is_object()) return;
        // An inactive object and everything under it is not drawn.
        if (auto a = o.find("active"); a != o.end() && a->is_boolean() && !a->get<bool>()) return;
        // A template shows the same pictures wherever it is used: read once.
        if (auto t = o.find("template"); t != o.end() && t->is_string()) {
            const std::string& path = t->get_ref<const std::string&>();
            if (InsideAssets(path) && templates_.insert(path).second) Roots(ReadJson(assets_ / (path + ".json")), depth + 1);
        }
        if (auto c = o.find("components"); c != o.end() && c->is_array()) {
            for (const nlohmann::json& component : *c) Values(component);
        }
        if (auto c = o.find("children"); c != o.end() && c->is_array()) {
            for (const nlohmann::json& child : *c) Object(child, depth + 1);
        }
    }

    // A sprite field holds "SHEET:SPRITE", SHEET being the resource path of
    // a sheet index; any other text names no picture.
    void Values(const nlohmann::json& v) {
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            const size_t colon = s.rfind(':');
            if (colon == std::string::npos || colon == 0) return;
            const Sheet& sheet = SheetAt(s.substr(0, colon));
            if (auto it = sheet.find(std::string_view(s).substr(colon + 1)); it != sheet.end()) Add(it->second);
        } else if (v.is_structured()) {
            for (const nlohmann::json& item : v) Values(item);
        }
    }

    const Sheet& SheetAt(const std::string& path) {
        if (auto it = sheets_.find(path); it != sheets_.end()) return it->second;
        Sheet& sheet = sheets_[path];
        if (!InsideAssets(path)) return sheet;
        const fs::path index = assets_ / (path + ".sheet.json");
        std::error_code ec;
        if (!fs::is_regular_file(index, ec)) return sheet;
        const nlohmann::json j = ReadJson(index);
        if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_array()) return sheet;
        // The images lie beside the index: one of the whole sheet, or one a page.
        std::vector<fs::path> pages;
        auto image = [&](const nlohmann::json& owner) {
            auto it = owner.find("image");
            return it != owner.end() && it->is_string() && InsideAssets(it->get_ref<const std::string&>())
                       ? index.parent_path() / it->get_ref<const std::string&>()
                       : fs::path();
        };
        if (auto p = j.find("pages"); p != j.end() && p->is_array()) {
            for (const nlohmann::json& page : *p) pages.push_back(page.is_object() ? image(page) : fs::path());
        } else {
            pages.push_back(image(j));
        }
        for (const nlohmann::json& s : j["sprites"]) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
            const nlohmann::json page = s.value("page", nlohmann::json(0));
            if (!page.is_number_integer()) continue;
            const auto n = page.get<long long>();
            if (n < 0 || static_cast<size_t>(n) >= pages.size() || pages[static_cast<size_t>(n)].empty()) continue;
            // Named as the loader names sprites: without folder or extension.
            std::string key = s["name"].get<std::string>();
            if (auto slash = key.find_last_of('/'); slash != std::string::npos) key = key.substr(slash + 1);
            if (auto dot = key.find_last_of('.'); dot != std::string::npos && dot > 0) key = key.substr(0, dot);
            sheet[key] = pages[static_cast<size_t>(n)];
        }
        return sheet;
    }

    void Add(const fs::path& file) {
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }

    const fs::path& assets_;
    std::map<std::string, Sheet> sheets_;
    std::set<std::string> templates_;
};

}  // namespace

std::vector<fs::path> ScenePictures(const fs::path& assets, const std::string& scene) {
    Collector c(assets);
    c.Scene(scene);
    return std::move(c.files);
}

}  // namespace engine
