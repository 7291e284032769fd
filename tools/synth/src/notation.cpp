/*
 * Turns a note string into a flat list of timed events by recursive descent over one shared read
 * position. A sequence reads notes and groups until the text or its bracket ends; a group parses
 * its body once, with times counted from its own start, and copies the events into the enclosing
 * sequence once per repeat. The current note length is parser state too, so it passes into and out
 * of groups. Errors leave as NotationError with a byte offset, and limits on depth, events and
 * beats keep short texts from expanding without bound.
 */
#include "notation.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace synth {

// The message does not contain the position; a caller has to take it from offset().
NotationError::NotationError(std::size_t offset, const std::string& message)
    : std::runtime_error(message), offset_(offset) {}

namespace {

// Deepest nesting of "( ... )" groups.
constexpr int kMaxDepth = 16;
// Tested after each digit, which also keeps the count from overflowing on a long row of digits.
constexpr long kMaxRepeat = 999;
// Applies to the length after any division, so "2048/2" is accepted.
constexpr double kMaxNoteBeats = 1024.0;
// Upper bound on the expanded length of one track, in beats.
constexpr double kMaxTotalBeats = 100000.0;

// For a rest, midi stays 0 and means nothing, so test rest first. Otherwise midi may be
// fractional, as it can come from a frequency or a decimal number.
struct Pitch {
    bool rest = false;
    double midi = 0.0;
};

bool is_space(char c) {
    // Bar lines only help the reader; they carry no timing.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '|';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Takes the result of peek(), where '\0' stands for the end of the text.
std::string describe(char c) {
    if (c == '\0') {
        return "end of text";
    }
    return std::string("'") + c + "'";
}

// Serves one parse only, since the position and the current length are not reset. The text is held
// by reference and must outlive the parser.
class Parser {
public:
    Parser(const std::string& text, std::size_t max_events) : text_(text), max_events_(max_events) {}

    ParsedNotes run() {
        ParsedNotes result = sequence(0);
        if (pos_ < text_.size()) {
            fail(pos_, "')' without a matching '('");
        }
        return result;
    }

private:
    [[noreturn]] void fail(std::size_t at, const std::string& message) const { throw NotationError(at, message); }

    // Returning '\0' past the end lets the callers test the next character without a bounds check
    // of their own.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    bool at_end() const { return pos_ >= text_.size(); }

    void skip_space() {
        while (!at_end() && is_space(text_[pos_])) {
            ++pos_;
        }
    }

    // Reads notes and groups up to the end of the text or a closing bracket. The times in the
    // result count from the start of this sequence, and group() shifts them into place. Depth 0 is
    // the top level, where a ')' has nothing to close.
    ParsedNotes sequence(int depth) {
        ParsedNotes out;
        while (true) {
            skip_space();
            if (at_end()) {
                break;
            }
            const char c = peek();
            if (c == ')') {
                if (depth == 0) {
                    fail(pos_, "')' without a matching '('");
                }
                // The ')' is left unread so that group() can tell a closed group from one cut off
                // by the end of the text.
                break;
            }
            if (c == '(') {
                group(depth, out);
            } else {
                note(out);
            }
        }
        return out;
    }

    // Appends the repeated body to out. With one-beat notes, "(C4 D4)x3" has a body of 2 beats;
    // its copies are shifted by 0, 2 and 4 beats, giving 6 events over 6 beats.
    void group(int depth, ParsedNotes& out) {
        const std::size_t open = pos_;
        // Checked before recursing, so the text cannot drive the call stack deeper than the limit.
        if (depth + 1 > kMaxDepth) {
            fail(open, "groups are nested more than " + std::to_string(kMaxDepth) + " deep");
        }
        ++pos_;
        // The body is parsed once, so all repeats use the lengths found in that pass. In "(C4
        // D4:2)x2 E4" with a starting length of 1, C4 lasts 1 beat in both copies, and E4
        // afterwards lasts 2.
        const ParsedNotes inner = sequence(depth + 1);
        if (peek() != ')') {
            fail(open, "'(' is never closed");
        }
        ++pos_;
        // A group without a suffix is played once.
        long count = 1;
        if (peek() == 'x' || peek() == '*') {
            ++pos_;
            const std::size_t count_at = pos_;
            if (!is_digit(peek())) {
                fail(count_at, "expected a repeat count after 'x', found " + describe(peek()));
            }
            count = 0;
            while (is_digit(peek())) {
                count = count * 10 + (peek() - '0');
                // Testing inside the loop means count never gets beyond 9999 before it is refused.
                if (count > kMaxRepeat) {
                    fail(count_at, "repeat count is larger than " + std::to_string(kMaxRepeat));
                }
                ++pos_;
            }
            if (count < 1) {
                fail(count_at, "repeat count must be at least 1");
            }
        }
        expect_separator("group");
        // Each note or rest adds a length above zero, so zero beats means that nothing was parsed.
        // A group of rests alone passes.
        if (inner.beats <= 0.0) {
            fail(open, "group '( ... )' is empty");
        }
        for (long k = 0; k < count; ++k) {
            // Multiplying by k instead of adding the length up each time keeps rounding errors
            // from building up over many repeats.
            const double offset = out.beats + static_cast<double>(k) * inner.beats;
            for (const NoteEvent& ev : inner.events) {
                // Checked before each copy, because nested repeats multiply: two levels of x999
                // already make nearly a million copies of one note.
                if (out.events.size() >= max_events_) {
                    fail(open, "too many notes after repeating (limit " + std::to_string(max_events_) + ")");
                }
                NoteEvent shifted = ev;
                shifted.start_beat += offset;
                out.events.push_back(shifted);
            }
        }
        out.beats += static_cast<double>(count) * inner.beats;
        // Rests create no events, so the event limit cannot stop repeated rests; this limit on
        // beats does.
        if (out.beats > kMaxTotalBeats) {
            fail(open, "the notes last more than " + std::to_string(static_cast<long>(kMaxTotalBeats)) + " beats");
        }
    }

    // After a note or a group only white space, a bar line or a bracket may follow.
    void expect_separator(const char* what) {
        const char c = peek();
        if (c == '\0' || is_space(c) || c == '(' || c == ')') {
            return;
        }
        fail(pos_, std::string("unexpected ") + describe(c) + " after " + what);
    }

    // Reads an unsigned decimal number such as "3", "0.25" or ".5".
    double number(const char* what) {
        // The digits are scanned by hand to fix the accepted form before conversion: no sign and
        // no exponent. "1e3" therefore reads as 1, and the "e" is left for the caller to refuse.
        const std::size_t begin = pos_;
        bool digits = false;
        while (is_digit(peek())) {
            ++pos_;
            digits = true;
        }
        if (peek() == '.') {
            ++pos_;
            while (is_digit(peek())) {
                ++pos_;
                digits = true;
            }
        }
        // Catches a lone "." as well as a missing number.
        if (!digits) {
            fail(begin, std::string("expected a number for the ") + what + ", found " +
                           describe(begin < text_.size() ? text_[begin] : '\0'));
        }
        double value = 0.0;
        const char* first = text_.data() + begin;
        const char* last = text_.data() + pos_;
        const std::from_chars_result res = std::from_chars(first, last, value);
        // A value outside the range of double ends up here too, so callers get a finite number.
        if (res.ec != std::errc() || res.ptr != last) {
            fail(begin, std::string("cannot read the ") + what + " '" + std::string(first, last) + "'");
        }
        return value;
    }

    // Reads a rest, a note name with octave, a MIDI number or a frequency, and leaves the position
    // just behind it. The caller checks what follows.
    Pitch pitch() {
        const std::size_t begin = pos_;
        const char c = peek();
        Pitch p;
        if (c == 'r' || c == 'R') {
            ++pos_;
            p.rest = true;
            return p;
        }
        const char l = lower(c);
        if (l >= 'a' && l <= 'g') {
            // Semitones above C for a b c d e f g.
            static constexpr std::array<int, 7> kSteps = {9, 11, 0, 2, 4, 5, 7};
            int semis = kSteps[static_cast<std::size_t>(l - 'a')];
            ++pos_;
            int accidentals = 0;
            // Only a small b counts as a flat, and only after the note letter. "bb3" is thus B
            // flat: (3 + 1) * 12 + 11 - 1 = 58.
            while (peek() == '#' || peek() == 'b') {
                semis += (peek() == '#') ? 1 : -1;
                ++pos_;
                ++accidentals;
                if (accidentals > 2) {
                    fail(begin, "too many sharps or flats");
                }
            }
            bool negative = false;
            if (peek() == '-') {
                negative = true;
                ++pos_;
            }
            if (!is_digit(peek())) {
                fail(begin, "note '" + text_.substr(begin, pos_ - begin) + "' needs an octave number, e.g. C4");
            }
            int octave = 0;
            while (is_digit(peek())) {
                octave = octave * 10 + (peek() - '0');
                ++pos_;
                // Tested per digit, so "C10" is refused at its second digit and a long number
                // cannot overflow.
                if (octave > 9) {
                    fail(begin, "octave must be between -1 and 9");
                }
            }
            if (negative) {
                octave = -octave;
                if (octave < -1) {
                    fail(begin, "octave must be between -1 and 9");
                }
            }
            // Octave -1 starts at MIDI 0, so C4 is (4 + 1) * 12 + 0 = 60 and A4 is 69. The range
            // check is still needed at the edges: G9 is 127, but G#9 would be 128 and Cb-1 would
            // be -1.
            const int midi = (octave + 1) * 12 + semis;
            if (midi < 0 || midi > 127) {
                fail(begin, "note '" + text_.substr(begin, pos_ - begin) + "' is outside MIDI 0..127");
            }
            p.midi = static_cast<double>(midi);
            return p;
        }
        if (is_digit(c) || c == '.') {
            const double value = number("pitch");
            // The suffix decides between a frequency and a MIDI number, so "440hz" and "60" share
            // the number reading above.
            if (lower(peek()) == 'h' && pos_ + 1 < text_.size() && lower(text_[pos_ + 1]) == 'z') {
                pos_ += 2;
                if (value < 8.0 || value > 20000.0) {
                    fail(begin, "frequency must be between 8hz and 20000hz");
                }
                // A4 at 440 Hz is 69 and each doubling adds 12, so 880hz gives 81. The frequency
                // limits reach slightly past the MIDI range: 8hz gives about -0.38 and 20000hz
                // about 135.1.
                p.midi = 69.0 + 12.0 * std::log2(value / 440.0);
                return p;
            }
            // No lower check is needed, since number() does not read a sign.
            if (value > 127.0) {
                fail(begin, "MIDI note number must be between 0 and 127");
            }
            p.midi = value;
            return p;
        }
        fail(begin, "expected a note (C4, F#5, Bb3, 60, 440hz) or 'r' for a rest, found " + describe(c));
    }

    // Reads the parts of one note in fixed order: pitch, then chord notes or a sweep target, then
    // ":length", then "@velocity". No white space is allowed between them. Events go to out only
    // after the whole note has been read.
    void note(ParsedNotes& out) {
        const std::size_t begin = pos_;
        const Pitch first = pitch();
        std::vector<double> chord;
        chord.push_back(first.midi);
        bool swept = false;
        double sweep_to = 0.0;
        while (peek() == '+') {
            if (first.rest) {
                fail(pos_, "a rest cannot be part of a chord");
            }
            ++pos_;
            const std::size_t at = pos_;
            const Pitch more = pitch();
            if (more.rest) {
                fail(at, "a rest cannot be part of a chord");
            }
            chord.push_back(more.midi);
        }
        if (peek() == '>') {
            if (first.rest) {
                fail(pos_, "a rest cannot be swept");
            }
            // An event has a single end pitch, and a chord gives no rule for which of its notes
            // should move.
            if (chord.size() > 1) {
                fail(pos_, "a sweep '>' needs a single note, not a chord");
            }
            ++pos_;
            const std::size_t at = pos_;
            const Pitch target = pitch();
            if (target.rest) {
                fail(at, "a sweep must end on a note, not a rest");
            }
            swept = true;
            sweep_to = target.midi;
        }
        if (peek() == ':') {
            ++pos_;
            const std::size_t at = pos_;
            double len = number("length");
            if (peek() == '/') {
                ++pos_;
                const double divisor = number("length");
                if (divisor <= 0.0) {
                    fail(at, "length divides by zero");
                }
                // Gives fractions of a beat: "3/8" is 0.375.
                len /= divisor;
            }
            // Written as a negated comparison so that a NaN would be refused as well.
            if (!(len > 0.0) || len > kMaxNoteBeats) {
                fail(at, "length must be more than 0 and at most " + std::to_string(static_cast<int>(kMaxNoteBeats)) + " beats");
            }
            // Stored only after the check; a length given on a rest carries over too.
            length_ = len;
        }
        // Unlike the length, velocity starts at full level again for each note.
        double velocity = 1.0;
        if (peek() == '@') {
            ++pos_;
            const std::size_t at = pos_;
            velocity = number("velocity");
            if (velocity > 1.0) {
                fail(at, "velocity must be between 0 and 1");
            }
        }
        expect_separator("note '" + text_.substr(begin, pos_ - begin) + "'");
        // A rest adds no event and only moves the time forward below. The notes of a chord each
        // become an event with the same start, so a chord of three uses three of the allowed
        // events.
        if (!first.rest) {
            for (const double midi : chord) {
                if (out.events.size() >= max_events_) {
                    fail(begin, "too many notes (limit " + std::to_string(max_events_) + ")");
                }
                NoteEvent ev;
                ev.start_beat = out.beats;
                ev.length_beats = length_;
                ev.pitch = midi;
                // Equal start and end pitches mean no sweep; the renderer relies on that
                // comparison.
                ev.pitch_end = swept ? sweep_to : midi;
                ev.velocity = velocity;
                out.events.push_back(ev);
            }
        }
        out.beats += length_;
        if (out.beats > kMaxTotalBeats) {
            fail(begin, "the notes last more than " + std::to_string(static_cast<long>(kMaxTotalBeats)) + " beats");
        }
    }

    void expect_separator(const std::string& what) { expect_separator(what.c_str()); }

    const std::string& text_;
    std::size_t max_events_ = 0;
    std::size_t pos_ = 0;
    // The length of a note carries over to the following notes until changed.
    double length_ = 1.0;
};

}

// A fresh parser per call means that each text starts at beat 0 with a length of one beat.
ParsedNotes parse_notes(const std::string& text, std::size_t max_events) {
    Parser parser(text, max_events);
    return parser.run();
}

// Rounds to the nearest semitone first, so 66.4 is named "F#4".
std::string pitch_name(double midi) {
    static constexpr std::array<const char*, 12> kNames = {"C", "C#", "D", "D#", "E", "F",
                                                           "F#", "G", "G#", "A", "A#", "B"};
    const long n = std::lround(midi);
    // Integer division rounds toward zero, so negative notes are shifted by 11 to round down. For
    // -1 this gives -12 / 12 - 1 = -2, and the name is "B-2".
    const long octave = (n >= 0 ? n / 12 : (n - 11) / 12) - 1;
    // The remainder of a negative number is negative in C++; adding 12 and reducing again keeps
    // the index within 0 to 11.
    const long index = ((n % 12) + 12) % 12;
    return std::string(kNames[static_cast<std::size_t>(index)]) + std::to_string(octave);
}

}
