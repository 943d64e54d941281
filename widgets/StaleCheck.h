// The screen invariant "stale": a screen on screen that has shown no current answer for some
// seconds after the quote server answered again. A screen that asks through a RenewingRequest
// declares it where its view is loaded:
//
//   DeclareStaleCheck(*view(), "article page", weakAs<Page>(), &Page::live_);
//
// A screen whose request keeps failing (the server stalls or refuses it) asks again each time,
// at most a time-out and a back-off apart: every asking again starts the count anew, so only a
// screen that has stopped asking, or never took the answer that came, is reported. The walker
// and the shots ask it with the other declared invariants.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "widgets/RenewingRequest.h"

// Seconds after the server answered again in which a screen must hold a current answer.
inline constexpr double kStaleSeconds = 10;

// What the check reads of a screen's request.
struct Freshness {
  bool current = false;
  double notCurrentSince = 0;  // 0: holds one, or has never asked
  int renewals = 0;
  // The longest the screen goes without asking again (its time-out grows against a slow server):
  // the judge waits at least that long.
  double patience = 0;
  // A round asks (the screen has not stopped), and since when it asks the same question.
  bool asking = false;
  double askedSince = 0;
  double partAnsweredAt = 0;  // a part of that question last answered (0: none yet)
};

inline Freshness FreshnessOf(const RenewingRequest& live) {
  return {live.current(), live.notCurrentSince(), live.renewals(), live.patience(),
          live.active(), live.askedSince(), live.partAnsweredAt()};
}

// The screen invariant "fills", for a walk whose server answers every request, late but always
// within some seconds (VERDAN_FILL_WITHIN names them): a screen on screen that has asked the same
// question longer than that (and a moment more), without a current answer and with no part of
// it answered meanwhile (a page that asks a part more once the first answers are in waits for
// it as long again), failed to take the answer that came, whichever of its rounds it answered.
// Counted from `notBefore` at the earliest (the application's return from the background, whose
// connections were closed with what they carried, or the end of a login, during which the
// screens drop what comes and ask again after it). Empty while it holds, or when not asked.
std::string JudgeFills(const Freshness& f, double now, double within, double notBefore = 0);
// The invariant "fills" of one screen (DeclareStaleCheck declares it when VERDAN_FILL_WITHIN is
// set).
std::function<std::string()> FillsInvariant(std::string screen, double within,
                                            std::function<std::optional<Freshness>()> look);
// When the application last came back from the background (Clock::now; 0: not since the first
// FillsInvariant).
double ForegroundReturnAt();
// The seconds of VERDAN_FILL_WITHIN; 0 when it is not set (the invariant is not declared).
double FillWithin();

// The judge behind the invariant, for a clock and a server's last answer given (tests drive it).
class StaleJudge {
 public:
  explicit StaleJudge(double seconds = kStaleSeconds) : seconds_(seconds) {}
  // Empty while the screen is not stale; else why it is. `now` and `lastAnswer` on one clock.
  std::string judge(const Freshness& f, double now, double lastAnswer);

 private:
  double seconds_;
  int renewals_ = -1;
  double renewedAt_ = 0;   // when the check first saw the latest asking again
  double answerSeen_ = 0;  // the server's first answer seen after the screen's baseline
  double baseline_ = 0;
};

// Declares "stale" on `view` for the screen's request; `look` gives it (nullopt once the screen
// is gone).
void DeclareStaleCheck(ui::View& view, std::string screen,
                       std::function<std::optional<Freshness>()> look);

template <class Screen>
void DeclareStaleCheck(ui::View& view, std::string screen, std::weak_ptr<Screen> weak,
                       RenewingRequest Screen::*live) {
  DeclareStaleCheck(view, std::move(screen), [weak, live]() -> std::optional<Freshness> {
    auto self = weak.lock();
    if (!self) return std::nullopt;
    return FreshnessOf((*self).*live);
  });
}
