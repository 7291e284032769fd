// What a program under node does with the machine's own files where the web
// build answers its calls itself (web/node_files.js): mkdir answers as the
// system does, whether or not what it is asked to make is there already.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class NodeFiles : public ::testing::Test {
protected:
    NodeFiles() : dir_(fs::temp_directory_path() / ("nekonazo-node-files-" + std::to_string(::getpid()))) {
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

}  // namespace
