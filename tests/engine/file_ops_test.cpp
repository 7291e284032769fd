// The store's rename that never replaces (it sets damaged files aside under
// a name not taken), on every file system the engine runs on: with Linux's
// no-replace rename, with hard links, or with neither (emscripten's).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/prefs/FileOps.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

TEST(FileOps, RenameNoReplaceMovesToAFreeNameAndNeverOverAnother) {
    // What lies at the new name before the rename.
    enum class There { kNothing, kFile, kDanglingLink };
    struct Case {
        const char* what;
        There there;
        bool sourceExists;
        int error;  // 0: the rename is done
    } const cases[] = {
        {"a free name", There::kNothing, true, 0},
        {"a name taken by a file", There::kFile, true, EEXIST},
        {"a name taken by a link to nothing", There::kDanglingLink, true, EEXIST},
        {"no file to move", There::kNothing, false, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const fs::path from = dir.path() / "prefs.json";
        const fs::path to = dir.path() / "prefs.json.damaged-1";
        if (c.sourceExists) WriteFile(from, "damaged");
        if (c.there == There::kFile) WriteFile(to, "set aside before");
        if (c.there == There::kDanglingLink) fs::create_symlink(dir.path() / "gone", to);

        engine::FileOps ops;
        errno = 0;
        const int r = ops.RenameNoReplace(from.c_str(), to.c_str());
        if (c.error == 0) {
            EXPECT_EQ(r, 0) << std::strerror(errno);
            EXPECT_FALSE(fs::exists(fs::symlink_status(from)));
            EXPECT_EQ(ReadFile(to), "damaged");
            continue;
        }
        EXPECT_EQ(r, -1);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
        EXPECT_EQ(fs::exists(from), c.sourceExists);
        if (c.sourceExists) {
            EXPECT_EQ(ReadFile(from), "damaged");
        }
        if (c.there == There::kFile) {
            EXPECT_EQ(ReadFile(to), "set aside before");
        }
        if (c.there == There::kDanglingLink) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(to)));
        }
        if (c.there == There::kNothing) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(to)));
        }
    }
}

}  // namespace
