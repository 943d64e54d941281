#include "widgets/RenewingRequest.h"

#include <algorithm>

#include "core/DataRequest.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

RenewingRequest::RenewingRequest(std::function<void()> ask) : RenewingRequest(std::move(ask), Timing{}) {}

RenewingRequest::RenewingRequest(std::function<void()> ask, Timing timing) {
  state_->ask = std::move(ask);
  state_->timing = timing;
}

RenewingRequest::~RenewingRequest() {
  cancelTimer(*state_);
}

void RenewingRequest::setAsk(std::function<void()> ask) {
  state_->ask = std::move(ask);
}

void RenewingRequest::setOnLapse(std::function<void()> lapse) {
  state_->lapse = std::move(lapse);
}

void RenewingRequest::cancelTimer(State& s) {
  if (s.timer) s.timer->invalidate();
  s.timer.reset();
}

std::string RenewingRequest::QuestionOf(const uint8_t* packet, int length) {
  if (!packet || length < kPacketHeaderSize) return {};
  const auto* bytes = reinterpret_cast<const char*>(packet);
  std::string question(bytes + 12, 2);  // main and child type
  question.append(bytes + kPacketHeaderSize, static_cast<size_t>(length - kPacketHeaderSize));
  return question;
}

void RenewingRequest::begin() {
  begin(std::string());
}

void RenewingRequest::begin(std::string item) {
  State& s = *state_;
  // The same question: asked again by itself, or the item named again. A round begun without an
  // item by the screen may ask anything (another page, another sort): nothing earlier is taken.
  const bool same = item == s.item && (s.asking || !s.item.empty());
  s.item = std::move(item);
  cancelTimer(s);
  if (!same) s.earlier.clear();
  for (size_t k = 0; k < s.codes.size(); ++k) {
    const uint16_t serial = s.codes[k];
    const bool unanswered = std::find(s.waiting.begin(), s.waiting.end(), serial) != s.waiting.end();
    // A part still waiting for its connection would go out beside the new round's: withdrawn, it
    // is never answered either.
    if (unanswered && WithdrawQueuedRequest(serial) > 0) continue;
    // A round that failed by its answer (an error, or one that did not decode) was answered:
    // nothing more comes for its codes.
    if (same && !s.erred) s.earlier.push_back(Earlier{serial, static_cast<uint16_t>(k)});
  }
  // However long a server keeps its answers, only the latest rounds are waited for.
  if (s.earlier.size() > kEarlierKept)
    s.earlier.erase(s.earlier.begin(),
                    s.earlier.end() - static_cast<std::ptrdiff_t>(kEarlierKept));
  s.codes.clear();
  s.waiting.clear();
  s.erred = false;
  if (s.current || !s.active) s.notCurrentSince = foundation::Clock::now();
  // Asked anew: another question, the screen back from a stop, or the same question once its
  // answer came (a refresh of a page that holds it). Only a round begun while the question still
  // waits for its answer asks it since the round before.
  if (!same || !s.active || s.current) {
    s.askedSince = foundation::Clock::now();
    s.partAnsweredAt = 0;
  }
  s.current = false;
  s.active = true;
  armTimeOut(state_);
}

uint16_t RenewingRequest::send(CDataRequest* request) {
  return expect(NextRequestCode(request));
}

uint16_t RenewingRequest::expect(uint16_t code) {
  const uint16_t serial = RequestSerial(code);
  State& s = *state_;
  if (serial == 0) return code;
  if (std::find(s.codes.begin(), s.codes.end(), serial) == s.codes.end()) {
    // A code drawn again after the counter wrapped is this round's now.
    std::erase_if(s.earlier, [serial](const Earlier& e) { return e.serial == serial; });
    s.codes.push_back(serial);
    s.waiting.push_back(serial);
  }
  return code;
}

int RenewingRequest::partOf(const State& s, uint16_t serial) {
  if (serial == 0) return -1;
  auto it = std::find(s.codes.begin(), s.codes.end(), serial);
  if (it != s.codes.end()) return static_cast<int>(it - s.codes.begin());
  for (const Earlier& e : s.earlier)
    if (e.serial == serial) return e.part < s.codes.size() ? e.part : -1;
  return -1;
}

bool RenewingRequest::takes(uint16_t code) const {
  const uint16_t serial = RequestSerial(code);
  const State& s = *state_;
  if (serial == 0) return false;
  if (std::find(s.codes.begin(), s.codes.end(), serial) != s.codes.end()) return true;
  return std::any_of(s.earlier.begin(), s.earlier.end(),
                     [serial](const Earlier& e) { return e.serial == serial; });
}

bool RenewingRequest::takes(uint16_t code, std::string_view itemNow) const {
  return takes(code) && state_->item == itemNow;
}

uint16_t RenewingRequest::asLatest(uint16_t code) const {
  const State& s = *state_;
  const uint16_t serial = RequestSerial(code);
  if (std::find(s.codes.begin(), s.codes.end(), serial) != s.codes.end()) return code;
  const int part = partOf(s, serial);
  return part >= 0 ? s.codes[static_cast<size_t>(part)] : code;
}

bool RenewingRequest::awaits(uint16_t code) const {
  const State& s = *state_;
  const int part = partOf(s, RequestSerial(code));
  return part >= 0 &&
         std::find(s.waiting.begin(), s.waiting.end(), s.codes[static_cast<size_t>(part)]) !=
             s.waiting.end();
}

void RenewingRequest::settle(State& s) {
  cancelTimer(s);
  s.current = true;
  s.lapsed = false;
  s.retry = 0;
  s.timeout = 0;
}

void RenewingRequest::answered(uint16_t code) {
  State& s = *state_;
  const int part = partOf(s, RequestSerial(code));
  if (part >= 0) {
    std::erase(s.waiting, s.codes[static_cast<size_t>(part)]);
    s.partAnsweredAt = foundation::Clock::now();
  }
  if (!s.waiting.empty() || s.current) return;
  settle(s);
}

void RenewingRequest::answered() {
  State& s = *state_;
  s.waiting.clear();
  s.partAnsweredAt = foundation::Clock::now();
  if (s.current) return;
  settle(s);
}

double RenewingRequest::patience() const {
  return timeout() + state_->timing.longestRetry;
}

void RenewingRequest::failed() {
  State& s = *state_;
  if (!s.active) return;
  s.erred = true;
  s.current = false;
  lapse(state_);
}

void RenewingRequest::sentNow() {
  State& s = *state_;
  if (!s.active || s.current) return;
  cancelTimer(s);
  s.retry = 0;
  armTimeOut(state_);
}

void RenewingRequest::stop() {
  State& s = *state_;
  cancelTimer(s);
  s.active = false;
}

void RenewingRequest::reset() {
  State& s = *state_;
  cancelTimer(s);
  s.item.clear();
  s.codes.clear();
  s.waiting.clear();
  s.earlier.clear();
  s.current = false;
  s.active = false;
  s.lapsed = false;
  s.retry = 0;
  s.timeout = 0;
  s.notCurrentSince = foundation::Clock::now();
}

void RenewingRequest::armTimeOut(const std::shared_ptr<State>& state) {
  std::weak_ptr<State> weak = state;
  const double wait = state->timeout > 0 ? state->timeout : state->timing.timeout;
  state->timer = foundation::performAfter(wait, [weak, wait] {
    auto s = weak.lock();
    if (!s || s->current || !s->active) return;
    // Perhaps only slow: the next round waits longer, and this one's answer is still taken.
    const Timing& t = s->timing;
    s->timeout = std::min(wait * std::max(1.0, t.timeoutGrowth), std::max(t.timeout, t.longestTimeout));
    foundation::logInfo("request %u: no answer in %.1f s, asking again (waiting %.1f s)",
                        s->codes.empty() ? 0u : s->codes.front(), wait, s->timeout);
    lapse(s);
  });
}

void RenewingRequest::lapse(const std::shared_ptr<State>& state) {
  state->lapsed = true;
  scheduleAgain(state);
  // Copied: the screen may set another while it is told.
  if (auto tell = state->lapse) tell();
}

void RenewingRequest::scheduleAgain(const std::shared_ptr<State>& state) {
  State& s = *state;
  cancelTimer(s);
  const Timing& t = s.timing;
  s.retry = s.retry <= 0 ? t.firstRetry : std::min(s.retry * 2, t.longestRetry);
  std::weak_ptr<State> weak = state;
  s.timer = foundation::performAfter(s.retry, [weak] {
    auto again = weak.lock();
    if (!again || again->current || !again->active || !again->ask) return;
    again->timer.reset();
    ++again->renewals;
    // Copied: asking may replace the function (a screen that sets up its request anew).
    auto ask = again->ask;
    again->asking = true;
    ask();
    again->asking = false;
  });
}
