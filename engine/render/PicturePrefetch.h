#pragma once
// Pictures decoded before they are first drawn. A program that knows which
// picture files its first screen shows has them decoded on worker threads
// while it does other things (opening its window, reading its data); the
// renderer's sheet decoding (LoadPicture) then takes a ready picture instead
// of decoding the file itself, and waits only for one still being decoded.
//
// A worker decodes with ReadPng, as LoadPicture does without a prefetch, so
// a picture taken is the one the renderer would have decoded. A file that a
// worker could not decode is decoded again by LoadPicture on the caller's
// thread, which then says why, as it would have without a prefetch.
//
// Pictures the caller is done with can be handed back (Spent): they are freed
// with the prefetch, when the caller has time for it, instead of at once.
//
// Or the pictures are decoded in a child process (InChildProcess), for a
// program that has no thread yet and is better off without one for a while:
// once a process has a second thread, every character its libraries read
// from a file through the C library takes a lock, and the display library
// reads its input-method tables that way when a window system is opened
// (several times slower then; more than the decoding saves). The child
// writes the pictures into shared memory that the pictures taken map.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Picture.h"

namespace engine {

class PicturePrefetch {
public:
    using FileList = std::vector<std::filesystem::path>;
    // Starts decoding `files` (each name once, in the order given) on at most
    // `threads` worker threads, each taking the next file not yet started.
    explicit PicturePrefetch(const FileList& files, int threads = 2);
    // The same for the files `list` returns, which the first worker finds
    // (on the caller's thread without a worker): finding them is work too.
    explicit PicturePrefetch(std::function<FileList()> list, int threads = 2);
    // The same, `list` and the decoding done in a child process instead of
    // threads; without one (fork fails), the pictures are decoded when taken.
    struct InChildProcess {};
    PicturePrefetch(std::function<FileList()> list, InChildProcess);
    // Lets the decoding in progress finish, starts no more, and frees every
    // picture not taken.
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // The decoded picture of `file`, once. Waits while a worker is decoding
    // it; decodes it on the caller's thread when no worker has started on it
    // yet. Empty when `file` was not asked for, was taken already, or does
    // not decode.
    Picture Take(const std::filesystem::path& file);
    // Keeps a picture the caller no longer needs until the prefetch goes.
    void Spent(Picture picture);
    // How many pictures Take has handed out.
    int taken() const;
    // How many pictures the workers (or the child) have decoded so far.
    int decodedAhead();
    // The pixel bytes of each picture decoded so far and not yet taken.
    std::vector<size_t> readyBytes();
    // The pixels of each picture decoded so far and not yet taken, mapped
    // now where the child decoded them (Take hands out that mapping). They
    // stay where they are until taken and spent, or until the prefetch goes.
    std::vector<std::span<const uint8_t>> MapReady();

private:
    enum class State { Waiting, Decoding, Ready, Failed, Gone };
    struct Entry {
        std::filesystem::path file;
        std::string key;
        State state = State::Waiting;
        Picture picture;
        // Decoded in the child: where its pixels lie in the shared memory.
        size_t offset = 0;
        int w = 0;
        int h = 0;
    };
    void Work(bool lists);
    void List(const FileList& files);
    // Child process: what it does, and reading what it has done (until it
    // has told of `key`, or all if empty; without waiting if `wait` is false).
    static void RunChild(const std::function<FileList()>& list, int results, int pixels);
    void ReadResults(const std::string& key, bool wait);
    Picture MapChildPicture(const Entry& e) const;

    std::function<FileList()> list_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    // Set once the files are known; entries_ holds them from then on.
    bool listed_ = false;
    std::vector<Entry> entries_;
    std::vector<Picture> spent_;
    bool stopping_ = false;
    int taken_ = 0;
    int decodedAhead_ = 0;
    std::vector<std::thread> workers_;
    // The child process, its results (a pipe, -1 once at its end) and the
    // shared memory it writes the pictures to.
    int child_ = -1;
    int results_ = -1;
    int pixels_ = -1;
    std::string pending_;
};

// The picture of a sprite sheet's image file: the one `prefetch` (if any)
// decoded for it, else decoded now by ReadPng. Empty when it cannot be
// decoded, with the reason in `why` (if given).
Picture LoadPicture(PicturePrefetch* prefetch, const std::filesystem::path& file, std::string* why = nullptr);

// The picture files that the scene NAME (Scenes/NAME.json under `assets`)
// shows once loaded: the images of the sheet pages that the sprites of its
// active objects lie on, templates included, each once, in the order met.
// Only what the files name: a file that cannot be read or parsed adds
// nothing (loading the scene says what is wrong with it).
std::vector<std::filesystem::path> ScenePictures(const std::filesystem::path& assets, const std::string& scene);

}  // namespace engine
