// In-memory form of a sound source: instruments, tracks of timed notes and
// the output settings. Everything here has already been validated by the
// source reader, so the renderer can trust every value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Oscillator {
    Wave wave = Wave::Sine;
    // Fraction of the period spent high; square waves only.
    double duty = 0.5;
    // Frequency multiplier against the note (2.0 = one octave up).
    double ratio = 1.0;
    double transpose = 0.0;
    // Fine tuning in cents.
    double detune = 0.0;
    double volume = 1.0;
    // Time constant in seconds of an extra exponential fade; 0 disables it.
    double fade = 0.0;
};

struct Envelope {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.8;
    double release = 0.05;
};

// Periodic modulation. For vibrato depth is in semitones, for tremolo it is
// the fraction of the level taken away at the bottom of each cycle.
struct Modulation {
    bool enabled = false;
    double rate = 5.0;
    double depth = 0.0;
    // Seconds over which the modulation fades in after the note starts.
    double delay = 0.0;
};

struct Filter {
    bool enabled = false;
    double cutoff = 1000.0;
    double q = 0.7071;
};

// Pitch offset in semitones that glides to zero over `time` seconds.
struct PitchEnvelope {
    bool enabled = false;
    double start = 0.0;
    double time = 0.0;
};

struct Instrument {
    std::string name;
    std::vector<Oscillator> oscillators;
    Envelope envelope;
    double volume = 1.0;
    // Fraction of the written note length that is held before the release.
    double gate = 1.0;
    Modulation vibrato;
    Modulation tremolo;
    Filter lowpass;
    Filter highpass;
    PitchEnvelope pitch_env;
};

struct NoteEvent {
    double start_beat = 0.0;
    double length_beats = 0.0;
    // Fractional MIDI note numbers; they differ only for swept notes.
    double pitch = 60.0;
    double pitch_end = 60.0;
    double velocity = 1.0;
};

struct Track {
    // Position in the source, e.g. "tracks[2]", used in messages.
    std::string label;
    // Optional name given by the author.
    std::string name;
    std::size_t instrument = 0;
    double volume = 1.0;
    double pan = 0.0;
    std::vector<NoteEvent> notes;
    double length_beats = 0.0;
};

struct Echo {
    bool enabled = false;
    double delay = 0.25;
    double feedback = 0.3;
    double mix = 0.3;
};

struct Score {
    int rate = 44100;
    int channels = 1;
    double tempo = 120.0;
    bool loop = false;
    double length_beats = 0.0;
    std::uint32_t seed = 1;
    double gain = 1.0;
    // Target peak level; 0 means "use gain as it is".
    double normalize = 0.0;
    Echo echo;
    std::vector<Instrument> instruments;
    std::vector<Track> tracks;

    double seconds_per_beat() const { return 60.0 / tempo; }
};

// Longest sound the synthesiser agrees to render, in seconds.
inline constexpr double kMaxSeconds = 180.0;

}
