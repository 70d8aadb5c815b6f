/*
 * Synthesises the sounds from arithmetic alone. Note and Noise each make one enveloped voice, and
 * the sound functions add such voices into a Wave at chosen times and gains. The effects then pass
 * through Finish, while the looping music does its own softening and levelling because faded ends
 * would leave a gap at the seam. Random parts start from fixed seeds, so a rerun repeats them.
 * AllRecipes pairs each function with the name its file gets, and nothing is computed until a
 * caller runs Make.
 */
#include "Recipes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace pellino::tools {
namespace {

// Wave::Mix adds sample to sample without converting rates, so a voice must be made at the rate of
// the buffer it goes into: this one for effects, kMusicRate for BgMusic.
constexpr int kEffectRate = 44100;
constexpr int kMusicRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

enum class Shape { Sine, Triangle, Soft, Bell, Wood };

// Note 69 is 440 Hz and every 12 notes double the frequency, so 81 gives 880 Hz and 72 gives about
// 523 Hz.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// One note: a phase-accumulating oscillator with an optional exponential glide,
// a linear attack and an exponential decay (time constant decayTau).
Wave Note(int rate, double seconds, double freq, Shape shape, double attack, double decayTau, double glideTo = 0.0) {
    Wave w(rate, seconds);
    auto& s = w.Samples();
    double phase = 0.0;
    double modPhase = 0.0;
    const double n = static_cast<double>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The glide moves by equal ratios, which the ear hears as an even slide: from 1400 to 700
        // Hz the midpoint is about 990 Hz, not 1050. A glideTo of 0 keeps the pitch constant.
        const double f = glideTo > 0.0 ? freq * std::pow(glideTo / freq, static_cast<double>(i) / n) : freq;
        // Phase counts cycles and grows by f / rate per sample. Adding it up, rather than
        // computing it from t, keeps the waveform continuous while f changes. Dropping the whole
        // part keeps it in 0 to 1, the range the triangle formula needs.
        phase += f / rate;
        phase -= std::floor(phase);
        double v = 0.0;
        switch (shape) {
            case Shape::Sine:
                v = std::sin(kTwoPi * phase);
                break;
            case Shape::Triangle:
                // Phase 0 gives -1, 0.25 gives 0 and 0.5 gives 1, then it falls back to -1.
                v = 1.0 - 4.0 * std::fabs(phase - 0.5);
                break;
            case Shape::Soft:  // a rounded square: the first odd harmonics only
                v = std::sin(kTwoPi * phase) + std::sin(3 * kTwoPi * phase) / 3.0 * 0.6 +
                    std::sin(5 * kTwoPi * phase) / 5.0 * 0.3;
                break;
            case Shape::Bell: {  // two-operator FM with a decaying index
                modPhase += f * 2.0 / rate;
                modPhase -= std::floor(modPhase);
                // The index starts near 1.3 and fades faster than the volume, so the strike is
                // bright and the tail is almost a pure sine. The small constant keeps the divisor
                // above zero when decayTau is 0.
                const double index = 1.3 * std::exp(-t / (decayTau * 0.35 + 1e-4));
                v = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * modPhase));
                break;
            }
            case Shape::Wood: {  // short inharmonic knock
                modPhase += f * 2.76 / rate;
                modPhase -= std::floor(modPhase);
                // The second partial has its own decay of about 17 ms, so it colours only the
                // start of the knock.
                v = std::sin(kTwoPi * phase) * 0.8 + std::sin(kTwoPi * modPhase) * 0.35 * std::exp(-t * 60.0);
                break;
            }
        }
        // The decay runs from t = 0, also during the attack. A pad note with attack 0.35 and
        // decayTau 1.6 therefore peaks at about 0.80, not 1. An attack of 0 skips the ramp and its
        // division.
        const double env = (attack > 0.0 && t < attack ? t / attack : 1.0) * std::exp(-t / decayTau);
        s[i] = static_cast<float>(v * env);
    }
    // The fade-out takes at most a fifth of the note, so very short notes keep their body: a 0.05
    // s note fades over 10 ms instead of 20.
    w.Fade(0.001, std::min(0.02, seconds * 0.2));
    return w;
}

// Band-passed white noise with the same envelope as Note (RBJ biquad, 0 dB peak).
Wave Noise(int rate, double seconds, double centre, double q, double attack, double decayTau, unsigned seed,
           double centreTo = 0.0) {
    Wave w(rate, seconds);
    auto& s = w.Samples();
    // The same seed repeats the same noise. Callers pass different seeds where hits should not
    // sound identical, as DiceRoll does for each knock.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const double n = static_cast<double>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fc = centreTo > 0.0 ? centre * std::pow(centreTo / centre, static_cast<double>(i) / n) : centre;
        // The centre is held to 45% of the sample rate, below the Nyquist limit at 50%, where
        // sin(w0) and with it the filter's output would drop to zero.
        const double w0 = kTwoPi * std::min(fc, rate * 0.45) / rate;
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // The coefficients are recomputed for each sample because the centre may be gliding. This
        // band-pass has no b1 term, so x1 is missing from the sum below, yet it must still be kept
        // because it becomes x2 one sample later.
        const double b0 = alpha / a0;
        const double b2 = -alpha / a0;
        const double a1 = -2.0 * std::cos(w0) / a0;
        const double a2 = (1.0 - alpha) / a0;
        const double x = uni(gen);
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const double env = (attack > 0.0 && t < attack ? t / attack : 1.0) * std::exp(-t / decayTau);
        s[i] = static_cast<float>(y * env);
    }
    w.Fade(0.001, std::min(0.02, seconds * 0.2));
    return w;
}

// Two passes of a one-pole low-pass: takes the edge off bright partials so
// effects stay soft on small phone speakers and headphones alike.
// With `loop` the filter state is first warmed on the buffer's end, so the
// filtered loop joins without a step at the seam.
void Soften(Wave& w, double cutoff, bool loop = false) {
    // This is the share of the remaining distance that y moves per sample: about 0.63 for 7000 Hz
    // at 44100 Hz. A lower cutoff makes it smaller and the sound duller.
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / w.SampleRate());
    for (int pass = 0; pass < 2; ++pass) {
        double y = 0.0;
        if (loop) {
            for (float s : w.Samples()) {
                y += a * (s - y);
            }
        }
        for (float& s : w.Samples()) {
            y += a * (s - y);
            s = static_cast<float>(y);
        }
    }
}

// Finishes an effect: softened, peak-normalised to a soft level and with
// click-free ends.
Wave Finish(Wave w, float peak = 0.5f) {
    // The order matters: softening lowers the peak, so the level is set after it. The fades come
    // last and can only reduce samples, so the result stays within peak.
    Soften(w, 7000.0);
    w.Normalise(peak);
    w.Fade(0.002, 0.015);
    return w;
}

// Starts one note every step seconds and lets them overlap. The gain climbs from 0.7 towards 1
// without reaching it: four notes get 0.7, 0.775, 0.85 and 0.925. The length leaves room for the
// last note to ring out in full, plus the tail.
Wave Arpeggio(const std::vector<double>& notes, double step, double noteSeconds, Shape shape, double decay,
              double tail = 0.3) {
    Wave w(kEffectRate, step * static_cast<double>(notes.size()) + noteSeconds + tail);
    for (size_t i = 0; i < notes.size(); ++i) {
        w.Mix(Note(kEffectRate, noteSeconds, Midi(notes[i]), shape, 0.004, decay), step * static_cast<double>(i),
              static_cast<float>(0.7 + 0.3 * static_cast<double>(i) / static_cast<double>(notes.size())));
    }
    return w;
}

Wave CollectReward() {
    Wave w = Arpeggio({84, 88, 91, 96}, 0.07, 0.5, Shape::Bell, 0.18);
    // The multiplier 5 scatters the sparkles instead of running them up a scale: the offsets are
    // 0, 5, 3, 1, 6, 4, so the notes are 100, 105, 103, 101, 106, 104.
    for (int i = 0; i < 6; ++i) {
        w.Mix(Note(kEffectRate, 0.12, Midi(100 + (i * 5) % 7), Shape::Sine, 0.002, 0.03), 0.25 + i * 0.045, 0.25f);
    }
    return Finish(w);
}

Wave ButtonClick() {
    Wave w(kEffectRate, 0.07);
    w.Mix(Note(kEffectRate, 0.06, 1400, Shape::Sine, 0.0005, 0.012, 700), 0);
    w.Mix(Noise(kEffectRate, 0.02, 3000, 1.2, 0.0005, 0.004, 11), 0, 0.35f);
    return Finish(w, 0.42f);
}

Wave DialogOpen() {
    Wave w(kEffectRate, 0.3);
    // The noise band sweeps up from 600 to 3500 Hz while the tone below rises seven semitones, so
    // both parts move upwards together.
    w.Mix(Noise(kEffectRate, 0.25, 600, 1.5, 0.08, 0.08, 21, 3500), 0, 0.5f);
    w.Mix(Note(kEffectRate, 0.25, Midi(72), Shape::Sine, 0.03, 0.08, Midi(79)), 0.02, 0.8f);
    return Finish(w, 0.4f);
}

Wave DiceRoll() {
    Wave w(kEffectRate, 0.7);
    std::mt19937 gen(31);
    std::uniform_real_distribution<double> pitch(900, 1800);
    double t = 0.0;
    double gap = 0.028;
    for (int i = 0; i < 16; ++i) {
        const double f = pitch(gen);
        const float g = static_cast<float>(1.0 - 0.035 * i);
        w.Mix(Noise(kEffectRate, 0.04, f * 1.8, 3.0, 0.0005, 0.006, 40 + static_cast<unsigned>(i)), t, 0.6f * g);
        w.Mix(Note(kEffectRate, 0.05, f, Shape::Wood, 0.0005, 0.01), t, 0.5f * g);
        t += gap;
        // Each gap is 11% longer than the one before (28 ms, 31 ms, 34.5 ms), so the rattle slows
        // down like dice coming to rest.
        gap *= 1.11;
    }
    return Finish(w, 0.48f);
}

Wave MovePawn() {
    Wave w(kEffectRate, 0.12);
    w.Mix(Note(kEffectRate, 0.1, 820, Shape::Wood, 0.0008, 0.022, 560), 0);
    w.Mix(Noise(kEffectRate, 0.03, 2200, 2.0, 0.0005, 0.005, 51), 0, 0.25f);
    return Finish(w, 0.45f);
}

Wave OpenPawn() {
    Wave w(kEffectRate, 0.45);
    w.Mix(Note(kEffectRate, 0.18, 320, Shape::Sine, 0.002, 0.08, 960), 0);
    w.Mix(Note(kEffectRate, 0.35, Midi(88), Shape::Bell, 0.002, 0.12), 0.09, 0.5f);
    return Finish(w);
}

Wave BitePawn() {
    Wave w(kEffectRate, 0.55);
    w.Mix(Noise(kEffectRate, 0.08, 400, 0.8, 0.001, 0.03, 61), 0, 0.7f);
    w.Mix(Note(kEffectRate, 0.12, 160, Shape::Sine, 0.001, 0.05, 70), 0, 0.9f);
    Wave zap = Note(kEffectRate, 0.45, 900, Shape::Soft, 0.005, 0.2, 140);
    auto& z = zap.Samples();
    for (size_t i = 0; i < z.size(); ++i) {  // a wobble makes it read as a "boing"
        // The factor swings between 0.5 and 1.0, 18 times a second. It is applied to the zap
        // before mixing, so the thump and noise at the start stay steady.
        z[i] *= static_cast<float>(0.75 + 0.25 * std::sin(kTwoPi * 18.0 * static_cast<double>(i) / kEffectRate));
    }
    w.Mix(zap, 0.04, 0.55f);
    return Finish(w);
}

Wave SafePlace() {
    Wave w(kEffectRate, 0.7);
    w.Mix(Note(kEffectRate, 0.5, Midi(79), Shape::Bell, 0.003, 0.16), 0);
    // This note would end at 0.71 s in a 0.7 s buffer. Mix drops the excess and the fade in Finish
    // hides the cut.
    w.Mix(Note(kEffectRate, 0.6, Midi(84), Shape::Bell, 0.003, 0.2), 0.11);
    return Finish(w, 0.45f);
}

Wave PawnAtWinBox() {
    Wave w = Arpeggio({72, 76, 79, 84, 88}, 0.08, 0.6, Shape::Bell, 0.2);
    w.Mix(Note(kEffectRate, 0.7, Midi(96), Shape::Sine, 0.01, 0.25), 0.42, 0.3f);
    return Finish(w);
}

// Plays all notes at once, each at 1 / count, so a chord is about as loud as one note however many
// it has: four notes get 0.25 each. An empty list gives silence, as the division happens only
// inside the loop.
Wave Chord(const std::vector<double>& notes, double seconds, Shape shape, double attack, double decay) {
    Wave w(kEffectRate, seconds);
    for (double n : notes) {
        w.Mix(Note(kEffectRate, seconds, Midi(n), shape, attack, decay), 0, 1.0f / static_cast<float>(notes.size()));
    }
    return w;
}

Wave WinPlayer() {
    Wave w(kEffectRate, 2.2);
    const std::vector<std::pair<double, double>> melody = {{67, 0.0}, {72, 0.15}, {76, 0.3}, {79, 0.45}, {76, 0.65}, {79, 0.8}};
    for (const auto& [note, at] : melody) {
        w.Mix(Note(kEffectRate, 0.3, Midi(note), Shape::Soft, 0.01, 0.12), at, 0.5f);
    }
    // The two chords and the low note share the start 0.95, after the last melody note has begun
    // at 0.8. The longest part ends at 2.15 s, inside the buffer.
    w.Mix(Chord({72, 76, 79, 84}, 1.2, Shape::Soft, 0.02, 0.5), 0.95, 0.9f);
    w.Mix(Chord({84, 88, 91}, 1.1, Shape::Bell, 0.005, 0.35), 0.95, 0.35f);
    w.Mix(Note(kEffectRate, 1.2, Midi(48), Shape::Sine, 0.01, 0.5), 0.95, 0.5f);
    return Finish(w, 0.55f);
}

Wave Warning() {
    Wave w(kEffectRate, 0.5);
    w.Mix(Note(kEffectRate, 0.16, 880, Shape::Triangle, 0.005, 0.09), 0);
    // The first beep lasts 0.16 s, so starting the same one at 0.22 s leaves a 60 ms pause between
    // them.
    w.Mix(Note(kEffectRate, 0.16, 880, Shape::Triangle, 0.005, 0.09), 0.22);
    return Finish(w, 0.42f);
}

Wave Turn() {
    Wave w(kEffectRate, 0.7);
    w.Mix(Note(kEffectRate, 0.5, Midi(88), Shape::Bell, 0.003, 0.14), 0);
    // The second note is four semitones lower, whereas SafePlace steps up; the direction helps
    // tell the two sounds apart.
    w.Mix(Note(kEffectRate, 0.55, Midi(84), Shape::Bell, 0.003, 0.18), 0.14);
    return Finish(w, 0.42f);
}

Wave ClockTick() {
    Wave w(kEffectRate, 0.07);
    w.Mix(Note(kEffectRate, 0.06, 2100, Shape::Wood, 0.0005, 0.008), 0);
    w.Mix(Noise(kEffectRate, 0.02, 5000, 2.0, 0.0003, 0.003, 71), 0, 0.3f);
    return Finish(w, 0.4f);
}

Wave GameStartBeep() {
    Wave w(kEffectRate, 0.25);
    w.Mix(Note(kEffectRate, 0.22, 660, Shape::Soft, 0.005, 0.1), 0);
    return Finish(w, 0.36f);
}

Wave LetsPlay() {
    Wave w(kEffectRate, 1.4);
    const std::vector<std::pair<double, double>> melody = {{67, 0.0}, {72, 0.12}, {76, 0.24}, {79, 0.36}};
    for (const auto& [note, at] : melody) {
        w.Mix(Note(kEffectRate, 0.25, Midi(note), Shape::Soft, 0.008, 0.1), at, 0.55f);
    }
    w.Mix(Chord({72, 76, 79, 84}, 0.9, Shape::Bell, 0.004, 0.3), 0.5, 0.9f);
    w.Mix(Note(kEffectRate, 0.8, Midi(48), Shape::Sine, 0.01, 0.3), 0.5, 0.45f);
    return Finish(w);
}

Wave SnakeBite() {
    Wave w(kEffectRate, 0.9);
    w.Mix(Noise(kEffectRate, 0.5, 6500, 2.5, 0.05, 0.25, 81), 0, 0.6f);
    // The falling tone enters at 0.25 s, while the hiss is still fading, and ends at 0.85 s,
    // inside the buffer.
    w.Mix(Note(kEffectRate, 0.6, 700, Shape::Triangle, 0.01, 0.25, 120), 0.25, 0.8f);
    return Finish(w, 0.45f);
}

Wave Ladder() {
    Wave w = Arpeggio({60, 62, 64, 65, 67, 69, 71, 72}, 0.065, 0.22, Shape::Triangle, 0.07, 0.2);
    return Finish(w, 0.45f);
}

// A calm 24-second loop in C major (C G Am F, three times) at 120 beats per
// minute: a soft pad, a plucked bass, a bell melody and quiet off-beat ticks.
// Every note is mixed with wrap-around so the end flows into the start.
Wave BgMusic() {
    const double beat = 0.5;
    const double bar = 4 * beat;
    const int bars = 12;
    // The buffer is exactly 12 bars of 2 s. Any extra tail would be heard as a pause whenever the
    // loop restarts.
    Wave w(kMusicRate, bar * bars);
    const std::vector<std::vector<double>> chords = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
    const std::vector<double> roots = {48, 43, 45, 41};
    // melody per chord, eight eighth-notes; 0 = rest
    const std::vector<std::vector<double>> lines = {
        {76, 0, 79, 0, 76, 74, 72, 0}, {74, 0, 79, 0, 74, 0, 71, 0},
        {72, 0, 76, 0, 79, 76, 72, 0}, {72, 0, 77, 0, 76, 0, 74, 0},
    };
    const std::vector<std::vector<double>> lines2 = {
        {79, 0, 0, 76, 0, 0, 72, 0}, {79, 0, 0, 74, 0, 71, 74, 0},
        {81, 0, 0, 76, 0, 0, 72, 74}, {77, 0, 76, 0, 74, 0, 72, 0},
    };
    for (int b = 0; b < bars; ++b) {
        const auto c = static_cast<size_t>(b % 4);
        const double at = b * bar;
        for (double n : chords[c]) {
            // Pad notes last 2.6 s in a 2 s bar, so each chord overlaps the next by 0.6 s; in the
            // last bar, wrapping carries that part onto the first chord.
            w.Mix(Note(kMusicRate, bar + 0.6, Midi(n), Shape::Sine, 0.35, 1.6), at, 0.09f, true);
            // The second layer is 0.3% sharp, so it beats slowly against the first, under once a
            // second for note 60.
            w.Mix(Note(kMusicRate, bar + 0.6, Midi(n) * 1.003, Shape::Triangle, 0.4, 1.4), at, 0.035f, true);
        }
        for (int k = 0; k < 4; k += 2) {
            w.Mix(Note(kMusicRate, 0.9, Midi(roots[c]), Shape::Sine, 0.005, 0.35), at + k * beat, 0.32f, true);
        }
        // This pickup an octave up starts 1.75 s into the bar and leads into the next root.
        w.Mix(Note(kMusicRate, 0.4, Midi(roots[c] + 12), Shape::Triangle, 0.005, 0.12), at + 3.5 * beat, 0.12f, true);
        // b / 4 is the pass through the chords: 0, 1 or 2. Only the middle pass, bars 4 to 7, uses
        // the second melody.
        const auto& line = (b / 4) == 1 ? lines2[c] : lines[c];
        for (size_t e = 0; e < line.size(); ++e) {
            if (line[e] > 0) {
                w.Mix(Note(kMusicRate, 0.7, Midi(line[e]), Shape::Bell, 0.004, 0.22), at + static_cast<double>(e) * beat / 2,
                      0.17f, true);
            }
        }
        for (int k = 0; k < 4; ++k) {
            // b * 4 + k differs for every tick, giving seeds 100 to 147, so no two ticks use the
            // same noise.
            w.Mix(Noise(kMusicRate, 0.05, 7000, 1.5, 0.001, 0.012, 100 + static_cast<unsigned>(b * 4 + k)),
                  at + k * beat + beat / 2, 0.05f, true);
        }
    }
    Soften(w, 5000.0, true);
    w.Normalise(0.35f);
    return w;
}

}  // namespace

std::vector<Recipe> AllRecipes() {
    return {
        {"collect_reward", CollectReward}, {"button_click", ButtonClick},       {"dialog_open", DialogOpen},
        {"dice_roll", DiceRoll},           {"move_pawn", MovePawn},             {"open_pawn", OpenPawn},
        {"bite_pawn", BitePawn},           {"safe_place", SafePlace},           {"pawn_at_win_box", PawnAtWinBox},
        {"win_player", WinPlayer},         {"warning", Warning},                {"turn", Turn},
        {"clock_tick", ClockTick},         {"game_start_beep", GameStartBeep}, {"lets_play", LetsPlay},
        {"snake_bite", SnakeBite},         {"ladder", Ladder},                  {"bg_music", BgMusic},
    };
}

}  // namespace pellino::tools
