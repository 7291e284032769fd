#pragma once
// A mutator for the targets that read JSON files. Half of the mutations are
// libFuzzer's own byte edits. The others treat the input as a document:
//   - a value replaced by an edge case (2^31, 2^64-1, 2^64-2^31, -0.0, 1e308,
//     null, "", [], {}), by a value of another type, by one of the target's
//     words, or by a copy of another value of the file;
//   - a member or element removed or copied, a key renamed, a member added;
//   - a part nested deeply (a value wrapped in its own parent a thousand times
//     over, or in 100,000 arrays), as no chain of byte edits would do in a
//     run of minutes.
// The crossover splices a value of one input into another.
//
// A target uses it with FUZZ_JSON_MUTATOR(words) at file scope.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz {

class JsonMutator {
public:
    // `words` are keys and string values the target knows ("children",
    // "Prefabs/Fuzz", "format", ...).
    explicit JsonMutator(std::vector<std::string> words) : words_(std::move(words)) {
        for (const char* text : kEdgeCases) {
            edges_.push_back(nlohmann::json::parse(text));
            if (edges_.back().is_number_integer()) wholeNumbers_.push_back(edges_.back());
        }
        for (const std::string& w : words_) edges_.push_back(w);
    }

    size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
        std::minstd_rand rng(seed);
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        std::string out;
        const unsigned pick = rng() % 40;
        if (pick < 20) return LLVMFuzzerMutate(data, size, maxSize);
        if (pick < 37) {
            out = MutateDocument(input, maxSize, rng);
        } else {
            out = Deepen(input, maxSize, rng);
        }
        if (out.empty() || out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
        std::memcpy(data, out.data(), out.size());
        return out.size();
    }

    // A container of `b` in place of a container (or, without one, a byte
    // range) of `a`.
    size_t CrossOver(std::string_view a, std::string_view b, uint8_t* out, size_t maxOut, unsigned seed) {
        std::minstd_rand rng(seed);
        const std::vector<Span> sa = Containers(a);
        const std::vector<Span> sb = Containers(b);
        size_t aFrom = 0, aTo = a.size(), bFrom = 0, bTo = b.size();
        if (!sa.empty()) {
            const Span& s = sa[rng() % sa.size()];
            aFrom = s.open;
            aTo = s.close + 1;
        } else if (!a.empty()) {
            aFrom = rng() % a.size();
            aTo = aFrom + rng() % (a.size() - aFrom + 1);
        }
        if (!sb.empty()) {
            const Span& s = sb[rng() % sb.size()];
            bFrom = s.open;
            bTo = s.close + 1;
        } else if (!b.empty()) {
            bFrom = rng() % b.size();
            bTo = bFrom + rng() % (b.size() - bFrom + 1);
        }
        std::string r;
        r.reserve(a.size() + (bTo - bFrom));
        r.append(a.substr(0, aFrom)).append(b.substr(bFrom, bTo - bFrom)).append(a.substr(aTo));
        r.resize(std::min(r.size(), maxOut));
        std::memcpy(out, r.data(), r.size());
        return r.size();
    }

private:
    static constexpr const char* kEdgeCases[] = {
        "null", "true", "false", "0", "-1", "1", "2", "255", "65535", "2147483647", "2147483648", "-2147483648",
        "-2147483649", "4294967295", "4294967296", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "18446744071562067968", "18446744073709551615", "0.5", "-0.0", "1e308",
        "-1e308", "1e-308", "\"\"", "\"x\"", "\"\\u0000\"", "\"\\ud83d\\ude00\"", "[]", "{}", "[0, 0]", "[0, 0, 0]",
        "[1, 1, 1, 1]", "[[]]", "{\"\": null}"};

    // A bracketed value of the text: where it opens and closes, and the
    // index of the value holding it (-1 at the top).
    struct Span {
        size_t open;
        size_t close;
        long parent;
    };

    // Matched brackets outside strings; unmatched ones are left out.
    static std::vector<Span> Containers(std::string_view s, size_t* depthOut = nullptr) {
        std::vector<Span> spans;
        std::vector<long> open;
        size_t depth = 0;
        bool inString = false;
        bool escaped = false;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (inString) {
                if (escaped) {
                    escaped = false;
                } else if (c == '\\') {
                    escaped = true;
                } else if (c == '"') {
                    inString = false;
                }
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                spans.push_back({i, std::string_view::npos, open.empty() ? -1 : open.back()});
                open.push_back(static_cast<long>(spans.size()) - 1);
                depth = std::max(depth, open.size());
            } else if ((c == ']' || c == '}') && !open.empty()) {
                spans[static_cast<size_t>(open.back())].close = i;
                open.pop_back();
            }
        }
        if (depthOut != nullptr) *depthOut = depth;
        // Unclosed ones go, and with them any child's link to them.
        std::vector<Span> closed;
        std::vector<long> index(spans.size(), -1);
        for (size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].close == std::string_view::npos) continue;
            Span s = spans[i];
            s.parent = s.parent >= 0 ? index[static_cast<size_t>(s.parent)] : -1;
            index[i] = static_cast<long>(closed.size());
            closed.push_back(s);
        }
        return closed;
    }

    static size_t Levels(std::minstd_rand& rng) {
        switch (rng() % 4) {
            case 0: return 1 + rng() % 8;
            case 1: return 10 + rng() % 200;
            case 2: return 2000 + rng() % 20000;
            default: return 60000 + rng() % 200000;
        }
    }

    static std::string Repeat(std::string_view s, size_t n) {
        std::string r;
        r.reserve(s.size() * n);
        for (size_t i = 0; i < n; ++i) r.append(s);
        return r;
    }

    // Nests a bracketed value `levels` deeper: inside copies of what one of
    // its containers (one to three levels up) holds around it, as in an
    // object among the children of an object, or inside plain arrays.
    static std::string Deepen(std::string_view s, size_t maxSize, std::minstd_rand& rng) {
        const std::vector<Span> spans = Containers(s);
        if (spans.empty()) return {};
        const Span& v = spans[rng() % spans.size()];
        size_t levels = Levels(rng);
        long up = v.parent;
        for (unsigned k = rng() % 3; k > 0 && up >= 0 && spans[static_cast<size_t>(up)].parent >= 0; --k) {
            up = spans[static_cast<size_t>(up)].parent;
        }
        if (up >= 0 && rng() % 2 == 0) {
            const Span& p = spans[static_cast<size_t>(up)];
            const std::string_view left = s.substr(p.open, v.open - p.open);
            const std::string_view right = s.substr(v.close + 1, p.close - v.close);
            const size_t step = left.size() + right.size();
            if (s.size() >= maxSize) return {};
            levels = std::min(levels, (maxSize - s.size()) / step);
            if (levels == 0) return {};
            std::string r(s.substr(0, p.open));
            r += Repeat(left, levels + 1);
            r += s.substr(v.open, v.close + 1 - v.open);
            r += Repeat(right, levels + 1);
            r += s.substr(p.close + 1);
            return r;
        }
        if (s.size() >= maxSize) return {};
        levels = std::min(levels, (maxSize - s.size()) / 2);
        if (levels == 0) return {};
        std::string r(s.substr(0, v.open));
        r += std::string(levels, '[');
        r += s.substr(v.open, v.close + 1 - v.open);
        r += std::string(levels, ']');
        r += s.substr(v.close + 1);
        return r;
    }

    struct Node {
        nlohmann::json* value;
        nlohmann::json* parent;
        std::string key;  // in an object parent
        size_t index;     // in an array parent
    };

    std::string Word(std::minstd_rand& rng) const {
        return words_.empty() ? std::string("x") : words_[rng() % words_.size()];
    }

    // Bytes of `s` through libFuzzer's own edits.
    static std::string MutateBytes(const std::string& s) {
        if (s.empty()) return "x";
        std::string buf(s.size() * 2 + 16, '\0');
        std::memcpy(buf.data(), s.data(), s.size());
        const size_t n = LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(buf.data()), s.size(), buf.size());
        buf.resize(n);
        return buf;
    }

    std::string MutateDocument(std::string_view s, size_t maxSize, std::minstd_rand& rng) const {
        size_t depth = 0;
        Containers(s, &depth);
        // Deep files stay with byte edits: dumping them would recurse.
        if (depth > 64) return {};
        nlohmann::json doc = nlohmann::json::parse(s, nullptr, false);
        if (doc.is_discarded()) return {};

        std::vector<Node> nodes;
        nodes.push_back({&doc, nullptr, {}, 0});
        for (size_t i = 0; i < nodes.size(); ++i) {
            nlohmann::json* v = nodes[i].value;
            if (v->is_object()) {
                for (auto it = v->begin(); it != v->end(); ++it) nodes.push_back({&it.value(), v, it.key(), 0});
            } else if (v->is_array()) {
                for (size_t k = 0; k < v->size(); ++k) nodes.push_back({&(*v)[k], v, {}, k});
            }
        }
        const Node n = nodes[rng() % nodes.size()];
        switch (rng() % 8) {
            case 0:
            case 1:  // an edge case or a word; for a whole number, mostly a whole number at or near an edge
                if (n.value->is_number_integer() && rng() % 4 != 0) {
                    const nlohmann::json& edge = wholeNumbers_[rng() % wholeNumbers_.size()];
                    const uint64_t near = rng() % 3 == 0 ? 0 : 1 + rng() % 1000;
                    const uint64_t bits = edge.get<uint64_t>();
                    if (near == 0) {
                        *n.value = edge;
                    } else if (edge.is_number_unsigned()) {
                        *n.value = rng() % 2 ? bits - near : bits + near;
                    } else {
                        *n.value = static_cast<int64_t>(rng() % 2 ? bits - near : bits + near);
                    }
                } else {
                    *n.value = edges_[rng() % edges_.size()];
                }
                break;
            case 2: {  // a copy of another value of the file
                const nlohmann::json copy = *nodes[rng() % nodes.size()].value;
                *n.value = copy;
                break;
            }
            case 3:  // removed
                if (n.parent == nullptr) return {};
                if (n.parent->is_object()) {
                    n.parent->erase(n.key);
                } else {
                    n.parent->erase(n.index);
                }
                break;
            case 4: {  // copied beside itself, under a new key in an object
                if (n.parent == nullptr) return {};
                const nlohmann::json copy = *n.value;
                if (n.parent->is_object()) {
                    (*n.parent)[rng() % 2 ? Word(rng) : MutateBytes(n.key)] = copy;
                } else {
                    n.parent->insert(n.parent->begin() + static_cast<long>(n.index), copy);
                }
                break;
            }
            case 5: {  // a key renamed
                if (n.parent == nullptr || !n.parent->is_object()) return {};
                nlohmann::json moved = std::move(*n.value);
                n.parent->erase(n.key);
                (*n.parent)[rng() % 2 ? Word(rng) : MutateBytes(n.key)] = std::move(moved);
                break;
            }
            case 6:  // a member added
                if (!n.value->is_object()) return {};
                (*n.value)[Word(rng)] = edges_[rng() % edges_.size()];
                break;
            default:  // a string or number edited in place
                if (n.value->is_string()) {
                    *n.value = MutateBytes(n.value->get<std::string>());
                } else if (n.value->is_number_integer()) {
                    // Wrapping on purpose: 2^63-1 + 1 is an edge case too.
                    const uint64_t x = n.value->get<uint64_t>();
                    const uint64_t edits[] = {x + 1, x - 1, 0 - x, x * 2, x / 2};
                    *n.value = static_cast<int64_t>(edits[rng() % 5]);
                } else {
                    *n.value = edges_[rng() % edges_.size()];
                }
                break;
        }
        const int indent = static_cast<int>(rng() % 3) - 1;
        std::string out = doc.dump(indent, ' ', rng() % 4 == 0, nlohmann::json::error_handler_t::replace);
        if (out.size() > maxSize) return {};
        return out;
    }

    std::vector<std::string> words_;
    std::vector<nlohmann::json> edges_;
    std::vector<nlohmann::json> wholeNumbers_;
};

}  // namespace fuzz

// The libFuzzer hooks for a target that reads JSON.
#define FUZZ_JSON_MUTATOR(...)                                                                                       \
    static fuzz::JsonMutator& FuzzJsonMutator() {                                                                    \
        static fuzz::JsonMutator m(std::vector<std::string>{__VA_ARGS__});                                           \
        return m;                                                                                                    \
    }                                                                                                                \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {     \
        return FuzzJsonMutator().Mutate(data, size, maxSize, seed);                                                  \
    }                                                                                                                \
    extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize,    \
                                                uint8_t* out, size_t maxOut, unsigned int seed) {                    \
        return FuzzJsonMutator().CrossOver(std::string_view(reinterpret_cast<const char*>(a), aSize),                \
                                           std::string_view(reinterpret_cast<const char*>(b), bSize), out, maxOut,  \
                                           seed);                                                                    \
    }
