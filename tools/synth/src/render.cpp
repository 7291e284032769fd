/*
 * Turns a score into interleaved 16-bit samples. All notes are first placed in samples, which
 * gives the buffer size and lets an excessive total length be refused before anything is rendered.
 * Each note is then synthesised on its own, with its own oscillator phases, filters and envelope,
 * and added to one shared mix of doubles. Echo and the end fade work on the finished mix, and only
 * then is the peak measured, since it decides the scaling or the refusal to clip. Noise seeds come
 * from the score, so the same score gives the same noise.
 */
#include "render.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "source.hpp"

namespace synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Shortest attack and release, so that no note starts or stops with a click.
constexpr double kMinAttack = 0.001;
constexpr double kMinRelease = 0.005;
// Keeps the decay time, which is a divisor in Contour, above zero.
constexpr double kMinDecay = 0.001;
// Highest oscillator phase step per sample (0.5 would be the Nyquist limit).
constexpr double kMaxPhaseStep = 0.45;
// An echo repeat quieter than this is left out of the tail.
constexpr double kEchoFloor = 0.001;
// In seconds. It also ends the tail of an echo whose feedback does not make it quieter.
constexpr double kMaxEchoTail = 10.0;
// In seconds; the fade is used only when the echo is enabled.
constexpr double kEndFade = 0.01;
// Upper bound on the summed length of all notes, which bounds rendering time.
constexpr double kMaxNoteSeconds = 20000.0;

// splitmix64, used to derive independent noise seeds per note.
std::uint64_t mix_seed(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Noise {
public:
    // A state of zero would stay zero through the shifts and xors below, so that seed is replaced.
    explicit Noise(std::uint64_t seed) : state_(seed == 0 ? 0x2545F4914F6CDD1Dull : seed) {}

    // Uniform value in [-1, 1).
    double next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        // Keeps the upper 53 bits, which a double holds exactly. Scaling by 2 / 2^53 gives 0 up to
        // just below 2, and subtracting 1 centres the range.
        const std::uint64_t bits = (state_ * 0x2545F4914F6CDD1Dull) >> 11;
        return static_cast<double>(bits) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t state_ = 1;
};

// RBJ biquad in transposed direct form II.
class Biquad {
public:
    // A filter built this way hands its input through unchanged, so the render loop needs no test
    // for disabled filters.
    Biquad() = default;

    // All coefficients are divided by a0 here, which saves the division per sample. f.q is a
    // divisor and must not be zero.
    Biquad(const Filter& f, int rate, bool highpass) {
        const double w0 = kTwoPi * f.cutoff / static_cast<double>(rate);
        const double cw = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * f.q);
        const double a0 = 1.0 + alpha;
        if (highpass) {
            b0_ = (1.0 + cw) / 2.0 / a0;
            b1_ = -(1.0 + cw) / a0;
        } else {
            b0_ = (1.0 - cw) / 2.0 / a0;
            b1_ = (1.0 - cw) / a0;
        }
        // In both filter types the outer two input coefficients are equal.
        b2_ = b0_;
        a1_ = -2.0 * cw / a0;
        a2_ = (1.0 - alpha) / a0;
        active_ = true;
    }

    double process(double x) {
        if (!active_) {
            return x;
        }
        const double y = b0_ * x + z1_;
        // The order matters: z1_ needs the old z2_, so z2_ is updated last.
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    bool active_ = false;
    double b0_ = 1.0;
    double b1_ = 0.0;
    double b2_ = 0.0;
    double a1_ = 0.0;
    double a2_ = 0.0;
    double z1_ = 0.0;
    double z2_ = 0.0;
};

// Band-limiting correction for a step at phase 0 (PolyBLEP).
double blep(double t, double dt) {
    // t is the phase and dt the phase step per sample, both in cycles. The correction differs from
    // zero only within one sample on either side of the jump. At t = 0 it is -1, which puts a saw
    // at 2 * 0 - 1 + 1 = 0, midway between its extremes.
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// Keeps the fractional part of a phase, so 1.25 becomes 0.25.
double wrap(double phase) { return phase - std::floor(phase); }

// Returns one sample at a phase given in cycles from 0 to 1. The step only sets the width of the
// edge correction; advancing the phase is left to the caller. The noise generator moves on only
// for the noise wave.
double oscillate(const Oscillator& osc, double phase, double step, Noise& noise) {
    switch (osc.wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle: {
            // Shifted by a quarter period so the wave starts at zero.
            const double p = wrap(phase + 0.25);
            // At phase 0, p is 0.25 and the value is 1 - 4 * 0.25 = 0. The peaks of 1 and -1
            // follow at phases 0.25 and 0.75.
            return 1.0 - 4.0 * std::fabs(p - 0.5);
        }
        case Wave::Saw:
            return 2.0 * phase - 1.0 - blep(phase, step);
        case Wave::Square: {
            // The wave rises at phase 0 and falls at the duty point, so each edge gets its own
            // correction with opposite sign. With a duty of 0.25 the plain wave averages -0.5;
            // after the offset is removed it swings between 1.5 and -0.5.
            double v = phase < osc.duty ? 1.0 : -1.0;
            v += blep(phase, step);
            v -= blep(wrap(phase + 1.0 - osc.duty), step);
            // Remove the DC offset of uneven duty cycles.
            return v - (2.0 * osc.duty - 1.0);
        }
        case Wave::Noise:
            return noise.next();
    }
    return 0.0;
}

// MIDI 69 is 440 Hz and 12 semitones double it. Fractional values are valid, which sweeps and
// vibrato depend on.
double midi_to_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Where one note lands in the output, in samples.
struct Placement {
    // The note is held for gate samples and then fades for release samples; end() is the first
    // sample after both.
    std::size_t start = 0;
    std::size_t gate = 0;
    std::size_t release = 0;
    std::size_t end() const { return start + gate + release; }
};

// Converts the beats of a note to samples. At 0.5 seconds per beat and 44100 Hz, a note on beat 1
// starts at sample 22050; one beat long with an instrument gate of 0.5, it is held for 11025
// samples.
Placement place(const Score& score, const Instrument& ins, const NoteEvent& ev, std::size_t loop_frames) {
    const double rate = static_cast<double>(score.rate);
    const double spb = score.seconds_per_beat();
    Placement p;
    // Rounded from the absolute beat instead of from the previous note, so rounding errors do not
    // add up along a track.
    p.start = static_cast<std::size_t>(std::llround(ev.start_beat * spb * rate));
    const double gate_seconds = ev.length_beats * ins.gate * spb;
    p.gate = std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(gate_seconds * rate)));
    const double release = std::max(kMinRelease, ins.envelope.release);
    // At least one sample, because Contour divides by the release length.
    p.release = std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(release * rate)));
    if (loop_frames > 0) {
        // A loop has no tail: a note that would ring past the end is released
        // early so that it is silent by the last sample.
        const std::size_t room = p.start < loop_frames ? loop_frames - p.start : 0;
        if (p.gate + p.release > room) {
            // The release gets at most half the room and the gate is cut to what remains. With 300
            // samples of room and a release of 400, both become 150; with room for 1000, a gate of
            // 900 shrinks to 600 and the release stays 400.
            p.release = std::min(p.release, std::max<std::size_t>(1, room / 2));
            p.gate = room > p.release ? room - p.release : 0;
            // Reached when the note starts at or after the loop end: the room is 0, both lengths
            // become 0 and the note produces no samples.
            if (p.gate + p.release > room) {
                p.release = room;
                p.gate = 0;
            }
        }
    }
    return p;
}

// The volume curve of one note: a linear attack, an exponential decay towards the sustain level,
// then a release that starts from whatever level was reached. A short note released during its
// attack therefore does not jump.
class Contour {
public:
    Contour(const Envelope& env, const Placement& p, int rate)
        : sustain_(env.sustain), gate_(p.gate), release_(p.release), rate_(static_cast<double>(rate)) {
        // At least one sample, as level() divides by it.
        attack_ = std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(std::max(kMinAttack, env.attack) * rate_)));
        decay_ = std::max(kMinDecay, env.decay);
        // Must come last, since level() reads the attack and decay set above.
        held_ = level(gate_);
    }

    // Level at sample i of the note; exactly zero on the note's last sample.
    double at(std::size_t i) const {
        if (i < gate_) {
            return level(i);
        }
        // The + 1 makes x reach 1 on the last sample. For a release of 4 samples, x is 0.25, 0.5,
        // 0.75 and 1, and the squared factor is 0.5625, 0.25, 0.0625 and 0.
        const double x = static_cast<double>(i - gate_ + 1) / static_cast<double>(release_);
        const double left = std::max(0.0, 1.0 - x);
        return held_ * left * left;
    }

private:
    // Attack-decay-sustain level as if the note were still held.
    double level(std::size_t i) const {
        if (i < attack_) {
            return static_cast<double>(i) / static_cast<double>(attack_);
        }
        const double t = static_cast<double>(i - attack_) / rate_;
        // The decay reaches about 2% of its distance to the sustain level.
        return sustain_ + (1.0 - sustain_) * std::exp(-4.0 * t / decay_);
    }

    double sustain_ = 0.8;
    std::size_t gate_ = 0;
    std::size_t release_ = 1;
    double rate_ = 44100.0;
    std::size_t attack_ = 1;
    double decay_ = 0.1;
    double held_ = 0.0;
};

// Strength of vibrato or tremolo at t seconds into the note, rising evenly to full over the delay.
// The early return also avoids dividing by a zero delay.
double fade_in(const Modulation& m, double t) {
    if (m.delay <= 0.0) {
        return 1.0;
    }
    return std::min(1.0, t / m.delay);
}

// Adds one note to the mix without clearing what is there, so overlapping notes sum. For each
// sample it works out the pitch, sums the oscillators, filters the sum, and applies envelope,
// tremolo and pan.
void render_note(const Score& score, const Track& track, const Instrument& ins, const NoteEvent& ev,
                 const Placement& p, std::uint64_t seed, std::vector<double>& mix, std::size_t frames) {
    const double rate = static_cast<double>(score.rate);
    const double spb = score.seconds_per_beat();
    // The sweep spans the written length, not the gated one: with a gate of 0.5 it is halfway when
    // the release begins.
    const double sweep_seconds = ev.length_beats * spb;
    const Contour env(ins.envelope, p, score.rate);
    // The filters are created per note, so no state rings over from an earlier one.
    Biquad lowpass = ins.lowpass.enabled ? Biquad(ins.lowpass, score.rate, false) : Biquad();
    Biquad highpass = ins.highpass.enabled ? Biquad(ins.highpass, score.rate, true) : Biquad();

    const std::size_t count = ins.oscillators.size();
    std::vector<double> phase(count, 0.0);
    std::vector<double> ratio(count, 1.0);
    std::vector<Noise> noise;
    noise.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const Oscillator& osc = ins.oscillators[k];
        // transpose counts semitones and detune counts hundredths of a semitone, so a transpose of
        // 12 or a detune of 1200 doubles the frequency.
        ratio[k] = osc.ratio * std::pow(2.0, osc.transpose / 12.0 + osc.detune / 1200.0);
        // Each oscillator gets its own seed, so two noise oscillators in one instrument do not
        // play identical noise.
        noise.emplace_back(mix_seed(seed + k));
    }

    const double level = ins.volume * track.volume * ev.velocity;
    double left_gain = 1.0;
    double right_gain = 1.0;
    if (score.channels == 2) {
        // Equal-power pan.
        const double angle = (track.pan + 1.0) * std::numbers::pi / 4.0;
        // A pan of 0 gives both sides about 0.707, so the summed power stays 1; -1 is fully left
        // and 1 fully right.
        left_gain = std::cos(angle);
        right_gain = std::sin(angle);
    }

    const std::size_t length = p.gate + p.release;
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t frame = p.start + i;
        if (frame >= frames) {
            break;
        }
        const double t = static_cast<double>(i) / rate;
        double pitch = ev.pitch;
        if (ev.pitch_end != ev.pitch) {
            // Interpolated in semitones, which sounds even to the ear; after the sweep time the
            // pitch stays on the target.
            pitch += (ev.pitch_end - ev.pitch) * std::min(1.0, t / sweep_seconds);
        }
        if (ins.pitch_env.enabled && t < ins.pitch_env.time) {
            // The offset falls along a squared curve: a start of 12 semitones is down to 12 * 0.25
            // = 3 halfway through.
            const double left = 1.0 - t / ins.pitch_env.time;
            pitch += ins.pitch_env.start * left * left;
        }
        if (ins.vibrato.enabled) {
            pitch += ins.vibrato.depth * fade_in(ins.vibrato, t) * std::sin(kTwoPi * ins.vibrato.rate * t);
        }
        const double hz = midi_to_hz(pitch);

        double sample = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            const Oscillator& osc = ins.oscillators[k];
            // The step is the part of a cycle covered by one sample, about 0.01 for 440 Hz at
            // 44100 Hz. The cap holds higher pitches at 0.45 of the sample rate.
            const double step = std::min(kMaxPhaseStep, hz * ratio[k] / rate);
            double v = oscillate(osc, phase[k], step, noise[k]) * osc.volume;
            if (osc.fade > 0.0) {
                // fade is a time constant: after that many seconds the oscillator is down to about
                // 37%.
                v *= std::exp(-t / osc.fade);
            }
            sample += v;
            // The phase is accumulated instead of computed from t, so the wave stays continuous
            // while the pitch changes.
            phase[k] = wrap(phase[k] + step);
        }
        // Filtering comes before the envelope, so any ringing of the filters is also brought to
        // zero by the last sample.
        sample = lowpass.process(highpass.process(sample));

        double gain = env.at(i) * level;
        if (ins.tremolo.enabled) {
            const double depth = ins.tremolo.depth * fade_in(ins.tremolo, t);
            // The gain moves between 1 and 1 - depth, starting at 1 because the cosine is 1 at
            // time zero.
            gain *= 1.0 - depth * (0.5 - 0.5 * std::cos(kTwoPi * ins.tremolo.rate * t));
        }
        sample *= gain;
        if (score.channels == 2) {
            mix[frame * 2] += sample * left_gain;
            mix[frame * 2 + 1] += sample * right_gain;
        } else {
            mix[frame] += sample;
        }
    }
}

// Feedback delay applied to the finished mix: each repeat is `feedback`
// times quieter than the one before.
void apply_echo(const Echo& echo, int rate, int channels, std::vector<double>& mix) {
    // The mix is interleaved, so its size must be a multiple of the channel count.
    const auto delay = static_cast<std::size_t>(std::llround(echo.delay * static_cast<double>(rate)));
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t frames = mix.size() / ch;
    // The repeats are kept apart from the mix so that the loop below reads only the dry signal and
    // earlier repeats.
    std::vector<double> wet(mix.size(), 0.0);
    // Runs forward because each repeat is built from the one a delay earlier. A single impulse of
    // 1 with feedback 0.5 gives 1, 0.5 and 0.25 after one, two and three delays.
    for (std::size_t f = delay; f < frames; ++f) {
        for (std::size_t c = 0; c < ch; ++c) {
            const std::size_t back = (f - delay) * ch + c;
            wet[f * ch + c] = mix[back] + echo.feedback * wet[back];
        }
    }
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] += echo.mix * wet[i];
    }
}

// Number of frames to add so that the repeats can die away. With mix 0.5, feedback 0.5 and a delay
// of 0.25 s, the ninth repeat is about 0.002 and the tenth would fall below the floor, so the tail
// is 9 * 0.25 = 2.25 s.
std::size_t echo_tail(const Echo& echo, int rate) {
    if (!echo.enabled || echo.mix <= 0.0) {
        return 0;
    }
    // Repeat n sounds at mix * feedback^(n-1).
    std::size_t repeats = 1;
    double level = echo.mix;
    while (level * echo.feedback >= kEchoFloor && static_cast<double>(repeats + 1) * echo.delay <= kMaxEchoTail) {
        level *= echo.feedback;
        ++repeats;
    }
    return static_cast<std::size_t>(std::llround(static_cast<double>(repeats) * echo.delay * static_cast<double>(rate)));
}

// Three significant digits for messages: 1.2345 becomes "1.23".
std::string format_level(double value) {
    std::ostringstream out;
    out.precision(3);
    out << value;
    return out.str();
}

}

// Throws SourceError when the notes add up to too much sound or the result would clip.
Rendered render(const Score& score) {
    const std::size_t loop_frames =
        score.loop ? static_cast<std::size_t>(std::llround(score.length_beats * score.seconds_per_beat() *
                                                           static_cast<double>(score.rate)))
                   : 0;
    std::vector<std::vector<Placement>> placements(score.tracks.size());
    std::size_t frames = loop_frames;
    for (std::size_t t = 0; t < score.tracks.size(); ++t) {
        const Track& track = score.tracks[t];
        const Instrument& ins = score.instruments[track.instrument];
        placements[t].reserve(track.notes.size());
        for (const NoteEvent& ev : track.notes) {
            placements[t].push_back(place(score, ins, ev, loop_frames));
            // A loop keeps the length set by its beats; place() has already fitted its notes into
            // it.
            if (!score.loop) {
                frames = std::max(frames, placements[t].back().end());
            }
        }
    }
    // A loop gets no tail, so echo repeats beyond its end are cut off.
    if (!score.loop) {
        frames += echo_tail(score.echo, score.rate);
    }
    std::size_t work = 0;
    for (const std::vector<Placement>& track : placements) {
        for (const Placement& p : track) {
            // Overlapping notes count separately, since each costs its own rendering time.
            work += p.gate + p.release;
        }
    }
    if (static_cast<double>(work) > kMaxNoteSeconds * static_cast<double>(score.rate)) {
        throw SourceError("tracks", "the notes add up to " +
                                        std::to_string(std::llround(static_cast<double>(work) / score.rate)) +
                                        " seconds of sound; the limit is " +
                                        std::to_string(std::llround(kMaxNoteSeconds)));
    }
    // A score without notes or length still yields one silent frame.
    frames = std::max<std::size_t>(frames, 1);

    const auto ch = static_cast<std::size_t>(score.channels);
    std::vector<double> mix(frames * ch, 0.0);
    for (std::size_t t = 0; t < score.tracks.size(); ++t) {
        const Track& track = score.tracks[t];
        const Instrument& ins = score.instruments[track.instrument];
        for (std::size_t n = 0; n < track.notes.size(); ++n) {
            // The track number goes into the upper half and the note index into the lower, so that
            // different notes start from different values before mixing.
            const std::uint64_t seed = mix_seed(mix_seed(score.seed) ^ (static_cast<std::uint64_t>(t) << 32) ^ n);
            render_note(score, track, ins, track.notes[n], placements[t][n], seed, mix, frames);
        }
    }

    if (score.echo.enabled) {
        apply_echo(score.echo, score.rate, score.channels, mix);
        // The last, very quiet repeats are faded so the file ends on silence.
        const std::size_t fade = std::min(frames, static_cast<std::size_t>(kEndFade * static_cast<double>(score.rate)));
        for (std::size_t i = 0; i < fade; ++i) {
            // The fade covers the last frames of the file. With a fade of 4 the factors are 0.75,
            // 0.5, 0.25 and 0.
            const std::size_t frame = frames - fade + i;
            const double g = static_cast<double>(fade - 1 - i) / static_cast<double>(fade);
            for (std::size_t c = 0; c < ch; ++c) {
                mix[frame * ch + c] *= g;
            }
        }
    }

    // One peak is taken over all channels, so the common scale leaves the stereo balance
    // unchanged.
    double peak = 0.0;
    for (const double v : mix) {
        peak = std::max(peak, std::fabs(v));
    }
    double scale = score.gain;
    if (score.normalize > 0.0) {
        // normalize replaces the gain instead of adding to it. A silent mix has no peak to divide
        // by and keeps a scale of 1.
        scale = peak > 0.0 ? score.normalize / peak : 1.0;
    } else if (peak * scale > 1.0) {
        // Too loud a mix is refused, not clipped: a peak of 1.5 with a gain of 0.8 comes to 1.2
        // and ends here.
        throw SourceError("gain", "the mix peaks at " + format_level(peak * scale) +
                                      " of full scale and would clip; lower 'gain' or set 'normalize'");
    }

    Rendered out;
    out.frames = frames;
    out.samples.resize(mix.size(), 0);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        // Keeps the value within the range of 16 bits even if scaling lands slightly above 1. Full
        // scale is 32767 in both directions, so -32768 does not occur.
        const double v = std::clamp(mix[i] * scale, -1.0, 1.0);
        out.samples[i] = static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    // The peak after scaling, taken before clamping and rounding.
    out.peak = peak * scale;
    return out;
}

}
