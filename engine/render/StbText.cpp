#include "engine/render/StbText.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "engine/text/Utf8.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Where Debian puts the Japanese faces; the first that exists is used.
const char* const kFontDirs[] = {"/usr/share/fonts/opentype/noto", "/usr/share/fonts/truetype/noto",
                                 "/usr/local/share/fonts"};

// The sizes a text may ask for.
constexpr int kMinSize = 4;
constexpr int kMaxSize = 512;
// Glyph pictures kept per face before the store starts afresh (a text scaled
// by a tween asks for a new size every frame).
constexpr size_t kKeptGlyphs = 8192;
// A font file larger than this is not one (the largest collection of Japanese
// faces is under 40 MB).
constexpr uintmax_t kMaxFontBytes = 256u << 20;

// FreeType's fixed-point arithmetic: 16.16 scales, 26.6 pixel positions.
int64_t MulFix(int64_t a, int64_t b) {
    const bool negative = (a < 0) != (b < 0);
    const int64_t r = ((a < 0 ? -a : a) * (b < 0 ? -b : b) + 0x8000) >> 16;
    return negative ? -r : r;
}
int64_t DivFix(int64_t a, int64_t b) { return ((a << 16) + b / 2) / b; }
int Floor26(int64_t v) { return static_cast<int>((v & -64) / 64); }
int Ceil26(int64_t v) { return static_cast<int>(((v + 63) & -64) / 64); }
int64_t Round26(int64_t v) { return (v + 32) & -64; }

bool IsBom(char32_t c) { return c == 0xFEFF || c == 0xFFFE; }
bool IsBreak(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Why `data` is not a font whose tables all lie inside it, with those the
// reader needs; empty when it is. stb_truetype trusts the offsets it reads:
// a cut or damaged file must not reach it. `offset` is where the first face
// begins.
std::string Unreadable(const std::vector<uint8_t>& data, uint32_t& offset) {
    const size_t size = data.size();
    if (size < 12) return "too short to be a font";
    const uint8_t* d = data.data();
    offset = 0;
    if (std::memcmp(d, "ttcf", 4) == 0) {
        if (Be32(d + 8) == 0) return "a font collection without fonts";
        offset = Be32(d + 12);
        if (uint64_t{offset} + 12 > size) return "a font collection whose first font lies outside the file";
    }
    const uint32_t version = Be32(d + offset);
    if (version != 0x00010000u && std::memcmp(d + offset, "true", 4) != 0 && std::memcmp(d + offset, "OTTO", 4) != 0) {
        return "not a TrueType or OpenType font";
    }
    const uint16_t tables = Be16(d + offset + 4);
    if (uint64_t{offset} + 12 + uint64_t{tables} * 16 > size) return "its table directory is cut short";
    bool cmap = false, head = false, hhea = false, hmtx = false, maxp = false, glyf = false, loca = false, cff = false;
    for (uint16_t i = 0; i < tables; ++i) {
        const uint8_t* t = d + offset + 12 + i * 16;
        if (uint64_t{Be32(t + 8)} + Be32(t + 12) > size) {
            return "its table " + std::string(reinterpret_cast<const char*>(t), 4) + " lies outside the file";
        }
        cmap |= std::memcmp(t, "cmap", 4) == 0;
        head |= std::memcmp(t, "head", 4) == 0;
        hhea |= std::memcmp(t, "hhea", 4) == 0;
        hmtx |= std::memcmp(t, "hmtx", 4) == 0;
        maxp |= std::memcmp(t, "maxp", 4) == 0;
        glyf |= std::memcmp(t, "glyf", 4) == 0;
        loca |= std::memcmp(t, "loca", 4) == 0;
        cff |= std::memcmp(t, "CFF ", 4) == 0;
    }
    if (!(cmap && head && hhea && hmtx && maxp)) return "it lacks one of the tables cmap, head, hhea, hmtx and maxp";
    if (!(glyf && loca) && !cff) return "it has no outlines (glyf and loca, or CFF)";
    return {};
}

}  // namespace

FontSource FontSource::File(fs::path f) {
    FontSource s;
    s.name = f.string();
    s.file = std::move(f);
    return s;
}

FontSource FontSource::Memory(std::vector<uint8_t> b, std::string name) {
    FontSource s;
    s.bytes = std::move(b);
    s.name = std::move(name);
    return s;
}

std::optional<SystemFontFiles> FindSystemFontFiles() {
    for (const char* dir : kFontDirs) {
        std::error_code ec;
        const fs::path r = fs::path(dir) / "NotoSansCJK-Regular.ttc";
        const fs::path b = fs::path(dir) / "NotoSansCJK-Bold.ttc";
        if (fs::exists(r, ec)) return SystemFontFiles{r, fs::exists(b, ec) ? b : r};
    }
    return std::nullopt;
}

// One face: its bytes, stb's reading of them, and its glyphs at the sizes
// asked for.
struct StbText::Face {
    FontSource source;
    bool tried = false;
    std::string error;
    stbtt_fontinfo info{};
    int unitsPerEm = 0;
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
    bool kerning = false;

    // A face set to a size, in pixels, as FreeType sets it.
    struct Sized {
        int size = 0;
        int64_t scale = 0;  // 16.16: font units to 26.6 pixels
        float pixelScale = 0.0f;
        int ascent = 0;
        int height = 0;
        int lineskip = 0;
    };
    Sized sized;

    struct Metrics {
        int64_t advance = 0;  // 26.6, whole pixels
        // The ink's box about the pen (y grows downwards): x0, y0 top-left.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    struct Glyph {
        Metrics metrics;
        bool drawn = false;
        std::vector<uint8_t> coverage;
    };
    std::unordered_map<uint64_t, Glyph> glyphs;

    void Open() {
        tried = true;
        std::vector<uint8_t>& data = source.bytes;
        if (!source.file.empty()) {
            std::error_code ec;
            const uintmax_t size = fs::file_size(source.file, ec);
            if (ec) {
                error = "cannot open the font " + source.name + ": " + ec.message();
                return;
            }
            if (size > kMaxFontBytes) {
                error = "cannot open the font " + source.name + ": larger than any font (" + std::to_string(size) +
                        " bytes)";
                return;
            }
            std::ifstream in(source.file, std::ios::binary);
            data.resize(static_cast<size_t>(size));
            if (!in || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) {
                error = "cannot open the font " + source.name + ": cannot read it";
                data.clear();
                return;
            }
        }
        uint32_t offset = 0;
        if (const std::string why = Unreadable(data, offset); !why.empty()) {
            error = "cannot open the font " + source.name + ": " + why;
            return;
        }
        if (stbtt_InitFont(&info, data.data(), static_cast<int>(offset)) == 0) {
            error = "cannot open the font " + source.name + ": its tables cannot be read";
            return;
        }
        unitsPerEm = Be16(data.data() + info.head + 18);
        if (unitsPerEm <= 0 || info.numGlyphs <= 0) {
            error = "cannot open the font " + source.name + ": it has no glyphs or no em size";
            return;
        }
        stbtt_GetFontVMetrics(&info, &ascender, &descender, &lineGap);
        kerning = info.kern != 0 || info.gpos != 0;
    }

    void SetSize(int px) {
        if (sized.size == px) return;
        sized.size = px;
        sized.scale = DivFix(int64_t{px} * 64, unitsPerEm);
        sized.pixelScale = static_cast<float>(px) / static_cast<float>(unitsPerEm);
        sized.ascent = Ceil26(MulFix(ascender, sized.scale));
        sized.height = Ceil26(MulFix(ascender - descender, sized.scale));
        sized.lineskip = Ceil26(MulFix(ascender - descender + lineGap, sized.scale));
    }

    int GlyphIndex(char32_t c) { return stbtt_FindGlyphIndex(&info, static_cast<int>(c)); }

    Glyph& Measured(int index) {
        if (glyphs.size() >= kKeptGlyphs) glyphs.clear();
        const uint64_t key = (uint64_t(uint32_t(sized.size)) << 32) | uint32_t(index);
        auto [it, added] = glyphs.try_emplace(key);
        Glyph& g = it->second;
        if (added) {
            int advance = 0;
            int bearing = 0;
            stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
            Metrics& m = g.metrics;
            m.advance = Round26(MulFix(advance, sized.scale));
            stbtt_GetGlyphBitmapBox(&info, index, sized.pixelScale, sized.pixelScale, &m.x0, &m.y0, &m.x1, &m.y1);
            if (m.x1 < m.x0 || m.y1 < m.y0) m.x0 = m.y0 = m.x1 = m.y1 = 0;
        }
        return g;
    }

    const Glyph& Drawn(int index) {
        Glyph& g = Measured(index);
        if (!g.drawn) {
            g.drawn = true;
            const int w = g.metrics.x1 - g.metrics.x0;
            const int h = g.metrics.y1 - g.metrics.y0;
            if (w > 0 && h > 0) {
                g.coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
                stbtt_MakeGlyphBitmap(&info, g.coverage.data(), w, h, w, sized.pixelScale, sized.pixelScale, index);
            }
        }
        return g;
    }

    int64_t Kerning(int left, int right) {
        if (!kerning || left == 0 || right == 0) return 0;
        const int k = stbtt_GetGlyphKernAdvance(&info, left, right);
        return k == 0 ? 0 : MulFix(k, sized.scale);
    }
};

namespace {

// A run of code points laid out on one line, as SDL_ttf measures it: the pen
// moves by whole-pixel advances (and kerning), glyphs are placed at the
// pixel the pen is in, and the run spans its ink and its advances.
struct Extent {
    int w = 0;
    int h = 0;
    // Where the pen starts so that no ink is left of or above the picture.
    int xstart = 0;
    int ystart = 0;
    // With a width to fit (measuring): how many code points fit.
    int fitting = 0;
};

template <class Face, class OnGlyph>
Extent LayOut(Face& face, const std::u32string& text, size_t begin, size_t end, int fitWidth, OnGlyph&& onGlyph) {
    Extent e;
    int64_t x = 0;
    int minx = 0, maxx = 0, miny = 0;
    int maxy = face.sized.height;
    int next = begin < end ? face.GlyphIndex(text[begin]) : 0;
    for (size_t i = begin; i < end; ++i) {
        const int index = next;
        next = i + 1 < end ? face.GlyphIndex(text[i + 1]) : 0;
        const bool bom = IsBom(text[i]);
        // Copied: drawing the glyph may empty the face's store of glyphs.
        const auto g = face.Measured(index).metrics;
        const int left = Floor26(x) + g.x0;
        const int top = face.sized.ascent + g.y0;
        if (!bom) {
            minx = std::min(minx, left);
            maxx = std::max(maxx, left + (g.x1 - g.x0));
            miny = std::min(miny, top);
            maxy = std::max(maxy, top + (g.y1 - g.y0));
            onGlyph(index, x);
            x += g.advance + (i + 1 < end ? face.Kerning(index, next) : 0);
        }
        if (fitWidth > 0) {
            const int width = std::max(maxx, Floor26(x)) - minx;
            if (width <= fitWidth) ++e.fitting;
            if (width >= fitWidth) break;
        }
    }
    maxx = std::max(maxx, Floor26(x));
    e.xstart = minx < 0 ? -minx : 0;
    e.ystart = miny < 0 ? -miny : 0;
    e.w = maxx - minx;
    e.h = maxy - miny;
    return e;
}

template <class Face>
Extent Measure(Face& face, const std::u32string& text, size_t begin, size_t end, int fitWidth = 0) {
    return LayOut(face, text, begin, end, fitWidth, [](int, int64_t) {});
}

}  // namespace

StbText::StbText(FontSource regular, FontSource bold)
    : regular_(std::make_unique<Face>()), bold_(std::make_unique<Face>()) {
    regular_->source = std::move(regular);
    bold_->source = std::move(bold);
}

StbText::~StbText() = default;

StbText::Face& StbText::Opened(bool bold) {
    Face& f = bold ? *bold_ : *regular_;
    if (!f.tried) f.Open();
    if (!f.error.empty()) throw std::runtime_error(f.error);
    return f;
}

bool StbText::HasGlyph(char32_t cp, bool bold) { return Opened(bold).GlyphIndex(cp) != 0; }

int StbText::LineHeight(int pixelSize, bool bold) {
    try {
        Face& f = Opened(bold);
        f.SetSize(std::clamp(pixelSize, kMinSize, kMaxSize));
        return f.sized.height;
    } catch (const std::runtime_error&) {
        return 0;
    }
}

namespace {

// The lines of `text` as SDL_ttf's wrapped rendering breaks them: as many
// code points as fit, then back to just after the last break character
// among them if there is one (unless the text ends there); a line end breaks
// at once and is left out of its line. At least one code point a line.
template <class Face>
std::vector<StbText::Line> BreakLines(Face& face, const std::u32string& text, int wrap) {
    std::vector<StbText::Line> lines;
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n) {
        StbText::Line line{pos, n};
        const int fitting = std::max(1, Measure(face, text, pos, n, wrap).fitting);
        int counted = 0;
        size_t afterBreak = n;
        bool ended = false;
        while (pos < n) {
            const char32_t c = text[pos++];
            if (IsBom(c)) continue;
            ++counted;
            if (IsBreak(c)) {
                afterBreak = pos;
                if (c == '\n' || c == '\r') {
                    line.end = pos - 1;
                    ended = true;
                    break;
                }
            }
            if (counted == fitting) break;
        }
        if (afterBreak != n && pos < n) pos = afterBreak;
        if (!ended) line.end = pos;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<StbText::Line> StbText::Lines(std::string_view text, int pixelSize, bool bold, int wrap) {
    Face& f = Opened(bold);
    f.SetSize(std::clamp(pixelSize, kMinSize, kMaxSize));
    return BreakLines(f, Utf8Decode(text), std::max(wrap, 1));
}

Picture StbText::Render(std::string_view utf8, int pixelSize, bool bold, TextAlign align, int wrap) {
    Face& f = Opened(bold);
    f.SetSize(std::clamp(pixelSize, kMinSize, kMaxSize));
    wrap = std::max(wrap, 1);
    const std::u32string text = Utf8Decode(utf8);
    const Extent whole = Measure(f, text, 0, text.size());
    if (text.empty() || whole.w == 0) return {};
    const std::vector<Line> lines = BreakLines(f, text, wrap);
    const int count = static_cast<int>(std::max<size_t>(lines.size(), 1));
    const int width = count <= 1 && align == TextAlign::Left ? std::min(wrap, whole.w) : wrap;
    const int lineskip = f.sized.lineskip;
    const int height = std::max(whole.h, lineskip) + lineskip * (count - 1);
    Picture out(width, height);
    if (!out) return {};
    uint8_t* px = out.pixels();
    // White everywhere, the ink in the alpha: a filtered edge stays white.
    static constexpr uint8_t kClear[4] = {255, 255, 255, 0};
    uint32_t clear = 0;
    std::memcpy(&clear, kClear, 4);
    const size_t rowBytes = static_cast<size_t>(out.pitch());
    for (size_t i = 0; i < rowBytes; i += 4) std::memcpy(px + i, &clear, 4);
    for (size_t row = rowBytes; row < out.bytes(); row += rowBytes) std::memcpy(px + row, px, rowBytes);
    for (int li = 0; li < static_cast<int>(lines.size()); ++li) {
        const Line& line = lines[static_cast<size_t>(li)];
        const Extent e = Measure(f, text, line.begin, line.end);
        const int xoffset = align == TextAlign::Right    ? width - e.w
                            : align == TextAlign::Centre ? width / 2 - e.w / 2
                                                         : 0;
        const int penX = e.xstart + xoffset;
        const int penY = e.ystart + li * lineskip + f.sized.ascent;
        LayOut(f, text, line.begin, line.end, 0, [&](int index, int64_t x) {
            const Face::Glyph& g = f.Drawn(index);
            const Face::Metrics& m = g.metrics;
            const int gw = m.x1 - m.x0;
            const int gh = m.y1 - m.y0;
            if (gw <= 0 || gh <= 0) return;
            const int left = penX + Floor26(x) + m.x0;
            const int top = penY + m.y0;
            const int cx0 = std::max(0, -left), cy0 = std::max(0, -top);
            const int cx1 = std::min(gw, width - left), cy1 = std::min(gh, height - top);
            for (int y = cy0; y < cy1; ++y) {
                const uint8_t* src = g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(gw);
                uint8_t* dst = px + (static_cast<size_t>(top + y) * static_cast<size_t>(width) + static_cast<size_t>(left)) * 4;
                for (int xx = cx0; xx < cx1; ++xx) {
                    uint8_t& a = dst[static_cast<size_t>(xx) * 4 + 3];
                    a = std::max(a, src[xx]);
                }
            }
        });
    }
    return out;
}

}  // namespace engine
