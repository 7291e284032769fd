/*
 * Turns decoded RGBA pictures into sheet pages and the JSON index that describes them. PackPages
 * sorts the pictures into their groups, spreads each group over bins by trial arrangements and
 * hands each bin to Pack, which arranges it again and draws the page. Trial and final run both go
 * through Arrange with the pictures in name order; that shared order is what makes a bin that
 * passed its trial fit again in Pack. ParseGrouping checks the grouping text beforehand, and
 * IndexJson writes the result afterwards. Input that is refused raises PackError.
 */
#include "pack.hpp"

#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

namespace sheetpack {

namespace {

// Zero has to be ruled out separately, since 0 & -1 is 0 too. 12 & 11 is 8, so 12 is refused.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Names end up as keys in sprite references ("Images/Sheet:Name"); the engine
// cuts a key at its last dot, so a dot or a colon would make the name
// unreachable.
void CheckNames(const std::vector<Picture>& pictures) {
    // The pictures must already be sorted with ByName: a repeated name is found only by comparing
    // each picture with the one before it.
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        if (p.name.empty()) throw PackError(p.source + ": the picture has no name");
        if (p.name.find_first_of(".:/") != std::string::npos) {
            throw PackError(p.source + ": sprite name \"" + p.name + "\" must not contain '.', ':' or '/'");
        }
        // BleedColour and Blit index the pixels without checking, so the size must match exactly.
        // The factors are widened before multiplying, which keeps a large picture from overflowing
        // int.
        if (p.w <= 0 || p.h <= 0 || p.rgba.size() != static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4u) {
            throw PackError(p.source + ": the picture is empty or its pixels do not match its size");
        }
        if (i > 0 && pictures[i - 1].name == p.name) {
            throw PackError("sprite name \"" + p.name + "\" is given twice: " + pictures[i - 1].source + " and " +
                            p.source);
        }
    }
}

// The size is that of the whole page, border padding included, while the cells count from the
// packer area, which starts `padding` pixels in from the left and top. Pack adds that offset back.
// TryPack fills in the cells and Arrange the size.
struct Layout {
    int width = 0;
    int height = 0;
    // Top-left corner of each picture's cell in packer space, by picture index.
    std::vector<std::array<int, 2>> cells;
};

// Tries to pack the cells (w, h) into a packer area of the given size.
bool TryPack(const std::vector<std::array<int, 2>>& cellSizes, int areaW, int areaH, Layout& out) {
    // Returns true only when every cell found a place; otherwise `out` is left untouched, so
    // Arrange can pass the same layout to the next attempt.
    std::vector<stbrp_rect> rects(cellSizes.size());
    for (size_t i = 0; i < cellSizes.size(); ++i) {
        // The id ties a rectangle to its picture, so the positions can be filed by picture index
        // whatever order the packer leaves the array in.
        rects[i].id = static_cast<int>(i);
        rects[i].w = cellSizes[i][0];
        rects[i].h = cellSizes[i][1];
        rects[i].x = 0;
        rects[i].y = 0;
        rects[i].was_packed = 0;
    }
    // One node per column of the area keeps widths unquantised.
    std::vector<stbrp_node> nodes(static_cast<size_t>(areaW));
    stbrp_context context{};
    stbrp_init_target(&context, areaW, areaH, nodes.data(), static_cast<int>(nodes.size()));
    // This has to follow stbrp_init_target, which puts the default heuristic back.
    stbrp_setup_heuristic(&context, STBRP_HEURISTIC_Skyline_BF_sortHeight);
    if (!stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) return false;
    out.cells.assign(cellSizes.size(), {0, 0});
    for (const stbrp_rect& r : rects) out.cells[static_cast<size_t>(r.id)] = {r.x, r.y};
    return true;
}

// Copies the picture's pixels to (x, y) of the sheet and repeats its edge
// pixels `extrude` times outwards.
void Blit(const Picture& p, int x, int y, int extrude, Sheet& sheet) {
    // The target runs over the picture plus its rings while the source is clamped to the picture.
    // With a width of 4 and an extrusion of 1, dx goes from -1 to 4 and sx is 0, 0, 1, 2, 3, 3;
    // the corners repeat the corner pixel. Nothing is clipped, so x and y must leave room for the
    // rings inside the sheet.
    for (int dy = -extrude; dy < p.h + extrude; ++dy) {
        const int sy = std::clamp(dy, 0, p.h - 1);
        for (int dx = -extrude; dx < p.w + extrude; ++dx) {
            const int sx = std::clamp(dx, 0, p.w - 1);
            const size_t from = (static_cast<size_t>(sy) * static_cast<size_t>(p.w) + static_cast<size_t>(sx)) * 4u;
            const size_t to = (static_cast<size_t>(y + dy) * static_cast<size_t>(sheet.width) +
                               static_cast<size_t>(x + dx)) *
                              4u;
            std::copy_n(p.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        sheet.rgba.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
}

}  // namespace

// Spreads the colour of visible pixels into the fully transparent ones, ring by ring, so that
// filtering across a sprite's edge does not mix in an unrelated hidden colour. Alpha is never
// written, so the picture looks the same drawn unfiltered. A picture with no visible pixel has no
// first ring and stays as it is. The pixels must match w and h; that is not checked here.
void BleedColour(Picture& picture) {
    const int w = picture.w;
    const int h = picture.h;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<std::uint8_t>& px = picture.rgba;
    // 1 once a pixel has a colour worth spreading: visible from the start,
    // or filled in by an earlier round.
    std::vector<std::uint8_t> known(count, 0);
    // 1 once a transparent pixel is waiting in a round.
    std::vector<std::uint8_t> queued(count, 0);
    for (size_t i = 0; i < count; ++i) known[i] = px[i * 4u + 3u] > 0 ? 1 : 0;

    // Calls fn with the index of each of the up to eight surrounding pixels. In a picture 4 wide,
    // index 6 is x 2, y 1. The bounds are tested on x and y, since stepping left from column 0 by
    // index alone would land at the end of the row above.
    auto forNeighbours = [&](size_t i, auto&& fn) {
        const int x = static_cast<int>(i % static_cast<size_t>(w));
        const int y = static_cast<int>(i / static_cast<size_t>(w));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                fn(static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx));
            }
        }
    };

    std::vector<size_t> round;
    for (size_t i = 0; i < count; ++i) {
        if (known[i]) continue;
        bool touches = false;
        forNeighbours(i, [&](size_t n) { touches = touches || known[n] != 0; });
        // The first round is the ring of transparent pixels that touch a visible one.
        if (touches) {
            round.push_back(i);
            queued[i] = 1;
        }
    }
    std::vector<std::array<std::uint8_t, 3>> colours;
    std::vector<size_t> next;
    while (!round.empty()) {
        // Every pixel of a round takes the mean of the neighbours known before
        // the round, so the result does not depend on the visiting order.
        colours.assign(round.size(), {0, 0, 0});
        for (size_t k = 0; k < round.size(); ++k) {
            std::array<unsigned, 3> sum{0u, 0u, 0u};
            unsigned n = 0u;
            forNeighbours(round[k], [&](size_t j) {
                if (!known[j]) return;
                for (size_t c = 0; c < 3; ++c) sum[c] += px[j * 4u + c];
                ++n;
            });
            // Adding n / 2 rounds to the nearest value: neighbours of 10 and 11 give (21 + 1) / 2
            // = 11. n is never zero, because a pixel enters a round only next to one that is known
            // by the time the round starts.
            for (size_t c = 0; c < 3; ++c) colours[k][c] = static_cast<std::uint8_t>((sum[c] + n / 2u) / n);
        }
        next.clear();
        for (size_t k = 0; k < round.size(); ++k) {
            const size_t i = round[k];
            for (size_t c = 0; c < 3; ++c) px[i * 4u + c] = colours[k][c];
            known[i] = 1;
        }
        for (size_t i : round) {
            forNeighbours(i, [&](size_t j) {
                // Several pixels of a round can share a neighbour; marking it when it is first met
                // keeps it from entering the next round twice.
                if (known[j] || queued[j]) return;
                queued[j] = 1;
                next.push_back(j);
            });
        }
        // The colours do not depend on this order; it makes the next round walk the picture row by
        // row.
        std::sort(next.begin(), next.end());
        round.swap(next);
    }
}

namespace {

// Where the cells of the pictures go on one page of at most maxSize, or
// nothing when they do not fit. The pictures are in name order.
struct Arrangement {
    Layout layout;
    std::vector<std::array<int, 2>> cellSizes;
    // While this is false, layout still has size zero and no cells. cellSizes is filled in either
    // case.
    bool fits = false;
};

// Each cell holds a picture with its extrusion and, on its right and bottom,
// the padding to the next cell; the packer area starts after the padding
// along the page's top and left border. Throws PackError for a picture that
// does not fit on a page by itself.
std::vector<std::array<int, 2>> CellSizes(const std::vector<Picture>& pictures, const Options& options) {
    const int pad = options.padding;
    const int ext = options.extrude;
    const int maxSide = options.maxSize;
    std::vector<std::array<int, 2>> cellSizes;
    for (const Picture& p : pictures) {
        // The sum is made in long long, so a very wide picture is refused below instead of
        // wrapping round.
        const long long cw = static_cast<long long>(p.w) + 2LL * ext + pad;
        const long long ch = static_cast<long long>(p.h) + 2LL * ext + pad;
        // The cell already holds the padding on its right; the second `pad` is the page's left or
        // top border. With padding 2, extrusion 1 and a limit of 2048, a width of 2042 gives a
        // cell of 2046 and just fits, while 2043 is refused.
        if (cw + pad > maxSide || ch + pad > maxSide) {
            throw PackError(p.source + ": the picture (" + Size(p.w, p.h) + ") with padding " + std::to_string(pad) +
                            " and extrusion " + std::to_string(ext) + " does not fit in a sheet of " +
                            Size(maxSide, maxSide));
        }
        cellSizes.push_back({static_cast<int>(cw), static_cast<int>(ch)});
    }
    return cellSizes;
}

// Lists the page sizes that could hold the cells, then keeps the first one the packer manages. The
// pictures must be in name order, as their order can affect the packing. Pixels are not looked at,
// so Bins can pass pictures without them. Throws through CellSizes when a single picture is too
// large.
Arrangement Arrange(const std::vector<Picture>& pictures, const Options& options) {
    Arrangement a;
    a.cellSizes = CellSizes(pictures, options);
    const int pad = options.padding;
    const int maxSide = options.maxSize;
    long long cellArea = 0;
    int widest = 0;
    int tallest = 0;
    for (const auto& c : a.cellSizes) {
        cellArea += static_cast<long long>(c[0]) * c[1];
        widest = std::max(widest, c[0]);
        tallest = std::max(tallest, c[1]);
    }

    // Power-of-two sizes from the smallest area up; among equal areas the
    // squarer one first, then the wider one.
    std::vector<std::array<int, 2>> sizes;
    for (int w = 1; w <= maxSide; w *= 2) {
        for (int h = 1; h <= maxSide; h *= 2) {
            // Sizes that cannot work are dropped before the packer runs. Two pictures of 30x30
            // with padding 2 and extrusion 1 have cells of 34x34: a side of 32 leaves 30 and is
            // out, while 64x64 leaves 62x62 and stays. The packer then refuses 64x64, as two cells
            // need 68 in one direction, and 128x64 is taken.
            if (w - pad < widest || h - pad < tallest) continue;
            if (static_cast<long long>(w - pad) * static_cast<long long>(h - pad) < cellArea) continue;
            sizes.push_back({w, h});
        }
    }
    // At an area of 4096, 64x64 comes first, then 128x32, then 32x128: the longer side decides
    // before the negated width does. No two sizes compare equal, so the order is fixed.
    std::sort(sizes.begin(), sizes.end(), [](const std::array<int, 2>& x, const std::array<int, 2>& y) {
        const long long areaX = static_cast<long long>(x[0]) * x[1];
        const long long areaY = static_cast<long long>(y[0]) * y[1];
        return std::make_tuple(areaX, std::max(x[0], x[1]), -x[0]) <
               std::make_tuple(areaY, std::max(y[0], y[1]), -y[0]);
    });
    for (const auto& s : sizes) {
        if (TryPack(a.cellSizes, s[0] - pad, s[1] - pad, a.layout)) {
            a.layout.width = s[0];
            a.layout.height = s[1];
            a.fits = true;
            break;
        }
    }
    return a;
}

// The source breaks ties, so two pictures with the same name are reported in the same order
// whatever order they were given in.
bool ByName(const Picture& a, const Picture& b) { return std::tie(a.name, a.source) < std::tie(b.name, b.source); }

void CheckOptions(const Options& options) {
    if (options.padding < 0 || options.extrude < 0) throw PackError("padding and extrusion must not be negative");
    if (!IsPowerOfTwo(options.maxSize)) throw PackError("the largest sheet side must be a power of two");
}

}  // namespace

// Draws all the pictures on one page or throws; it never splits them. They are taken by value
// because their transparent pixels are recoloured before they are copied. The sprites of the sheet
// come out in name order.
Sheet Pack(std::vector<Picture> pictures, const Options& options) {
    if (pictures.empty()) throw PackError("no pictures to pack");
    CheckOptions(options);
    std::sort(pictures.begin(), pictures.end(), ByName);
    CheckNames(pictures);

    const int pad = options.padding;
    const int ext = options.extrude;
    Arrangement a = Arrange(pictures, options);
    if (!a.fits) {
        throw PackError("the " + std::to_string(pictures.size()) + " pictures with padding " + std::to_string(pad) +
                        " and extrusion " + std::to_string(ext) + " do not fit in a sheet of " +
                        Size(options.maxSize, options.maxSize) + "; split them over more sheets");
    }
    Layout& layout = a.layout;
    const std::vector<std::array<int, 2>>& cellSizes = a.cellSizes;

    // Shrinks the page to the furthest cell edge. Cells end with their own padding, so the right
    // and bottom borders remain: one 30x30 picture with padding 2 and extrusion 1 gives 2 + 0 + 34
    // = 36 a side instead of 64.
    if (options.tight) {
        int usedW = 0;
        int usedH = 0;
        for (size_t i = 0; i < cellSizes.size(); ++i) {
            usedW = std::max(usedW, pad + layout.cells[i][0] + cellSizes[i][0]);
            usedH = std::max(usedH, pad + layout.cells[i][1] + cellSizes[i][1]);
        }
        layout.width = usedW;
        layout.height = usedH;
    }

    Sheet sheet;
    sheet.width = layout.width;
    sheet.height = layout.height;
    // Starts as transparent black, which is what the padding between sprites keeps.
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4u, 0);
    for (size_t i = 0; i < pictures.size(); ++i) {
        Picture& p = pictures[i];
        // Colours are spread before the copy, so the extruded rings repeat the filled-in colours
        // too.
        BleedColour(p);
        // Steps over the border and the extrusion ring, so the recorded position is that of the
        // picture itself. In the first cell, with padding 2 and extrusion 1, x is 3.
        const int x = pad + layout.cells[i][0] + ext;
        const int y = pad + layout.cells[i][1] + ext;
        Blit(p, x, y, ext, sheet);
        bool opaque = true;
        // Looks at the alpha bytes alone, at 3, 7, 11 and so on, and stops at the first that is
        // not 255.
        for (size_t k = 3; k < p.rgba.size() && opaque; k += 4) opaque = p.rgba[k] == 255;
        sheet.sprites.push_back({p.name, x, y, p.w, p.h, opaque});
    }
    return sheet;
}

// Checks the form of the grouping and refuses unknown fields, so a misspelt one is reported rather
// than ignored. `file` serves the messages only; nothing is read from it here. Whether the named
// pictures exist, or are listed twice, is left to PackPages, which knows the pictures.
Grouping ParseGrouping(std::string_view text, const std::string& file) {
    using nlohmann::json;
    Grouping g;
    g.file = file;
    // Builds the error and leaves the throw to the caller. An empty field is left out; otherwise a
    // message reads like "sheet.json: groups[0].name: must be a name".
    auto fail = [&](const std::string& field, const std::string& why) -> PackError {
        return PackError(file + ": " + (field.empty() ? "" : field + ": ") + why);
    };
    // With exceptions switched off, a syntax error yields a discarded value, which is then
    // reported as a PackError with the file's name.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw fail("", "is not valid JSON");
    if (!doc.is_object()) throw fail("", "must hold an object with \"groups\" and \"others\"");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "groups" && it.key() != "others") {
            throw fail(it.key(), "is not a field of a grouping (\"groups\", \"others\")");
        }
    }
    if (doc.contains("others")) {
        const json& o = doc["others"];
        if (!o.is_string() || (o != "together" && o != "apart")) {
            throw fail("others", "must be \"together\" or \"apart\", not " + o.dump());
        }
        g.othersApart = o == "apart";
    }
    // Without "groups", the "others" setting read above still counts.
    if (!doc.contains("groups")) return g;
    const json& groups = doc["groups"];
    if (!groups.is_array()) throw fail("groups", "must be an array of {\"name\", \"sprites\"}");
    std::set<std::string> names;
    for (size_t i = 0; i < groups.size(); ++i) {
        const json& e = groups[i];
        const std::string where = "groups[" + std::to_string(i) + "]";
        if (!e.is_object()) throw fail(where, "must be an object with \"name\" and \"sprites\"");
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() != "name" && it.key() != "sprites") {
                throw fail(where + "." + it.key(), "is not a field of a group (\"name\", \"sprites\")");
            }
        }
        // contains has to come first: on a const object, operator[] must not be given a key that
        // is absent.
        if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
            throw fail(where + ".name", "must be a name");
        }
        Group group;
        group.name = e["name"].get<std::string>();
        if (!names.insert(group.name).second) throw fail(where + ".name", "\"" + group.name + "\" is given twice");
        if (!e.contains("sprites") || !e["sprites"].is_array() || e["sprites"].empty()) {
            throw fail(where + ".sprites", "must list the pictures of the group");
        }
        const json& sprites = e["sprites"];
        for (size_t k = 0; k < sprites.size(); ++k) {
            if (!sprites[k].is_string() || sprites[k].get<std::string>().empty()) {
                throw fail(where + ".sprites[" + std::to_string(k) + "]", "must be a picture's name");
            }
            group.sprites.push_back(sprites[k].get<std::string>());
        }
        g.groups.push_back(std::move(group));
    }
    return g;
}

namespace {

// Spreads pictures over as few bins as hold them, each the size of a page:
// largest first, each into the first bin where it still fits.
std::vector<std::vector<Picture>> Bins(std::vector<Picture> pictures, const Options& options) {
    // Equal areas fall back to name order, so the same pictures are spread the same way on each
    // run.
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
        const long long areaA = static_cast<long long>(a.w) * a.h;
        const long long areaB = static_cast<long long>(b.w) * b.h;
        if (areaA != areaB) return areaA > areaB;
        return ByName(a, b);
    });
    std::vector<std::vector<Picture>> bins;
    for (Picture& p : pictures) {
        bool placed = false;
        for (std::vector<Picture>& bin : bins) {
            std::vector<Picture> trial;
            // The trial carries names and sizes but no pixels, which Arrange does not need;
            // otherwise each attempt would copy every image in the bin.
            for (const Picture& q : bin) trial.push_back({q.name, q.source, q.w, q.h, {}});
            trial.push_back({p.name, p.source, p.w, p.h, {}});
            // Bins fill up in order of area, but Pack arranges by name. Sorting the trial the same
            // way makes its answer hold for the final page.
            std::sort(trial.begin(), trial.end(), ByName);
            if (Arrange(trial, options).fits) {
                bin.push_back(std::move(p));
                placed = true;
                break;
            }
        }
        if (!placed) {
            // A picture too large for any page is refused by CellSizes.
            CellSizes({Picture{p.name, p.source, p.w, p.h, {}}}, options);
            // A picture that passed fits alone on the largest page, so a new bin can take its
            // first picture without a trial.
            bins.emplace_back();
            bins.back().push_back(std::move(p));
        }
    }
    return bins;
}

}  // namespace

// A page never mixes groups. Pages come in the order of the groups in the file, with the pictures
// of no group last; that order becomes the page numbers in the file names and the index. Names are
// checked before the map is built, as it is keyed by name and would merge duplicates.
std::vector<Sheet> PackPages(std::vector<Picture> pictures, const Grouping& grouping, const Options& options) {
    if (pictures.empty()) throw PackError("no pictures to pack");
    CheckOptions(options);
    std::sort(pictures.begin(), pictures.end(), ByName);
    CheckNames(pictures);

    // Which group each picture belongs to; -1 for none.
    std::map<std::string, int> groupOf;
    for (const Picture& p : pictures) groupOf[p.name] = -1;
    for (size_t i = 0; i < grouping.groups.size(); ++i) {
        const Group& g = grouping.groups[i];
        for (size_t k = 0; k < g.sprites.size(); ++k) {
            const std::string where = grouping.file + ": groups[" + std::to_string(i) + "] \"" + g.name + "\": sprites[" +
                                      std::to_string(k) + "]: ";
            const auto it = groupOf.find(g.sprites[k]);
            if (it == groupOf.end()) throw PackError(where + "no picture of the sheet is named \"" + g.sprites[k] + "\"");
            // Also catches a picture listed twice within one group, since its first mention has
            // already set the index.
            if (it->second >= 0) {
                throw PackError(where + "\"" + g.sprites[k] + "\" is already in the group \"" +
                                grouping.groups[static_cast<size_t>(it->second)].name + "\"");
            }
            it->second = static_cast<int>(i);
        }
    }

    // The extra slot at the end collects the pictures that belong to no group. With every picture
    // in a group it stays empty and makes no page.
    std::vector<std::vector<Picture>> byGroup(grouping.groups.size() + 1);
    for (Picture& p : pictures) {
        const int g = groupOf[p.name];
        byGroup[g < 0 ? grouping.groups.size() : static_cast<size_t>(g)].push_back(std::move(p));
    }
    std::vector<Sheet> pages;
    for (size_t g = 0; g < byGroup.size(); ++g) {
        if (byGroup[g].empty()) continue;
        // Only the last slot can be split into one page per picture. Its pictures were filed in
        // name order, so those pages follow it too.
        const bool apart = g == grouping.groups.size() && grouping.othersApart;
        if (apart) {
            for (Picture& p : byGroup[g]) {
                std::vector<Picture> one;
                one.push_back(std::move(p));
                pages.push_back(Pack(std::move(one), options));
            }
            continue;
        }
        std::vector<std::vector<Picture>> bins = Bins(std::move(byGroup[g]), options);
        // Pages of a group in the order of their first picture's name.
        for (auto& bin : bins) std::sort(bin.begin(), bin.end(), ByName);
        // front() is the first by name only because each bin was sorted just before; no bin is
        // empty, as each is made together with its first picture.
        std::sort(bins.begin(), bins.end(), [](const auto& a, const auto& b) { return ByName(a.front(), b.front()); });
        for (auto& bin : bins) pages.push_back(Pack(std::move(bin), options));
    }
    return pages;
}

// The first page carries no number, so a sheet of one page is simply NAME.png; index 2 of "ui"
// gives "ui.2.png". RemoveStalePages in main.cpp relies on this form.
std::string PageFileName(const std::string& name, size_t index) {
    return index == 0 ? name + ".png" : name + "." + std::to_string(index) + ".png";
}

// imageFileNames must hold one name per page in page order; at() throws when there are too few.
std::string IndexJson(const std::vector<Sheet>& pages, const std::vector<std::string>& imageFileNames) {
    // One line per page and per sprite keeps the index readable and its
    // diffs small.
    auto str = [](const std::string& v) { return nlohmann::json(v).dump(); };
    auto size = [](const Sheet& p) {
        return "\"width\": " + std::to_string(p.width) + ", \"height\": " + std::to_string(p.height);
    };
    // A single page is described at the top level, and its sprites have no "page" field. Any other
    // count uses the "pages" array, zero included, so pages[0] is read only when it exists.
    const bool paged = pages.size() != 1;
    struct Entry {
        const Placement* placement;
        size_t page;
    };
    std::vector<Entry> sprites;
    for (size_t i = 0; i < pages.size(); ++i) {
        for (const Placement& s : pages[i].sprites) sprites.push_back({&s, i});
    }
    // Sprites of all pages are merged into one list by name, each entry remembering its page. The
    // pointers stay valid because `pages` is not changed here.
    std::sort(sprites.begin(), sprites.end(),
              [](const Entry& a, const Entry& b) { return a.placement->name < b.placement->name; });
    std::string out = "{\n";
    if (paged) {
        out += "  \"pages\": [";
        for (size_t i = 0; i < pages.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            out += "    {\"image\": " + str(imageFileNames.at(i)) + ", " + size(pages[i]) + "}";
        }
        out += pages.empty() ? "],\n" : "\n  ],\n";
    } else {
        out += "  \"image\": " + str(imageFileNames.at(0)) + ",\n  \"width\": " + std::to_string(pages[0].width) +
               ",\n  \"height\": " + std::to_string(pages[0].height) + ",\n";
    }
    out += "  \"sprites\": [";
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Placement& s = *sprites[i].placement;
        // The comma goes before each entry but the first, as JSON allows none after the last.
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"name\": " + str(s.name) + (paged ? ", \"page\": " + std::to_string(sprites[i].page) : "") +
               ", \"x\": " + std::to_string(s.x) + ", \"y\": " + std::to_string(s.y) + ", \"w\": " + std::to_string(s.w) +
               ", \"h\": " + std::to_string(s.h) + (s.opaque ? ", \"opaque\": true" : "") + "}";
    }
    out += sprites.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace sheetpack
