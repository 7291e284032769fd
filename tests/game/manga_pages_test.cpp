// The manga pages' speech bubbles stay inside their panels: a panel clips
// what it draws to its frame, and a bubble that reached over the frame would
// be cut off with its words. Read from the page pictures themselves: each
// white shape drawn straight into a panel (the bubbles; the scenery lies in
// groups of its own) must lie, with its outline, inside the panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kImages = fs::path(NEKONAZO_TEST_FIXTURES).parent_path().parent_path() / "assets" / "images";

struct Box {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    void Add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

std::string Attr(const std::string& element, const std::string& name) {
    const std::regex re("\\s" + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(element, m, re) ? m[1].str() : std::string();
}

double Num(const std::string& element, const std::string& name, double fallback = 0.0) {
    const std::string v = Attr(element, name);
    return v.empty() ? fallback : std::stod(v);
}

// An SVG transform list of translate and scale steps, applied to a point.
struct Affine {
    double a = 1, d = 1, e = 0, f = 0;  // x' = a x + e, y' = d y + f
    void Apply(double& x, double& y) const {
        x = a * x + e;
        y = d * y + f;
    }
};

Affine Parse(const std::string& transform) {
    Affine t;
    const std::regex step("(translate|scale)\\(([^)]*)\\)");
    std::vector<std::pair<std::string, std::vector<double>>> steps;
    for (std::sregex_iterator it(transform.begin(), transform.end(), step), end; it != end; ++it) {
        std::vector<double> args;
        std::istringstream in(std::regex_replace((*it)[2].str(), std::regex(","), " "));
        for (double v = 0; in >> v;) args.push_back(v);
        steps.emplace_back((*it)[1].str(), args);
    }
    // The last step applies first.
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        Affine n;
        if (s->first == "translate") {
            n.e = s->second.at(0);
            n.f = s->second.size() > 1 ? s->second[1] : 0.0;
        } else {
            n.a = s->second.at(0);
            n.d = s->second.size() > 1 ? s->second[1] : n.a;
        }
        t = Affine{n.a * t.a, n.d * t.d, n.a * t.e + n.e, n.d * t.f + n.f};
    }
    return t;
}

struct Bubble {
    std::string page;
    std::string panel;
    std::string element;
    Box box;
    Box frame;
};

// The white shapes drawn straight into each clipped panel of a page.
std::vector<Bubble> BubblesOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string svg = ss.str();
    std::vector<Bubble> out;
    const std::regex clip("<clipPath id=\"([^\"]+)\">\\s*(<rect[^>]*>)");
    for (std::sregex_iterator it(svg.begin(), svg.end(), clip), end; it != end; ++it) {
        const std::string id = (*it)[1].str();
        const std::string rect = (*it)[2].str();
        Box frame;
        frame.Add(Num(rect, "x"), Num(rect, "y"));
        frame.Add(Num(rect, "x") + Num(rect, "width"), Num(rect, "y") + Num(rect, "height"));
        const std::string open = "<g clip-path=\"url(#" + id + ")\">";
        size_t at = svg.find(open);
        if (at == std::string::npos) continue;
        at += open.size();
        // The panel's own elements, outside its nested groups.
        int depth = 0;
        while (at < svg.size()) {
            const size_t lt = svg.find('<', at);
            const size_t gt = svg.find('>', lt);
            if (lt == std::string::npos || gt == std::string::npos) break;
            const std::string element = svg.substr(lt, gt - lt + 1);
            at = gt + 1;
            if (element.rfind("</g", 0) == 0) {
                if (depth-- == 0) break;
                continue;
            }
            if (element.rfind("<g", 0) == 0 && element.back() == '>' && element[element.size() - 2] != '/') {
                ++depth;
                continue;
            }
            if (depth != 0) continue;
            const bool shape = element.rfind("<rect", 0) == 0 || element.rfind("<polygon", 0) == 0;
            if (!shape || Attr(element, "fill") != "white") continue;
            const Affine t = Parse(Attr(element, "transform"));
            Box b;
            if (element.rfind("<rect", 0) == 0) {
                double x = Num(element, "x"), y = Num(element, "y");
                double x1 = x + Num(element, "width"), y1 = y + Num(element, "height");
                t.Apply(x, y);
                t.Apply(x1, y1);
                b.Add(x, y);
                b.Add(x1, y1);
            } else {
                std::istringstream pts(std::regex_replace(Attr(element, "points"), std::regex(","), " "));
                for (double x = 0, y = 0; pts >> x >> y;) {
                    t.Apply(x, y);
                    b.Add(x, y);
                }
            }
            const double half = Num(element, "stroke-width") * std::abs(t.a) / 2.0;
            b.x0 -= half;
            b.y0 -= half;
            b.x1 += half;
            b.y1 += half;
            out.push_back({file.filename().string(), id, element.substr(0, 60), b, frame});
        }
    }
    return out;
}

TEST(MangaPages, EverySpeechBubbleLiesInsideItsPanel) {
    int pages = 0;
    int bubbles = 0;
    for (const char* sheet : {"Manga3_Texture", "Manga4_Texture"}) {
        for (const auto& f : fs::directory_iterator(kImages / sheet)) {
            const std::string name = f.path().filename().string();
            if (name.rfind("Opening_", 0) != 0 && name.rfind("QuestManga_", 0) != 0 && name.rfind("Ending_", 0) != 0) continue;
            ++pages;
            for (const Bubble& b : BubblesOf(f.path())) {
                ++bubbles;
                EXPECT_TRUE(b.box.x0 >= b.frame.x0 && b.box.y0 >= b.frame.y0 && b.box.x1 <= b.frame.x1 && b.box.y1 <= b.frame.y1)
                    << b.page << ", panel " << b.panel << ": " << b.element << "... spans (" << b.box.x0 << ", " << b.box.y0
                    << ") to (" << b.box.x1 << ", " << b.box.y1 << "), the panel (" << b.frame.x0 << ", " << b.frame.y0
                    << ") to (" << b.frame.x1 << ", " << b.frame.y1 << ")";
            }
        }
    }
    // Five opening pages, nine chapter pages and the ending, two or three
    // bubbles on each.
    EXPECT_EQ(pages, 15);
    EXPECT_GE(bubbles, 30);
}

}  // namespace
