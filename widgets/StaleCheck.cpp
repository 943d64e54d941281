#include "widgets/StaleCheck.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/NetworkThreads.h"
#include "core/SessionState.h"
#include "platform/foundation/Clock.h"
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

void DeclareStaleCheck(ui::View& view, std::string screen,
                       std::function<std::optional<Freshness>()> look) {
  if (const double within = FillWithin(); within > 0) {
    // In the background the connections are closed: nothing comes, and what was on its way is
    // lost; while a login runs the screens drop the answers that come (perhaps another
    // session's) and ask again once it ends. The count starts again on the return, or at the
    // login's end.
    struct Away {
      bool away = false;
      double backAt = 0;
    };
    auto away = std::make_shared<Away>();
    ui::addScreenInvariant(view, "fills", [look, screen, within, away]() -> std::string {
      const std::optional<Freshness> f = look();
      if (!f) return {};
      const double now = foundation::Clock::now();
      if (ui::Application::shared().state() != ui::ApplicationState::Active || LoginOwner()) {
        away->away = true;
        return {};
      }
      if (std::exchange(away->away, false)) away->backAt = now;
      const std::string why = JudgeFills(*f, now, within, away->backAt);
      return why.empty() ? why : screen + ": " + why;
    });
  }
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
