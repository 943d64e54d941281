// What a screen shows from a server, kept current by itself. Every screen that asks a server for
// the figures or pages it shows holds one as a member and sends through it:
//
//   RenewingRequest live_{ui::WhileAlive(this, &Screen::requestData)};   // how it asks again
//   void Screen::requestData() {
//     const uint16_t code = NextRequestCode(GlobalDataRequest());
//     const int n = MakeRequest_X(..., code, packet, ...);
//     live_.begin(RenewingRequest::QuestionOf(packet, n));  // what it asks: a refresh of the same
//     live_.expect(code);                                   // keeps the late answers on their way
//     PushCenterSendQueue(packet, n);
//   }
//   void Screen::recvmsg(...) {
//     if (!live_.takes(reply.requestCode())) return;  // another item's, or an earlier request's
//     if (reply.header.isError()) { live_.failed(); return; }   // the page stays, asks again
//     live_.answered(reply.requestCode());
//     show(reply);
//   }
//   void Screen::viewWillDisappear(bool) { live_.stop(); }
//
// A screen knows whether it holds a current answer (current()): the answer to every part of its
// latest round. While it does not, it asks again by itself: after an error answer, when no answer
// came within the time-out (a stalled server, a connection that dropped or refused), each time a
// little later (a back-off), until an answer comes. What the screen shows stays meanwhile. A
// round that lapsed for want of an answer was perhaps only slow: the round that asks again waits
// longer (the time-out grows with each lapse, up to a bound), and the late answer of a round it
// replaced is still taken, for the same question is still asked: a round asked again by itself,
// or begun by the screen for the same item it names, keeps the codes of the rounds before it. A
// round for another item (or begun without one, unless asked again by itself) takes nothing of
// them: the late answer of the item shown before changes nothing. A request that still waits
// for its connection is taken out of the send queue when a new round replaces it, so that it
// never goes out twice. A screen that asks the same again of itself (a timer, a reappearance, a
// push that wants the page again) names its round by what it asks (QuestionOf the packet it
// built, or the parameters that make it): a server slower than that refresh would otherwise never
// fill the screen, each refresh throwing away the answer on its way. A round the screen begins
// while out of sight (another screen chose what it shows, under the one on top) is stopped at
// once: nothing hears its answer, so it is neither waited for nor asked again, and the screen's
// appearance asks anew.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/RunLoop.h"

class CDataRequest;

// Seconds. The first time-out and the longest back-off stay well inside the 10 s in which a
// screen must come back once the server answers again; a server that answers, only late, is
// given longer after each round that lapsed unanswered (its answer is taken whenever it comes).
// The time-out grows past the lateness of a server that keeps its answers for half a minute:
// capped lower, every round would be asked again before its answer could come, each asking
// piling one more late request on that server.
struct RenewTiming {
  double timeout = 6;          // no answer this long: the round failed
  double firstRetry = 0.5;     // the first asking again after a failure
  double longestRetry = 3;     // the back-off doubles up to this
  double timeoutGrowth = 1.5;  // the time-out after a round that lapsed unanswered, times this
  double longestTimeout = 60;  // up to this
};

class RenewingRequest {
 public:
  using Timing = RenewTiming;

  RenewingRequest() = default;
  explicit RenewingRequest(std::function<void()> ask);
  RenewingRequest(std::function<void()> ask, Timing timing);
  RenewingRequest(const RenewingRequest&) = delete;
  RenewingRequest& operator=(const RenewingRequest&) = delete;
  ~RenewingRequest();

  // How the screen asks again (its request function, which calls begin and send).
  void setAsk(std::function<void()> ask);
  void setTiming(Timing timing) { state_->timing = timing; }
  // Told each time a round fails (an error answer, no answer within the time-out), just before
  // the screen asks again: a page that holds nothing to show says its load failed rather than
  // waiting in silence. Not told while the screen is stopped.
  void setOnLapse(std::function<void()> lapse);

  // --- One round ---
  // A new round: a scheduled asking again is cancelled, the time-out starts, and the parts of the
  // round before that still wait for their connection are withdrawn. The codes of earlier rounds
  // stay taken only while the question stays (see above).
  void begin();
  // The same for the item the round asks about (a security, a query text, the list or page a
  // screen shows): a screen that steps to another item begins a new round, and takes(code, item)
  // drops what was asked for another. Begun for the same item again (a refresh), the earlier
  // rounds' late answers are still taken.
  void begin(std::string item);
  // A part of the round: draws its code from the request object's counter (0, nothing waited
  // for, without one) and waits for its answer.
  uint16_t send(CDataRequest* request);
  // A part whose code was drawn elsewhere.
  uint16_t expect(uint16_t code);
  // The answer (or push) with that code belongs to the latest round, or to an earlier round of
  // the same question.
  bool takes(uint16_t code) const;
  // The same, and the round was begun for the item the screen shows (or the field reads) now: an
  // answer to a text since changed, or to a security since left, is not taken.
  bool takes(uint16_t code, std::string_view itemNow) const;
  // The latest round's code of the part an earlier round's code asked for (the same question);
  // any other code as it is. For a screen that matches answers against the codes it keeps in
  // slots of its own: an earlier round's late answer then fills the slot as the latest's would.
  uint16_t asLatest(uint16_t code) const;
  // What a built request asks, whatever code it goes under (its types and its body): the item of
  // a round that asks it. "" for no packet.
  static std::string QuestionOf(const uint8_t* packet, int length);
  // The item of the latest round ("" when begun without one).
  const std::string& item() const { return state_->item; }
  // The answer of that part was taken and shown; once every part is answered the screen holds a
  // current answer and the time-out stops. The back-off and the time-out start again from their
  // first step. An earlier round's answer answers the same part of the latest round (the parts of
  // one question are sent in the same order).
  void answered(uint16_t code);
  // Every part at once (a round whose parts all come in one answer).
  void answered();
  // The round failed (an error answer, an answer that does not decode, a refusal): what is shown
  // stays, the codes stay taken until the screen asks again after the back-off; the round that
  // asks again keeps none of them (the answer came: the error).
  void failed();
  // The parts of the round, which waited for their connection, went out only now (a connection
  // opened again): the asking again that the failed connects scheduled is cancelled, and the
  // round has its whole time-out from now. Asking again would only replace the round on its way
  // with another. Nothing changes unless a round waits for its answer.
  void sentNow();
  // The screen goes out of sight or away: no time-out, no asking again. Its next appearance
  // asks with a new round.
  void stop();
  // Forgets the answer held: the screen shows another item now and asks for it.
  void reset();

  // --- What the screen holds ---
  // The answer to every part of the latest round came.
  bool current() const { return state_->current; }
  // That part of the latest round has not been answered yet.
  bool awaits(uint16_t code) const;
  // A round failed since the screen last held a current answer (it says so until one comes).
  bool lapsed() const { return state_->lapsed; }
  // A round is under way, or a failed one waits to ask again.
  bool active() const { return state_->active; }
  // Times the screen asked again by itself (after failures and time-outs).
  int renewals() const { return state_->renewals; }
  // Seconds (Clock::now) since when the screen has not held a current answer; 0 while it holds one.
  double notCurrentSince() const { return state_->current ? 0 : state_->notCurrentSince; }
  // Seconds (Clock::now) since when the screen asks the question of its latest round (a round for
  // another item, begun anew after it stopped, or begun once the answer came, asks from then on;
  // only a round begun while the question still waits asks it since the round before).
  double askedSince() const { return state_->askedSince; }
  // Seconds (Clock::now) at which a part of that question was last answered (0: none yet).
  double partAnsweredAt() const { return state_->partAnsweredAt; }
  // The time-out of the round under way (it grows with each round that lapsed unanswered).
  double timeout() const { return state_->timeout > 0 ? state_->timeout : state_->timing.timeout; }
  // The longest the screen may go without asking again: the time-out and the back-off after it.
  double patience() const;
  // The codes still taken of the rounds before the latest (bounded however often it asks again).
  size_t earlierCodes() const { return state_->earlier.size(); }

  // Codes of earlier rounds kept at most: a server later than this many rounds is not waited for.
  static constexpr size_t kEarlierKept = 24;

 private:
  // A code of an earlier round of the same question, and the part it asked for.
  struct Earlier {
    uint16_t serial;
    uint16_t part;
  };
  struct State {
    Timing timing;
    std::function<void()> ask;
    std::function<void()> lapse;
    std::string item;                // what the latest round asks about
    std::vector<uint16_t> codes;     // the parts of the latest round
    std::vector<uint16_t> waiting;   // those not answered yet
    std::vector<Earlier> earlier;    // the rounds before it, oldest first
    std::shared_ptr<foundation::Timer> timer;  // the time-out or the asking again
    double retry = 0;                // the next back-off
    double timeout = 0;              // this round's time-out (0: the first)
    double notCurrentSince = 0;
    double askedSince = 0;
    double partAnsweredAt = 0;
    bool current = false;
    bool active = false;
    bool lapsed = false;
    bool asking = false;             // the asking again runs (its round asks the same question)
    bool erred = false;              // the latest round failed by its answer (failed())
    int renewals = 0;
  };
  // The part of the latest round the code (of any round still taken) asks for; -1: none.
  static int partOf(const State& s, uint16_t serial);
  static void settle(State& s);
  static void armTimeOut(const std::shared_ptr<State>& s);
  static void scheduleAgain(const std::shared_ptr<State>& s);
  // The round failed: asks again after the back-off and tells the screen.
  static void lapse(const std::shared_ptr<State>& s);
  static void cancelTimer(State& s);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};
