/*
 * Decodes picture files ahead of their use, on worker threads or in a forked child, hands each out
 * once, and works out which files a scene shows. With threads, List fills entries_, Work decodes
 * what is Waiting and Take claims entries, under mutex_, with done_ announcing a finished list or
 * decode. With a child, RunChild puts pixels in shared memory and a record per file in a pipe;
 * ReadResults turns the records into entries, and pixels are mapped when asked for. pixels_ >= 0
 * marks this second way. LoadPicture falls back to ReadPng whenever Take gives nothing.
 */
#include "engine/render/PicturePrefetch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    // With /game as working directory, "a/../b.png" and "/game/b.png" both give "/game/b.png".
    // Only the text is normalised, so two links to one file stay two names, and a relative path
    // matches only while the working directory is the same at listing and at taking.
    std::error_code ec;
    const fs::path whole = fs::absolute(file, ec);
    return (ec ? file : whole).lexically_normal().string();
}

}  // namespace

// The lambda holds its own copy of the list, since a worker calls it after the caller's may be
// gone. No more threads start than there are files: one file and two threads give one worker, an
// empty list none.
PicturePrefetch::PicturePrefetch(const FileList& files, int threads)
    : PicturePrefetch([files] { return files; }, std::min(threads, static_cast<int>(files.size()))) {}

PicturePrefetch::PicturePrefetch(std::function<FileList()> list, int threads) : list_(std::move(list)) {
    const int count = std::max(threads, 0);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            // Worker 0 alone runs list_; the others wait in Work until the list is there.
            workers_.emplace_back([this, i] { Work(i == 0); });
        } catch (const std::system_error&) {
            // Without a thread the pictures are decoded when drawn.
            break;
        }
    }
    // Without a worker the entries stay Waiting, and Take decodes each on its caller's thread.
    if (workers_.empty()) List(list_());
}

// With threads, entries_ gets its full length here, before listed_ is set, and does not grow
// afterwards. Work and Take rely on that: they keep an iterator or a reference to an entry while
// the lock is released.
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
    // Joined before any member goes, since the workers use the entries and the lock. stopping_ is
    // looked at between pictures, so this lasts as long as the decodes in progress.
    for (std::thread& t : workers_) t.join();
    if (child_ > 0) {
        // Done with, or not needed any more: it ends now either way.
        ::kill(child_, SIGKILL);
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (results_ >= 0) ::close(results_);
    // Pictures already handed out keep their pixels: a mapping outlives the descriptor it was made
    // from.
    if (pixels_ >= 0) ::close(pixels_);
}

void PicturePrefetch::Work(bool lists) {
    if (lists) {
        FileList files;
        try {
            files = list_();
        } catch (const std::exception&) {
            // Nothing found: the pictures are decoded when drawn.
        }
        // Called even with an empty list after an exception: without listed_ set, the other
        // workers and Take would wait for ever, and so would the join in the destructor.
        List(files);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return listed_; });
    while (!stopping_) {
        auto next = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.state == State::Waiting; });
        // No entry goes back to Waiting, so a worker that finds none is finished for good.
        if (next == entries_.end()) return;
        next->state = State::Decoding;
        const fs::path file = next->file;
        // Decoding runs unlocked so that other workers and Take can go on; the Decoding state
        // keeps them off this entry meanwhile.
        lock.unlock();
        Picture picture = ReadPng(file);
        lock.lock();
        // Asked before the move, which leaves `picture` empty.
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
    if (pixels_ >= 0) {
        // Blocks until the child has told of this file or its pipe has ended. In the second case
        // no entry matches, and the empty result makes LoadPicture decode the file itself.
        ReadResults(key, true);
        for (Entry& e : entries_) {
            if (e.key != key || e.state == State::Gone) continue;
            Picture picture;
            // MapReady may have mapped the picture already; that mapping is handed out, so the
            // spans it returned still point at the same pixels.
            if (e.state == State::Ready) picture = e.picture ? std::move(e.picture) : MapChildPicture(e);
            e.state = State::Gone;
            if (picture) ++taken_;
            return picture;
        }
        return {};
    }
    done_.wait(lock, [this] { return listed_; });
    for (Entry& e : entries_) {
        if (e.key != key) continue;
        Picture picture;
        if (e.state == State::Waiting) {
            // Sooner here than after the files the workers are on.
            e.state = State::Gone;
            // The entry is already Gone, so no worker can pick the file up while it is decoded
            // here without the lock.
            lock.unlock();
            picture = ReadPng(file);
            lock.lock();
        } else {
            // Returns at once unless a worker is on the file. A Failed entry, or one already
            // taken, holds an empty picture, which is then the result.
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

int PicturePrefetch::decodedAhead() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pixels_ >= 0) ReadResults("", false);
    return decodedAhead_;
}

std::vector<size_t> PicturePrefetch::readyBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pixels_ >= 0) ReadResults("", false);
    std::vector<size_t> out;
    for (const Entry& e : entries_) {
        if (e.state != State::Ready) continue;
        // A picture in hand knows its size; one still only in shared memory has just the w and h
        // of the child's record.
        out.push_back(e.picture ? e.picture.bytes() : static_cast<size_t>(e.w) * static_cast<size_t>(e.h) * 4u);
    }
    return out;
}

std::vector<std::span<const uint8_t>> PicturePrefetch::MapReady() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pixels_ >= 0) ReadResults("", false);
    std::vector<std::span<const uint8_t>> out;
    for (Entry& e : entries_) {
        if (e.state != State::Ready) continue;
        if (!e.picture && pixels_ >= 0) e.picture = MapChildPicture(e);
        // An entry whose mapping failed is left out but stays Ready, so Take tries to map it
        // again.
        if (e.picture) out.emplace_back(e.picture.pixels(), e.picture.bytes());
    }
    return out;
}

// ------------------------------------------------------------ in a child process

namespace {

// What the child tells of each file, in the order it decoded them, followed by
// the file's key: its picture's size (0 x 0: it did not decode) and where its
// pixels start in the shared memory.
struct Record {
    // Sent through the pipe as it lies in memory, which works because both ends are the same
    // program, split by fork.
    uint32_t keyBytes = 0;
    int32_t w = 0;
    int32_t h = 0;
    uint64_t offset = 0;
};

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of nothing counts as failure too, or the loop might never end.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool PwriteAll(int fd, const uint8_t* data, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// mmap takes only offsets that are multiples of the page size, so each picture starts on a page of
// its own. With pages of 4096 bytes, a 100 x 50 picture of 20000 bytes takes 5 pages, 20480 bytes.
size_t PageRounded(size_t n) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

}  // namespace

PicturePrefetch::PicturePrefetch(std::function<FileList()> list, InChildProcess) : list_(std::move(list)) {
    int pipe[2] = {-1, -1};
    const int memory = ::memfd_create("nekonazo-pictures", MFD_CLOEXEC);
    if (memory < 0 || ::pipe2(pipe, O_CLOEXEC) != 0) {
        if (memory >= 0) ::close(memory);
        // Nothing is listed and pixels_ stays -1, so Take returns empty without waiting and
        // LoadPicture decodes.
        listed_ = true;
        return;
    }
    // Only the calling thread exists in the child, so a lock held by another thread at this moment
    // would stay locked there. Both processes get both pipe ends; the parent has to close its
    // writing end, or its reads would never see the end when the child exits.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        RunChild(list_, pipe[1], memory);
        ::_exit(0);
    }
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(pipe[0]);
        ::close(memory);
        listed_ = true;
        return;
    }
    child_ = pid;
    results_ = pipe[0];
    pixels_ = memory;
}

void PicturePrefetch::RunChild(const std::function<FileList()>& list, int results, int pixels) {
    // Its own death is the only error it has: the parent then decodes.
    ::signal(SIGPIPE, SIG_DFL);
    FileList files;
    try {
        files = list();
    } catch (const std::exception&) {
        return;
    }
    std::set<std::string> seen;
    size_t offset = 0;
    for (const fs::path& f : files) {
        const std::string key = Key(f);
        if (!seen.insert(key).second) continue;
        const Picture picture = ReadPng(f);
        Record r;
        r.keyBytes = static_cast<uint32_t>(key.size());
        // The memory is made longer before it is written. If a step fails, the record keeps its 0
        // x 0 and offset stays put, so the next picture uses the same place.
        if (picture && ::ftruncate(pixels, static_cast<off_t>(offset + PageRounded(picture.bytes()))) == 0 &&
            PwriteAll(pixels, picture.pixels(), picture.bytes(), static_cast<off_t>(offset))) {
            r.w = picture.width();
            r.h = picture.height();
            r.offset = offset;
            offset += PageRounded(picture.bytes());
        }
        // Sent only after the pixels are written: once the parent has read a record, the picture
        // it tells of is complete. A failed write means nobody is reading, so the rest is not
        // decoded.
        if (!WriteAll(results, &r, sizeof r) || !WriteAll(results, key.data(), key.size())) return;
    }
}

void PicturePrefetch::ReadResults(const std::string& key, bool wait) {
    // An entry that is Gone counts as told, so taking a file twice does not block. An empty key is
    // never told, which makes the loop read until the pipe is drained or ended.
    auto told = [&] {
        return !key.empty() &&
               std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    };
    while (results_ >= 0 && !told()) {
        if (!wait) {
            pollfd p{results_, POLLIN, 0};
            // A timeout of 0 only asks whether there is something to read now.
            if (::poll(&p, 1, 0) <= 0) return;
        }
        char chunk[4096];
        const ssize_t n = ::read(results_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The child has ended (or died): what it did not tell of is
            // decoded by whoever takes it.
            ::close(results_);
            results_ = -1;
            while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
            }
            // The process has been waited for and its number may be given to another, so the
            // destructor must not signal it.
            child_ = -1;
            listed_ = true;
            return;
        }
        pending_.append(chunk, static_cast<size_t>(n));
        while (pending_.size() >= sizeof(Record)) {
            Record r;
            std::memcpy(&r, pending_.data(), sizeof r);
            // A read can end anywhere in a record. If Record takes 24 bytes and each key 30, a
            // chunk of 4096 holds 75 whole records (4050 bytes); the 46 left over have a header
            // but not the whole key, and stay in pending_ for the next read.
            if (pending_.size() < sizeof r + r.keyBytes) break;
            Entry e;
            e.key = pending_.substr(sizeof r, r.keyBytes);
            e.file = e.key;
            e.w = r.w;
            e.h = r.h;
            e.offset = static_cast<size_t>(r.offset);
            e.state = r.w > 0 && r.h > 0 ? State::Ready : State::Failed;
            if (e.state == State::Ready) ++decodedAhead_;
            entries_.push_back(std::move(e));
            pending_.erase(0, sizeof r + r.keyBytes);
        }
    }
}

Picture PicturePrefetch::MapChildPicture(const Entry& e) const {
    // Never 0, which mmap would refuse: only Ready entries come here, and those have w and h above
    // 0.
    const size_t bytes = static_cast<size_t>(e.w) * static_cast<size_t>(e.h) * 4u;
    // Private: the picture's pixels may be written to, as any picture's.
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, pixels_, static_cast<off_t>(e.offset));
    if (p == MAP_FAILED) return {};
    return Picture::Mapped(static_cast<uint8_t*>(p), bytes, e.w, e.h);
}

Picture LoadPicture(PicturePrefetch* prefetch, const fs::path& file, std::string* why) {
    if (prefetch != nullptr) {
        // A picture taken leaves `why` untouched; any empty result, whatever the cause, leads to
        // ReadPng below.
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
    // Parsing without exceptions gives a discarded value for bad text. It becomes null, as for an
    // unreadable file, so callers need only check the type.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

// A resource path inside the asset folder, as the data files write them:
// relative, without a way out of the folder.
bool InsideAssets(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // Compared part by part: "ui/../x" is refused, "ui..old/x" is not.
    for (const auto& part : fs::path(path)) {
        if (part == "..") return false;
    }
    return true;
}

// Walks a scene's objects, their templates, components and children, and looks up every text in
// the components as a possible sprite name. What it finds gathers in `files`.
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
            // The path is noted before the file is read, so templates that use each other in a
            // circle end here.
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
            // Split at the last colon: "UI/Menu:start" looks for "start" in the sheet "UI/Menu".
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
        // Stored before any check, so a path without a usable index is remembered as an empty
        // sheet and not read again. The reference stays good as sheets are added, since a std::map
        // does not move its elements.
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
            // A page without a usable image still takes its place as an empty path, so that the
            // numbers of the pages after it stay right.
            for (const nlohmann::json& page : *p) pages.push_back(page.is_object() ? image(page) : fs::path());
        } else {
            pages.push_back(image(j));
        }
        for (const nlohmann::json& s : j["sprites"]) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
            // A sprite that names no page is on page 0, which is also where the single image of an
            // index without pages was put.
            const nlohmann::json page = s.value("page", nlohmann::json(0));
            if (!page.is_number_integer()) continue;
            const auto n = page.get<long long>();
            if (n < 0 || static_cast<size_t>(n) >= pages.size() || pages[static_cast<size_t>(n)].empty()) continue;
            // Named as the loader names sprites: without folder or extension.
            std::string key = s["name"].get<std::string>();
            // "icons/start.png" becomes "start", and "a.b.png" becomes "a.b". A name whose only
            // dot comes first, as in ".png", is kept whole. If two sprites end up with one name,
            // the later one counts.
            if (auto slash = key.find_last_of('/'); slash != std::string::npos) key = key.substr(slash + 1);
            if (auto dot = key.find_last_of('.'); dot != std::string::npos && dot > 0) key = key.substr(0, dot);
            sheet[key] = pages[static_cast<size_t>(n)];
        }
        return sheet;
    }

    void Add(const fs::path& file) {
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }

    // A reference, so the path given to the constructor has to outlive the collector.
    const fs::path& assets_;
    std::map<std::string, Sheet> sheets_;
    std::set<std::string> templates_;
};

}  // namespace

std::vector<fs::path> ScenePictures(const fs::path& assets, const std::string& scene) {
    Collector c(assets);
    c.Scene(scene);
    // Moved explicitly, because a member of a local object would otherwise be copied on return.
    return std::move(c.files);
}

}  // namespace engine
