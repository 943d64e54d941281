#include "core/IndexSnapshot.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/DataRequest.h"
#include "core/InfoRequests.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

struct SnapshotState {
  std::mutex lock;
  IndexSnapshotTiming timing;
  bool awaited = false;  // a snapshot was asked and not answered yet
  uint16_t code = 0;     // the 14-bit serial of the latest ask; 0: none whose answer can come
  std::vector<uint16_t> earlier;  // earlier asks whose answers are still taken, oldest first
  uint64_t round = 0;    // bumped by every send, so a timer of an older one does nothing
  double retry = 0;
  double timeout = 0;    // the time-out of the ask under way; 0: the first
  int renewals = 0;
  std::shared_ptr<foundation::Timer> timer;
};

SnapshotState& Snapshot() {
  static SnapshotState* state = new SnapshotState;  // outlives every thread that reads
  return *state;
}

// Caller holds the lock.
void KeepEarlierLocked(SnapshotState& s, uint16_t serial) {
  if (serial == 0) return;
  std::erase(s.earlier, serial);
  s.earlier.push_back(serial);
  if (s.earlier.size() > static_cast<size_t>(kIndexSnapshotEarlierKept))
    s.earlier.erase(s.earlier.begin(), s.earlier.end() - kIndexSnapshotEarlierKept);
}

double TimeoutLocked(const SnapshotState& s) {
  return s.timeout > 0 ? s.timeout : s.timing.timeout;
}

void CancelLocked(SnapshotState& s) {
  if (s.timer) s.timer->invalidate();
  s.timer.reset();
}

// Runs on the main loop: the snapshot of `round` is asked again unless answered or replaced;
// `lapsed`: its time-out ran out (rather than the back-off after an error answer).
void AskAgain(uint64_t round, bool lapsed) {
  SnapshotState& s = Snapshot();
  double waiting = 0;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.round != round || !s.awaited) return;
    ++s.renewals;
    if (lapsed) {
      // Perhaps only slow: the next ask waits longer, and this one's answer is still taken.
      const IndexSnapshotTiming& t = s.timing;
      s.timeout = std::min(TimeoutLocked(s) * std::max(1.0, t.timeoutGrowth),
                           std::max(t.timeout, t.longestTimeout));
    }
    // Still waiting for its connection: the new one goes instead of it, and it is never answered.
    if (s.code != 0 && WithdrawQueuedRequest(s.code) == 0) KeepEarlierLocked(s, s.code);
    s.code = 0;
    waiting = TimeoutLocked(s);
  }
  foundation::logInfo("index snapshot: no answer, asking again (waiting %.1f s)", waiting);
  if (CDataRequest* request = GlobalDataRequest()) Request_DP(request);
}

// Caller holds the lock.
void ArmLocked(SnapshotState& s, double delay, bool lapse) {
  CancelLocked(s);
  auto loop = foundation::RunLoop::main();
  if (!loop) return;
  const uint64_t round = s.round;
  s.timer = loop->performAfter(delay, [round, lapse] { AskAgain(round, lapse); });
}

}  // namespace

void IndexSnapshot_Sent(uint16_t code) {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  const uint16_t serial = RequestSerial(code);
  ++s.round;
  // Every ask is the same question: the one it replaces may still be answered.
  if (s.awaited && s.code != serial) KeepEarlierLocked(s, s.code);
  // A code drawn again after the counter wrapped is the latest ask's now.
  std::erase(s.earlier, serial);
  s.code = serial;
  s.awaited = serial != 0;
  if (!s.awaited) {
    s.earlier.clear();
    CancelLocked(s);
    return;
  }
  ArmLocked(s, TimeoutLocked(s), true);
}

void IndexSnapshot_Reply(const PacketHeader& header) {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  // Pushes and other requests' answers of the same child type say nothing of the snapshot.
  if (!s.awaited || header.isPush() || header.RequestCode == 0) return;
  const bool latest = header.RequestCode == s.code;
  const auto earlier = std::find(s.earlier.begin(), s.earlier.end(), header.RequestCode);
  if (!latest && earlier == s.earlier.end()) return;
  if (!header.isError()) {
    s.awaited = false;
    s.code = 0;
    s.earlier.clear();
    s.retry = 0;
    s.timeout = 0;
    ++s.round;
    CancelLocked(s);
    return;
  }
  // An error answer: nothing more comes for that ask. An earlier one's leaves the latest waiting.
  if (!latest) {
    s.earlier.erase(earlier);
    return;
  }
  s.code = 0;
  s.retry = s.retry <= 0 ? s.timing.firstRetry : std::min(2 * s.retry, s.timing.longestRetry);
  ArmLocked(s, s.retry, false);
}

void IndexSnapshot_Forget() {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  s.awaited = false;
  s.code = 0;
  s.earlier.clear();
  s.retry = 0;
  s.timeout = 0;
  ++s.round;
  CancelLocked(s);
}

bool IndexSnapshot_Answered() {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  return !s.awaited;
}

int IndexSnapshot_Renewals() {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.renewals;
}

void IndexSnapshot_SetTiming(const IndexSnapshotTiming& timing) {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  s.timing = timing;
}

double IndexSnapshot_Timeout() {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  return TimeoutLocked(s);
}

int IndexSnapshot_EarlierCodes() {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int>(s.earlier.size());
}
