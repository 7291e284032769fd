/*
 * Turns the JSON text of a sound source into a checked Score, stopping with a SourceError that
 * carries the offending field's path at the first problem found. load_source reads the bytes under
 * a size cap and hands them to read_source, which parses, refuses duplicate keys, and then walks
 * the tree through ObjectReader objects that reject unknown fields and out-of-range values. Order
 * matters: the sample rate is read before the instruments because filter limits depend on it, and
 * instruments come before tracks because tracks refer to them by name. Checks that need the whole
 * score, such as loop length, total duration and highest frequency, run last.
 */
#include "source.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "notation.hpp"

namespace synth {

// The message becomes what(), while the field path is kept apart from it. The path is empty when
// the problem concerns the source as a whole, such as broken JSON or a file that cannot be opened.
SourceError::SourceError(std::string field, const std::string& message)
    : std::runtime_error(message), field_(std::move(field)) {}

namespace {

using nlohmann::json;

// Enforced by load_source while it reads; text passed straight to read_source is not measured
// against it.
constexpr std::size_t kMaxSourceBytes = 4u * 1024u * 1024u;
// Handed to parse_notes as its event limit, so it applies to one track's notes and not to the sum
// over tracks.
constexpr std::size_t kMaxEventsPerTrack = 100000;
// Inclusive, like kMaxTracks: an instrument with exactly eight oscillators is accepted.
constexpr std::size_t kMaxOscillators = 8;
constexpr std::size_t kMaxTracks = 64;
// Highest frequency allowed, as a fraction of the sample rate.
constexpr double kNyquistMargin = 0.45;

// Used for messages, not for stored values. The default stream precision keeps six significant
// digits, so 0.12345678 prints as 0.123457 and 1234567 as 1.23457e+06; a value just outside a
// limit can therefore print the same as the limit.
std::string format_number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Gives the phrase that follows "found" in error messages, article included. The library's three
// number kinds share one wording because the difference means nothing to someone writing a source.
const char* type_name(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

// Typed access to the fields of one JSON object, with range checks and
// messages that name the field.
class ObjectReader {
public:
    // Refuses the object at once if it holds a field outside `known`, so a
    // misspelt field is reported as such rather than as a missing one.
    ObjectReader(const json& value, std::string path, std::initializer_list<const char*> known)
        : value_(value), path_(std::move(path)) {
        // Must come before the loop below: items() also iterates arrays and scalars, so a wrong
        // type would otherwise be reported as an unknown field.
        if (!value_.is_object()) {
            throw SourceError(path_, std::string("must be an object, found ") + type_name(value_));
        }
        for (const auto& item : value_.items()) {
            // "comment" holds free-form notes for the author and is never interpreted.
            bool allowed = item.key() == "comment";
            for (const char* name : known) {
                allowed = allowed || item.key() == name;
            }
            if (!allowed) {
                throw SourceError(field(item.key()), "is not a known field here");
            }
        }
    }

    const std::string& path() const { return path_; }

    // Builds the dotted path used in errors, for example "tracks[2]" and "pan" give
    // "tracks[2].pan". The root reader has an empty path, so its fields appear without a leading
    // dot.
    std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

    // True for a field written as null too. Such a field counts as present and then fails the type
    // check of its reader, so null is not a way to ask for the default.
    bool has(const std::string& key) const { return value_.contains(key); }

    // Returns null for an absent field. Otherwise the pointer leads into the JSON tree itself and
    // is valid only while that tree lives unchanged.
    const json* get(const std::string& key) {
        const auto it = value_.find(key);
        if (it == value_.end()) {
            return nullptr;
        }
        return &*it;
    }

    // The fallback is returned without a range check, so a caller can pass a value outside lo..hi
    // to mean "not given"; read_source does so for normalize, with 0 against a range of 0.05 to
    // 0.99.
    double number(const std::string& key, double fallback, double lo, double hi) {
        const json* v = get(key);
        if (v == nullptr) {
            return fallback;
        }
        return check_number(*v, field(key), lo, hi);
    }

    double required_number(const std::string& key, double lo, double hi) {
        const json* v = get(key);
        if (v == nullptr) {
            throw SourceError(field(key), "is required");
        }
        return check_number(*v, field(key), lo, hi);
    }

    // Accepts JSON integers only: 2.0 is stored as a float and is refused even though it is whole.
    // The bound hi must not be negative, because it is converted to unsigned for the comparison
    // below.
    long long integer(const std::string& key, long long fallback, long long lo, long long hi) {
        const json* v = get(key);
        if (v == nullptr) {
            return fallback;
        }
        if (!v->is_number_integer()) {
            const std::string found = v->is_number() ? format_number(v->get<double>()) : type_name(*v);
            throw SourceError(field(key), "must be a whole number between " + std::to_string(lo) + " and " +
                                              std::to_string(hi) + ", found " + found);
        }
        long long n = 0;
        // The parser stores non-negative integers as unsigned 64-bit. They are compared with hi
        // before the conversion to signed, since 18446744073709551615 would otherwise turn into -1
        // and be reported, or even accepted, as that.
        if (v->is_number_unsigned()) {
            const auto u = v->get<unsigned long long>();
            if (u > static_cast<unsigned long long>(hi)) {
                throw SourceError(field(key), "must be between " + std::to_string(lo) + " and " + std::to_string(hi) +
                                                  ", found " + std::to_string(u));
            }
            n = static_cast<long long>(u);
        } else {
            n = v->get<long long>();
        }
        if (n < lo || n > hi) {
            throw SourceError(field(key), "must be between " + std::to_string(lo) + " and " + std::to_string(hi) +
                                              ", found " + std::to_string(n));
        }
        return n;
    }

    bool boolean(const std::string& key, bool fallback) {
        const json* v = get(key);
        if (v == nullptr) {
            return fallback;
        }
        if (!v->is_boolean()) {
            throw SourceError(field(key), std::string("must be true or false, found ") + type_name(*v));
        }
        return v->get<bool>();
    }

    // A required string. An empty one passes, so callers that need content must test for it
    // themselves.
    std::string string(const std::string& key) {
        const json* v = get(key);
        if (v == nullptr) {
            throw SourceError(field(key), "is required");
        }
        if (!v->is_string()) {
            throw SourceError(field(key), std::string("must be a string, found ") + type_name(*v));
        }
        return v->get<std::string>();
    }

    std::string optional_string(const std::string& key, const std::string& fallback) {
        return has(key) ? string(key) : fallback;
    }

    // Static so that a value which is not a field of an object being read can use the same check,
    // as read_filter does for a bare number. Both bounds are inclusive, and integers are accepted
    // and converted to double.
    static double check_number(const json& v, const std::string& where, double lo, double hi) {
        if (!v.is_number()) {
            throw SourceError(where, std::string("must be a number, found ") + type_name(v));
        }
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) {
            throw SourceError(where, "must be between " + format_number(lo) + " and " + format_number(hi) +
                                         ", found " + format_number(d));
        }
        return d;
    }

private:
    // Borrowed, not copied, so the JSON value must outlive the reader. Readers here are locals
    // inside functions whose JSON argument, or local root, lives longer.
    const json& value_;
    std::string path_;
};

// The match is exact and case-sensitive. The path in `where` serves only the error message.
Wave parse_wave(const std::string& name, const std::string& where) {
    if (name == "sine") {
        return Wave::Sine;
    }
    if (name == "square") {
        return Wave::Square;
    }
    if (name == "triangle") {
        return Wave::Triangle;
    }
    if (name == "saw") {
        return Wave::Saw;
    }
    if (name == "noise") {
        return Wave::Noise;
    }
    throw SourceError(where, "unknown wave '" + name + "' (use sine, square, triangle, saw or noise)");
}

Oscillator read_oscillator(const json& value, const std::string& path) {
    ObjectReader r(value, path, {"wave", "duty", "ratio", "transpose", "detune", "volume", "fade"});
    Oscillator osc;
    osc.wave = parse_wave(r.string("wave"), r.field("wave"));
    // The wave has to be parsed first, because whether duty is allowed depends on it. Giving duty
    // to another wave is an error rather than being ignored, so the author learns that it has no
    // effect.
    if (r.has("duty") && osc.wave != Wave::Square) {
        throw SourceError(r.field("duty"), "only applies to the square wave");
    }
    osc.duty = r.number("duty", 0.5, 0.05, 0.95);
    osc.ratio = r.number("ratio", 1.0, 0.01, 32.0);
    osc.transpose = r.number("transpose", 0.0, -48.0, 48.0);
    osc.detune = r.number("detune", 0.0, -100.0, 100.0);
    osc.volume = r.number("volume", 1.0, 0.0, 4.0);
    osc.fade = r.number("fade", 0.0, 0.0, 30.0);
    return osc;
}

// Accepts either a bare number, taken as the cutoff, or an object with cutoff and optional q. The
// presence of the field is what enables the filter; there is no separate switch in the source.
Filter read_filter(const json& value, const std::string& path, int rate) {
    Filter f;
    f.enabled = true;
    // The highest cutoff follows the sample rate: 0.45 * 44100 gives 19845 Hz, while 0.45 * 8000
    // gives 3600 Hz. Rounding down keeps the limit a whole number in messages without exceeding
    // the margin.
    const double top = std::floor(kNyquistMargin * rate);
    if (value.is_number()) {
        f.cutoff = ObjectReader::check_number(value, path, 20.0, top);
        // The short form leaves q at the default of Filter, which matches the fallback used by the
        // object form below; change the two together.
        return f;
    }
    ObjectReader r(value, path, {"cutoff", "q"});
    f.cutoff = r.required_number("cutoff", 20.0, top);
    f.q = r.number("q", 0.7071, 0.3, 20.0);
    return f;
}

// Shared by vibrato and tremolo, whose depths have different units, so the caller supplies the
// upper limits: 12 semitones for vibrato, but 1.0, the whole level, for tremolo.
Modulation read_modulation(const json& value, const std::string& path, double max_rate, double max_depth) {
    ObjectReader r(value, path, {"rate", "depth", "delay"});
    Modulation m;
    m.enabled = true;
    m.rate = r.required_number("rate", 0.1, max_rate);
    m.depth = r.required_number("depth", 0.0, max_depth);
    m.delay = r.number("delay", 0.0, 0.0, 10.0);
    return m;
}

// The rate is needed only to bound the filter cutoffs, so it must already be the final rate of the
// score.
Instrument read_instrument(const std::string& name, const json& value, const std::string& path, int rate) {
    ObjectReader r(value, path,
                   {"wave", "oscillators", "duty", "attack", "decay", "sustain", "release", "volume", "gate",
                    "vibrato", "tremolo", "lowpass", "highpass", "pitch_env"});
    Instrument ins;
    ins.name = name;
    const bool has_wave = r.has("wave");
    const bool has_oscs = r.has("oscillators");
    // Equal flags mean that both fields are present or that both are missing; one test refuses the
    // two cases.
    if (has_wave == has_oscs) {
        throw SourceError(path, "needs exactly one of 'wave' or 'oscillators'");
    }
    // Short form: one oscillator that takes just its wave and duty from the instrument. Its other
    // settings keep the defaults of Oscillator, and anything further, such as detune or ratio,
    // needs the oscillators array.
    if (has_wave) {
        Oscillator osc;
        osc.wave = parse_wave(r.string("wave"), r.field("wave"));
        if (r.has("duty") && osc.wave != Wave::Square) {
            throw SourceError(r.field("duty"), "only applies to the square wave");
        }
        osc.duty = r.number("duty", 0.5, 0.05, 0.95);
        ins.oscillators.push_back(osc);
    } else {
        // Cannot be null here, because this branch is reached only when has_oscs is true.
        const json* list = r.get("oscillators");
        const std::string where = r.field("oscillators");
        if (!list->is_array() || list->empty()) {
            throw SourceError(where, "must be a non-empty array of oscillators");
        }
        if (list->size() > kMaxOscillators) {
            throw SourceError(where, "has more than " + std::to_string(kMaxOscillators) + " oscillators");
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            ins.oscillators.push_back(read_oscillator((*list)[i], where + "[" + std::to_string(i) + "]"));
        }
    }
    ins.envelope.attack = r.number("attack", 0.005, 0.0, 10.0);
    ins.envelope.decay = r.number("decay", 0.1, 0.0, 10.0);
    ins.envelope.sustain = r.number("sustain", 0.8, 0.0, 1.0);
    ins.envelope.release = r.number("release", 0.05, 0.0, 10.0);
    ins.volume = r.number("volume", 1.0, 0.0, 4.0);
    ins.gate = r.number("gate", 1.0, 0.05, 1.0);
    if (const json* v = r.get("vibrato")) {
        ins.vibrato = read_modulation(*v, r.field("vibrato"), 30.0, 12.0);
    }
    if (const json* v = r.get("tremolo")) {
        ins.tremolo = read_modulation(*v, r.field("tremolo"), 40.0, 1.0);
    }
    if (const json* v = r.get("lowpass")) {
        ins.lowpass = read_filter(*v, r.field("lowpass"), rate);
    }
    if (const json* v = r.get("highpass")) {
        ins.highpass = read_filter(*v, r.field("highpass"), rate);
    }
    if (const json* v = r.get("pitch_env")) {
        // The minimum time of 0.001 rules out a zero-length glide. Both fields are required, since
        // a pitch envelope with only one of them has no usable meaning.
        ObjectReader p(*v, r.field("pitch_env"), {"start", "time"});
        ins.pitch_env.enabled = true;
        ins.pitch_env.start = p.required_number("start", -48.0, 48.0);
        ins.pitch_env.time = p.required_number("time", 0.001, 10.0);
    }
    return ins;
}

// Joins the note text of a track. The text may be one string or an array of
// strings (one per phrase); `pieces` records where each element starts so
// that errors can point into the right element.
std::string read_note_text(const json& value, const std::string& where,
                           std::vector<std::pair<std::size_t, std::string>>& pieces) {
    if (value.is_string()) {
        pieces.emplace_back(0, where);
        return value.get<std::string>();
    }
    if (!value.is_array() || value.empty()) {
        throw SourceError(where, std::string("must be a string or a non-empty array of strings, found ") +
                                     type_name(value));
    }
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string item_where = where + "[" + std::to_string(i) + "]";
        if (!value[i].is_string()) {
            throw SourceError(item_where, std::string("must be a string, found ") + type_name(value[i]));
        }
        // The space keeps the last word of one phrase from running into the first of the next. It
        // is added before the start is recorded, so it belongs to the earlier element: "ab cd" and
        // "ef" give "ab cd ef" with starts 0 and 6.
        if (i > 0) {
            text += ' ';
        }
        pieces.emplace_back(text.size(), item_where);
        text += value[i].get<std::string>();
    }
    return text;
}

// Resolves the instrument name to its index in score.instruments through by_name, so the
// instruments must have been read first.
Track read_track(const json& value, const std::string& path, const std::map<std::string, std::size_t>& by_name) {
    ObjectReader r(value, path, {"name", "instrument", "volume", "pan", "transpose", "notes"});
    Track track;
    track.label = path;
    track.name = r.optional_string("name", "");
    const std::string instrument = r.string("instrument");
    const auto it = by_name.find(instrument);
    if (it == by_name.end()) {
        throw SourceError(r.field("instrument"), "names instrument '" + instrument + "', which is not defined");
    }
    track.instrument = it->second;
    track.volume = r.number("volume", 1.0, 0.0, 4.0);
    track.pan = r.number("pan", 0.0, -1.0, 1.0);
    // Not stored in the Track: it is added to the notes below, and later code sees the final
    // pitches.
    const double transpose = r.number("transpose", 0.0, -48.0, 48.0);
    const json* notes = r.get("notes");
    if (notes == nullptr) {
        throw SourceError(r.field("notes"), "is required");
    }
    std::vector<std::pair<std::size_t, std::string>> pieces;
    const std::string text = read_note_text(*notes, r.field("notes"), pieces);
    try {
        ParsedNotes parsed = parse_notes(text, kMaxEventsPerTrack);
        track.notes = std::move(parsed.events);
        track.length_beats = parsed.beats;
    } catch (const NotationError& e) {
        std::size_t piece = 0;
        // Finds the last element that starts at or before the error. With starts 0 and 6, offset 7
        // selects the second element and gives column 7 - 6 + 1 = 2; offset 5, the joining space,
        // stays in the first as column 6. There is at least one piece, because read_note_text
        // throws otherwise.
        while (piece + 1 < pieces.size() && pieces[piece + 1].first <= e.offset()) {
            ++piece;
        }
        const std::size_t column = e.offset() - pieces[piece].first + 1;
        throw SourceError(pieces[piece].second, "at character " + std::to_string(column) + ": " + e.what());
    }
    // Both ends move together so that a sweep keeps its interval. This must happen before
    // check_ranges, which judges the transposed pitches.
    for (NoteEvent& ev : track.notes) {
        ev.pitch += transpose;
        ev.pitch_end += transpose;
    }
    return track;
}

// "the 'bass' track" or "the track", for messages about a whole track.
std::string track_words(const Track& track) {
    return track.name.empty() ? std::string("the track") : "the '" + track.name + "' track";
}

// Equal temperament with MIDI 69 at 440 Hz; 12 semitones double the frequency, so 81 gives 880 Hz.
// Fractional note numbers work too.
double midi_to_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Refuses notes whose oscillators would play above the usable band.
void check_ranges(const Score& score) {
    const double limit = kNyquistMargin * score.rate;
    for (const Track& track : score.tracks) {
        const Instrument& ins = score.instruments[track.instrument];
        // Stays 0 when the instrument has nothing but noise oscillators. Every note then computes
        // to 0 Hz and passes the upper limit, while the check against MIDI 0 still applies.
        double top_ratio = 0.0;
        for (const Oscillator& osc : ins.oscillators) {
            if (osc.wave == Wave::Noise) {
                continue;
            }
            // Transpose is in semitones (12 to the octave) and detune in cents (1200 to the
            // octave). A ratio of 2 with a transpose of 12 gives 2 * 2 = 4. Only the largest
            // factor matters, as it yields the highest frequency for any note.
            const double ratio = osc.ratio * std::pow(2.0, osc.transpose / 12.0 + osc.detune / 1200.0);
            top_ratio = std::max(top_ratio, ratio);
        }
        for (const NoteEvent& ev : track.notes) {
            // A swept note is judged by its higher end. At rate 8000 the limit is 3600 Hz: with a
            // factor of 1, MIDI 105 at 3520 Hz passes and MIDI 106 at about 3729 Hz is refused.
            const double highest = std::max(ev.pitch, ev.pitch_end);
            const double hz = midi_to_hz(highest) * top_ratio;
            if (hz > limit) {
                throw SourceError(track.label + ".notes",
                                  "note " + pitch_name(highest) + " at beat " + format_number(ev.start_beat) + " of " +
                                      track_words(track) +
                                      " sounds at " + format_number(std::round(hz)) + " Hz, above the " +
                                      format_number(std::round(limit)) + " Hz limit for rate " +
                                      std::to_string(score.rate));
            }
            if (ev.pitch < 0.0 || ev.pitch_end < 0.0) {
                throw SourceError(track.label + ".notes",
                                  "note at beat " + format_number(ev.start_beat) + " is transposed below MIDI 0");
            }
        }
    }
}

// Records duplicate keys, which nlohmann::json would otherwise silently merge.
class DuplicateKeyCheck {
public:
    // Called by the parser as it goes. Each object gets its own set of keys, so the same key in
    // sibling or nested objects is no duplicate. Returning true keeps the value; returning false
    // would drop it from the result.
    bool operator()(int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            open_.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            if (!open_.empty()) {
                open_.pop_back();
            }
        } else if (event == json::parse_event_t::key && !open_.empty()) {
            const std::string key = parsed.get<std::string>();
            // insert() reports false for a key already in the set. Only the first duplicate is
            // remembered, so later ones do not replace it.
            if (!open_.back().insert(key).second && duplicate_.empty()) {
                duplicate_ = key;
            }
        }
        return true;
    }

    const std::string& duplicate() const { return duplicate_; }

private:
    // Keys seen so far in each object that is still open, innermost last.
    std::vector<std::set<std::string>> open_;
    std::string duplicate_;
};

}

// Sections are read in dependency order and the first error ends the work, so a caller gets either
// a complete Score or an exception.
Score read_source(const std::string& text) {
    json root;
    DuplicateKeyCheck duplicates;
    try {
        // Passed by reference because parse() takes its callback by value; a copy would collect
        // the duplicates and leave this object empty.
        root = json::parse(text, std::ref(duplicates));
    } catch (const json::parse_error& e) {
        std::string message = e.what();
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        const std::size_t close = message.find("] ");
        if (close != std::string::npos) {
            message = message.substr(close + 2);
        }
        throw SourceError("", "invalid JSON: " + message);
    }
    // Has to be asked separately, since the parsed tree no longer shows that a key was repeated.
    // The error names the bare key, without the path of the object around it.
    if (!duplicates.duplicate().empty()) {
        throw SourceError(duplicates.duplicate(), "appears twice in the same object");
    }

    ObjectReader r(root, "",
                   {"rate", "channels", "tempo", "loop", "length_beats", "seed", "gain", "normalize", "echo",
                    "instruments", "tracks"});
    Score score;

    if (const json* v = r.get("rate")) {
        static constexpr std::array<int, 7> kRates = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
        // The range is tested before the narrowing to int. Anything unsuitable, including a float
        // such as 44100.0, becomes 0, which is not in the list and so leads to the one error
        // below.
        const bool whole = v->is_number_integer() && v->get<long long>() > 0 && v->get<long long>() <= 48000;
        const int rate = whole ? static_cast<int>(v->get<long long>()) : 0;
        if (std::find(kRates.begin(), kRates.end(), rate) == kRates.end()) {
            const std::string found = v->is_number() ? v->dump() : type_name(*v);
            throw SourceError("rate", "must be one of 8000, 11025, 16000, 22050, 32000, 44100, 48000, found " + found);
        }
        score.rate = rate;
    }
    score.channels = static_cast<int>(r.integer("channels", 1, 1, 2));
    score.tempo = r.number("tempo", 120.0, 20.0, 400.0);
    score.loop = r.boolean("loop", false);
    // A loop states its length and its tracks are checked against it later. A one-shot takes its
    // length from the longest track, and its length_beats in the Score stays 0.
    if (score.loop) {
        score.length_beats = r.required_number("length_beats", 0.001, 100000.0);
    } else if (r.has("length_beats")) {
        throw SourceError("length_beats", "is only used with \"loop\": true; one-shot sounds end after their last note");
    }
    // The upper bound is 4294967295, which fits in long long, so the cast to 32 bits loses
    // nothing.
    score.seed = static_cast<std::uint32_t>(r.integer("seed", 1, 0, std::numeric_limits<std::uint32_t>::max()));
    if (r.has("gain") && r.has("normalize")) {
        throw SourceError("normalize", "cannot be combined with 'gain'; use one of them");
    }
    score.gain = r.number("gain", 1.0, 0.0, 4.0);
    // An absent field yields 0, which tells the renderer to use gain as it is. Writing 0 in the
    // source is refused, because the range starts at 0.05.
    score.normalize = r.number("normalize", 0.0, 0.05, 0.99);

    if (const json* v = r.get("echo")) {
        if (score.loop) {
            throw SourceError("echo", "cannot be used with a loop: its tail would run past the loop end");
        }
        ObjectReader e(*v, "echo", {"delay", "feedback", "mix"});
        score.echo.enabled = true;
        score.echo.delay = e.required_number("delay", 0.01, 2.0);
        score.echo.feedback = e.number("feedback", 0.3, 0.0, 0.9);
        score.echo.mix = e.number("mix", 0.3, 0.0, 1.0);
    }

    const json* instruments = r.get("instruments");
    if (instruments == nullptr) {
        throw SourceError("instruments", "is required");
    }
    if (!instruments->is_object() || instruments->empty()) {
        throw SourceError("instruments", "must be an object naming at least one instrument");
    }
    std::map<std::string, std::size_t> by_name;
    // The keys are instrument names chosen by the author, so this object does not go through
    // ObjectReader, and a key called "comment" would be read as an instrument like any other.
    for (const auto& item : instruments->items()) {
        if (item.key().empty()) {
            throw SourceError("instruments", "an instrument name must not be empty");
        }
        // The size before push_back is the index the new instrument is about to get; swapping
        // these two statements would make every name point one place too far.
        by_name.emplace(item.key(), score.instruments.size());
        score.instruments.push_back(read_instrument(item.key(), item.value(), "instruments." + item.key(), score.rate));
    }

    const json* tracks = r.get("tracks");
    if (tracks == nullptr) {
        throw SourceError("tracks", "is required");
    }
    if (!tracks->is_array() || tracks->empty()) {
        throw SourceError("tracks", "must be a non-empty array of tracks");
    }
    if (tracks->size() > kMaxTracks) {
        throw SourceError("tracks", "has more than " + std::to_string(kMaxTracks) + " tracks");
    }
    for (std::size_t i = 0; i < tracks->size(); ++i) {
        score.tracks.push_back(read_track((*tracks)[i], "tracks[" + std::to_string(i) + "]", by_name));
    }

    std::size_t note_count = 0;
    double longest = 0.0;
    for (const Track& track : score.tracks) {
        note_count += track.notes.size();
        longest = std::max(longest, track.length_beats);
        // The small tolerance lets through lengths that differ from the declared one by
        // floating-point rounding. A real difference would leave a gap or an overlap at the loop
        // point.
        if (score.loop && std::fabs(track.length_beats - score.length_beats) > 1e-6) {
            throw SourceError(track.label + ".notes", track_words(track) + " lasts " + format_number(track.length_beats) +
                                                          " beats but length_beats is " +
                                                          format_number(score.length_beats) +
                                                          "; every track of a loop must fill it exactly");
        }
    }
    // A single track made up of rests is fine; the score is refused only when no track has a note.
    if (note_count == 0) {
        throw SourceError("tracks", "no track plays any note");
    }
    const double beats = score.loop ? score.length_beats : longest;
    // Counts written beats only, not release or echo tails. At tempo 120 a beat lasts 0.5 seconds,
    // so 360 beats are just accepted.
    if (beats * score.seconds_per_beat() > kMaxSeconds) {
        throw SourceError(score.loop ? "length_beats" : "tracks",
                          "the sound would last " + format_number(beats * score.seconds_per_beat()) +
                              " seconds; the limit is " + format_number(kMaxSeconds));
    }
    check_ranges(score);
    return score;
}

Score load_source(const std::filesystem::path& path) {
    std::error_code ec;
    // Tested first because some platforms open a directory as a stream and fail only on reading.
    // With the error_code overload a failed query returns false instead of throwing, and the open
    // below then reports the problem.
    if (std::filesystem::is_directory(path, ec)) {
        throw SourceError("", "is a directory, not a source file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw SourceError("", "cannot open the file for reading");
    }
    std::string text;
    std::array<char, 65536> buffer{};
    // The last read usually comes up short and sets the fail state, yet its bytes still count,
    // hence gcount(). Checking the size after each block means that an oversized file is given up
    // at most 64 KB past the limit instead of being loaded whole.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxSourceBytes) {
            throw SourceError("", "is larger than " + std::to_string(kMaxSourceBytes / (1024u * 1024u)) + " MB");
        }
    }
    // Reaching the end also sets the fail state, so fail() could not tell success from an error;
    // bad() is set for real read errors.
    if (in.bad()) {
        throw SourceError("", "could not be read");
    }
    return read_source(text);
}

}
