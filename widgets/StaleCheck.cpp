#include "widgets/StaleCheck.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/NetworkThreads.h"
#include "core/SessionState.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Invariants.h"

std::string StaleJudge::judge(const Freshness& f, double now, double lastAnswer) {
  if (f.renewals != renewals_) {
    renewals_ = f.renewals;
    renewedAt_ = now;
  }
  // Holding an answer, or never having asked: nothing to judge.
  if (f.current || f.notCurrentSince <= 0) {
    answerSeen_ = 0;
    return {};
  }
  const double baseline = std::max(f.notCurrentSince, renewedAt_);
  if (baseline != baseline_) {
    baseline_ = baseline;
    answerSeen_ = 0;
  }
  if (answerSeen_ <= 0 && lastAnswer > baseline) answerSeen_ = lastAnswer;
  if (answerSeen_ <= 0 || now - answerSeen_ < std::max(seconds_, f.patience)) return {};
  return foundation::format(
      "no current answer %.0f s after the server answered again (without one for %.0f s, asked "
      "again %d times)",
      now - answerSeen_, now - f.notCurrentSince, f.renewals);
}

namespace {

struct FillsReturns {
  double at = 0;
  bool watched = false;
};

FillsReturns& ForegroundReturns() {
  static FillsReturns returns;
  return returns;
}

void WatchForegroundReturns() {
  FillsReturns& returns = ForegroundReturns();
  if (std::exchange(returns.watched, true)) return;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &returns, ui::kApplicationWillEnterForegroundNotification,
      [](const foundation::Notification&) { ForegroundReturns().at = foundation::Clock::now(); });
}

}  // namespace

std::string JudgeFills(const Freshness& f, double now, double within, double notBefore) {
  // A moment beyond the server's lateness: the frame that reads the answer, the step that looks.
  constexpr double kSlack = 2;
  if (within <= 0 || f.current || !f.asking || f.askedSince <= 0) return {};
  const double since = std::max({f.askedSince, f.partAnsweredAt, notBefore});
  if (now - since <= within + kSlack) return {};
  return foundation::format(
      "no answer %.0f s after it asked (the server answers within %.0f s; asked again %d times)",
      now - since, within, f.renewals);
}

double FillWithin() {
  static const double within = [] {
    const char* text = std::getenv("VERDAN_FILL_WITHIN");
    const double seconds = text ? std::strtod(text, nullptr) : 0;
    return seconds > 0 ? seconds : 0;
  }();
  return within;
}

double ForegroundReturnAt() {
  return ForegroundReturns().at;
}

std::function<std::string()> FillsInvariant(std::string screen, double within,
                                            std::function<std::optional<Freshness>()> look) {
  WatchForegroundReturns();
  return [look = std::move(look), screen = std::move(screen), within]() -> std::string {
    const std::optional<Freshness> f = look();
    if (!f) return {};
    // In the background the connections are closed: nothing comes, and what was on its way is
    // lost; while a login runs the screens drop the answers that come (perhaps another
    // session's) and ask again once it ends. The count starts again on the return, or at the
    // login's end, as they happened: a check looks only at a screen at rest, and may see
    // neither.
    if (ui::Application::shared().state() != ui::ApplicationState::Active || LoginOwner())
      return {};
    const double notBefore = std::max(ForegroundReturnAt(), LoginEndedAt());
    const std::string why = JudgeFills(*f, foundation::Clock::now(), within, notBefore);
    return why.empty() ? why : screen + ": " + why;
  };
}

void DeclareStaleCheck(ui::View& view, std::string screen,
                       std::function<std::optional<Freshness>()> look) {
  if (const double within = FillWithin(); within > 0)
    ui::addScreenInvariant(view, "fills", FillsInvariant(screen, within, look));
  auto judge = std::make_shared<StaleJudge>();
  ui::addScreenInvariant(view, "stale", [judge, look = std::move(look),
                                         screen = std::move(screen)]() -> std::string {
    const std::optional<Freshness> f = look();
    if (!f) return {};
    const std::string why =
        judge->judge(*f, foundation::Clock::now(), LastQuoteAnswerAt());
    return why.empty() ? why : screen + ": " + why;
  });
}
