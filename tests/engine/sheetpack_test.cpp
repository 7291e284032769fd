// The sprite sheets of the build and the packer that makes them: every SVG of
// a sheet folder becomes one sprite of its sheet, at the SVG's own size, with
// a ring of repeated edge pixels around it and transparent pixels between
// sprites; the packer refuses what it cannot pack and gives the same bytes
// for the same pictures.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "engine/scene/Resources.h"
#include "tests/support/TestWorld.h"
#include "tools/sheetpack/src/png.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// Handed to posix_spawn so the packer runs with the test's own environment; POSIX leaves the
// declaration of this variable to the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Rings of repeated edge pixels the build asks for around each sprite.
constexpr int kExtrude = 1;

// These paths are initialised from top to bottom: kBuild reads kAssets, and kRendered and kPacker
// read kBuild, so their order matters.
const fs::path kAssets = NEKONAZO_TEST_ASSETS;
const fs::path kBuild = kAssets.parent_path();
// Two levels up from the fixtures folder, then down again: fixtures at R/tests/fixtures give
// R/assets/images.
const fs::path kSources = fs::path(NEKONAZO_TEST_FIXTURES).parent_path().parent_path() / "assets" / "images";
// Holds one PNG per sprite, at sheet name / sprite name. The pixel test takes its expected values
// from here, not from the SVGs.
const fs::path kRendered = kBuild / "sprite-pictures";
const fs::path kPacker = kBuild / "tools" / "sheetpack" / "sheetpack";

// A decoded picture: rows from top to bottom without gaps, four bytes per pixel in the order red,
// green, blue, alpha. rgba must hold w * h * 4 bytes, because At relies on it.
struct Pixels {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgba;

    // The caller must keep 0 <= x < w and 0 <= y < h, as nothing is checked here. With w = 4,
    // pixel (3, 1) starts at byte (1 * 4 + 3) * 4 = 28.
    std::array<std::uint8_t, 4> At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4u;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

Pixels ReadPng(const fs::path& file) {
    Pixels p;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file stores, so a palette page and a truecolour
    // picture come out in the same layout and can be compared. The file's own channel count goes
    // to channels and is not used.
    stbi_uc* data = stbi_load(file.c_str(), &p.w, &p.h, &channels, 4);
    // A failed decode marks the test as failed but still returns, with rgba empty. Callers compare
    // the size before they read pixels, or read from a sheet the packer has just reported as
    // written.
    if (data == nullptr) {
        ADD_FAILURE() << file << ": cannot be decoded";
        return p;
    }
    p.rgba.assign(data, data + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4u);
    stbi_image_free(data);
    return p;
}

// ASSERT_TRUE needs a void function and leaves just this one, so after a failed write the caller
// carries on with the test already marked as failed.
void WritePng(const fs::path& file, const Pixels& p) {
    ASSERT_TRUE(stbi_write_png(file.c_str(), p.w, p.h, 4, p.rgba.data(), p.w * 4)) << file;
}

// Packs red into the lowest byte and alpha into the highest, the form handed to
// sheetpack::DrawnDifference: {1, 2, 3, 255} becomes 0xFF030201. The casts come before the shifts
// so that alpha << 24 is done on an unsigned value.
std::uint32_t Colour(const std::array<std::uint8_t, 4>& p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

Pixels Solid(int w, int h, std::array<std::uint8_t, 4> colour) {
    Pixels p;
    p.w = w;
    p.h = h;
    for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), colour.begin(), colour.end());
    return p;
}

// Binary mode keeps the bytes as they are, which the byte-for-byte comparison of two sheets needs.
// A file that cannot be opened gives an empty string, not a failure.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The width and height attributes of an SVG's root element, in pixels.
std::array<int, 2> SvgSize(const fs::path& file) {
    const std::string text = ReadText(file);
    std::smatch root;
    // [^>]* also crosses line breaks, so a root tag spread over several lines is found. Without a
    // tag the result is {0, 0}, which the caller reports as a missing size.
    if (!std::regex_search(text, root, std::regex("<svg[^>]*>"))) return {0, 0};
    // A named copy, because the matches w and h keep iterators into it until the return; a
    // temporary would leave them dangling.
    const std::string tag = root.str();
    std::smatch w;
    std::smatch h;
    // The leading \s keeps stroke-width="2" from being taken for the width. The closing quote
    // admits whole pixels alone: "640" and "640px" match, while "12.5", "100%" and "10mm" do not.
    const bool hasW = std::regex_search(tag, w, std::regex(R"(\swidth="(\d+)(px)?")"));
    const bool hasH = std::regex_search(tag, h, std::regex(R"(\sheight="(\d+)(px)?")"));
    if (!hasW || !hasH) return {0, 0};
    return {std::stoi(w[1].str()), std::stoi(h[1].str())};
}

// Sheet name (folder path below the sources) -> SVG files directly in it.
std::map<std::string, std::vector<fs::path>> SheetSources() {
    // The map visits sheets in name order, but the files within a sheet come in whatever order the
    // directory yields, so callers must not rely on it.
    std::map<std::string, std::vector<fs::path>> sheets;
    for (const auto& e : fs::recursive_directory_iterator(kSources)) {
        if (!e.is_regular_file() || e.path().extension() != ".svg") continue;
        // A nested folder gives a key with forward slashes, such as "A/B", which callers append to
        // the output paths. A folder without SVGs directly in it gets no entry.
        sheets[fs::relative(e.path().parent_path(), kSources).generic_string()].push_back(e.path());
    }
    return sheets;
}

// Outcome of one packer run. A status of -1 means that the program did not start or did not exit
// by itself, for instance because a signal ended it; it differs from the codes 0, 1 and 2 that the
// tests expect.
struct RunResult {
    int status = -1;
    std::string err;
};

// Runs the packer to its end and collects its exit code and error output. No shell is involved, so
// spaces or quotes in paths need no escaping.
RunResult RunPacker(const testing_support::TempDir& dir, const std::vector<std::string>& args) {
    RunResult r;
    const fs::path errFile = dir.path() / "stderr.txt";
    std::vector<std::string> all{kPacker.string()};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, so `all` must not grow or change between here
    // and the spawn. By convention argv[0] is the program's own path, and the null pointer marks
    // the end.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    // Sends descriptor 2, the error output, to a file. O_TRUNC drops the text of an earlier run in
    // the same folder, so err holds the messages of this run alone. Unlike a pipe, a file cannot
    // fill up and block the child.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so zero means started and pid is valid only
    // then.
    const int spawned = posix_spawn(&pid, kPacker.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << kPacker;
        return r;
    }
    int status = 0;
    // Blocks until the packer has ended, so the error text and the sheets are complete when the
    // tests read them.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadText(errFile);
    return r;
}

TEST(BuiltSheets, EverySheetFolderHasItsSheet) {
    const auto sheets = SheetSources();
    // Known folders must be found first: with a wrong source path the map would be empty, and the
    // loop below would pass without checking anything.
    ASSERT_TRUE(sheets.count("System_Texture"));
    ASSERT_TRUE(sheets.count("Gallery_Texture"));
    ASSERT_TRUE(sheets.count("Title_Texture"));
    for (const auto& [name, svgs] : sheets) {
        SCOPED_TRACE(name);
        const fs::path index = kAssets / "Images" / (name + ".sheet.json");
        ASSERT_TRUE(fs::exists(index));
        const auto sheet = engine::Resources::ParseSheet("Images/" + name, index);
        // Pages of at most 2048 x 2048 beside the index: NAME.png, NAME.1.png...
        for (size_t i = 0; i < sheet->pages.size(); ++i) {
            const engine::SheetPage& page = sheet->pages[i];
            const std::string file = name + (i == 0 ? "" : "." + std::to_string(i)) + ".png";
            EXPECT_EQ(page.image, kAssets / "Images" / file);
            EXPECT_LE(page.width, 2048) << file;
            EXPECT_LE(page.height, 2048) << file;
        }

        // Comparing sets finds both a picture missing from the sheet and a sprite without a
        // picture, whatever the order of the two lists.
        std::set<std::string> expected;
        for (const fs::path& svg : svgs) expected.insert(svg.stem().string());
        std::set<std::string> got;
        for (const auto& s : sheet->sprites) got.insert(s->name);
        EXPECT_EQ(got, expected);

        for (const fs::path& svg : svgs) {
            const auto size = SvgSize(svg);
            // An EXPECT, so that one run lists each SVG without a usable size instead of stopping
            // at the first.
            EXPECT_GT(size[0], 0) << svg << " needs width and height in pixels";
            const auto it = std::find_if(sheet->sprites.begin(), sheet->sprites.end(),
                                         [&](const auto& s) { return s->name == svg.stem().string(); });
            // A missing sprite has already been reported by the set comparison; skipping it here
            // avoids dereferencing end().
            if (it == sheet->sprites.end()) continue;
            EXPECT_EQ((*it)->w, size[0]) << svg;
            EXPECT_EQ((*it)->h, size[1]) << svg;
        }
    }
}

// Paints a map of each page that records which sprite claims which pixel. The first pass compares
// sprites with their rendered pictures while claiming pixels, the second checks the unclaimed
// ones, the third looks for claims that touch.
TEST(BuiltSheets, SpritesAreExtrudedAndApart) {
    int opaqueSprites = 0;
    for (const auto& [name, svgs] : SheetSources()) {
        SCOPED_TRACE(name);
        const fs::path index = kAssets / "Images" / (name + ".sheet.json");
        const auto sheet = engine::Resources::ParseSheet("Images/" + name, index);
        for (size_t pageIndex = 0; pageIndex < sheet->pages.size(); ++pageIndex) {
            SCOPED_TRACE("page " + std::to_string(pageIndex));
            const engine::SheetPage& page = sheet->pages[pageIndex];
            const Pixels image = ReadPng(page.image);
            // Fatal, since the owner map is sized from the image and the sprite bounds come from
            // the index; later reads need the two to agree.
            ASSERT_EQ(image.w, page.width);
            ASSERT_EQ(image.h, page.height);
            // Which sprite's extruded area covers each pixel; -1 for none.
            std::vector<int> owner(static_cast<size_t>(image.w) * static_cast<size_t>(image.h), -1);
            bool any = false;
            for (size_t k = 0; k < sheet->sprites.size(); ++k) {
                const engine::Sprite& s = *sheet->sprites[k];
                // The sheet keeps the sprites of all pages in one list, so those of other pages
                // are passed over. The index k stays valid as an owner number for the whole sheet.
                if (static_cast<size_t>(s.page) != pageIndex) continue;
                any = true;
                SCOPED_TRACE(s.name);
                // The extrusion and one transparent pixel beyond it lie inside the image.
                ASSERT_GE(s.x - kExtrude, 1);
                // With an extrusion of 1, the smallest position allowed is 2: the ring lies at 1
                // and the transparent pixel at 0. These four checks also keep the pixel reads and
                // the owner index below within the image.
                ASSERT_GE(s.y - kExtrude, 1);
                ASSERT_LE(s.x + s.w + kExtrude, image.w - 1);
                ASSERT_LE(s.y + s.h + kExtrude, image.h - 1);
                const Pixels picture = ReadPng(kRendered / name / (s.name + ".png"));
                ASSERT_EQ(picture.w, s.w);
                ASSERT_EQ(picture.h, s.h);
                // Said to be opaque exactly when every pixel of it is.
                bool opaque = true;
                // Both loops stop at the first pixel that is not fully opaque. The page itself is
                // read, not the source picture, so the flag is held against what is drawn.
                for (int y = s.y; y < s.y + s.h && opaque; ++y) {
                    for (int x = s.x; x < s.x + s.w && opaque; ++x) opaque = image.At(x, y)[3] == 255;
                }
                EXPECT_EQ(s.opaque, opaque);
                opaqueSprites += opaque ? 1 : 0;
                // Covers the sprite and its ring: a sprite of 4 x 2 gives 6 x 4 positions.
                for (int y = s.y - kExtrude; y < s.y + s.h + kExtrude; ++y) {
                    for (int x = s.x - kExtrude; x < s.x + s.w + kExtrude; ++x) {
                        int& o = owner[static_cast<size_t>(y) * static_cast<size_t>(image.w) + static_cast<size_t>(x)];
                        // The message is evaluated only when the check fails; then o is at least 0
                        // and a usable index into the sprites.
                        ASSERT_EQ(o, -1) << "overlaps " << sheet->sprites[static_cast<size_t>(o)]->name;
                        o = static_cast<int>(k);
                        // Clamping turns a ring position into the nearest edge pixel of the
                        // picture. With a width of 4, an offset of -1 reads column 0 and an offset
                        // of 4 reads column 3; corners clamp in both directions.
                        const int px = std::clamp(x - s.x, 0, s.w - 1);
                        const int py = std::clamp(y - s.y, 0, s.h - 1);
                        const auto want = picture.At(px, py);
                        const auto have = image.At(x, y);
                        // The page may be written with a palette: fully transparent and
                        // fully opaque stay so, and what shows draws within its bound.
                        if (want[3] == 0 || want[3] == 255) {
                            ASSERT_EQ(have[3], want[3]) << "at " << x << "," << y;
                        }
                        // Under zero alpha the colour is not compared, because the packer fills
                        // such pixels with a neighbour's colour, which the rendered picture does
                        // not have.
                        if (want[3] != 0) {
                            ASSERT_LE(sheetpack::DrawnDifference(Colour(want), Colour(have)),
                                      sheetpack::kLargestPaletteBound)
                                << "at " << x << "," << y;
                        }
                    }
                }
            }
            EXPECT_TRUE(any) << "a page without sprites";
            for (int y = 0; y < image.h; ++y) {
                for (int x = 0; x < image.w; ++x) {
                    const int o = owner[static_cast<size_t>(y) * static_cast<size_t>(image.w) + static_cast<size_t>(x)];
                    if (o >= 0) continue;
                    // Transparent; a palette may give it the colour of a neighbour.
                    ASSERT_EQ(image.At(x, y)[3], 0) << "at " << x << "," << y;
                }
            }
            // No two sprites' extruded areas touch: a transparent pixel lies between.
            for (int y = 0; y + 1 < image.h; ++y) {
                // Stopping one short of the last column and row keeps the right and lower
                // neighbours inside the image. Nothing is lost, since the checks above keep
                // sprites away from the border.
                for (int x = 0; x + 1 < image.w; ++x) {
                    const int here = owner[static_cast<size_t>(y) * static_cast<size_t>(image.w) + static_cast<size_t>(x)];
                    const int right =
                        owner[static_cast<size_t>(y) * static_cast<size_t>(image.w) + static_cast<size_t>(x + 1)];
                    const int below =
                        owner[static_cast<size_t>(y + 1) * static_cast<size_t>(image.w) + static_cast<size_t>(x)];
                    // Two claimed neighbours must belong to the same sprite; -1 on either side
                    // counts as the gap.
                    if (here >= 0 && right >= 0) {
                        ASSERT_EQ(here, right) << "sprites touch at " << x << "," << y;
                    }
                    if (here >= 0 && below >= 0) {
                        ASSERT_EQ(here, below) << "sprites touch at " << x << "," << y;
                    }
                }
            }
        }
    }
    // The backgrounds and pages of the story are opaque.
    EXPECT_GT(opaqueSprites, 0);
}

// GoogleTest builds a new object for each test, so each has its own folder and files of the same
// name do not meet between tests.
class Packer : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing packer gives one
    // clear message with its path.
    void SetUp() override { ASSERT_TRUE(fs::exists(kPacker)) << kPacker; }
    // Writes a picture into the test's folder and returns its path. The file name without its
    // extension becomes the sprite's name, so "A.png" is packed as "A".
    fs::path Picture(const std::string& file, const Pixels& p) {
        const fs::path path = dir_.path() / file;
        WritePng(path, p);
        return path;
    }
    testing_support::TempDir dir_;
};

TEST_F(Packer, SameBytesWhateverTheOrder) {
    const std::string a = Picture("A.png", Solid(30, 20, {255, 0, 0, 255})).string();
    const std::string b = Picture("B.png", Solid(10, 40, {0, 255, 0, 128})).string();
    const std::string c = Picture("C.png", Solid(64, 64, {0, 0, 255, 255})).string();
    // Both runs use the same base name in different folders, so nothing derived from that name can
    // differ and just the input order is tested. The folders do not exist yet; the packer has to
    // create them.
    const fs::path one = dir_.path() / "one" / "Sheet";
    const fs::path two = dir_.path() / "two" / "Sheet";
    ASSERT_EQ(RunPacker(dir_, {"--out", one.string(), a, b, c}).status, 0);
    ASSERT_EQ(RunPacker(dir_, {"--out", two.string(), c, a, b}).status, 0);
    EXPECT_EQ(ReadText(one.string() + ".png"), ReadText(two.string() + ".png"));
    EXPECT_EQ(ReadText(one.string() + ".sheet.json"), ReadText(two.string() + ".sheet.json"));
    const auto sheet = engine::Resources::ParseSheet("Images/Sheet", one.string() + ".sheet.json");
    ASSERT_EQ(sheet->sprites.size(), 3u);
    // The index lists sprites by name, so A is at 0 and C, 64 wide, at 2, whatever the order of
    // the arguments.
    EXPECT_EQ(sheet->sprites[0]->name, "A");
    EXPECT_EQ(sheet->sprites[2]->w, 64);
    // Power-of-two sides by default.
    ASSERT_EQ(sheet->pages.size(), 1u);
    // n & (n - 1) clears the lowest set bit, which leaves 0 for a power of two: 128 & 127 is 0,
    // but 96 & 95 is 64.
    EXPECT_EQ(sheet->pages[0].width & (sheet->pages[0].width - 1), 0);
    EXPECT_EQ(sheet->pages[0].height & (sheet->pages[0].height - 1), 0);
}

TEST_F(Packer, PaddingSeparatesSprites) {
    const std::string a = Picture("A.png", Solid(8, 8, {255, 255, 255, 255})).string();
    const std::string b = Picture("B.png", Solid(8, 8, {255, 255, 255, 255})).string();
    const fs::path out = dir_.path() / "Sheet";
    ASSERT_EQ(RunPacker(dir_, {"--out", out.string(), "--padding", "3", "--tight", a, b}).status, 0);
    const auto sheet = engine::Resources::ParseSheet("Images/Sheet", out.string() + ".sheet.json");
    ASSERT_EQ(sheet->sprites.size(), 2u);
    const engine::Sprite& s0 = *sheet->sprites[0];
    const engine::Sprite& s1 = *sheet->sprites[1];
    // Side by side or one above the other: the extruded edges are 3 apart.
    const int gapX = std::max(s1.x - (s0.x + s0.w), s0.x - (s1.x + s1.w));
    // On an axis where the sprites overlap both differences are negative, so the larger of gapX
    // and gapY is the real distance, whichever way they were placed.
    const int gapY = std::max(s1.y - (s0.y + s0.h), s0.y - (s1.y + s1.h));
    // Between the pictures lie one ring of each sprite and the padding: 1 + 3 + 1 = 5. Side by
    // side, this puts them at x = 4 and x = 17, as 17 - (4 + 8) = 5.
    EXPECT_EQ(std::max(gapX, gapY), 3 + 2 * kExtrude);
    // Tight: the border keeps its padding, nothing more.
    EXPECT_EQ(std::min(s0.x, s1.x), 3 + kExtrude);
    // For sprites at x = 4 and x = 17, the width is 17 + 8 + 1 + 3 = 29. Without --tight the side
    // would be rounded up to a power of two and this would not hold.
    EXPECT_EQ(std::max(s0.x + s0.w, s1.x + s1.w) + kExtrude + 3, sheet->pages.at(0).width);
    EXPECT_EQ(std::max(s0.y + s0.h, s1.y + s1.h) + kExtrude + 3, sheet->pages.at(0).height);
}

TEST_F(Packer, TransparentPixelsTakeTheColourOfTheirNeighbours) {
    // Red on the left half, fully transparent black on the right.
    Pixels p = Solid(4, 2, {255, 0, 0, 255});
    for (int y = 0; y < 2; ++y) {
        for (int x = 2; x < 4; ++x) {
            const size_t i = static_cast<size_t>(y * 4 + x) * 4u;
            std::fill_n(p.rgba.begin() + static_cast<std::ptrdiff_t>(i), 4, std::uint8_t{0});
        }
    }
    const std::string a = Picture("Half.png", p).string();
    const fs::path out = dir_.path() / "Sheet";
    ASSERT_EQ(RunPacker(dir_, {"--out", out.string(), a}).status, 0);
    const auto sheet = engine::Resources::ParseSheet("Images/Sheet", out.string() + ".sheet.json");
    const engine::Sprite& s = *sheet->sprites.at(0);
    const Pixels image = ReadPng(out.string() + ".png");
    // Pixel (3, 1) is two columns from the nearest red one, so the colour has to spread further
    // than one step. Alpha stays 0, so the pixel remains invisible while filtering across the edge
    // blends red with red, not with black.
    EXPECT_EQ(image.At(s.x + 3, s.y + 1), (std::array<std::uint8_t, 4>{255, 0, 0, 0}));
    // The extrusion repeats the edge, colour and alpha.
    EXPECT_EQ(image.At(s.x - 1, s.y - 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    // One step beyond the lower right corner of a 4 x 2 sprite, so this repeats pixel (3, 1),
    // including the colour that was filled in.
    EXPECT_EQ(image.At(s.x + 4, s.y + 2), (std::array<std::uint8_t, 4>{255, 0, 0, 0}));
    // Padding stays empty.
    EXPECT_EQ(image.At(s.x - 2, s.y), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(Packer, RefusesWhatItCannotPack) {
    const std::string a = Picture("A.png", Solid(8, 8, {1, 2, 3, 255})).string();
    // The second A.png needs a folder of its own, or it would overwrite the first. The clash lies
    // in the sprite name, not in the path.
    fs::create_directories(dir_.path() / "other");
    const std::string a2 = (dir_.path() / "other" / "A.png").string();
    fs::copy_file(a, a2);
    // Far wider than the default limit of 2048, so it is refused although it is one pixel high;
    // spreading over pages cannot help a single picture.
    const std::string wide = Picture("Wide.png", Solid(4095, 1, {1, 2, 3, 255})).string();
    const std::string notPng = (dir_.path() / "Text.png").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // packer reads it.
    std::ofstream(notPng) << "not a picture";
    const std::string dotted = Picture("A.b.png", Solid(4, 4, {1, 2, 3, 255})).string();
    const std::string b = Picture("B.png", Solid(8, 8, {1, 2, 3, 255})).string();
    // A grouping file `name` with the given text.
    auto grouping = [&](const std::string& name, const std::string& text) {
        // Writes the file at once and returns the two arguments that select it. This happens while
        // the case table is built, so the files exist together before the first run and each needs
        // a name of its own.
        const fs::path file = dir_.path() / name;
        std::ofstream(file) << text;
        return std::vector<std::string>{"--groups", file.string()};
    };
    // One refusal: pictures to pack, options placed before them, and a piece of the error text
    // that must appear.
    struct Case {
        std::vector<std::string> inputs;
        std::vector<std::string> options;
        std::string expected;
    };
    const Case cases[] = {
        {{a, a2}, {}, "sprite name \"A\" is given twice"},
        {{(dir_.path() / "Missing.png").string()}, {}, "Missing.png: cannot be opened"},
        {{notPng}, {}, "Text.png: is not a readable PNG picture"},
        {{wide}, {}, "does not fit in a sheet of 2048x2048"},
        {{dotted}, {}, "must not contain '.'"},
        // Groupings: each refusal names the file and the field.
        {{a}, {"--groups", (dir_.path() / "none.json").string()}, "none.json: cannot be opened"},
        {{a}, grouping("pages2.json", "{\"groups\": ["), "pages2.json: is not valid JSON"},
        {{a}, grouping("pages3.json", "[]"), "pages3.json: must hold an object"},
        {{a}, grouping("pages4.json", R"({"grups": []})"), "pages4.json: grups: is not a field of a grouping"},
        {{a}, grouping("pages5.json", R"({"others": "scattered"})"), "pages5.json: others: must be \"together\" or \"apart\""},
        {{a}, grouping("pages6.json", R"({"groups": {"x": ["A"]}})"), "pages6.json: groups: must be an array"},
        {{a}, grouping("pages7.json", R"({"groups": [{"name": "", "sprites": ["A"]}]})"), "pages7.json: groups[0].name: must be a name"},
        {{a, b}, grouping("pages8.json", R"({"groups": [{"name": "x", "sprites": ["A"]}, {"name": "x", "sprites": ["B"]}]})"),
         "pages8.json: groups[1].name: \"x\" is given twice"},
        {{a}, grouping("pages9.json", R"({"groups": [{"name": "x", "sprites": []}]})"),
         "pages9.json: groups[0].sprites: must list the pictures of the group"},
        {{a}, grouping("pages10.json", R"({"groups": [{"name": "x", "sprites": ["A", 3]}]})"),
         "pages10.json: groups[0].sprites[1]: must be a picture's name"},
        {{a}, grouping("pages11.json", R"({"groups": [{"name": "x", "sprites": ["A"], "size": 4}]})"),
         "pages11.json: groups[0].size: is not a field of a group"},
        {{a}, grouping("pages12.json", R"({"groups": [{"name": "x", "sprites": ["A", "Gone"]}]})"),
         "pages12.json: groups[0] \"x\": sprites[1]: no picture of the sheet is named \"Gone\""},
        {{a, b}, grouping("pages13.json", R"({"groups": [{"name": "x", "sprites": ["A"]}, {"name": "y", "sprites": ["B", "A"]}]})"),
         "pages13.json: groups[1] \"y\": sprites[1]: \"A\" is already in the group \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The cases share one output path. As each must leave nothing behind, a sheet written by
        // mistake in one case also shows up in those after it.
        const fs::path out = dir_.path() / "out" / "Sheet";
        std::vector<std::string> args{"--out", out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const RunResult r = RunPacker(dir_, args);
        EXPECT_EQ(r.status, 1);
        // A search for a part of the text, because the message may carry the full path of the
        // temporary folder before the file name.
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        // A refusal must leave neither the image nor the index, so a build cannot go on with half
        // a sheet.
        EXPECT_FALSE(fs::exists(out.string() + ".png"));
        EXPECT_FALSE(fs::exists(out.string() + ".sheet.json"));
    }
    // Exit code 2 stands for a wrong command line, here no --out and then no pictures, while 1
    // above stands for input that was refused.
    EXPECT_EQ(RunPacker(dir_, {a}).status, 2);
    EXPECT_EQ(RunPacker(dir_, {"--out", (dir_.path() / "x").string()}).status, 2);
}

TEST_F(Packer, GroupsTakePagesOfTheirOwnAndTheOthersFollow) {
    std::vector<std::string> inputs;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        inputs.push_back(Picture(std::string(name) + ".png", Solid(20, 10, {9, 8, 7, 255})).string());
    }
    const fs::path groups = dir_.path() / "pages.json";
    const fs::path out = dir_.path() / "out" / "Sheet";
    struct Case {
        std::string grouping;
        // The sprites of each page, in name order.
        std::vector<std::set<std::string>> pages;
    };
    // Pages follow the order in which the groups are listed, not their names: "two" comes before
    // "one". Ungrouped pictures come after them, on a shared page by default or one page each, in
    // name order, with "apart".
    const Case cases[] = {
        {R"({"groups": [{"name": "two", "sprites": ["D", "B"]}, {"name": "one", "sprites": ["E"]}]})",
         {{"B", "D"}, {"E"}, {"A", "C"}}},
        {R"({"groups": [{"name": "two", "sprites": ["D", "B"]}], "others": "apart"})", {{"B", "D"}, {"A"}, {"C"}, {"E"}}},
        {R"({"others": "apart"})", {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}}},
        // Everything in one group: one page, in the single-image form.
        {R"({"groups": [{"name": "all", "sprites": ["A", "B", "C", "D", "E"]}]})", {{"A", "B", "C", "D", "E"}}},
    };
    // The runs write to the same place and make 3, 4, 5 and then 1 page. The drop from 5 to 1 is
    // what tests the removal of old pages, so the last case must stay after a larger one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grouping);
        std::ofstream(groups) << c.grouping;
        std::vector<std::string> args{"--out", out.string(), "--tight", "--groups", groups.string()};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const RunResult r = RunPacker(dir_, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string index = ReadText(out.string() + ".sheet.json");
        // The index has a "pages" field just when there is more than one page; a single page uses
        // the simpler form.
        EXPECT_EQ(index.find("\"pages\"") != std::string::npos, c.pages.size() > 1) << index;
        const auto sheet = engine::Resources::ParseSheet("Images/Sheet", out.string() + ".sheet.json");
        ASSERT_EQ(sheet->pages.size(), c.pages.size());
        std::vector<std::set<std::string>> got(c.pages.size());
        // at() throws on a page number outside the expected count, so a bad index ends the test
        // instead of writing past the vector.
        for (const auto& s : sheet->sprites) got.at(static_cast<size_t>(s->page)).insert(s->name);
        EXPECT_EQ(got, c.pages);
        for (size_t i = 0; i < sheet->pages.size(); ++i) {
            const engine::SheetPage& page = sheet->pages[i];
            const Pixels image = ReadPng(page.image);
            EXPECT_EQ(page.image.filename(), i == 0 ? "Sheet.png" : "Sheet." + std::to_string(i) + ".png");
            EXPECT_EQ(image.w, page.width);
            EXPECT_EQ(image.h, page.height);
        }
        // No page is left over from a run that made more.
        EXPECT_FALSE(fs::exists(out.parent_path() / ("Sheet." + std::to_string(c.pages.size()) + ".png")));
    }
}

TEST_F(Packer, PicturesThatDoNotFitOnOnePageSpreadOverPages) {
    std::vector<std::string> many;
    for (int i = 0; i < 5; ++i) {
        many.push_back(Picture("M" + std::to_string(i) + ".png", Solid(26, 26, {1, 2, 3, 255})).string());
    }
    const fs::path out = dir_.path() / "Sheet";
    // 64 is itself a power of two, so the default rounding stays within the limit. Along one side,
    // 2 + 2 * 30 = 62 fits and 2 + 3 * 30 = 92 does not, which gives two cells per row and two
    // rows.
    std::vector<std::string> args{"--out", out.string(), "--max-size", "64"};
    args.insert(args.end(), many.begin(), many.end());
    const RunResult r = RunPacker(dir_, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto sheet = engine::Resources::ParseSheet("Images/Sheet", out.string() + ".sheet.json");
    // Cells of 26 + 2 (extrusion) + 2 (padding), after the border's padding
    // of 2: four fill a page of 64 x 64, the fifth takes a second one.
    ASSERT_EQ(sheet->pages.size(), 2u);
    // Five different names among the sprites show that no picture was dropped when the sheet went
    // over to a second page.
    std::set<std::string> names;
    for (const auto& s : sheet->sprites) names.insert(s->name);
    EXPECT_EQ(names.size(), 5u);
    for (const engine::SheetPage& page : sheet->pages) {
        EXPECT_LE(page.width, 64);
        EXPECT_LE(page.height, 64);
    }
}

}  // namespace
