/*
 * Keeps delayed calls and routine wake-ups in one list of items and fires those that fall due.
 * Invoke adds calls; Start runs a routine's first step at once, and each wait inside it comes back
 * through ResumeAfter as another item. Update repeatedly picks the earliest due item, moves the
 * clock to match and runs it, so work added by a callback can still fire in the same pass.
 * Cancelling and stopping mark items dead, and Sweep removes them once no Update is running.
 */
#include "engine/Scheduler.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

namespace pellino::engine {

namespace {

Scheduler* g_scheduler = nullptr;

// Clock noise allowance: chained delays are sums of floats on a double clock.
constexpr double kEpsilon = 1e-9;

// Compares control blocks, not objects, so it still matches after the node is gone. Two empty
// pointers also match, which lets an empty owner select the unbound items.
bool SameOwner(const std::weak_ptr<NodeLife>& a, const std::weak_ptr<NodeLife>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

bool IsEmptyOwner(const std::weak_ptr<NodeLife>& w) {
    // A default-constructed weak_ptr shares no control block with anything.
    std::weak_ptr<NodeLife> empty;
    return !w.owner_before(empty) && !empty.owner_before(w);
}

bool OwnerAlive(const std::weak_ptr<NodeLife>& w, bool bound) {
    if (!bound) return true;
    // A node marked for destruction gets no more calls, even before it is freed.
    auto life = w.lock();
    return life && life->node != nullptr && !life->node->IsDestroyed();
}

}  // namespace

struct Scheduler::Impl {
    struct Item {
        uint64_t id = 0;
        uint64_t seq = 0;
        bool isResume = false;
        std::weak_ptr<NodeLife> owner;
        bool bound = false;
        std::string name;
        double due = 0.0;
        double interval = 0.0;  // > 0 repeats, < 0 once per frame
        bool realtime = false;
        uint64_t notBeforeFrame = 0;
        std::function<void()> fn;
        std::coroutine_handle<> handle;
        uint64_t routineId = 0;
        // Dead items stay in the list until Sweep, so Update's loop and references survive a
        // cancel from inside a callback.
        bool dead = false;
    };
    struct RoutineRec {
        std::weak_ptr<NodeLife> owner;
        bool bound = false;
        // Owning: Start releases the handle from its Routine, so the scheduler must destroy the
        // frame.
        std::coroutine_handle<Routine::promise_type> top;
        bool stopRequested = false;
    };

    explicit Impl(Time& t) : time(t) {
        gameMark = t.Now();
        realMark = t.RealNow();
    }

    Time& time;
    Scheduler* previous = nullptr;  // restored as Instance when this one goes
    // Held by pointer so an Item keeps its address when a callback adds more and the vector grows.
    std::vector<std::unique_ptr<Item>> items;
    std::vector<std::pair<uint64_t, RoutineRec>> routines;
    std::vector<uint64_t> executing;  // routine ids whose step is on the stack
    uint64_t nextId = 1;
    uint64_t nextSeq = 1;
    bool updating = false;
    // Clock values at the end of the previous Update: the start of this step.
    double gameMark = 0.0;
    double realMark = 0.0;
    // The window of the current frame; a second Update in the same frame
    // (items added by tween callbacks) reuses it so those fire at their times.
    uint64_t windowFrame = std::numeric_limits<uint64_t>::max();
    double gameWindowStart = 0.0;
    double realWindowStart = 0.0;

    RoutineRec* FindRoutine(uint64_t id) {
        for (auto& [rid, rec] : routines)
            if (rid == id) return &rec;
        return nullptr;
    }

    void Sweep() {
        if (updating) return;
        std::erase_if(items, [](const std::unique_ptr<Item>& i) { return i->dead; });
    }

    uint64_t Add(std::unique_ptr<Item> item, float delay) {
        item->id = nextId++;
        item->seq = nextSeq++;
        // Inside a callback the clock shows the item's due time, so delays chain from there: a 0.2
        // s wait set by a call due at 1.0 falls due at 1.2, even if the frame ends at 1.5.
        const double base = item->realtime ? time.RealNow() : time.Now();
        if (delay <= 0.0f) {
            // "Zero seconds" means the next frame, never the current one.
            item->due = base;
            item->notBeforeFrame = time.FrameCount() + 1;
        } else {
            item->due = base + static_cast<double>(delay);
        }
        uint64_t id = item->id;
        items.push_back(std::move(item));
        return id;
    }

    bool IsExecuting(uint64_t id) const { return std::find(executing.begin(), executing.end(), id) != executing.end(); }

    // Frees the routine's frames (the top frame owns any awaited children).
    void Finish(uint64_t id) {
        // Wake-ups die first, since their handles point into frames about to be destroyed.
        for (auto& i : items)
            if (i->isResume && i->routineId == id) i->dead = true;
        for (auto it = routines.begin(); it != routines.end(); ++it) {
            if (it->first != id) continue;
            auto top = it->second.top;
            // The record goes before the frame: a destructor in the frame that stops this id then
            // finds nothing and cannot destroy it twice.
            routines.erase(it);
            if (top) top.destroy();
            break;
        }
        Sweep();
    }

    void AfterStep(uint64_t id) {
        RoutineRec* rec = FindRoutine(id);
        if (rec == nullptr) return;
        if (rec->stopRequested || !rec->top || rec->top.done()) Finish(id);
    }

    void RunStep(uint64_t id, std::coroutine_handle<> h) {
        // A stack, because a step may start another routine, whose first step runs nested inside
        // this one.
        executing.push_back(id);
        h.resume();
        executing.pop_back();
        if (id != 0) AfterStep(id);
    }

    void RequestStop(uint64_t id) {
        RoutineRec* rec = FindRoutine(id);
        if (rec == nullptr) return;
        if (IsExecuting(id)) {
            // Its frame is on the stack: it ends at its next suspension.
            rec->stopRequested = true;
            for (auto& i : items)
                if (i->isResume && i->routineId == id) i->dead = true;
        } else {
            Finish(id);
        }
    }
};

Scheduler& Scheduler::Instance() {
    if (g_scheduler == nullptr) {
        std::fputs("Scheduler::Instance used without an engine\n", stderr);
        std::abort();
    }
    return *g_scheduler;
}

Scheduler* Scheduler::TryInstance() { return g_scheduler; }

Scheduler::Scheduler(Time& time) : impl_(std::make_unique<Impl>(time)) {
    impl_->previous = g_scheduler;
    g_scheduler = this;
}

Scheduler::~Scheduler() {
    // Frames may run destructors that look for the scheduler; keep it reachable
    // until every routine is gone.
    while (!impl_->routines.empty()) {
        auto top = impl_->routines.back().second.top;
        impl_->routines.pop_back();
        if (top) top.destroy();
    }
    impl_->items.clear();
    if (g_scheduler == this) g_scheduler = impl_->previous;
}

uint64_t Scheduler::Invoke(std::weak_ptr<NodeLife> owner, std::string name, float delay, std::function<void()> fn,
                           float interval, bool realtime) {
    if (!fn) return 0;
    auto item = std::make_unique<Impl::Item>();
    // Decided before the move below. An expired owner is not empty, so it counts as bound and the
    // call is refused with 0.
    item->bound = !IsEmptyOwner(owner);
    if (item->bound && !OwnerAlive(owner, true)) return 0;
    item->owner = std::move(owner);
    item->name = std::move(name);
    item->fn = std::move(fn);
    item->interval = interval;
    item->realtime = realtime;
    return impl_->Add(std::move(item), delay);
}

void Scheduler::Cancel(uint64_t id) {
    // Wake-ups are skipped, as a waiting routine would stay suspended without one; routines end
    // through Stop instead.
    for (auto& i : impl_->items)
        if (i->id == id && !i->isResume) i->dead = true;
    impl_->Sweep();
}

void Scheduler::Cancel(const std::weak_ptr<NodeLife>& owner, std::string_view name) {
    for (auto& i : impl_->items)
        if (!i->isResume && i->name == name && SameOwner(i->owner, owner)) i->dead = true;
    impl_->Sweep();
}

void Scheduler::CancelAll(const std::weak_ptr<NodeLife>& owner) {
    for (auto& i : impl_->items)
        if (!i->isResume && SameOwner(i->owner, owner)) i->dead = true;
    impl_->Sweep();
}

bool Scheduler::IsInvoking(const std::weak_ptr<NodeLife>& owner, std::string_view name) const {
    for (const auto& i : impl_->items)
        if (!i->dead && !i->isResume && i->name == name && SameOwner(i->owner, owner)) return true;
    return false;
}

RoutineHandle Scheduler::Start(std::weak_ptr<NodeLife> owner, Routine routine) {
    if (!routine.Valid()) return {};
    const bool bound = !IsEmptyOwner(owner);
    if (bound && !OwnerAlive(owner, true)) return {};  // dropping `routine` frees its frame
    auto top = routine.Release();
    const uint64_t id = impl_->nextId++;
    top.promise().id = id;
    Impl::RoutineRec rec;
    rec.owner = std::move(owner);
    rec.bound = bound;
    rec.top = top;
    // The record must exist before the first step, since a wait in that step looks up its owner
    // through ResumeAfter. A routine without waits is finished and freed before Start returns, so
    // its handle already reads as not running.
    impl_->routines.emplace_back(id, std::move(rec));
    impl_->RunStep(id, top);
    return RoutineHandle{id};
}

void Scheduler::Stop(RoutineHandle handle) {
    if (handle.Valid()) impl_->RequestStop(handle.id);
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    if (!handle.Valid()) return false;
    Impl::RoutineRec* rec = impl_->FindRoutine(handle.id);
    return rec != nullptr && !rec->stopRequested && rec->top && !rec->top.done();
}

void Scheduler::StopAll(const std::weak_ptr<NodeLife>& owner) {
    // Ids are collected first because RequestStop may erase from routines, which would break a
    // loop over it.
    std::vector<uint64_t> ids;
    for (auto& [id, rec] : impl_->routines)
        if (SameOwner(rec.owner, owner)) ids.push_back(id);
    for (uint64_t id : ids) impl_->RequestStop(id);
}

void Scheduler::ResumeAfter(std::coroutine_handle<> h, float seconds, bool realtime) {
    auto item = std::make_unique<Impl::Item>();
    item->isResume = true;
    item->handle = h;
    item->realtime = realtime;
    // The innermost running step is the one suspending. A nested routine's wait is booked on its
    // top routine, while h stays the nested frame, so resuming continues at the wait itself.
    item->routineId = impl_->executing.empty() ? 0 : impl_->executing.back();
    if (item->routineId != 0) {
        Impl::RoutineRec* rec = impl_->FindRoutine(item->routineId);
        if (rec != nullptr) {
            item->owner = rec->owner;
            item->bound = rec->bound;
        }
    }
    impl_->Add(std::move(item), seconds);
}

void Scheduler::Update() {
    Impl& m = *impl_;
    if (m.updating) return;
    m.updating = true;
    Time& t = m.time;
    const double gameTarget = t.Now();
    const double realTarget = t.RealNow();
    // The first Update of a frame opens a window from the previous Update's end; later ones in
    // that frame keep it.
    if (m.windowFrame != t.FrameCount()) {
        m.windowFrame = t.FrameCount();
        m.gameWindowStart = m.gameMark;
        m.realWindowStart = m.realMark;
    }
    // Keeps the span from going negative if the clock reads earlier than the window start.
    const double gameStart = std::min(m.gameWindowStart, gameTarget);
    const double realStart = std::min(m.realWindowStart, realTarget);
    const double gameSpan = gameTarget - gameStart;
    const double realSpan = realTarget - realStart;
    const uint64_t frame = t.FrameCount();

    // Where in this step an item falls, as a fraction, so that game-time and
    // real-time items interleave in the order they actually fell due.
    auto fraction = [&](const Impl::Item& i) {
        const double start = i.realtime ? realStart : gameStart;
        const double span = i.realtime ? realSpan : gameSpan;
        if (span <= 0.0) return 0.0;
        return std::clamp((i.due - start) / span, 0.0, 1.0);
    };

    // Bounds one Update, so calls that keep making due work, such as a tiny interval, cannot loop
    // forever. What remains waits in the list for another Update.
    constexpr int kMaxFirings = 1'000'000;
    for (int guard = 0; guard < kMaxFirings; ++guard) {
        // Searches the whole list again for each firing, because the last callback may have added,
        // cancelled or rescheduled items.
        Impl::Item* next = nullptr;
        double nextFrac = 0.0;
        for (auto& up : m.items) {
            Impl::Item& i = *up;
            if (i.dead || i.notBeforeFrame > frame) continue;
            const double target = i.realtime ? realTarget : gameTarget;
            if (i.due > target + kEpsilon) continue;
            const double f = fraction(i);
            if (next == nullptr || f < nextFrac || (f == nextFrac && i.seq < next->seq)) {
                next = &i;
                nextFrac = f;
            }
        }
        if (next == nullptr) break;

        Impl::Item& i = *next;
        // The item's own clock gets its due time, the other the same fraction of its span. With
        // game time going from 10.0 to 10.5 and real time from 20 to 21, a game item due at 10.2
        // has fraction 0.4, so real time reads 20.4.
        if (i.realtime)
            t.SetNowForCallback(gameStart + nextFrac * gameSpan, std::max(i.due, realStart));
        else
            t.SetNowForCallback(std::max(i.due, gameStart), realStart + nextFrac * realSpan);

        // Checked at firing time, as an earlier callback in this pass may have destroyed the
        // owner. A routine that lost its owner is stopped, which frees its frames.
        if (!OwnerAlive(i.owner, i.bound)) {
            i.dead = true;
            if (i.isResume && i.routineId != 0) m.RequestStop(i.routineId);
            continue;
        }

        if (i.isResume) {
            i.dead = true;
            const uint64_t rid = i.routineId;
            auto h = i.handle;
            if (rid != 0) {
                Impl::RoutineRec* rec = m.FindRoutine(rid);
                if (rec == nullptr || rec->stopRequested) continue;
            }
            m.RunStep(rid, h);
            continue;
        }

        // Reschedule (or retire) before calling, so that a cancel from inside
        // the callback sees the right state.
        // A one-shot item is retired now, so its call moves out instead of
        // being copied (the copy allocates for any sizeable capture).
        std::function<void()> fn = i.interval == 0.0 ? std::move(i.fn) : i.fn;
        // Adding to due rather than to the frame's end avoids drift, and several firings fit in
        // one step: delay and interval of 0.25 from time 0 fire at 0.25, 0.5, 0.75 and 1.0 in a
        // one-second step. The new seq puts it behind items already waiting for the same moment.
        if (i.interval > 0.0) {
            i.due += i.interval;
            i.seq = m.nextSeq++;
        } else if (i.interval < 0.0) {
            // Held until the next frame; otherwise it would be due again at once and fire until
            // the limit.
            i.due = t.Now();
            i.notBeforeFrame = frame + 1;
            i.seq = m.nextSeq++;
        } else {
            i.dead = true;
        }
        fn();
    }

    // Callbacks saw earlier times, so the clock returns to the frame's end before other code reads
    // it.
    t.SetNowForCallback(gameTarget, realTarget);
    m.gameMark = gameTarget;
    m.realMark = realTarget;
    m.updating = false;
    m.Sweep();
}

std::optional<double> Scheduler::NextDueIn() const {
    std::optional<double> best;
    const Time& t = impl_->time;
    for (const auto& up : impl_->items) {
        const Impl::Item& i = *up;
        if (i.dead) continue;
        double in;
        // Such an item waits for a frame, not for time, so it counts as due at once.
        if (i.notBeforeFrame > t.FrameCount())
            in = 0.0;
        else
            in = std::max(0.0, i.due - (i.realtime ? t.RealNow() : t.Now()));
        if (!best || in < *best) best = in;
    }
    return best;
}

bool Scheduler::HasDue() const {
    const Time& t = impl_->time;
    for (const auto& up : impl_->items) {
        const Impl::Item& i = *up;
        if (i.dead || i.notBeforeFrame > t.FrameCount()) continue;
        // Same frame hold and tolerance as in Update, so both agree on what is due.
        if (i.due <= (i.realtime ? t.RealNow() : t.Now()) + kEpsilon) return true;
    }
    return false;
}

size_t Scheduler::PendingCount() const {
    // Routine waits count too; a one-shot call does not count while it runs, being already dead.
    size_t n = 0;
    for (const auto& i : impl_->items)
        if (!i->dead) ++n;
    return n;
}

// ---- RoutineHandle ----------------------------------------------------------

bool RoutineHandle::IsRunning() const {
    auto* s = Scheduler::TryInstance();
    return s != nullptr && s->IsRunning(*this);
}

void RoutineHandle::Stop() {
    if (auto* s = Scheduler::TryInstance()) s->Stop(*this);
    // Clears only this copy of the handle; other copies learn of the stop by looking up the id.
    id = 0;
}

}  // namespace pellino::engine
