// What a program under node does with the machine's own files where the web
// build answers its calls itself (web/node_files.js): mkdir answers as the
// system does, whether or not what it is asked to make is there already;
// open, read and write answer as the system does, and a file that could not
// be opened as asked is not left open. Natively the same tests hold for the
// system itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class NodeFiles : public ::testing::Test {
protected:
    // A folder of each test's own: under node every program is process 42,
    // and ctest runs these tests at once.
    NodeFiles()
        : dir_(fs::temp_directory_path() /
               ("nekonazo-node-files-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                std::to_string(std::random_device{}()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~NodeFiles() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(NodeFiles, MkdirAnswersAsTheSystemDoes) {
    std::ofstream(dir_ / "file") << "x";
    fs::create_directory(dir_ / "folder");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    fs::create_symlink(dir_ / "folder", dir_ / "link");
    struct Case {
        const char* path;
        int result;
        int error;
    };
    const Case cases[] = {
        {"folder", -1, EEXIST},  {"file", -1, EEXIST},          {"dangling", -1, EEXIST},
        {"link", -1, EEXIST},    {"missing/new", -1, ENOENT},   {"file/new", -1, ENOTDIR},
        {"new", 0, 0},           {"new", -1, EEXIST},           {"folder/inner", 0, 0},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / c.path;
        errno = 0;
        EXPECT_EQ(::mkdir(path.c_str(), 0755), c.result) << c.path;
        if (c.result != 0) EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "new"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder/inner"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "file"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
}

TEST_F(NodeFiles, OpenAnswersAsTheSystemDoes) {
    std::ofstream(dir_ / "file") << "contents";
    fs::create_directory(dir_ / "folder");
    fs::create_symlink(dir_ / "file", dir_ / "link");
    struct Case {
        const char* path;
        int flags;
        int error;  // 0: opens
    };
    const Case cases[] = {
        {"file", O_RDONLY, 0},
        {"link", O_RDONLY | O_CLOEXEC, 0},
        {"folder", O_RDONLY | O_DIRECTORY, 0},
        {"file", O_RDONLY | O_DIRECTORY, ENOTDIR},
        {"missing", O_RDONLY, ENOENT},
        {"missing/file", O_WRONLY | O_CREAT, ENOENT},
        {"file", O_WRONLY | O_CREAT | O_EXCL, EEXIST},
        {"link", O_RDONLY | O_NOFOLLOW, ELOOP},
        {"new", O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / c.path;
        // The lowest free number before and after: a failed open leaves
        // nothing open.
        const int before = ::open((dir_ / "file").c_str(), O_RDONLY);
        ASSERT_GE(before, 0);
        ::close(before);
        errno = 0;
        const int fd = ::open(path.c_str(), c.flags, 0644);
        if (c.error == 0) {
            EXPECT_GE(fd, 0) << c.path << " " << std::strerror(errno);
            struct stat st {};
            EXPECT_EQ(::fstat(fd, &st), 0) << c.path;
            EXPECT_EQ(S_ISDIR(st.st_mode), fs::is_directory(path)) << c.path;
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.path;
            EXPECT_EQ(errno, c.error) << c.path << " " << std::strerror(errno);
        }
        const int after = ::open((dir_ / "file").c_str(), O_RDONLY);
        EXPECT_EQ(after, before) << c.path;
        ::close(after);
    }
}

TEST_F(NodeFiles, ReadsAndWritesAsTheSystemDoes) {
    const fs::path file = dir_ / "file";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Pieces one after the other, an empty one among them, as the C library
    // writes a buffered line.
    char first[] = "one ", second[] = "two";
    iovec pieces[] = {{first, 4}, {second, 0}, {second, 3}};
    EXPECT_EQ(::writev(fd, pieces, 3), 7);
    EXPECT_EQ(::write(fd, "\n", 1), 1);
    char buf[16] = {};
    errno = 0;
    EXPECT_EQ(::read(fd, buf, sizeof buf), -1);
    EXPECT_EQ(errno, EBADF);
    ::close(fd);

    // Appending goes to the end whatever else wrote meanwhile.
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::ofstream(file, std::ios::app) << "more\n";
    EXPECT_EQ(::write(fd, "last\n", 5), 5);
    ::close(fd);

    fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::read(fd, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "one ");
    char rest[32] = {};
    iovec into[] = {{rest, 3}, {rest + 3, sizeof rest - 3}};
    EXPECT_EQ(::readv(fd, into, 2), 14);
    EXPECT_EQ(std::string(rest, 14), "two\nmore\nlast\n");
    EXPECT_EQ(::read(fd, buf, sizeof buf), 0);
    errno = 0;
    EXPECT_EQ(::write(fd, "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    ::close(fd);

    const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    errno = 0;
    EXPECT_EQ(::read(folder, buf, sizeof buf), -1);
    EXPECT_EQ(errno, EISDIR);
    ::close(folder);
}

}  // namespace
