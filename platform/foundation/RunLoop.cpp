/*
 * A per-thread event loop: each thread gets its own RunLoop on first use of current(), owned by a
 * thread-local holder and listed in a global registry, and one loop is the main loop. Every run
 * call pushes a Frame and repeats pass(), which snapshots the fd sources and the wake eventfd
 * under the loop's mutex, polls with a time-out taken from the next timer, then runs fd callbacks,
 * queued tasks and due timers in that order, checking the frame's stop flag between steps. Other
 * threads hand in work with perform, addTimer and the fd-source calls, which change the shared
 * lists under the mutex and write the eventfd to break the poll. A Timer shares its State (valid
 * flag, fire date, owning loop) with the loop; invalidated timers are only removed at the next
 * pass, and under a manual Clock runUntil jumps virtual time to the next timer instead of
 * sleeping.
 */
#include "platform/foundation/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/Log.h"

namespace foundation {

// Gives the helpers in this file the private parts of RunLoop and Timer: the loop's Impl, the
// timer's State and its callback.
struct RunLoopAccess {
  static RunLoop::Impl& impl(const RunLoop& loop) { return *loop.impl_; }
  static Timer::State& state(const Timer& timer) { return *timer.state_; }
  static const Timer::Callback& callback(const Timer& timer) { return timer.callback_; }
};

namespace {

// The kernel thread id, looked up once per thread; the process's first thread has an id equal to
// the pid.
pid_t currentTid() {
  thread_local pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
  return tid;
}

// A timer added for the common modes fires in the default and the tracking mode; one added for the
// default mode does not fire while the loop runs in tracking mode.
bool modeMatches(const RunLoopMode& timerMode, const RunLoopMode& running) {
  if (timerMode == running) return true;
  return timerMode == kCommonRunLoopModes &&
         (running == kDefaultRunLoopMode || running == kTrackingRunLoopMode);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timer

struct Timer::Private {};

struct Timer::State {
  // Atomic so any thread can test or clear it without the mutex; fireDate and loop are read and
  // written under `mutex`.
  std::atomic<bool> valid{true};
  bool firing = false;  // owning loop's thread only: no re-entry from a nested run
  mutable std::mutex mutex;
  TimeInterval fireDate = 0;
  // Weak, so a timer does not keep its loop alive; set by addTimer and used to wake the loop.
  std::weak_ptr<RunLoop> loop;
};

// A negative interval is clamped to 0, and the first fire date is one interval from now.
Timer::Timer(const Private&, TimeInterval interval, bool repeats, Callback callback)
    : interval_(interval > 0 ? interval : 0),
      repeats_(repeats),
      callback_(std::move(callback)),
      state_(std::make_unique<State>()) {
  state_->fireDate = Clock::now() + interval_;
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::create(TimeInterval interval, bool repeats, Callback callback) {
  // A repeating timer with no interval would fire on every pass and starve the loop.
  if (repeats && interval < 0.0001) interval = 0.0001;
  // Private is a tag only this class can make, so timers come only from create, as shared_ptrs.
  return std::make_shared<Timer>(Private{}, interval, repeats, std::move(callback));
}

std::shared_ptr<Timer> Timer::schedule(TimeInterval interval, bool repeats, Callback callback,
                                       const RunLoopMode& mode) {
  auto timer = create(interval, repeats, std::move(callback));
  // Scheduled on the calling thread's loop, which is made on first use.
  RunLoop::current()->addTimer(timer, mode);
  return timer;
}

void Timer::invalidate() {
  // exchange makes only the first call do the work; later calls return at once.
  if (!state_->valid.exchange(false)) return;
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The loop is read under the timer's mutex because addTimer writes it under the same mutex.
    loop = state_->loop.lock();
  }
  // Lets the loop drop its reference (and the callback) on its next pass.
  if (loop && !loop->isCurrent()) loop->wakeUp();
}

bool Timer::isValid() const {
  return state_->valid.load();
}

// Fires the timer by hand without touching its fire date. `keep` holds the timer alive through a
// callback that drops the last other reference; a one-shot timer is invalid before its callback
// runs, so the callback sees it as spent.
void Timer::fire() {
  if (!isValid()) return;
  auto keep = shared_from_this();
  if (!repeats_) invalidate();
  if (callback_) callback_(*this);
}

TimeInterval Timer::fireDate() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->fireDate;
}

// Wakes the owning loop so its next poll uses a time-out taken from the new date.
void Timer::setFireDate(TimeInterval date) {
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->fireDate = date;
    loop = state_->loop.lock();
  }
  if (loop) loop->wakeUp();
}

// ---------------------------------------------------------------------------------------------
// RunLoop internals

struct RunLoop::Impl {
  // Thread id of the thread this loop belongs to; isCurrent compares against it.
  pid_t owner = 0;
  // Eventfd used only to break the poll; -1 when it could not be made, and wake() then does
  // nothing.
  int wakeFd = -1;
  // Handed to timers in addTimer, so they refer to the loop without owning it.
  std::weak_ptr<RunLoop> self;
  // Cleared when the owning thread ends; perform, addTimer and addFdSource then refuse new work.
  std::atomic<bool> alive{true};
  std::atomic<TimeInterval> performBudget{RunLoop::kDefaultPerformBudget};

  struct TimerEntry {
    std::shared_ptr<Timer> timer;
    RunLoopMode mode;
  };
  struct Source {
    int fd;
    unsigned events;
    std::shared_ptr<FdCallback> callback;
  };
  struct Frame {
    RunLoopMode mode;
    bool stopped = false;  // guarded by mutex: stop() may come from any thread
  };

  mutable std::mutex mutex;
  std::deque<Task> performs;
  std::vector<TimerEntry> timers;
  std::map<SourceId, Source> sources;
  // Starts at 1 so 0 can mean a failed addFdSource and the wake fd's slot in pass().
  SourceId nextSourceId = 1;
  // The stack of nested run calls on this thread; stop() marks only the innermost one.
  std::vector<std::shared_ptr<Frame>> frames;

  ~Impl() {
    if (wakeFd >= 0) ::close(wakeFd);
  }

  // Adds 1 to the eventfd counter, which makes the fd readable until drainWake reads it.
  void wake() const {
    if (wakeFd < 0) return;
    std::uint64_t one = 1;
    ssize_t n = ::write(wakeFd, &one, sizeof one);
    (void)n;  // EAGAIN means the counter is already non-zero: the loop will wake anyway
  }

  // Reading resets the counter to zero, so the next poll waits again instead of returning at once.
  void drainWake() const {
    std::uint64_t value;
    ssize_t n = ::read(wakeFd, &value, sizeof value);
    (void)n;
  }

  bool stopped(const Frame& frame) const {
    std::lock_guard<std::mutex> lock(mutex);
    return frame.stopped;
  }

  // Earliest fire date of a valid, idle timer of `mode`; +inf when none.
  TimeInterval nextTimerDate(const RunLoopMode& mode) const {
    // Timers already firing are skipped, so a nested run inside a timer's callback does not see
    // that timer as due and spin. The loop mutex is held while fireDate() takes each timer's
    // mutex; no code here takes them in the other order.
    TimeInterval next = INFINITY;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& e : timers) {
      auto& st = RunLoopAccess::state(*e.timer);
      if (!st.valid.load() || st.firing || !modeMatches(e.mode, mode)) continue;
      next = std::min(next, e.timer->fireDate());
    }
    return next;
  }

  // Drops invalidated timers; the caller destroys them after the lock is released, since a
  // callback's captures may call back into the loop when destroyed. The others keep their order:
  // timers due at the same date fire in the order they were scheduled.
  void purgeTimersLocked(std::vector<TimerEntry>& dead) {
    // Stable, so the timers left keep the order they were added in.
    auto it = std::stable_partition(timers.begin(), timers.end(), [](const TimerEntry& e) {
      return RunLoopAccess::state(*e.timer).valid.load();
    });
    std::move(it, timers.end(), std::back_inserter(dead));
    timers.erase(it, timers.end());
  }

  bool pass(const RunLoopMode& mode, TimeInterval wait, const Frame& frame);
  bool runSources(const std::vector<pollfd>& fds, const std::vector<SourceId>& ids,
                  const Frame& frame);
  bool runPerforms(const Frame& frame);
  bool runTimers(const RunLoopMode& mode, const Frame& frame);
};

bool RunLoop::Impl::pass(const RunLoopMode& mode, TimeInterval wait, const Frame& frame) {
  const bool manual = Clock::isManual();
  std::vector<pollfd> fds;
  std::vector<SourceId> ids;
  std::vector<TimerEntry> dead;
  bool pending;
  {
    std::lock_guard<std::mutex> lock(mutex);
    purgeTimersLocked(dead);
    // Queued tasks or a stop already asked for make the poll return at once.
    pending = !performs.empty() || frame.stopped;
    // The wake fd sits at index 0 with a placeholder id of 0, so fds[i] and ids[i] line up for the
    // sources.
    fds.push_back({wakeFd, POLLIN, 0});
    ids.push_back(0);
    for (const auto& [id, src] : sources) {
      short events = 0;
      if (src.events & kFdReadable) events |= POLLIN;
      if (src.events & kFdWritable) events |= POLLOUT;
      // A source whose events were set to none is not polled until updateFdSource enables it
      // again.
      if (!events) continue;
      fds.push_back({src.fd, events, 0});
      ids.push_back(id);
    }
  }
  // The purged timers and their callbacks are destroyed here, after the lock is released.
  dead.clear();

  const TimeInterval now = Clock::now();
  const TimeInterval next = nextTimerDate(mode);
  if (next <= now) pending = true;
  int timeoutMs = 0;
  if (!pending) {
    TimeInterval w = wait;
    // A negative wait means no limit. Under the real clock the wait is cut to the next timer: wait
    // -1 with a timer 0.25 s away gives 250 ms; wait 2 with a timer 0.0004 s away gives ceil(0.4)
    // = 1 ms. Under the manual clock the timers do not shorten the wait, since virtual time does
    // not pass while polling.
    if (!manual && std::isfinite(next)) w = w < 0 ? next - now : std::min(w, next - now);
    // Waits are capped at one day, so the milliseconds fit an int.
    timeoutMs = w < 0 ? -1 : static_cast<int>(std::ceil(std::min(w, 86400.0) * 1000));
  }
  int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  if (ready < 0) {
    if (errno != EINTR) logError("RunLoop: poll failed (errno %d)", errno);
    // After a failed poll no fd counts as ready, but tasks and timers still run on this pass.
    for (auto& p : fds) p.revents = 0;
  }
  if (fds[0].revents) drainWake();

  // Fd callbacks first, then tasks, then timers; a stop asked for by any of them ends the pass at
  // the next check.
  bool handled = runSources(fds, ids, frame);
  if (stopped(frame)) return handled;
  handled |= runPerforms(frame);
  if (stopped(frame)) return handled;
  handled |= runTimers(mode, frame);
  return handled;
}

bool RunLoop::Impl::runSources(const std::vector<pollfd>& fds, const std::vector<SourceId>& ids,
                               const Frame& frame) {
  bool handled = false;
  // Index 0 is the wake fd, already drained.
  for (size_t i = 1; i < fds.size(); ++i) {
    short re = fds[i].revents;
    if (!re) continue;
    unsigned events = 0;
    if (re & (POLLIN | POLLPRI)) events |= kFdReadable;
    if (re & POLLOUT) events |= kFdWritable;
    // An error or hang-up also counts as readable, so a reader's own read sees the end of file or
    // the error.
    if (re & (POLLERR | POLLHUP | POLLNVAL)) events |= kFdError | kFdReadable;
    std::shared_ptr<FdCallback> callback;
    int fd;
    {
      // Looked up again: a callback earlier in this pass may have removed or changed it.
      std::lock_guard<std::mutex> lock(mutex);
      auto it = sources.find(ids[i]);
      if (it == sources.end()) continue;
      unsigned wanted = it->second.events;
      // Readiness the source no longer wants is masked out; an error is delivered in full.
      if (!(events & kFdError)) events &= wanted;
      if (!events || !wanted) continue;
      // The callback is copied, so removeFdSource from inside it does not destroy the function
      // while it runs.
      callback = it->second.callback;
      fd = it->second.fd;
    }
    if (*callback) (*callback)(fd, events);
    handled = true;
    if (stopped(frame)) break;
  }
  return handled;
}

bool RunLoop::Impl::runPerforms(const Frame& frame) {
  size_t count;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Only the tasks queued before this point run on this pass; tasks they queue wait for the
    // next, so a task that queues itself cannot starve fd sources and timers.
    count = performs.size();
  }
  // One at a time from the shared queue, so a nested run inside a task continues in order.
  bool handled = false;
  const TimeInterval budget = performBudget.load();
  const auto start = std::chrono::steady_clock::now();
  for (size_t k = 0; k < count; ++k) {
    // The first task always runs. With a budget of 0.01 s, tasks run until 10 ms have passed; the
    // rest stay queued, and the next pass polls without waiting.
    if (k > 0 && budget > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= budget)
      break;
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (performs.empty()) break;
      task = std::move(performs.front());
      performs.pop_front();
    }
    if (task) task();
    // The task and its captures are destroyed before the stop check and outside the lock.
    task = nullptr;
    handled = true;
    if (stopped(frame)) break;
  }
  return handled;
}

bool RunLoop::Impl::runTimers(const RunLoopMode& mode, const Frame& frame) {
  const TimeInterval now = Clock::now();
  std::vector<std::shared_ptr<Timer>> due;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& e : timers) {
      auto& st = RunLoopAccess::state(*e.timer);
      if (!st.valid.load() || st.firing || !modeMatches(e.mode, mode)) continue;
      if (e.timer->fireDate() > now) continue;
      // A timer added in two modes that both match is fired only once.
      if (std::find(due.begin(), due.end(), e.timer) == due.end()) due.push_back(e.timer);
    }
  }
  // Earliest first; timers due at the same date keep the order they were added in.
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a->fireDate() < b->fireDate(); });
  bool handled = false;
  for (auto& timer : due) {
    auto& st = RunLoopAccess::state(*timer);
    if (!st.valid.load() || st.firing) continue;  // an earlier callback invalidated it
    if (timer->repeats()) {
      // Next fire on the original grid; fires missed while the loop was busy are skipped.
      std::lock_guard<std::mutex> lock(st.mutex);
      TimeInterval step = timer->interval();
      // With fireDate 10, an interval of 1 and now 13.4, k = floor(3.4) + 1 = 4 and the next fire
      // is 14; the missed fires at 11 to 13 are skipped. The date moves before the callback runs,
      // so a setFireDate from the callback wins.
      TimeInterval k = std::floor((now - st.fireDate) / step) + 1;
      st.fireDate += k * step;
    }
    // While set, a nested run inside this callback neither counts nor fires this timer.
    st.firing = true;
    const auto& callback = RunLoopAccess::callback(*timer);
    if (callback) callback(*timer);
    st.firing = false;
    // A one-shot timer is marked invalid after its callback and dropped from the list on the next
    // pass.
    if (!timer->repeats()) timer->invalidate();
    handled = true;
    if (stopped(frame)) break;
  }
  return handled;
}

namespace {

// Guards the registry, the main slot and every loop creation.
std::mutex g_registryMutex;
std::vector<std::weak_ptr<RunLoop>>& registry() {
  // Never destroyed, like the main slot.
  static auto* loops = new std::vector<std::weak_ptr<RunLoop>>;
  return *loops;
}
// Set by setAsMain.
std::atomic<pid_t> g_mainTid{0};  // 0: the process's first thread
std::shared_ptr<RunLoop>& mainSlot() {
  // Never destroyed: loops may be touched by threads still winding down at exit.
  static auto* slot = new std::shared_ptr<RunLoop>;
  return *slot;
}

pid_t mainTid() {
  pid_t t = g_mainTid.load();
  return t ? t : ::getpid();
}

// Callers hold g_registryMutex. A failed eventfd is logged and the loop is still made, but other
// threads then cannot wake it.
std::shared_ptr<RunLoop> makeLoopLocked(pid_t owner) {
  auto impl = std::make_unique<RunLoop::Impl>();
  impl->owner = owner;
  impl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wakeFd < 0) logError("RunLoop: eventfd failed (errno %d)", errno);
  RunLoop::Impl* raw = impl.get();
  auto loop = std::make_shared<RunLoop>(std::move(impl));
  // Set only after make_shared, since the weak reference needs the shared_ptr that owns the loop.
  raw->self = loop;
  auto& loops = registry();
  // Registry entries of loops already destroyed are pruned each time a loop is made.
  loops.erase(std::remove_if(loops.begin(), loops.end(), [](auto& w) { return w.expired(); }),
              loops.end());
  loops.push_back(loop);
  return loop;
}

// Owns the calling thread's loop. At thread exit it marks the loop dead and drops what it
// holds, so the callbacks' captures are destroyed on their own thread.
struct LoopHolder {
  std::shared_ptr<RunLoop> loop;
  // The loop may outlive its thread through other references, such as the main slot. It is marked
  // dead under the same mutex that perform takes, so a task is either refused or taken here; what
  // is taken is destroyed as this destructor returns, on the ending thread and outside the lock.
  ~LoopHolder() {
    if (!loop) return;
    auto& impl = RunLoopAccess::impl(*loop);
    std::deque<RunLoop::Task> performs;
    std::vector<RunLoop::Impl::TimerEntry> timers;
    std::map<RunLoop::SourceId, RunLoop::Impl::Source> sources;
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      impl.alive.store(false);
      performs.swap(impl.performs);
      timers.swap(impl.timers);
      sources.swap(impl.sources);
    }
    // Invalidated, so anyone holding one of these timers sees it as spent.
    for (auto& e : timers) e.timer->invalidate();
  }
};
thread_local LoopHolder t_holder;

}  // namespace

namespace {

// Strong references are taken under the registry lock, so each loop is woken after the lock is
// released.
std::vector<std::shared_ptr<RunLoop>> liveLoops() {
  std::vector<std::shared_ptr<RunLoop>> loops;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  for (auto& w : registry())
    if (auto l = w.lock()) loops.push_back(std::move(l));
  return loops;
}

}  // namespace

void wakeAllRunLoops() {
  for (auto& l : liveLoops()) l->wakeUp();
}

void wakeRunLoopsDueBy(TimeInterval now) {
  // A loop waits in poll() without a time-out under the manual clock: it is woken when one of
  // its timers has come due, as the real clock's time-out would. A loop with none has nothing to
  // do on a pass, and the calling thread's own loop looks at its timers on its next pass: waking
  // either only costs a system call and a switch to a thread that sleeps again (a tenth of a
  // headless client's time when every step of the clock woke every loop).
  for (auto& l : liveLoops()) {
    // Reached only when the manual clock steps.
    if (l->isCurrent()) continue;
    auto& impl = RunLoopAccess::impl(*l);
    bool due = false;
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      for (const auto& e : impl.timers) {
        if (!RunLoopAccess::state(*e.timer).valid.load()) continue;
        // fireDate() takes the timer's own mutex inside the loop mutex, the same order as
        // nextTimerDate.
        if (e.timer->fireDate() <= now) {
          due = true;
          break;
        }
      }
    }
    if (due) l->wakeUp();
  }
}

// ---------------------------------------------------------------------------------------------
// RunLoop

RunLoop::RunLoop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RunLoop::~RunLoop() = default;

// The fast path needs no lock once this thread has its loop. On the main thread, current() and
// main() return the same loop.
std::shared_ptr<RunLoop> RunLoop::current() {
  if (t_holder.loop) return t_holder.loop;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  pid_t me = currentTid();
  if (me == mainTid()) {
    if (!mainSlot()) mainSlot() = makeLoopLocked(me);
    t_holder.loop = mainSlot();
  } else {
    t_holder.loop = makeLoopLocked(me);
  }
  return t_holder.loop;
}

// Another thread may make the main loop first; its owner is still the main thread's id.
std::shared_ptr<RunLoop> RunLoop::main() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (!mainSlot()) mainSlot() = makeLoopLocked(mainTid());
  return mainSlot();
}

// current() runs before the lock is taken because it takes the same non-recursive lock when it has
// to make a loop.
void RunLoop::setAsMain() {
  auto loop = current();
  std::lock_guard<std::mutex> lock(g_registryMutex);
  g_mainTid.store(currentTid());
  mainSlot() = loop;
}

bool RunLoop::isMainThread() {
  return currentTid() == mainTid();
}

bool RunLoop::isCurrent() const {
  return impl_->owner == currentTid();
}
bool RunLoop::isAlive() const {
  return impl_->alive.load();
}

bool RunLoop::assertInLoopThread(const char* where) const {
  if (isCurrent()) return true;
  logError("%s: called on thread %d, not on its run loop's thread %d", where ? where : "?",
           static_cast<int>(currentTid()), static_cast<int>(impl_->owner));
  return false;
}

namespace {

// Pushes a run frame for the duration of one run call.
class FrameScope {
 public:
  FrameScope(RunLoop::Impl& impl, const RunLoopMode& mode)
      : impl_(impl), frame_(std::make_shared<RunLoop::Impl::Frame>()) {
    frame_->mode = mode;
    std::lock_guard<std::mutex> lock(impl_.mutex);
    impl_.frames.push_back(frame_);
  }
  ~FrameScope() {
    std::lock_guard<std::mutex> lock(impl_.mutex);
    auto& f = impl_.frames;
    f.erase(std::remove(f.begin(), f.end(), frame_), f.end());
  }
  const RunLoop::Impl::Frame& frame() const { return *frame_; }

 private:
  RunLoop::Impl& impl_;
  std::shared_ptr<RunLoop::Impl::Frame> frame_;
};

// Run calls work only on the loop's own thread; from any other they log and return at once.
bool checkOwner(const RunLoop& loop, const char* what) {
  if (loop.isCurrent()) return true;
  logError("RunLoop::%s called from another thread than the loop's own", what);
  return false;
}

}  // namespace

// A wait of -1 lets each pass block until a source, task, wake-up or timer; the run ends only when
// its frame is stopped or the thread has ended.
void RunLoop::run(const RunLoopMode& mode) {
  if (!checkOwner(*this, "run")) return;
  FrameScope scope(*impl_, mode);
  while (!impl_->stopped(scope.frame()) && isAlive()) impl_->pass(mode, -1, scope.frame());
}

void RunLoop::runUntil(TimeInterval deadline, const RunLoopMode& mode) {
  if (!checkOwner(*this, "runUntil")) return;
  FrameScope scope(*impl_, mode);
  for (;;) {
    if (impl_->stopped(scope.frame()) || !isAlive()) return;
    bool manual = Clock::isManual();
    TimeInterval now = Clock::now();
    // Under the manual clock each pass polls without waiting. With now 5, a timer at 7 and a
    // deadline of 10, a pass that handled nothing jumps the clock to 7, and the next pass fires
    // the timer.
    bool handled = impl_->pass(mode, manual ? 0 : std::max(0.0, deadline - now), scope.frame());
    if (impl_->stopped(scope.frame())) return;
    now = Clock::now();
    // The clock is read again after the pass, because a callback or the jump below may have moved
    // it.
    if (now >= deadline) return;
    // Virtual time: nothing to do now, so jump to the next timer instead of sleeping.
    if (manual && !handled) Clock::advanceTo(std::min(impl_->nextTimerDate(mode), deadline));
  }
}

void RunLoop::runFor(TimeInterval seconds, const RunLoopMode& mode) {
  runUntil(Clock::now() + seconds, mode);
}

bool RunLoop::runUntilCondition(const std::function<bool()>& done, TimeInterval timeout,
                                const RunLoopMode& mode) {
  // From another thread nothing runs; the result is just the condition as it stands.
  if (!checkOwner(*this, "runUntilCondition")) return done();
  using namespace std::chrono;
  // The time-out is in real time from the steady clock, whether or not the manual clock is in use.
  auto end = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(timeout));
  FrameScope scope(*impl_, mode);
  while (!done()) {
    if (impl_->stopped(scope.frame()) || !isAlive()) break;
    double remaining = duration<double>(end - steady_clock::now()).count();
    if (remaining <= 0) break;
    // Short slices: the condition may be changed by another thread without waking the loop.
    impl_->pass(mode, std::min(remaining, 0.005), scope.frame());
  }
  return done();
}

// Returns true as soon as a pass handled something. A time-out of 0 gives a single pass that does
// not wait; false means it timed out, was stopped or the thread ended.
bool RunLoop::runOnce(const RunLoopMode& mode, TimeInterval timeout) {
  if (!checkOwner(*this, "runOnce")) return false;
  using namespace std::chrono;
  auto end = steady_clock::now() +
             duration_cast<steady_clock::duration>(duration<double>(std::max(0.0, timeout)));
  FrameScope scope(*impl_, mode);
  for (;;) {
    double remaining = std::max(0.0, duration<double>(end - steady_clock::now()).count());
    // A bare wake-up (clock change, stale wake) handles nothing: keep waiting.
    if (impl_->pass(mode, remaining, scope.frame())) return true;
    if (remaining <= 0 || impl_->stopped(scope.frame()) || !isAlive()) return false;
  }
}

// Only the innermost run ends; outer runs carry on. With no run in progress the call does nothing.
void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->frames.empty()) return;
    impl_->frames.back()->stopped = true;
  }
  impl_->wake();
}

// An empty mode when the loop is not running.
RunLoopMode RunLoop::currentMode() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->frames.empty() ? RunLoopMode() : impl_->frames.back()->mode;
}

bool RunLoop::isRunning() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return !impl_->frames.empty();
}

// Returns false when the loop's thread has ended. A task queued from the loop's own thread needs
// no wake-up: the next pass sees it before polling.
bool RunLoop::perform(Task task) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->alive.load()) {
      logVerbose("RunLoop: perform dropped, the loop's thread has ended");
      return false;
    }
    impl_->performs.push_back(std::move(task));
  }
  if (!isCurrent()) impl_->wake();
  return true;
}

// Zero or less removes the budget, so each pass runs every task queued before it.
void RunLoop::setPerformBudget(TimeInterval seconds) {
  impl_->performBudget.store(seconds > 0 ? seconds : 0);
}

TimeInterval RunLoop::performBudget() const {
  return impl_->performBudget.load();
}

size_t RunLoop::pendingPerformCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->performs.size();
}

size_t RunLoop::validTimerCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<size_t>(std::count_if(impl_->timers.begin(), impl_->timers.end(),
                                           [](const Impl::TimerEntry& e) {
                                             return RunLoopAccess::state(*e.timer).valid.load();
                                           }));
}

// A one-shot timer that runs the task; invalidating the returned timer cancels it.
std::shared_ptr<Timer> RunLoop::performAfter(TimeInterval delay, Task task,
                                             const RunLoopMode& mode) {
  auto timer = Timer::create(delay, false, [task = std::move(task)](Timer&) mutable { task(); });
  addTimer(timer, mode);
  return timer;
}

// A timer belongs to the first loop it is added to; adding it to another one is logged and
// ignored. It may be added here again under another mode, but the same mode twice adds it once.
void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, const RunLoopMode& mode) {
  if (!timer) return;
  auto& st = RunLoopAccess::state(*timer);
  {
    std::lock_guard<std::mutex> timerLock(st.mutex);
    auto owner = st.loop.lock();
    if (owner && owner.get() != this) {
      logError("RunLoop: a timer can be added to one run loop only");
      return;
    }
    st.loop = impl_->self;
  }
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A timer already invalid, or a loop whose thread has ended, is not listed.
    if (!impl_->alive.load() || !st.valid.load()) return;
    for (const auto& e : impl_->timers)
      if (e.timer == timer && e.mode == mode) return;
    impl_->timers.push_back({timer, mode});
  }
  if (!isCurrent()) impl_->wake();
}

// Returns 0 for a bad fd or a loop whose thread has ended. Only the readable and writable bits are
// kept; errors are delivered whatever was asked for.
RunLoop::SourceId RunLoop::addFdSource(int fd, unsigned events, FdCallback callback) {
  if (fd < 0) {
    logError("RunLoop::addFdSource: bad fd %d", fd);
    return 0;
  }
  SourceId id;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->alive.load()) return 0;
    id = impl_->nextSourceId++;
    impl_->sources[id] = {fd, events & (kFdReadable | kFdWritable),
                          std::make_shared<FdCallback>(std::move(callback))};
  }
  if (!isCurrent()) impl_->wake();
  return id;
}

// Setting no events pauses the source without removing it; an unknown id is ignored.
void RunLoop::updateFdSource(SourceId id, unsigned events) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->sources.find(id);
    if (it == impl_->sources.end()) return;
    it->second.events = events & (kFdReadable | kFdWritable);
  }
  if (!isCurrent()) impl_->wake();
}

void RunLoop::removeFdSource(SourceId id) {
  // Moved out under the lock, so a callback removed from another thread is destroyed here, not
  // under the mutex.
  std::shared_ptr<FdCallback> callback;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->sources.find(id);
    if (it == impl_->sources.end()) return;
    callback = std::move(it->second.callback);
    impl_->sources.erase(it);
  }
  if (!isCurrent()) impl_->wake();
}

void RunLoop::wakeUp() {
  impl_->wake();
}

// ---------------------------------------------------------------------------------------------
// Convenience

bool assertMainThread(const char* where) {
  if (RunLoop::isMainThread()) return true;
  logError("%s: called on thread %d, not on the main thread", where ? where : "?",
           static_cast<int>(currentTid()));
  return false;
}

bool performOnThread(RunLoop& loop, RunLoop::Task task) {
  return loop.perform(std::move(task));
}

// A null loop refuses the task.
bool performOnThread(const std::shared_ptr<RunLoop>& loop, RunLoop::Task task) {
  if (!loop) return false;
  return loop->perform(std::move(task));
}

namespace {

// Released when the queued task is destroyed, whether it ran or was dropped with a dead loop,
// so a waiting caller never hangs on a task that will not run.
struct MainWaiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;
  // Tells a task that ran from one destroyed unrun with a dead loop.
  bool ran = false;
};

// Not copyable, and shared by the queued task, so the waiter is released exactly once, when the
// last copy of the task is destroyed.
struct MainWaiterRelease {
  explicit MainWaiterRelease(std::shared_ptr<MainWaiter> w) : waiter(std::move(w)) {}
  MainWaiterRelease(const MainWaiterRelease&) = delete;
  MainWaiterRelease& operator=(const MainWaiterRelease&) = delete;
  std::shared_ptr<MainWaiter> waiter;
  ~MainWaiterRelease() {
    std::lock_guard<std::mutex> lock(waiter->mutex);
    waiter->finished = true;
    waiter->cv.notify_all();
  }
};

}  // namespace

bool performOnMain(RunLoop::Task task, bool wait) {
  // On the main thread the task runs at once and true is returned, whatever `wait` says.
  if (RunLoop::isMainThread()) {
    if (task) task();
    return true;
  }
  // Without waiting, the result only says whether the main loop took the task.
  if (!wait) return RunLoop::main()->perform(std::move(task));
  auto waiter = std::make_shared<MainWaiter>();
  auto release = std::make_shared<MainWaiterRelease>(waiter);
  RunLoop::main()->perform([task = std::move(task), release = std::move(release)] {
    if (task) task();
    std::lock_guard<std::mutex> lock(release->waiter->mutex);
    // Set only after the task returns, so `ran` means it ran to the end.
    release->waiter->ran = true;
  });
  std::unique_lock<std::mutex> lock(waiter->mutex);
  // Blocks until the main loop has run or dropped the task, so the main thread must not be waiting
  // on this caller meanwhile.
  waiter->cv.wait(lock, [&] { return waiter->finished; });
  return waiter->ran;
}

std::shared_ptr<Timer> performAfter(TimeInterval delay, RunLoop::Task task,
                                    const RunLoopMode& mode) {
  // Runs on the calling thread's loop, made on first use.
  return RunLoop::current()->performAfter(delay, std::move(task), mode);
}

}  // namespace foundation
