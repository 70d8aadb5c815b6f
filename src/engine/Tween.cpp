/*
 * Animates node properties and free values over time, alone or arranged in sequences. The static
 * makers on Tween build a core and register it with the current manager, which stamps its start
 * time; the handle's setters then adjust that core. Each Update fires the due events in time order
 * through ShowEvent, with the clock set to the event's moment. It then shows the running cores at
 * the present time through GoTo, which turns elapsed time into a place inside one play and hands
 * it to Render. A sequence is a core too: placing a tween in it sets the child's parent, and from
 * then on the sequence drives that child instead of the manager.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/Node.h"
#include "engine/Time.h"

namespace pellino::engine {

namespace {

// The manager that new tweens register with. The constructor sets it and the destructor puts the
// previous one back.
TweenManager* g_tweens = nullptr;
// While an event moment is shown before its callbacks run, steps that begin
// at that very moment are held back: they start after the callbacks, from
// the state those leave (a callback at 0 that sets a start scale).
bool g_holdStepsStartingNow = false;
// Tolerance in seconds for comparing event times. Sums such as delay + k * cycle carry rounding
// errors, so two times closer than this count as the same moment.
constexpr double kEps = 1e-9;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares the control blocks, not the pointers, so it still tells nodes apart once their life
// blocks have expired, when lock() would give null for both.
bool SameOwner(const std::weak_ptr<NodeLife>& a, const std::weak_ptr<NodeLife>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Lands exactly on `b` at t == 1 (a + (b - a) * 1 need not equal b in floats)
// while still letting overshooting eases go past it.
float LerpF(float a, float b, float t) { return t == 1.0f ? b : a + (b - a) * t; }
Vec2 LerpV(Vec2 a, Vec2 b, float t) { return {LerpF(a.x, b.x, t), LerpF(a.y, b.y, t)}; }
Color LerpC(Color a, Color b, float t) {
    return {LerpF(a.r, b.r, t), LerpF(a.g, b.g, t), LerpF(a.b, b.b, t), LerpF(a.a, b.a, t)};
}

// A fixed pseudo-random number in -1..1 for step i: the same shake every run.
float ShakeNoise(int i) {
    // The + 1 keeps step 0 from hashing to 0, which multiplying and shifting would leave at 0.
    // Unsigned arithmetic wraps by definition, so the result is the same on each platform.
    uint32_t h = static_cast<uint32_t>(i + 1) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // Maps the low 16 bits onto the range: 0 gives -1, and 65535 / 32767.5 - 1 gives 1.
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

}  // namespace

namespace detail {

// The shared part of tweens and sequences: delay, loops and the event times
// (completions and sequence callbacks) that must fire at exact moments.
class TweenCore {
public:
    virtual ~TweenCore() = default;

    std::weak_ptr<NodeLife> target;
    NodeLife* targetLife = nullptr;  // the block `target` points to
    // Sets the three target fields together because TargetAlive reads them as one. The raw pointer
    // holds no reference, so it may be followed only while `target` has not expired.
    void SetTargetNode(const Node& node) {
        target = node.Life();
        targetLife = target.lock().get();
        hasTarget = true;
    }
    // Tells "never had a target" (runs regardless of nodes) from "its target is gone" (counts as
    // dead); an expired weak pointer alone could not separate the two.
    bool hasTarget = false;
    // Seconds before the first play. It is waited once and not repeated for each loop.
    float delay = 0.0f;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    engine::Ease ease = engine::Ease::Linear;
    bool realtime = false;
    std::function<void()> onComplete;
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    TweenCore* parent = nullptr;  // the sequence holding it
    bool killed = false;
    bool finished = false;  // top level: its end was reached
    // Start on both clocks. Both are recorded when the tween is added, so `realtime` can be chosen
    // afterwards and still find the right start.
    double startGame = 0.0;
    double startReal = 0.0;
    // Starts below 0 so that an event at local time 0 still counts as lying ahead.
    double last = -1.0;  // local time events were fired up to (top level)
    // The time last passed to Render by GoTo, which skips a repeat of the same time. Setting it to
    // -1 forces the next GoTo to show the state again.
    double lastRendered = -1.0;
    bool everRendered = false;

    // Length of one play, without the delay and the loops.
    virtual double CycleDuration() const = 0;
    // Event times inside one forward play, relative to its start (read them
    // through PlayEvents, which keeps them between changes).
    virtual void CycleEvents(std::vector<double>& /*out*/) const {}
    // Called with a time relative to the play's start. A plain tween has no events inside its
    // play, so the base does nothing.
    virtual void FireCycleEventsAt(double /*e*/) {}
    // Shows the state at time `tau` of one forward play.
    virtual void Render(double tau) = 0;
    virtual bool Targets(const std::weak_ptr<NodeLife>& life) const {
        return hasTarget && SameOwner(target, life);
    }
    virtual void KillTargeting(const std::weak_ptr<NodeLife>& /*life*/) {}

    // Number of plays, or -1 for endless. A count of 0 is treated as 1. Inside a sequence an
    // endless tween plays just once, because the sequence needs a finite length to place what
    // follows.
    int Plays() const {
        if (loops == 0) return 1;
        if (loops < 0) return parent != nullptr ? 1 : -1;
        return loops;
    }
    bool Infinite() const { return Plays() < 0; }
    double Total() const {
        if (Infinite()) return kInf;
        return static_cast<double>(delay) + Plays() * CycleDuration();
    }
    // Call after anything that moves an event (delay, loops, placing,
    // killing, a sequence's length): the event lists of this tween and of
    // every sequence holding it are built again when next asked for.
    void Changed() {
        // Walks up to the outermost sequence, since each level's list contains the shifted events
        // of the levels below it.
        for (TweenCore* p = this; p != nullptr; p = p->parent) {
            p->playEventsValid_ = false;
            p->nextValid_ = false;
        }
    }
    // A killed step must drop out of its sequence's event list, hence the call to Changed. The
    // sequence's length stays as it was, so the time the step took remains as a gap.
    void MarkKilled() {
        killed = true;
        Changed();
    }
    // CycleEvents, built once per change: the frame loop asks for them for
    // every running tween at every event it fires.
    const std::vector<double>& PlayEvents() const {
        if (!playEventsValid_) {
            playEvents_.clear();
            CycleEvents(playEvents_);
            playEventsValid_ = true;
        }
        return playEvents_;
    }

    bool TargetAlive() const {
        if (!hasTarget) return true;
        // Asked for every tween many times a frame: while the life block has
        // not expired the raw pointer to it is valid (no reference taken).
        if (target.expired() || targetLife == nullptr) return false;
        const Node* node = targetLife->node;
        // The block can still be there while its node pointer is null or the node is marked
        // destroyed; both count as dead.
        return node != nullptr && !node->IsDestroyed();
    }

    // Shows the state at local time t, which includes the delay. It runs onStart on first reaching
    // the end of the delay and onUpdate after each render, but fires no completions or sequence
    // callbacks; those belong to FireAt.
    void GoTo(double t) {
        if (killed) return;
        if (t == lastRendered && everRendered) return;
        const double cyc = CycleDuration();
        if (t < delay - kEps) {
            // Waiting: untouched until started; rewound when a sequence plays back.
            if (everRendered) {
                // A step that was already shown is put back to its start value when the sequence
                // returns to a time before the step's delay has passed.
                lastRendered = t;
                Render(0.0);
            }
            return;
        }
        if (!everRendered && onStart) {
            // Set before the callback runs, so a nested GoTo from inside it cannot run onStart a
            // second time. The function is copied because the callback may replace it.
            everRendered = true;
            auto fn = onStart;
            fn();
            // onStart may have killed this tween; rendering now would still change the node.
            if (killed) return;
        }
        everRendered = true;
        lastRendered = t;
        const double local = std::max(0.0, t - delay);
        const int plays = Plays();
        long k;
        double tau;
        if (cyc <= 0.0) {
            // A zero-length play has no time to divide by, so it goes straight to the last play.
            // With Yoyo and 2 plays that is k = 1, a backward one.
            k = plays < 0 ? 0 : plays - 1;
            tau = 0.0;
        } else {
            // The tolerance lets a time just short of a boundary count as the next play. With a
            // cycle of 2 and local 5, k is 2 and tau is 1. Rounding up this way can leave tau
            // slightly below 0, which the check after it corrects.
            k = static_cast<long>(std::floor(local / cyc + kEps));
            tau = local - static_cast<double>(k) * cyc;
            if (tau < 0.0) tau = 0.0;
            if (plays >= 0 && k >= plays) {
                // Past the end, stay at the end of the last play instead of starting another:
                // cycle 2, 3 plays, local 6 gives k = 3, which becomes k = 2 with tau = 2.
                k = plays - 1;
                tau = cyc;
            }
        }
        // Odd plays of a Yoyo run backwards, so an even count ends on the start value: cycle 2, 2
        // plays, local 4 gives k = 1, tau = 2 and renders time 0.
        const bool backwards = loopType == LoopType::Yoyo && (k % 2) == 1;
        Render(backwards ? std::max(0.0, cyc - tau) : std::min(tau, cyc));
        if (onUpdate) onUpdate();
    }

    // Every event of the whole run (finite runs only), shifted by `offset`.
    void AllEvents(std::vector<double>& out, double offset) const {
        if (Infinite()) return;
        const std::vector<double>& inner = PlayEvents();
        const double cyc = CycleDuration();
        const int plays = Plays();
        for (int k = 0; k < plays && !inner.empty(); ++k) {
            // Inner events stay silent on the way back. With offset 10, delay 1, cycle 2, an event
            // at 0.5 and 3 Yoyo plays, the list is 11.5 and 15.5, then the end at 17.
            if (loopType == LoopType::Yoyo && k % 2 == 1) continue;
            for (double e : inner) out.push_back(offset + delay + k * cyc + e);
            if (cyc <= 0.0) break;
        }
        out.push_back(offset + Total());
    }

    // Remembers the answer for one value of `after`. The frame loop asks each tween again after
    // each event fired, yet just the tween that fired has moved its `last`, so the others answer
    // from here until Changed is called.
    std::optional<double> NextEvent(double after) const {
        if (nextValid_ && nextAfter_ == after) return next_;
        next_ = FindNextEvent(after);
        nextAfter_ = after;
        nextValid_ = true;
        return next_;
    }

    // The earliest event strictly later than `after`, or nothing. An endless tween has no
    // completion to offer, so without inner events it returns nothing.
    std::optional<double> FindNextEvent(double after) const {
        std::optional<double> best;
        auto consider = [&](double e) {
            // The tolerance keeps an event that was just fired from being found again through a
            // rounding difference.
            if (e > after + kEps && (!best || e < *best)) best = e;
        };
        if (!Infinite()) consider(Total());
        const std::vector<double>& inner = PlayEvents();
        if (inner.empty()) return best;
        const double cyc = CycleDuration();
        const int plays = Plays();
        long k0 = 0;
        // Starting near the current play keeps the search short however long an endless tween has
        // run. With delay 1, cycle 2 and after 5.5, k0 is floor(4.5 / 2) = 2, so plays 1 to 4 are
        // looked at. Four plays in a row hold two forward ones even with Yoyo.
        if (cyc > 0.0 && after > delay) k0 = static_cast<long>(std::floor((after - delay) / cyc));
        // Look at the current play and the next ones until something is found.
        for (long k = std::max(0L, k0 - 1); k <= k0 + 2; ++k) {
            if (plays >= 0 && k >= plays) break;
            if (loopType == LoopType::Yoyo && k % 2 == 1) continue;
            for (double e : inner) consider(delay + k * cyc + e);
            if (cyc <= 0.0) break;
        }
        return best;
    }

    // Fires the events that fall exactly at local time t (state already shown).
    void FireAt(double t) {
        if (killed) return;
        const bool hasPlayEvents = !PlayEvents().empty();
        const double cyc = CycleDuration();
        const int plays = Plays();
        if (hasPlayEvents && t >= delay - kEps) {
            const double local = t - delay;
            if (cyc <= 0.0) {
                FireCycleEventsAt(0.0);
            } else {
                // With cycle 2 and 3 plays, local 4 gives kk = 2: play 1 fires its events at 2
                // (its end) and then play 2 its events at 0. At local 3, kk is 1, play 0 is passed
                // over because 3 lies beyond its end, and play 1 fires at 1.
                const long kk = static_cast<long>(std::floor(local / cyc + kEps));
                // The end of one play and the start of the next share a time.
                for (long k = kk - 1; k <= kk; ++k) {
                    if (k < 0 || (plays >= 0 && k >= plays)) continue;
                    if (loopType == LoopType::Yoyo && k % 2 == 1) continue;
                    const double e = local - k * cyc;
                    if (e < -kEps || e > cyc + kEps) continue;
                    if (k == kk - 1 && e < cyc - kEps) continue;
                    if (k == kk && k > 0 && e > cyc - kEps) continue;
                    FireCycleEventsAt(e);
                    // A callback may have killed this tween, and then neither the next play's
                    // events nor the completion may fire.
                    if (killed) return;
                }
            }
        }
        // A step inside a sequence is not marked finished, because a looping sequence plays it
        // again and its onComplete runs in each forward play. At top level the flag is set before
        // the callback, so a Kill from inside it returns early.
        if (!Infinite() && std::fabs(t - Total()) <= kEps) {
            if (parent == nullptr) finished = true;
            if (onComplete) {
                auto fn = onComplete;  // the callback may reset or kill this tween
                fn();
            }
        }
    }

private:
    mutable std::vector<double> playEvents_;
    mutable bool playEventsValid_ = false;
    mutable std::optional<double> next_;
    mutable double nextAfter_ = 0.0;
    mutable bool nextValid_ = false;
};

// A single value animated from a start (read when it starts) to an end.
// The plain node properties are built in (no callables to allocate per
// tween); anything else goes through capture and apply.
class Tweener : public TweenCore {
public:
    enum class Prop : uint8_t { None, Position, WorldPosition, Scale, Rotation, Alpha };

    double duration = 0.0;
    // Reads the start value. It runs once, at the first render.
    std::function<void()> capture;
    // Writes the value for a given progress. Both the eased and the plain fraction are passed
    // because some motions, such as hops and shakes, must follow plain time.
    std::function<void(float eased, float linear)> apply;
    // The start is read once and kept, so loops and rewinds replay from the same value rather than
    // from wherever the node has got to.
    bool captured = false;
    Prop prop = Prop::None;
    // Tested before each use, so a tween whose node is gone reads and writes nothing.
    NodeHandle node;
    Vec2 startV;
    Vec2 toV;
    float startF = 0.0f;
    float toF = 0.0f;

    double CycleDuration() const override { return duration; }
    // The first call reads the start value. GoTo does not render before the delay has passed, so a
    // delayed Move sets off from where the node is by then, not from where it was when the tween
    // was made.
    void Render(double tau) override {
        if (!TargetAlive()) return;
        if (!captured) {
            captured = true;
            if (prop != Prop::None)
                CaptureProp();
            else if (capture)
                capture();
        }
        // A tween of length 0 counts as complete, which avoids dividing by zero and puts the end
        // value in place at once.
        const float p = duration > 0.0 ? static_cast<float>(std::clamp(tau / duration, 0.0, 1.0)) : 1.0f;
        if (prop != Prop::None)
            ApplyProp(EaseValue(ease, p));
        else if (apply)
            apply(EaseValue(ease, p), p);
    }

private:
    void CaptureProp() {
        if (!node) return;
        switch (prop) {
            case Prop::Position: startV = node->Position(); break;
            case Prop::WorldPosition: startV = node->WorldPosition(); break;
            case Prop::Scale: startV = node->Scale(); break;
            case Prop::Rotation: startF = node->Rotation(); break;
            case Prop::Alpha: startF = node->Alpha(); break;
            case Prop::None: break;
        }
    }
    void ApplyProp(float e) {
        if (!node) return;
        switch (prop) {
            case Prop::Position: node->SetPosition(LerpV(startV, toV, e)); break;
            case Prop::WorldPosition: node->SetWorldPosition(LerpV(startV, toV, e)); break;
            case Prop::Scale: node->SetScale(LerpV(startV, toV, e)); break;
            case Prop::Rotation: node->SetRotation(LerpF(startF, toF, e)); break;
            case Prop::Alpha: node->SetAlpha(LerpF(startF, toF, e)); break;
            case Prop::None: break;
        }
    }
};

class SequenceCore : public TweenCore {
public:
    struct Entry {
        // Seconds from the start of one play of the sequence, not from the start of the child's
        // own delay end.
        double start = 0.0;
        std::shared_ptr<TweenCore> core;
    };
    std::vector<Entry> entries;  // ordered by start time, then insertion
    // Length of one play. It covers trailing intervals too, and killing a step does not shorten
    // it.
    double end = 0.0;
    // Start of the tween placed last, which is where Join puts the next one.
    double lastPlaced = 0.0;

    double CycleDuration() const override { return end; }

    // Adds a step at time `at`. For example, appending 1 s and then 0.5 s gives starts 0 and 1 and
    // an end of 1.5; joining 2 s then starts at 1 as well and moves the end to 3.
    void Place(double at, std::shared_ptr<TweenCore> core) {
        // Must come before Total() is read below: with a parent, an endless child counts as one
        // play and its total is finite. It also makes the manager treat the child as no longer its
        // own.
        core->parent = this;
        core->Changed();  // its own plays change inside a sequence, and so do this one's events
        // upper_bound lands after entries with the same start, which keeps steps that share a
        // start in the order they were added.
        auto it = std::upper_bound(entries.begin(), entries.end(), at,
                                   [](double v, const Entry& e) { return v < e.start; });
        // Read before `core` is moved into the entry; afterwards the pointer is empty.
        const double childTotal = core->Total();
        entries.insert(it, Entry{at, std::move(core)});
        lastPlaced = at;
        end = std::max(end, at + childTotal);
    }

    // Shifts each live step's events by its start. The list may be unsorted and hold equal times,
    // which suits FindNextEvent because it picks the smallest.
    void CycleEvents(std::vector<double>& out) const override {
        for (const auto& e : entries)
            if (!e.core->killed) e.core->AllEvents(out, e.start);
    }

    void FireCycleEventsAt(double e) override {
        // Index loop: a callback may append more entries.
        for (size_t i = 0; i < entries.size(); ++i) {
            // A copied pointer, since a callback that adds entries can make the vector reallocate
            // while this child is still in use.
            auto child = entries[i].core;
            const double local = e - entries[i].start;
            // Passes over steps that have not begun by this moment or ended before it. The others
            // decide in FireAt whether something of theirs falls exactly here.
            if (child->killed || local < -kEps || local > child->Total() + kEps) continue;
            child->FireAt(std::max(0.0, local));
            if (killed) return;
        }
    }

    void Render(double tau) override {
        if (!TargetAlive()) return;
        // Later parts not reached yet go back to their start (playing
        // backwards or restarting), latest first so earlier ones win...
        for (size_t i = entries.size(); i-- > 0;) {
            auto& en = entries[i];
            if (en.start > tau + kEps && en.core->everRendered) en.core->GoTo(0.0);
        }
        // ...then everything reached is shown in timeline order, later on top.
        for (size_t i = 0; i < entries.size(); ++i) {
            auto child = entries[i].core;
            // Entries are reached by index on each use because GoTo can run callbacks that add to
            // the list.
            if (entries[i].start > tau + kEps) continue;
            if (g_holdStepsStartingNow && entries[i].start > tau - kEps && !child->everRendered) continue;
            // A step that is over is held at its end time. GoTo skips a time it has already shown,
            // so an ended step does not keep overwriting later steps that drive the same property.
            child->GoTo(std::min(tau - entries[i].start, child->Total()));
        }
    }

    // True for the sequence's own target or that of a live step at any depth, whether or not the
    // step has started yet.
    bool Targets(const std::weak_ptr<NodeLife>& life) const override {
        if (TweenCore::Targets(life)) return true;
        for (const auto& e : entries)
            if (!e.core->killed && e.core->Targets(life)) return true;
        return false;
    }

    // Marks just the matching steps and goes down into nested sequences. The rest of the sequence
    // plays on with its timing unchanged.
    void KillTargeting(const std::weak_ptr<NodeLife>& life) override {
        for (auto& e : entries) {
            if (e.core->hasTarget && SameOwner(e.core->target, life)) e.core->MarkKilled();
            e.core->KillTargeting(life);
        }
    }
};

}  // namespace detail

using detail::SequenceCore;
using detail::TweenCore;
using detail::Tweener;

namespace {
// One event moment: the state just before anything new starts, the
// callbacks, then the steps that begin at that moment.
void ShowEvent(TweenCore& c, double t) {
    // Take a move ending at 1 s, a callback at 1 s and a fade starting at 1 s. The first GoTo
    // lands the move on its end but holds the fade back, FireAt runs the callback, and the second
    // GoTo starts the fade from whatever the callback left.
    g_holdStepsStartingNow = true;
    c.GoTo(t);
    g_holdStepsStartingNow = false;
    c.FireAt(t);
    // Without this the second GoTo would see the same time and return at once, leaving the held
    // steps unstarted.
    c.lastRendered = -1.0;
    c.GoTo(t);
}
}  // namespace

// ---- manager ----------------------------------------------------------------

struct TweenManager::Impl {
    // The top-level tweens in the order they were added. A tween taken into a sequence stays
    // listed until the next cleanup but is passed over as dead.
    std::vector<std::shared_ptr<TweenCore>> cores;
    // Set while Update walks `cores` by index. Other methods then mark tweens as killed but erase
    // nothing, so the indices stay valid.
    bool updating = false;
    // The manager that was current before this one. Managers nest like a stack, so destroy them in
    // reverse order of creation.
    TweenManager* previous = nullptr;
};

// Aborts when no manager exists. Code that may run without one should use TryInstance, which
// returns null instead.
TweenManager& TweenManager::Instance() {
    if (g_tweens == nullptr) {
        std::fputs("TweenManager::Instance used without an engine\n", stderr);
        std::abort();
    }
    return *g_tweens;
}

TweenManager* TweenManager::TryInstance() { return g_tweens; }

TweenManager::TweenManager(Time& time) : time_(time), impl_(std::make_unique<Impl>()) {
    impl_->previous = g_tweens;
    g_tweens = this;
}

TweenManager::~TweenManager() {
    impl_->cores.clear();
    if (g_tweens == this) g_tweens = impl_->previous;
}

// While a callback runs, the clock stands at its event, so a tween started there begins at that
// moment. If a frame goes from 1.00 to 1.10 and the event lies at 1.03, the new tween starts at
// 1.03 and is shown 0.07 s in by the end of the frame.
void TweenManager::Add(std::shared_ptr<TweenCore> core) {
    core->startGame = time_.Now();
    core->startReal = time_.RealNow();
    impl_->cores.push_back(std::move(core));
}

namespace {
// Dead as far as the manager is concerned: ended, killed, without its node, or owned by a sequence
// that now drives it.
bool Dead(const TweenCore& c) { return c.killed || c.finished || c.parent != nullptr || !c.TargetAlive(); }
}  // namespace

// Runs one frame: due events first, then the state at the present time, then cleanup. Time must
// already have been advanced for the frame.
void TweenManager::Update() {
    Impl& m = *impl_;
    // A callback that calls Update again gets no effect, as the outer call is still walking the
    // list.
    if (m.updating) return;
    m.updating = true;
    // Kept aside because the clock is moved for each event and has to be put back to these values.
    const double gameNow = time_.Now();
    const double realNow = time_.RealNow();
    auto startOf = [](const TweenCore& c) { return c.realtime ? c.startReal : c.startGame; };
    auto targetOf = [&](const TweenCore& c) { return (c.realtime ? realNow : gameNow) - startOf(c); };

    // Events (completions, sequence callbacks) fire in time order across all
    // tweens, with the clock set to each event's moment; tweens started by a
    // callback join in at that moment.
    constexpr int kMaxEvents = 1'000'000;
    for (int guard = 0; guard < kMaxEvents; ++guard) {
        // The scan picks an index; only the winner is copied (kept alive
        // while its callbacks run).
        size_t nextIndex = m.cores.size();
        double nextLocal = 0.0;
        double nextLag = 0.0;  // how far before "now" the event lies
        for (size_t i = 0; i < m.cores.size(); ++i) {
            const TweenCore& c = *m.cores[i];
            if (Dead(c)) continue;
            const double target = targetOf(c);
            auto e = c.NextEvent(c.last);
            if (!e || *e > target + kEps) continue;
            // Lag makes the two clocks comparable. With game time at 5.00 and real time at 9.00, a
            // game event at 4.97 (lag 0.03) goes before a real one at 8.98 (lag 0.02). On equal
            // lag the tween added earlier wins.
            const double lag = target - *e;
            if (nextIndex == m.cores.size() || lag > nextLag) {
                nextIndex = i;
                nextLocal = *e;
                nextLag = lag;
            }
        }
        if (nextIndex == m.cores.size()) break;
        const std::shared_ptr<TweenCore> next = m.cores[nextIndex];
        // Only the clock this tween runs on is moved to the event; the other keeps its value for
        // the frame.
        const double at = startOf(*next) + nextLocal;
        if (next->realtime)
            time_.SetNowForCallback(gameNow, at);
        else
            time_.SetNowForCallback(at, realNow);
        // Moved forward before the callbacks run, so a Kill(true) from inside one continues after
        // this event and does not fire it twice.
        next->last = nextLocal;
        ShowEvent(*next, nextLocal);
        time_.SetNowForCallback(gameNow, realNow);
    }

    for (size_t i = 0; i < m.cores.size(); ++i) {
        if (Dead(*m.cores[i])) continue;
        auto c = m.cores[i];  // kept alive while its callbacks run
        const double target = std::min(targetOf(*c), c->Total());
        if (target < 0.0) continue;
        c->last = std::max(c->last, target);
        c->GoTo(target);
    }

    // Erasing waits until both loops are over, because they address tweens by index.
    std::erase_if(m.cores, [](const std::shared_ptr<TweenCore>& c) { return Dead(*c); });
    m.updating = false;
}

// Tweens aimed at the node are killed, or completed first when asked. In other sequences just the
// steps aimed at it are marked killed; those are not completed, whatever `complete` says.
void TweenManager::KillTweensOf(const Node& node, bool complete) {
    const auto life = node.Life();
    // Collected first and killed afterwards: completing runs callbacks, which may start tweens and
    // so grow `cores` during the loop.
    std::vector<std::shared_ptr<TweenCore>> hit;
    for (auto& c : impl_->cores) {
        if (Dead(*c)) continue;
        if (c->hasTarget && SameOwner(c->target, life)) hit.push_back(c);
        else c->KillTargeting(life);
    }
    for (auto& c : hit) Tween(c).Kill(complete);
    if (!impl_->updating)
        std::erase_if(impl_->cores, [](const std::shared_ptr<TweenCore>& c) { return Dead(*c); });
}

// A sequence counts for as long as it runs if a live step targets the node, even when that step
// has not begun or is already over.
bool TweenManager::IsTweening(const Node& node) const {
    const auto life = node.Life();
    for (const auto& c : impl_->cores)
        if (!Dead(*c) && c->Targets(life)) return true;
    return false;
}

// Runs no completion callbacks. During an Update the tweens are just marked, and that Update
// removes them at its end.
void TweenManager::KillAll() {
    for (auto& c : impl_->cores) c->MarkKilled();
    if (!impl_->updating) impl_->cores.clear();
}

// Counts a sequence as one, whatever it holds; tweens still in their delay are included.
size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (const auto& c : impl_->cores)
        if (!Dead(*c)) ++n;
    return n;
}

// Seconds until the nearest end, each measured on the tween's own clock. Endless tweens are left
// out, an overdue end gives 0, and no finite tween gives nothing.
std::optional<double> TweenManager::NextFiniteEndIn() const {
    std::optional<double> best;
    for (const auto& c : impl_->cores) {
        if (Dead(*c) || c->Infinite()) continue;
        const double now = c->realtime ? time_.RealNow() : time_.Now();
        const double start = c->realtime ? c->startReal : c->startGame;
        const double left = std::max(0.0, start + c->Total() - now);
        if (!best || left < *best) best = left;
    }
    return best;
}

// ---- Tween handle -------------------------------------------------------------

Tween Tween::Register(std::shared_ptr<TweenCore> core, const Node* target) {
    // The tween is live as soon as it is added. Setters chained in the same statement still take
    // effect from its start, because the manager first looks at it in its next pass.
    if (target != nullptr) {
        core->SetTargetNode(*target);
    }
    TweenManager::Instance().Add(core);
    return Tween(std::move(core));
}

namespace {

std::shared_ptr<Tweener> NewTweener(float duration) {
    auto t = std::make_shared<Tweener>();
    // A negative length becomes 0, so no play can have a negative duration.
    t->duration = std::max(0.0f, duration);
    return t;
}

// Builds a tween over any type that `lerp` can blend. With `from` given, nothing is captured;
// otherwise the getter is read when the tween starts. The start value sits in shared storage
// because capture writes it and apply reads it.
template <class T, class Lerp>
std::shared_ptr<Tweener> ValueTweener(std::function<T()> getter, std::function<void(T)> setter, std::optional<T> from,
                                      T to, float duration, Lerp lerp) {
    auto t = NewTweener(duration);
    auto start = std::make_shared<T>(from.value_or(T{}));
    if (!from && getter) t->capture = [getter, start] { *start = getter(); };
    t->apply = [setter, start, to, lerp](float e, float) {
        if (setter) setter(lerp(*start, to, e));
    };
    return t;
}

Vec2 PositionIn(const Node& n, PathSpace space) { return space == PathSpace::World ? n.WorldPosition() : n.Position(); }
void SetPositionIn(Node& n, PathSpace space, Vec2 p) {
    if (space == PathSpace::World)
        n.SetWorldPosition(p);
    else
        n.SetPosition(p);
}

// Blend on one curve piece: u = 0 gives p1 and u = 1 gives p2, while p0 and p3 just bend the path
// between them. On one axis, the values 0, 0, 10, 10 at u = 0.5 give 0.5 * (5 + 7.5 - 2.5) = 5.
Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float u) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    auto axis = [&](float a, float b, float c, float d) {
        return 0.5f * ((2.0f * b) + (-a + c) * u + (2.0f * a - 5.0f * b + 4.0f * c - d) * u2 +
                       (-a + 3.0f * b - 3.0f * c + d) * u3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

}  // namespace

Tween Tween::Move(Node& node, Vec2 to, float duration) {
    auto t = NewTweener(duration);
    t->prop = Tweener::Prop::Position;
    t->node = node.GetHandle();
    t->toV = to;
    return Register(t, &node);
}

Tween Tween::MoveWorld(Node& node, Vec2 to, float duration) {
    auto t = NewTweener(duration);
    t->prop = Tweener::Prop::WorldPosition;
    t->node = node.GetHandle();
    t->toV = to;
    return Register(t, &node);
}

Tween Tween::Scale(Node& node, float to, float duration) { return Scale(node, Vec2{to, to}, duration); }

Tween Tween::Scale(Node& node, Vec2 to, float duration) {
    auto t = NewTweener(duration);
    t->prop = Tweener::Prop::Scale;
    t->node = node.GetHandle();
    t->toV = to;
    return Register(t, &node);
}

// Blends the plain numbers and does not look for the shorter way round: from 350 to 10 the angle
// passed to the node falls through 180 instead of crossing 360.
Tween Tween::Rotate(Node& node, float degrees, float duration) {
    auto t = NewTweener(duration);
    t->prop = Tweener::Prop::Rotation;
    t->node = node.GetHandle();
    t->toF = degrees;
    return Register(t, &node);
}

Tween Tween::Fade(Node& node, float alpha, float duration) {
    auto t = NewTweener(duration);
    t->prop = Tweener::Prop::Alpha;
    t->node = node.GetHandle();
    t->toF = alpha;
    return Register(t, &node);
}

// Moves in a straight line to `to` with `jumps` hops on top; a count below 1 is treated as 1.
Tween Tween::Jump(Node& node, Vec2 to, float power, int jumps, float duration, PathSpace space) {
    auto t = NewTweener(duration);
    auto h = node.GetHandle();
    auto start = std::make_shared<Vec2>();
    const int n = std::max(1, jumps);
    t->capture = [h, start, space] { if (h) *start = PositionIn(*h, space); };
    t->apply = [h, start, to, power, n, space](float e, float p) {
        if (!h) return;
        // Travel follows the ease; each hop is a parabola in plain time and is
        // zero at p == 1, so the end point is exact.
        const float f = p >= 1.0f ? 0.0f : std::fmod(p * static_cast<float>(n), 1.0f);
        // Peaks at `power` halfway through a hop. With 2 jumps, p = 0.25 gives f = 0.5 and a full
        // hop; p = 0.5 gives f = 0, back on the line.
        const float hop = 4.0f * f * (1.0f - f) * power;
        Vec2 pos = LerpV(*start, to, e);
        // A positive power lifts the node towards smaller y.
        pos.y -= hop;
        SetPositionIn(*h, space, pos);
    };
    return Register(t, &node);
}

// Moves along a smooth curve through the waypoints, beginning at the node's position when the
// tween starts. Progress is spread by the straight distances between points, so long stretches
// take longer than short ones.
Tween Tween::Path(Node& node, std::vector<Vec2> waypoints, float duration, PathSpace space) {
    auto t = NewTweener(duration);
    auto h = node.GetHandle();
    struct PathData {
        std::vector<Vec2> points;  // start followed by the waypoints
        std::vector<float> cumulative;
    };
    auto data = std::make_shared<PathData>();
    t->capture = [h, data, space, waypoints = std::move(waypoints)] {
        data->points.clear();
        data->points.push_back(h ? PositionIn(*h, space) : Vec2{});
        data->points.insert(data->points.end(), waypoints.begin(), waypoints.end());
        // Distance covered on reaching each point, one entry per point. Points (0,0), (3,4) and
        // (3,10) give 0, 5, 11.
        data->cumulative.assign(1, 0.0f);
        for (size_t i = 1; i < data->points.size(); ++i)
            data->cumulative.push_back(data->cumulative.back() + (data->points[i] - data->points[i - 1]).Length());
    };
    t->apply = [h, data, space](float e, float) {
        if (!h) return;
        const auto& pts = data->points;
        // Without waypoints there is no segment to follow and the node stays where it is.
        if (pts.size() < 2) return;
        const float total = data->cumulative.back();
        // Lands exactly on the last point, and also covers a path whose points all coincide. An
        // ease that goes past 1 is held there.
        if (e >= 1.0f || total <= 0.0f) {
            SetPositionIn(*h, space, pts.back());
            return;
        }
        const float d = std::max(0.0f, e) * total;
        // Finds the segment holding distance d. With distances 0, 5, 11 and e = 0.5, d is 5.5, so
        // seg is 1 and u is 0.5 / 6. The bound on seg keeps seg + 1 a valid point.
        size_t seg = 0;
        while (seg + 2 < pts.size() && data->cumulative[seg + 1] < d) ++seg;
        const float segLen = data->cumulative[seg + 1] - data->cumulative[seg];
        // Two equal waypoints in a row make a segment of length 0; u = 1 avoids the division and
        // takes its end.
        const float u = segLen > 0.0f ? std::clamp((d - data->cumulative[seg]) / segLen, 0.0f, 1.0f) : 1.0f;
        // The first and last segments have no outer neighbour, so their own end point is used
        // again.
        const Vec2 p0 = pts[seg == 0 ? 0 : seg - 1];
        const Vec2 p3 = pts[std::min(seg + 2, pts.size() - 1)];
        SetPositionIn(*h, space, CatmullRom(p0, pts[seg], pts[seg + 1], p3, u));
    };
    return Register(t, &node);
}

namespace {
// The turning points are worked out when the tween is made, the origin is read when it starts. The
// setter receives the origin plus an offset, so the movement does not build up from frame to
// frame.
template <class Get, class Set>
std::shared_ptr<Tweener> ShakeTweener(NodeHandle h, float duration, Vec2 strength, int vibrato, float randomness,
                                      bool fadeOut, Get get, Set set) {
    auto t = NewTweener(duration);
    auto origin = std::make_shared<Vec2>();
    // At least one turning point: a vibrato of 1 goes out once and comes back.
    const int steps = std::max(2, vibrato);
    // Offsets of each turning point: roughly opposite to the previous one,
    // deviating by up to `randomness` degrees; the first and last are zero.
    auto points = std::make_shared<std::vector<Vec2>>();
    points->push_back({});
    float angle = ShakeNoise(0) * 180.0f;
    for (int i = 1; i < steps; ++i) {
        // A half turn sends each point to the side opposite the last. With randomness 90 the turn
        // lies between 90 and 270 degrees.
        angle += 180.0f + ShakeNoise(i) * randomness;
        const double rad = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
        points->push_back({static_cast<float>(std::cos(rad)), static_cast<float>(std::sin(rad))});
    }
    // Makes steps + 1 points in all, so each of the `steps` stretches has both of its ends.
    points->push_back({});
    t->capture = [h, origin, get] { if (h) *origin = get(*h); };
    // Ignores the eased value, so setting an ease does not change a shake.
    t->apply = [h, origin, strength, steps, fadeOut, points, set](float, float p) {
        if (!h) return;
        // Puts back the exact origin, with no rounding left over from the offsets.
        if (p >= 1.0f) {
            set(*h, *origin);
            return;
        }
        // With 10 steps, p = 0.25 gives phase 2.5: halfway between points 2 and 3. The min below
        // keeps i + 1 inside the list should the product round up to `steps`.
        const float phase = p * static_cast<float>(steps);
        const int i = std::min(static_cast<int>(phase), steps - 1);
        const Vec2 off = Vec2::Lerp((*points)[i], (*points)[i + 1], phase - static_cast<float>(i));
        set(*h, *origin + off.Mul(strength) * (fadeOut ? 1.0f - p : 1.0f));
    };
    return t;
}
}  // namespace

Tween Tween::ShakePosition(Node& node, float duration, Vec2 strength, int vibrato, float randomness, bool fadeOut) {
    auto t = ShakeTweener(
        node.GetHandle(), duration, strength, vibrato, randomness, fadeOut, [](Node& n) { return n.Position(); },
        [](Node& n, Vec2 v) { n.SetPosition(v); });
    return Register(t, &node);
}

Tween Tween::ShakeScale(Node& node, float duration, Vec2 strength, int vibrato, float randomness, bool fadeOut) {
    auto t = ShakeTweener(
        node.GetHandle(), duration, strength, vibrato, randomness, fadeOut, [](Node& n) { return n.Scale(); },
        [](Node& n, Vec2 v) { n.SetScale(v); });
    return Register(t, &node);
}

// Same as FromTo, with the setter as the last argument.
Tween Tween::Float(float from, float to, float duration, std::function<void(float)> setter) {
    return FromTo(std::move(setter), from, to, duration);
}

// The getter is read when the tween starts, not here. No node is attached, so whatever the two
// functions refer to must outlive the tween, unless SetTarget ties it to a node.
Tween Tween::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
    return Register(ValueTweener<float>(std::move(getter), std::move(setter), std::nullopt, to, duration, LerpF), nullptr);
}
Tween Tween::To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 to, float duration) {
    return Register(ValueTweener<Vec2>(std::move(getter), std::move(setter), std::nullopt, to, duration, LerpV), nullptr);
}
Tween Tween::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration) {
    return Register(ValueTweener<Color>(std::move(getter), std::move(setter), std::nullopt, to, duration, LerpC),
                    nullptr);
}
Tween Tween::FromTo(std::function<void(float)> setter, float from, float to, float duration) {
    return Register(ValueTweener<float>({}, std::move(setter), from, to, duration, LerpF), nullptr);
}
Tween Tween::FromTo(std::function<void(Vec2)> setter, Vec2 from, Vec2 to, float duration) {
    return Register(ValueTweener<Vec2>({}, std::move(setter), from, to, duration, LerpV), nullptr);
}
Tween Tween::FromTo(std::function<void(Color)> setter, Color from, Color to, float duration) {
    return Register(ValueTweener<Color>({}, std::move(setter), from, to, duration, LerpC), nullptr);
}

// The sequence starts running at once like any other tween. Left empty and without a delay it has
// length 0 and completes in the next Update, so add its steps before then.
engine::Sequence Tween::Sequence() {
    auto core = std::make_shared<SequenceCore>();
    Register(core, nullptr);
    return engine::Sequence(core);
}

// As above, but the whole sequence stops when `target` is gone, including steps aimed at other
// nodes.
engine::Sequence Tween::Sequence(Node& target) {
    auto core = std::make_shared<SequenceCore>();
    Register(core, &target);
    return engine::Sequence(core);
}

Tween& Tween::Ease(engine::Ease ease) {
    if (auto c = Core()) c->ease = ease;
    return *this;
}
// Negative delays count as 0. The delay shifts the event times, so the stored lists are dropped.
Tween& Tween::Delay(float seconds) {
    if (auto c = Core()) {
        c->delay = std::max(0.0f, seconds);
        c->Changed();
    }
    return *this;
}
Tween& Tween::Loops(int count, LoopType type) {
    if (auto c = Core()) {
        c->loops = count;
        c->loopType = type;
        c->Changed();
    }
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    if (auto c = Core()) c->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
    if (auto c = Core()) c->onStart = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (auto c = Core()) c->onUpdate = std::move(fn);
    return *this;
}
// Needs no call to Changed: event times are relative to the start, whichever clock measures them.
Tween& Tween::SetRealtime(bool realtime) {
    if (auto c = Core()) c->realtime = realtime;
    return *this;
}
Tween& Tween::SetTarget(const Node& node) {
    if (auto c = Core()) {
        c->SetTargetNode(node);
    }
    return *this;
}

// Stops the tween. With `complete` it first jumps to its end and runs the callbacks on the way; a
// step inside a sequence is just marked killed.
void Tween::Kill(bool complete) {
    auto c = Core();
    // Also ends a nested call, such as a Kill from the tween's own onComplete, so completion does
    // not run twice.
    if (!c || c->killed || c->finished) return;
    if (complete && c->parent == nullptr) {
        if (c->Infinite()) {
            // No end to jump to: finish the current play.
            c->Render(c->loopType == LoopType::Yoyo ? 0.0 : c->CycleDuration());
            // Set before the callback for the same reason: a Kill from inside it then returns
            // early.
            c->finished = true;
            if (c->onComplete) {
                auto fn = c->onComplete;
                fn();
            }
        } else {
            // Everything still ahead fires, in order, ending with OnComplete.
            const double total = c->Total();
            for (int guard = 0; guard < 100000 && !c->killed && !c->finished; ++guard) {
                // Steps through the events as Update does, but leaves the clock alone, so
                // callbacks see the time of the Kill call.
                auto e = c->NextEvent(c->last);
                if (!e || *e > total + kEps) break;
                c->last = *e;
                ShowEvent(*c, *e);
            }
            if (!c->finished && !c->killed) {
                c->GoTo(total);
                c->finished = true;
            }
        }
    }
    c->MarkKilled();
}

// A step is active only while each sequence around it is too, so the parents are checked up to the
// top.
bool Tween::IsActive() const {
    auto c = Core();
    if (!c || c->killed || c->finished) return false;
    for (auto* p = c->parent; p != nullptr; p = p->parent)
        if (p->killed || p->finished) return false;
    return true;
}

// Length of one play; delay and loops are not counted. A handle without a core gives 0.
float Tween::Duration() const {
    auto c = Core();
    return c ? static_cast<float>(c->CycleDuration()) : 0.0f;
}

// ---- Sequence -------------------------------------------------------------------

namespace {
// Moves a tween from the manager's top level into a sequence.
std::shared_ptr<TweenCore> Adopt(const std::shared_ptr<TweenCore>& seq, std::shared_ptr<TweenCore> child) {
    // Refuses a tween that is already in a sequence, killed, finished, or the sequence itself; the
    // caller then changes nothing. The move itself happens in Place, which sets the parent.
    if (!seq || !child || child == seq || child->parent != nullptr || child->killed || child->finished) return nullptr;
    return child;
}
}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
    auto s = std::static_pointer_cast<SequenceCore>(Core());
    if (auto c = Adopt(s, tween.Core())) s->Place(s->end, std::move(c));
    return *this;
}

// Starts together with the tween placed last, or at 0 when none has been placed.
Sequence& Sequence::Join(const Tween& tween) {
    auto s = std::static_pointer_cast<SequenceCore>(Core());
    if (auto c = Adopt(s, tween.Core())) s->Place(s->lastPlaced, std::move(c));
    return *this;
}

// A negative time counts as 0. The inserted tween becomes the one that a following Join starts
// with.
Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    auto s = std::static_pointer_cast<SequenceCore>(Core());
    if (auto c = Adopt(s, tween.Core())) s->Place(std::max(0.0f, atSeconds), std::move(c));
    return *this;
}

// Adds no entry and just moves the end. lastPlaced stays, so a Join after it still goes with the
// previous tween.
Sequence& Sequence::AppendInterval(float seconds) {
    if (auto s = std::static_pointer_cast<SequenceCore>(Core())) {
        s->end += std::max(0.0f, seconds);
        s->Changed();
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (auto s = std::static_pointer_cast<SequenceCore>(Core())) {
        const double d = std::max(0.0f, seconds);
        // Shifting all starts by the same amount keeps the entries sorted. Starts 0 and 1 with end
        // 3 become 0.5, 1.5 and 3.5 for an interval of 0.5.
        for (auto& e : s->entries) e.start += d;
        s->end += d;
        s->lastPlaced += d;
        s->Changed();
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (auto s = std::static_pointer_cast<SequenceCore>(Core())) InsertCallback(static_cast<float>(s->end), std::move(fn));
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
    auto s = std::static_pointer_cast<SequenceCore>(Core());
    // An empty function is ignored, so it adds no step and no length.
    if (!s || !fn) return *this;
    // A callback is a zero-length step whose completion is the call.
    auto cb = std::make_shared<Tweener>();
    cb->onComplete = std::move(fn);
    const double keepLast = s->lastPlaced;
    // The step is not registered with the manager; the sequence alone holds it. Having no length,
    // it moves the end just when it is placed beyond it.
    s->Place(std::max(0.0f, atSeconds), std::move(cb));
    s->lastPlaced = keepLast;  // Join refers to tweens, not callbacks
    return *this;
}

// These forward to Tween but return Sequence&, so Append and the other sequence calls can still
// follow in a chain.
Sequence& Sequence::Delay(float seconds) { Tween::Delay(seconds); return *this; }
Sequence& Sequence::Loops(int count, LoopType type) { Tween::Loops(count, type); return *this; }
Sequence& Sequence::OnComplete(std::function<void()> fn) { Tween::OnComplete(std::move(fn)); return *this; }
Sequence& Sequence::OnStart(std::function<void()> fn) { Tween::OnStart(std::move(fn)); return *this; }
Sequence& Sequence::OnUpdate(std::function<void()> fn) { Tween::OnUpdate(std::move(fn)); return *this; }
Sequence& Sequence::SetRealtime(bool realtime) { Tween::SetRealtime(realtime); return *this; }
Sequence& Sequence::SetTarget(const Node& node) { Tween::SetTarget(node); return *this; }

}  // namespace pellino::engine
