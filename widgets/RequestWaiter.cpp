/*
 * Tracks one screen's request through a waiting box. attach builds the hidden box, a zero-size
 * notice view and the "request" invariant. begin or show marks the request Waiting, send and
 * expect record the codes whose answers count, takes filters replies, and end, failed or timedOut
 * close the request. The outcome and the late-answer count live in a shared State that the
 * invariant reads through a weak pointer, so it returns empty once the waiter is gone. begin
 * refuses until attach has made a box.
 */
#include "widgets/RequestWaiter.h"

#include <algorithm>

#include "core/DataRequest.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Invariants.h"
#include "shell/ShellAlerts.h"

namespace {

// Shows the time-out text once its screen is in a window again.
class HeldTimeOutNotice : public ui::View {
 public:
  // It has no area and takes no touches; it exists only to hear didMoveToWindow when its screen
  // returns.
  HeldTimeOutNotice() : ui::View(gfx::Rect()) {
    setUserInteractionEnabled(false);
  }
  void hold() { held_ = true; }
  void drop() { held_ = false; }
  bool held() const { return held_; }
  void didMoveToWindow() override {
    // held_ is cleared before the alert, so one hold shows the text once, however often the screen
    // leaves and comes back.
    if (!held_ || !window()) return;
    held_ = false;
    ShowMessageAlert(kRequestTimeoutText);
  }

 private:
  bool held_ = false;
};

}  // namespace

void RequestWaiter::attach(ui::View& parent, const gfx::Rect& frame,
                           std::weak_ptr<AlertViewDelegate> delegate, int seconds,
                           const std::string& text) {
  // The old box's timer is cleared before it is removed, so it cannot time out after being
  // replaced.
  if (box_) {
    box_->clearTimer();
    box_->removeFromSuperview();
  }
  box_ = AlertView::initWithFrame(frame);
  // A box that nobody times out stays until the screen goes, and the screen's buttons do
  // nothing meanwhile.
  if (seconds <= 0) seconds = kRequestTimeoutSeconds;
  // An empty or expired delegate, such as the default {}, falls back to OwnTimeOut, which calls
  // timedOut on this waiter.
  if (delegate.expired()) {
    if (!ownTimeOut_) ownTimeOut_ = std::make_shared<OwnTimeOut>(*this);
    delegate = ownTimeOut_;
  }
  box_->setDelegate(std::move(delegate), seconds);
  box_->setAlertTextMsg(text);
  box_->hideAlertMsg();
  parent.addSubview(box_);
  // Each attach puts a fresh notice under the new parent, so a text held for the old parent is
  // dropped.
  if (heldNotice_) heldNotice_->removeFromSuperview();
  heldNotice_ = std::make_shared<HeldTimeOutNotice>();
  parent.addSubview(heldNotice_);
  // Codes and outcome start over, but lateShown is kept, so the invariant still reports earlier
  // late answers.
  codes_.clear();
  state_->outcome = Outcome::Idle;
  ui::addScreenInvariant(parent, "request", [state = std::weak_ptr<State>(state_)] {
    auto s = state.lock();
    // The invariant is empty once the waiter is gone or while no late answer was handled.
    if (!s || s->lateShown == 0) return std::string();
    return std::string("an answer was shown after its request's failure was shown");
  });
}

void RequestWaiter::started() {
  // A new request: the codes of one that failed or was answered are no longer waited for.
  if (state_->outcome != Outcome::Waiting) codes_.clear();
  if (auto* notice = static_cast<HeldTimeOutNotice*>(heldNotice_.get())) notice->drop();
  state_->outcome = Outcome::Waiting;
}

bool RequestWaiter::begin() {
  // busy is true when there is no box or the box is showing.
  if (busy()) return false;
  started();
  box_->showAlertMsg();
  return true;
}

bool RequestWaiter::begin(ui::Control& button) {
  if (busy()) return false;
  started();
  box_->showAlertMsg(button);
  return true;
}

void RequestWaiter::show() {
  // No busy check here, so a shown request can be shown again.
  started();
  if (box_) box_->showAlertMsg();
}

void RequestWaiter::show(ui::Control& button) {
  started();
  if (box_) {
    box_->showAlertMsg(button);
  } else {
    // Without a box the buttons are disabled and enabled directly.
    button.setEnabled(false);
  }
}

void RequestWaiter::restartTimeOut() {
  if (box_) box_->startRequestTimer();
}

void RequestWaiter::end() {
  if (state_->outcome == Outcome::Failed) {
    // The user was told the request failed: acting on its answer now contradicts that.
    ++state_->lateShown;
    foundation::logError("an answer was handled after its request's failure was shown");
  }
  // Only Waiting becomes Answered, so each further end after a failure counts again.
  if (state_->outcome == Outcome::Waiting) state_->outcome = Outcome::Answered;
  if (box_) box_->hideAlertMsg();
}

void RequestWaiter::end(ui::Control& button, ui::Control& otherButton) {
  if (state_->outcome == Outcome::Failed) {
    ++state_->lateShown;
    foundation::logError("an answer was handled after its request's failure was shown");
  }
  if (state_->outcome == Outcome::Waiting) state_->outcome = Outcome::Answered;
  if (box_) {
    box_->hideAlertMsg(button, otherButton);
  } else {
    button.setEnabled(true);
    otherButton.setEnabled(true);
  }
}

void RequestWaiter::timedOut() {
  // A request still waiting for its connection never goes out after the user read that it
  // failed: sending it again must not send it twice.
  for (uint16_t code : codes_) WithdrawQueuedRequest(code);
  const ui::View* screen = box_ ? box_->superview() : nullptr;
  // With no box the text always shows now; with a box whose screen has left the window, the text
  // is held on the notice.
  const bool inSight = !box_ || (screen && screen->window());
  // failed() runs first, so the outcome is already Failed when the alert appears.
  failed();
  // Told on the screen that asked, never over the one the user went on to.
  if (inSight)
    timeOutAlert_ = ShowMessageAlert(kRequestTimeoutText);
  else if (auto* notice = static_cast<HeldTimeOutNotice*>(heldNotice_.get()))
    notice->hold();
}

void RequestWaiter::withdrawTimeOut() {
  if (auto* notice = static_cast<HeldTimeOutNotice*>(heldNotice_.get())) notice->drop();
  if (auto alert = timeOutAlert_.lock(); alert && alert->isVisible())
    alert->dismissWithClickedButtonIndex(0, false);
  // Reset, so a second withdraw finds nothing to dismiss.
  timeOutAlert_.reset();
}

bool RequestWaiter::timeOutHeld() const {
  auto* notice = static_cast<HeldTimeOutNotice*>(heldNotice_.get());
  return notice && notice->held();
}

void RequestWaiter::failed() {
  state_->outcome = Outcome::Failed;
  if (box_) box_->hideAlertMsg();
}

void RequestWaiter::hide() {
  if (state_->outcome == Outcome::Waiting) state_->outcome = Outcome::Idle;
  if (box_) box_->hideAlertMsg();
}

void RequestWaiter::cancel() {
  if (state_->outcome == Outcome::Waiting) state_->outcome = Outcome::Idle;
  if (box_) box_->clearTimer();
  if (auto* notice = static_cast<HeldTimeOutNotice*>(heldNotice_.get())) notice->drop();
}

uint16_t RequestWaiter::send(CDataRequest* request) {
  const uint16_t code = NextRequestCode(request);
  expect(code);
  return code;
}

void RequestWaiter::expect(uint16_t code) {
  // Codes are compared after RequestSerial; 0 is never recorded and duplicates are skipped.
  code = RequestSerial(code);
  if (code != 0 && std::find(codes_.begin(), codes_.end(), code) == codes_.end())
    codes_.push_back(code);
}

bool RequestWaiter::takes(uint16_t code) const {
  code = RequestSerial(code);
  const bool ours = code != 0 && std::find(codes_.begin(), codes_.end(), code) != codes_.end();
  if (ours && state_->outcome == Outcome::Failed)
    foundation::logInfo(lateAnswersKept_
                            ? "request %u: late answer after its failure was shown, left to its keeper"
                            : "request %u: late answer after its failure was shown, dropped",
                        code);
  // For example, code 5 sent and the box shown gives true; after timedOut, 5 gives false, with a
  // log line.
  return ours && state_->outcome == Outcome::Waiting && waiting();
}
