#include "core/IndexSnapshot.h"

#include <algorithm>
#include <memory>
#include <mutex>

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
  uint16_t code = 0;   // the 14-bit serial awaited; 0: nothing awaited
  uint64_t round = 0;  // bumped by every send, so a timer of an older one does nothing
  double retry = 0;
  int renewals = 0;
  std::shared_ptr<foundation::Timer> timer;
};

SnapshotState& Snapshot() {
  static SnapshotState* state = new SnapshotState;  // outlives every thread that reads
  return *state;
}

// Runs on the main loop: the snapshot of `round` is asked again unless answered or replaced.
void AskAgain(uint64_t round) {
  SnapshotState& s = Snapshot();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.round != round || s.code == 0) return;
    ++s.renewals;
    // Still waiting for its connection: the new one goes instead of it.
    WithdrawQueuedRequest(s.code);
  }
  foundation::logInfo("index snapshot: no answer, asking again");
  if (CDataRequest* request = GlobalDataRequest()) Request_DP(request);
}

// Caller holds the lock.
void ArmLocked(SnapshotState& s, double delay) {
  if (s.timer) s.timer->invalidate();
  s.timer.reset();
  auto loop = foundation::RunLoop::main();
  if (!loop) return;
  const uint64_t round = s.round;
  s.timer = loop->performAfter(delay, [round] { AskAgain(round); });
}

}  // namespace

void IndexSnapshot_Sent(uint16_t code) {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  s.code = RequestSerial(code);
  ++s.round;
  if (s.code == 0) return;
  ArmLocked(s, s.timing.timeout);
}

void IndexSnapshot_Reply(const PacketHeader& header) {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  // Pushes and other requests' answers of the same child type say nothing of the snapshot.
  if (s.code == 0 || header.isPush() || header.RequestCode != s.code) return;
  if (!header.isError()) {
    s.code = 0;
    s.retry = 0;
    ++s.round;
    if (s.timer) s.timer->invalidate();
    s.timer.reset();
    return;
  }
  s.retry = s.retry <= 0 ? s.timing.firstRetry : std::min(2 * s.retry, s.timing.longestRetry);
  ArmLocked(s, s.retry);
}

void IndexSnapshot_Forget() {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  s.code = 0;
  s.retry = 0;
  ++s.round;
  if (s.timer) s.timer->invalidate();
  s.timer.reset();
}

bool IndexSnapshot_Answered() {
  SnapshotState& s = Snapshot();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.code == 0;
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
