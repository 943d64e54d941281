#include "kline/KLineModuleView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ByteOrder.h"
#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/MIniFile.h"
#include "core/NewYorkClock.h"
#include "core/QuoteFormat.h"
#include "core/ReplyHead.h"
#include "core/ScaleText.h"
#include "core/ValueMath.h"
#include "detail/TimeLabel.h"
#include "kline/MinuteBars.h"
#include "panels/FigureChecks.h"
#include "panels/PriceDetailPanel.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/WhileAlive.h"
#include "shell/VerdanAppDelegate.h"

namespace {

gfx::Font AxisFont() {
  return gfx::Font::named("Helvetica-Bold", 10);
}

gfx::Font LittleFont() {
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) return app->littleFont();
  return gfx::Font::named("Helvetica-Bold", 11);
}

std::shared_ptr<ui::Label> MakeLabel(const gfx::Rect& frame, const gfx::Color& color, bool shrink) {
  auto label = ui::Label::create(frame);
  label->setBackgroundColor(gfx::Color::clear());
  label->setFont(gfx::Font::systemFont(10));
  label->setTextColor(color);
  if (shrink) label->setAdjustsFontSizeToFitWidth(true);
  return label;
}

void Segment(gfx::Context& ctx, double x1, double y1, double x2, double y2) {
  ctx.moveTo(x1, y1);
  ctx.lineTo(x2, y2);
}

bool IsMinutePeriod(int32_t period) {
  return period >= 4 && period <= 7;
}

// The quote's trading day as a day bar dates it (yyyymmdd).
uint32_t QuoteDay(const tagLocalStockData& q) {
  return static_cast<uint32_t>(q.datetime.Year * 10000 + q.datetime.Month * 100 + q.datetime.Day);
}

bool KnownPrice(int32_t price) {
  return price > 0 && !vmath::IsMark(price);
}

}  // namespace

gfx::Color KLineModuleView::FrameColor() {
  return gfx::Color::rgb255(15, 66, 94);
}
gfx::Color KLineModuleView::MA5Color() {
  return gfx::Color::rgb255(238, 227, 217);
}
gfx::Color KLineModuleView::MA10Color() {
  return gfx::Color::rgb255(245, 194, 18);
}
gfx::Color KLineModuleView::MA20Color() {
  return gfx::Color::rgb(0.46, 0.04, 0.57);
}

kline::CandleColors KLineModuleView::candleColors() const {
  return {gfx::Color::rgb(redColor[0], redColor[1], redColor[2]),
          gfx::Color::rgb(greenColor[0], greenColor[1], greenColor[2])};
}

std::shared_ptr<KLineModuleView> KLineModuleView::initWithFrame(const gfx::Rect& frame) {
  auto view = std::make_shared<KLineModuleView>(frame);
  view->setUp();
  view->declareFigures();
  return view;
}

std::shared_ptr<KLineModuleView> KLineModuleView::initPortrait(const gfx::Rect& frame) {
  auto view = std::make_shared<KLineModuleView>(frame, true);
  view->setUp();
  view->declareFigures();
  return view;
}

void KLineModuleView::declareFigures() {
  // A foreign exchange's bars are stamped by its own clock (Tokyo's runs an hour ahead).
  ui::addExchangeClockView(*this, [weak = weakAs<KLineModuleView>()](int64_t marketClock) {
    auto self = weak.lock();
    if (!self) return marketClock;
    const tagLocalStockData& q = self->m_stockdata;
    return ExchangeClockAt(
        markets::ExchangeOf(static_cast<uint8_t>(q.market),
                            std::string_view(q.code, strnlen(q.code, sizeof q.code))),
        marketClock);
  });
  ui::addScreenInvariant(*this, "K-line chart", [weak = weakAs<KLineModuleView>()] {
    auto self = weak.lock();
    return self ? self->apartFromQuote().value_or(std::string()) : std::string();
  });
  ui::addScreenInvariant(*this, "K-line prices", [weak = weakAs<KLineModuleView>()] {
    auto self = weak.lock();
    return self ? self->pricesNotShown() : std::string();
  });
}

std::vector<std::vector<std::string>> KLineModuleView::axisPriceForms() const {
  std::vector<std::vector<std::string>> forms;
  const double step = (static_cast<double>(fMaxValue) - fMinValue) / 6;
  // Each line's own value, whatever its sign (0 is a price on an axis across it), with the
  // places that keep evenly spaced lines' labels evenly spaced.
  const int places = scaletext::EvenDecimals(step, priceDecimals());
  for (int i = 0; i <= 6; ++i) {
    // Before its bars the axis has no scale, and prices not known none either.
    if (!quoteNamesSecurity() || (fMaxValue == 0 && fMinValue == 0)) {
      forms.push_back({"----"});
      continue;
    }
    forms.push_back(scaletext::PriceTexts(vmath::GridValue(fMinValue, step, i), places));
  }
  return forms;
}

double KLineModuleView::axisBoxWidth() const {
  return kStartXCoor - 5;
}

std::vector<std::string> KLineModuleView::axisPriceTexts() const {
  std::vector<std::string> texts;
  const gfx::TextStyle style(AxisFont(), gfx::TextAlignment::Right);
  for (const std::vector<std::string>& forms : axisPriceForms())
    texts.push_back(gfx::firstFitting(forms, style, axisBoxWidth()));
  return texts;
}

std::string KLineModuleView::pricesNotShown() const {
  // The pager's empty record of a security not quoted yet knows no decimals: "----" is right.
  const int n = static_cast<int>(KDataArray.size());
  if (!quoteNamesSecurity() || !IsDrawKLine || n == 0 || !chartScale().windowIn(n)) return {};
  constexpr const char* kNone = "----";
  if (fMaxValue > 0) {
    for (const std::vector<std::string>& forms : axisPriceForms())
      if (forms.front() == kNone)
        return "the price axis reads \"----\" over bars up to " +
               priceText(vmath::ClampToInt32(fMaxValue));
  }
  const int i = iRulerIndex >= 0 ? iRulerIndex : StartIndex;
  if (EndIndex <= i && i <= StartIndex && i < n && KDataArray[static_cast<size_t>(i)].close > 0) {
    for (const auto* label : {MAArgument1.get(), MAArgument2.get(), MAArgument3.get()})
      if (label && label->text().find(kNone) != std::string::npos)
        return "\"" + label->text() + "\" at the bar of " +
               kline::BarDateText(KDataArray[static_cast<size_t>(i)].Date,
                                  !portrait_ && IsMinutePeriod(KCircleType));
  }
  const int m = static_cast<int>(KSourceDataArray.size());
  if (IsShowPriceDetailPanel && priceDetailPanel && iRulerIndex >= 0 && iRulerIndex < m) {
    const tagLocalKData& bar = KSourceDataArray[static_cast<size_t>(iRulerIndex)];
    static const char* const kRows[4] = {"开盘", "最高", "最低", "收盘"};
    const int32_t prices[4] = {bar.open, bar.high, bar.low, bar.close};
    for (int r = 0; r < 4; ++r) {
      const ui::Label* value = priceDetailPanel->valueLabel(r);
      if (prices[r] > 0 && value && value->text() == kNone)
        return std::string("the panel's ") + kRows[r] + " reads \"----\" at the bar of " +
               kline::BarDateText(bar.Date, !portrait_ && IsMinutePeriod(KCircleType));
    }
    const ui::Label* settle = IsMarket467(m_stockdata) ? priceDetailPanel->valueLabel(8) : nullptr;
    if (settle && (bar.jsj > 0 || bar.close > 0) && settle->text() == kNone)
      return "the panel's 结算价 reads \"----\" at the bar of " +
             kline::BarDateText(bar.Date, !portrait_ && IsMinutePeriod(KCircleType));
  }
  return {};
}

std::optional<std::string> KLineModuleView::apartFromQuote() const {
  // A chart waiting for its answer holds the bars of before its request.
  if (KSourceDataArray.empty() || awaitingBars_) return std::nullopt;
  const tagLocalStockData& q = m_stockdata;
  // Another security's quote over bars not yet its own: the chart waits for its bars.
  if (q.market != barsMarket_ || std::strncmp(q.code, barsCode_, 8) != 0) return std::nullopt;
  const tagLocalKData& bar = KSourceDataArray.back();
  // A day chart's last bar is today's only when it carries the quote's trading day.
  if (KCircleType == 1 && bar.Date != QuoteDay(q)) return std::nullopt;
  return figures::TodaysBarIsTheQuote(bar, KCircleType, q);
}

void KLineModuleView::followQuote() {
  const tagLocalStockData& q = m_stockdata;
  if (KSourceDataArray.empty() || !KnownPrice(q.now)) return;
  if (q.market != barsMarket_ || std::strncmp(q.code, barsCode_, 8) != 0) return;
  tagLocalKData bar = KSourceDataArray.back();
  if (KCircleType == 1) {
    if (bar.Date != QuoteDay(q)) return;
    if (KnownPrice(q.open)) bar.open = q.open;
    if (KnownPrice(q.high)) bar.high = q.high;
    if (KnownPrice(q.low)) bar.low = q.low;
    bar.close = q.now;
    // An index's or a board's volumes come in another scale: its bar keeps its own.
    if (q.zqlb != 1 && q.market != 9 && !vmath::IsMark(q.volume) && q.volume > 0)
      bar.volume = q.volume;
  } else if (kline::PeriodMinutes(KCircleType) > 0) {
    // The bar still being made holds the quote's minute, whichever of the two came later.
    uint32_t minute = 0;
    std::memcpy(&minute, &q.datetime, sizeof minute);
    // A minute after the bar before it ended and not after its own date lies in it, whatever
    // the sessions: a list row's quote (it carries none) is placed all the same.
    const size_t n = KSourceDataArray.size();
    const bool within = minute <= bar.Date && n >= 2 && minute > KSourceDataArray[n - 2].Date;
    if (minute != bar.Date && !within &&
        !kline::SameMinuteBar(q, KCircleType, std::min(minute, bar.Date),
                              std::max(minute, bar.Date)))
      return;
    bar.close = q.now;
    bar.high = std::max(bar.high, q.now);
    bar.low = bar.low > 0 ? std::min(bar.low, q.now) : q.now;
  } else {
    // A week's or a month's bar carries its latest day: dated the quote's day, it is the one
    // still being made, and today's range lies in it.
    if (bar.Date != QuoteDay(q)) return;
    bar.close = q.now;
    if (KnownPrice(q.high)) bar.high = std::max(bar.high, q.high);
    if (KnownPrice(q.low)) bar.low = bar.low > 0 ? std::min(bar.low, q.low) : q.low;
  }
  if (std::memcmp(&bar, &KSourceDataArray.back(), sizeof bar) == 0) return;
  KSourceDataArray.back() = bar;
  if (KDataArray.size() == KSourceDataArray.size()) KDataArray.back() = bar;
  // A gesture under way keeps its scale; its own redraws show the bar.
  if (bIsOperation == 1) return;
  CalcArguments();
  requestRedraw();
}

void KLineModuleView::judgeAgreement() {
  const std::optional<std::string> apart = apartFromQuote();
  if (!apart) return;
  if (apart->empty()) {
    catchUps_ = 0;
    if (catchUpTimer_) catchUpTimer_->invalidate();
    catchUpTimer_.reset();
    return;
  }
  if (!askAgain_ || catchUpTimer_ || catchUps_ >= kCatchUps) return;
  catchUpTimer_ =
      foundation::performAfter(kCatchUpSettle, ui::WhileAlive(this, &KLineModuleView::catchUp));
}

void KLineModuleView::catchUp() {
  catchUpTimer_.reset();
  const std::optional<std::string> apart = apartFromQuote();
  if (!apart) return;
  if (apart->empty()) {
    catchUps_ = 0;
    return;
  }
  if (!askAgain_ || catchUps_ >= kCatchUps) return;
  ++catchUps_;
  foundation::logInfo("KLineModuleView: %s, asking again", apart->c_str());
  askAgain_(KCircleType);
}

int KLineModuleView::priceDecimals() const {
  return portrait_ && m_stockdata.xswsdot != 0 ? m_stockdata.xswsdot : m_stockdata.pricedot;
}

bool KLineModuleView::quoteNamesSecurity() const {
  // The empty record may carry the code asked for, never a name, a price or decimals.
  const tagLocalStockData& q = m_stockdata;
  return q.pricedot != 0 || q.xswsdot != 0 || q.name[0] != 0 || q.yesterday != 0 || q.now != 0;
}

std::string KLineModuleView::priceText(int32_t price, int32_t reference) const {
  // Whole units (a futures contract quoted without decimals) are a price's own form; only the
  // pager's empty record of a security not quoted yet leaves the decimals unknown.
  if (!quoteNamesSecurity()) return "----";
  return FormatPriceString(price, 8, priceDecimals(), reference);
}

KLineModuleView::KLineModuleView(const gfx::Rect& frame, bool portrait)
    : ui::View(frame), portrait_(portrait) {
  const float w = static_cast<float>(frame.width());
  const float h = static_cast<float>(frame.height());
  KSourceDataArray.reserve(kKLineCapacity);
  KDataArray.reserve(kKLineCapacity);
  if (portrait) {
    // Under the 51-point price header: price area, an 18-point date strip, volume area.
    const int area = static_cast<int>(h - 51 - 40);
    kStartXCoor = 45;
    kViewWidth = w - 48;
    kViewHeight = static_cast<float>(2 * area / 3);
    vViewHeight = static_cast<float>(area / 3);
    kNumOfView = std::max(0, static_cast<int32_t>(kViewWidth / (kLineSpace + kWidth)));
    BaseYCoor = kViewHeight + 73;
    BaseVolYCoor = BaseYCoor + vViewHeight + 18;
    return;
  }
  kViewWidth = w - 54;
  BaseYCoor = h * 2 / 3 - 14;
  kViewHeight = BaseYCoor - 16;
  kNumOfView = std::max(0, static_cast<int32_t>(kViewWidth / (kLineSpace + kWidth)));
  vViewHeight = h / 5 - 10;
  BaseVolYCoor = BaseYCoor + 14;
  fIndexXScale = static_cast<float>(bounds().x());
  fIndexYScale = BaseVolYCoor + 15;
  fIndexWidth = w - kStartXCoor;
  fIndexHeight = h - fIndexYScale - 2;
}

KLineModuleView::~KLineModuleView() = default;

void KLineModuleView::setUp() {
  const gfx::Color white = gfx::Color::white();
  IndexLabelName = MakeLabel({kStartXCoor, BaseVolYCoor, 80, 15}, white, true);
  IndexArgument1 = MakeLabel({kStartXCoor + 82, BaseVolYCoor, 65, 15}, white, true);
  IndexArgument2 = MakeLabel({kStartXCoor + 149, BaseVolYCoor, 65, 15}, gfx::Color::yellow(), true);
  IndexArgument3 =
      MakeLabel({kStartXCoor + 216, BaseVolYCoor, 80, 15}, gfx::Color::rgb255(149, 21, 120), true);
  const double maY = portrait_ ? 57 : BaseYCoor - kViewHeight - 15;
  MAArgument1 = MakeLabel({kStartXCoor, maY, 70, 15}, MA5Color(), false);
  MAArgument2 = MakeLabel({kStartXCoor + 70, maY, 70, 15}, MA10Color(), false);
  MAArgument3 =
      MakeLabel({kStartXCoor + 140, maY, portrait_ ? 75.0 : 70.0, 15}, MA20Color(), false);
  MAArgument1->setText("MA5");
  MAArgument2->setText("MA10");
  MAArgument3->setText("MA20");
  endDateTime = MakeLabel({kStartXCoor, BaseYCoor, 80, 14}, white, false);
  endDateTime->setTextAlignment(gfx::TextAlignment::Left);
  startDateTime = MakeLabel({kStartXCoor + kViewWidth - 80, BaseYCoor, 80, 14}, white, false);
  startDateTime->setTextAlignment(gfx::TextAlignment::Right);
  timeLandscapeLabel = TimeLabel::create({});
  timeLandscapeLabel->setHidden(true);
  for (const auto& v : {IndexLabelName, IndexArgument1, IndexArgument2, IndexArgument3, MAArgument1,
                        MAArgument2, MAArgument3, endDateTime, startDateTime})
    addSubview(v);
  addSubview(timeLandscapeLabel);
  setMultipleTouchEnabled(true);
}

void KLineModuleView::requestRedraw() {
  ++redrawRequests;
  lastRedrawRect = bounds();
  setNeedsDisplay();
}

void KLineModuleView::requestRedraw(const gfx::Rect& rect) {
  ++redrawRequests;
  lastRedrawRect = rect;
  setNeedsDisplayInRect(rect);
}

void KLineModuleView::hideRulerAndPanel() {
  if (priceDetailPanel && IsShowPriceDetailPanel) {
    IsShowPriceDetailPanel = 0;
    priceDetailPanel->removeViewNoAnimation();
  }
  IsShowPriceDetailPanel = 0;
  showDateTag(false);
  iRulerIndex = -1;
}

// --- feed ----------------------------------------------------------------------------------------

void KLineModuleView::SetKlineArray(const tagLocalKData* bars, const uint8_t* head,
                                    uint16_t isPush) {
  if (isPush != 1 && isPush != 2) return;
  // The pager writes the bars it parsed into the head; never take more than the 400 it holds.
  ReplyHeadCheck check;
  int count = 0;
  if (bars &&
      CheckReplyHead(ReplyHeadKind::KLine, head, ReplyHeadSize(ReplyHeadKind::KLine), &check))
    count = std::clamp(check.count, 0, kKLineCapacity);
  // The portrait page changes nothing for an answer or push without bars.
  if (portrait_ && count == 0) return;
  // A bar pushed for another security than the bars held (its own answer still on its way) is
  // no part of their history: they go rather than stand under the new name.
  if (isPush == 2 && head && count > 0 && !KSourceDataArray.empty() &&
      (barsMarket_ != head[0] ||
       std::strncmp(barsCode_, reinterpret_cast<const char*>(head + 1), 8) != 0))
    forgetBars();
  if (isPush == 2 && count > 0) {
    // A push moves a history on; it is none itself. With no bars held (a period or a security
    // just chosen, its answer still on its way) the bar would stand alone as the whole chart,
    // its three averages one value: only the answer lays a history down.
    if (KSourceDataArray.empty()) {
      foundation::logInfo("KLineModuleView: a pushed bar before its history, left out");
      return;
    }
  }
  // Bars of another period (the subscription of the one before still under way, its answer come
  // late) are no bars of this chart's: the head names their period after the key.
  if (const uint8_t period = head && count > 0 ? head[9] : 0;
      period >= 1 && period <= 7 && period != KCircleType) {
    foundation::logInfo("KLineModuleView: bars of period %d on a chart of period %d, left out",
                        period, KCircleType);
    return;
  }
  if (isPush == 1) awaitingBars_ = false;
  // Bars of the security held (the period was checked above), not another's.
  const bool sameSecurity =
      head && count > 0 && barsMarket_ == head[0] &&
      std::strncmp(barsCode_, reinterpret_cast<const char*>(head + 1), 8) == 0;
  const bool sameBars = sameSecurity && !KSourceDataArray.empty();
  // The security the bars are of, from the answer's key (market, then the code).
  if (head && count > 0) {
    barsMarket_ = head[0];
    std::memset(barsCode_, 0, sizeof barsCode_);
    std::memcpy(barsCode_, head + 1, 8);
  }
  if (isPush == 1) {
    // The portrait page keeps its place and its cross-hair over a reply of the bars it held.
    const int shown = static_cast<int>(KDataArray.size());
    const bool scrolledBack = sameBars && StartIndex >= 0 && StartIndex + 1 < shown;
    const uint32_t newestShown =
        scrolledBack ? KDataArray[static_cast<size_t>(StartIndex)].Date : 0;
    const uint32_t rulerOn = sameBars && iRulerIndex >= 0 && iRulerIndex < shown
                                 ? KDataArray[static_cast<size_t>(iRulerIndex)].Date
                                 : 0;
    const int span = StartIndex - EndIndex;
    if (!portrait_) hideRulerAndPanel();
    KSourceDataArray.assign(bars, bars + count);
    if (!KSourceDataArray.empty())
      CalcKLine(KSourceDataArray, static_cast<int32_t>(KSourceDataArray.size()), 0);
    // Emptied by a quote of that security (flag 0), the page had no dates to keep its
    // cross-hair by: it stays where it stood, on a bar of the new window.
    if (portrait_) keepPlace(newestShown, span, rulerOn, sameSecurity && !sameBars);
    followQuote();
    judgeAgreement();
    return;
  }
  const size_t m0 = KSourceDataArray.size();
  const int held = m_knum();
  // Pushes that bring the bars as they are held (a market at rest pushes its last bar again)
  // change nothing to draw.
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    // The landscape chart compares with the last bar held before the merge, the portrait page
    // with the bar last written.
    const size_t last = portrait_ ? KSourceDataArray.size() : m0;
    // A push that comes late carries a bar older than the newest held: it is no newer figure.
    if (last > 0 && bars[i].Date < KSourceDataArray[last - 1].Date) continue;
    if (last > 0 && last == KSourceDataArray.size() &&
        std::memcmp(&bars[i], &KSourceDataArray[last - 1], sizeof bars[i]) == 0)
      continue;
    changed = true;
    // The same bar, or the bar still being made carried on to a later minute.
    if (last > 0 && (bars[i].Date == KSourceDataArray[last - 1].Date ||
                     kline::SameMinuteBar(m_stockdata, KCircleType, KSourceDataArray[last - 1].Date,
                                          bars[i].Date)))
      KSourceDataArray.erase(KSourceDataArray.begin() + static_cast<long>(last - 1));
    if (portrait_ && KSourceDataArray.size() >= static_cast<size_t>(kKLineCapacity))
      KSourceDataArray.erase(KSourceDataArray.begin());
    KSourceDataArray.push_back(bars[i]);
  }
  if (!changed) {
    followQuote();
    judgeAgreement();
    return;
  }
  dropOldest();
  // A window scrolled back from the newest bar stays where it is.
  if (portrait_ && StartIndex + 1 < held) {
    KDataArray = KSourceDataArray;
  } else {
    CalcKLine(KSourceDataArray, static_cast<int32_t>(KSourceDataArray.size()), 1);
  }
  followQuote();
  judgeAgreement();
}

void KLineModuleView::keepPlace(uint32_t newestShown, int span, uint32_t rulerOn,
                                bool rulerByIndex) {
  const int n = static_cast<int>(KDataArray.size());
  // Dates rise along the series: the newest bar of that date (a date is one bar's).
  auto indexOf = [&](uint32_t date) {
    for (int i = n - 1; date != 0 && i >= 0; --i)
      if (KDataArray[static_cast<size_t>(i)].Date == date) return i;
    return -1;
  };
  if (const int at = indexOf(newestShown); at >= 0 && at + 1 < n && span >= 0) {
    // As many bars as before (as many as there are); a window that would start before the
    // oldest bar starts on it.
    StartIndex = std::min(n - 1, std::max(at, span));
    EndIndex = std::max(0, StartIndex - span);
    CalcArguments();
    requestRedraw();
  }
  if (iRulerIndex == -1 && !IsShowPriceDetailPanel) return;
  // A tap right of the newest bar of a window scrolled back marks the bar after it.
  const int r = rulerByIndex ? (iRulerIndex < n ? iRulerIndex : -1) : indexOf(rulerOn);
  if (r < 0 || r < EndIndex || r > StartIndex + 1) {
    hideRulerAndPanel();
    requestRedraw();
    return;
  }
  iRulerIndex = r;
  if (IsShowPriceDetailPanel) ShowRefreshPriceDetailPanel(r);
}

bool KLineModuleView::heldBars(std::vector<tagLocalKData>& bars,
                               std::array<uint8_t, 21>& head) const {
  if (KSourceDataArray.empty()) return false;
  bars = KSourceDataArray;
  head.fill(0);
  head[0] = barsMarket_;
  std::memcpy(head.data() + 1, barsCode_, 8);
  head[9] = static_cast<uint8_t>(KCircleType);
  WriteLE16(head.data() + 11, static_cast<uint16_t>(bars.size()));
  return true;
}

void KLineModuleView::quoteCaughtUp() {
  if (!awaitingBars_) return;
  awaitingBars_ = false;
  followQuote();
  judgeAgreement();
}

void KLineModuleView::dropOldest() {
  const int dropped = static_cast<int>(KSourceDataArray.size()) - kKLineCapacity;
  if (dropped <= 0) return;
  KSourceDataArray.erase(KSourceDataArray.begin(), KSourceDataArray.begin() + dropped);
  StartIndex = std::max(0, StartIndex - dropped);
  EndIndex = std::max(0, EndIndex - dropped);
  if (iRulerIndex >= 0) iRulerIndex = iRulerIndex - dropped < 0 ? -1 : iRulerIndex - dropped;
}

void KLineModuleView::SetDataInfo(const tagLocalStockData& stock, uint16_t isPush) {
  // A cross-hair belongs to the security it was placed on: another one opens without it.
  const bool other = stock.market != m_stockdata.market ||
                     std::strncmp(stock.code, m_stockdata.code, sizeof stock.code) != 0;
  const bool heldAnother = other && m_stockdata.code[0] != '\0';
  m_stockdata = stock;
  if (other && (isPush == 0 || heldAnother)) {
    // Another security asked, or its quote handed on (the cached one while its bars are on
    // their way, or not to come while the server is away): the bars held, their averages and
    // scales go until the answer brings its own; drawn on, they stood under the new name.
    forgetBars();
    return;
  }
  if (other && (iRulerIndex != -1 || IsShowPriceDetailPanel)) {
    hideRulerAndPanel();
    requestRedraw();
  }
  if (isPush != 0) {
    followQuote();
    judgeAgreement();
    return;
  }
  KSourceDataArray.clear();
  CalcKLine(KSourceDataArray, 0, 0);
}

void KLineModuleView::setTagLocalWeightData(const tagLocalWeightData* events, int count) {
  _weightData.fill(tagLocalWeightData{});
  const int n = events ? std::clamp(count, 0, kWeightCapacity) : 0;
  std::copy(events, events + n, _weightData.begin());
  _weightDays = n;
  requestRedraw();
}

void KLineModuleView::updateWeightType(int32_t type) {
  _weightType = type;
  requestRedraw();
}

void KLineModuleView::SetTimeCircle(int32_t period) {
  // The panel goes with the cross-hair: left up, it described a bar no longer marked.
  hideRulerAndPanel();
  if (period != KCircleType) forgetBars();
  KCircleType = period;
}

void KLineModuleView::forgetBars() {
  catchUps_ = 0;
  if (catchUpTimer_) catchUpTimer_->invalidate();
  catchUpTimer_.reset();
  KSourceDataArray.clear();
  KDataArray.clear();
  StartIndex = EndIndex = 0;
  // Their scales go with them: the axes read "----" until bars come.
  fMaxValue = fMinValue = 0;
  fMaxVolume = 0;
  // So too the indicator pane's axis: its values were the old bars' (a pane draws none without
  // bars, so nothing would set them again before the new ones come).
  fMaxTechValue = fMidTechValue = 0;
  paneAxisTop_ = paneAxisMid_ = 0;
  paneAxisVolume_ = false;
  refreshMAArgumentText();  // the averages' labels read "MA5" with no value again
  // Nothing of the bars that went stays on the chart waiting for the next ones: no dates, no
  // volume or indicator figures.
  endDateTime->setText("");
  startDateTime->setText("");
  IndexLabelName->setText("");
  IndexArgument1->setText("");
  IndexArgument2->setText("");
  IndexArgument3->setText("");
  IsDrawKLine = 0;
  hideRulerAndPanel();
  requestRedraw();
}

void KLineModuleView::SetStockTechTypeDraw(int16_t type, const int32_t* params, int32_t count) {
  iIndexType = type;
  if (params && count > 0) std::copy(params, params + std::min(count, 4), IndexArray);
  requestRedraw(paneRect());
  saveKLineIndexType(type);
}

void KLineModuleView::saveKLineIndexType(int32_t type) {
  SetKLineIndexType(type);
  MIniFileExt& config = GetSaveConfig();
  config.WriteInt("hq", "KLineIndexType", type);
  config.Save();
}

gfx::Rect KLineModuleView::paneRect() const {
  return {fIndexXScale, fIndexYScale - 10, fIndexWidth + kStartXCoor, fIndexHeight + 10};
}

// --- window and scale ----------------------------------------------------------------------------

void KLineModuleView::CalcKLine(const std::vector<tagLocalKData>& bars, int32_t count,
                                uint8_t isPush) {
  (void)count;  // the array's own count is what counts
  KDataArray = bars;
  if (isPush == 1 && bIsOperation == 1) return;
  const int n = static_cast<int>(KDataArray.size());
  StartIndex = n - 1;
  EndIndex = kNumOfView <= n ? n - kNumOfView : 0;
  CalcArguments();
  IsDrawKLine = 1;
  requestRedraw();
}

void KLineModuleView::CalcArguments() {
  const int n = static_cast<int>(KDataArray.size());
  if (n == 0 || EndIndex < 0 || EndIndex >= n || StartIndex < 0 || StartIndex >= n) return;
  scaleOver(KDataArray.data());
}

void KLineModuleView::calcArguments(const tagLocalKData* bars) {
  if (bars) scaleOver(bars);
}

void KLineModuleView::scaleOver(const tagLocalKData* bars) {
  fMaxValue = 0;
  fMinValue = static_cast<float>(bars[StartIndex].low);
  fMaxVolume = 0;
  for (int j = EndIndex; j <= StartIndex; ++j) {
    fMaxValue = std::max(fMaxValue, static_cast<float>(bars[j].high));
    fMinValue = std::min(fMinValue, static_cast<float>(bars[j].low));
    fMaxVolume = std::max(fMaxVolume, static_cast<double>(bars[j].volume));
  }
  // A flat window has no range: every price then sits on the bottom line.
  YValueScale = static_cast<float>(
      vmath::Ratio(kViewHeight, static_cast<double>(fMaxValue) - static_cast<double>(fMinValue)));
  updateEndStartDateTime();
}

kline::ChartScale KLineModuleView::chartScale() const {
  kline::ChartScale s;
  s.kStartXCoor = kStartXCoor;
  s.BaseYCoor = BaseYCoor;
  s.kViewHeight = kViewHeight;
  s.fMinValue = fMinValue;
  s.YValueScale = YValueScale;
  s.kWidth = kWidth;
  s.kLineSpace = kLineSpace;
  s.EndIndex = EndIndex;
  s.StartIndex = StartIndex;
  return s;
}

// --- drawing -------------------------------------------------------------------------------------

void KLineModuleView::drawRect(gfx::Context& ctx, const gfx::Rect& rect) {
  (void)rect;
  // A frame whose window moved (a drag, a zoom step, a new bar, another period) changes nearly
  // every pixel: it is drawn straight, without a key, a recording or kept pixels.
  const std::array<int, 7> window{EndIndex,
                                  StartIndex,
                                  kWidth,
                                  kLineSpace,
                                  kNumOfView,
                                  KCircleType,
                                  static_cast<int>(KDataArray.size())};
  const bool moved = drawnWindow_ && *drawnWindow_ != window;
  drawnWindow_ = window;
  auto draw = [this](gfx::Context& c) { drawPicture(c); };
  if (moved) {
    pixels_.drawWhole(ctx, bounds(), draw);
  } else {
    pixels_.draw(ctx, bounds(), pictureKey(), draw);
  }
  if (IsShowPriceDetailPanel) ShowRefreshPriceDetailPanel(iRulerIndex);
}

void KLineModuleView::drawPicture(gfx::Context& ctx) {
  if (portrait_) {
    drawPortrait(ctx);
    return;
  }
  // The view system has painted the background (clear by default) before this; a clearRect
  // here would punch through the screen behind the chart, which shares the surface.
  DrawBackground(ctx);
  const int n = static_cast<int>(KDataArray.size());
  // A gesture may hold a window the pushes have not laid out yet: draw only a window that fits.
  if (IsDrawKLine && n > 0 && chartScale().windowIn(n)) {
    const bool adjusted = KCircleType == 1 && _weightDays > 0 && _weightType > 0;
    panesAdjusted_ = adjusted && (_weightType == kWeightForward || _weightType == kWeightBackward);
    if (adjusted) {
      tagKAverageInfo ma[3] = {};
      weightAverages(_weightType, ma);
      calcArguments(m_DataAfterCalWeight.data());
      const kline::ChartScale s = chartScale();
      kline::DrawCandles(ctx, s, m_DataAfterCalWeight.data(), candleColors());
      drawWeightedAverages(ctx, s, ma, _weightType);
    } else {
      averagesAdjusted_ = false;
      CalcArguments();
      const kline::ChartScale s = chartScale();
      kline::DrawCandles(ctx, s, KDataArray.data(), candleColors());
      drawAverages(ctx, s);
    }
    drawPane(ctx, adjusted);
    DrawRulerLine(ctx);
  }
  DrawScaleValue(ctx);
}

void KLineModuleView::weightAverages(int32_t weightType, tagKAverageInfo* ma) {
  const int n = static_cast<int>(KDataArray.size());
  ma[0].period = 5;
  ma[1].period = 10;
  ma[2].period = 20;
  m_DataAfterCalWeight.fill(tagLocalKData{});
  std::copy(KDataArray.begin(), KDataArray.end(), m_DataAfterCalWeight.begin());
  CalcWeightKData(m_stockdata, _weightData.data(), m_DataAfterCalWeight.data(), n, weightType,
                  _weightDays, ma);
}

void KLineModuleView::drawWeightedAverages(gfx::Context& ctx, const kline::ChartScale& s,
                                           const tagKAverageInfo* ma, int32_t weightType) {
  const int n = static_cast<int>(KDataArray.size());
  const tagLocalKData* marks =
      weightType == kWeightMarkOnly ? m_DataAfterCalWeight.data() : nullptr;
  const gfx::Color colours[3] = {MA5Color(), MA10Color(), MA20Color()};
  for (int i = 0; i < 3; ++i) {
    kline::DrawAverageLine(ctx, s, ma[i].value, n, ma[i].period, colours[i], marks);
    std::copy(std::begin(ma[i].value), std::end(ma[i].value), drawnAverages_[i].begin());
  }
  averagesAdjusted_ = true;
}

void KLineModuleView::drawPortrait(gfx::Context& ctx) {
  DrawBackground(ctx);
  const int n = static_cast<int>(KDataArray.size());
  if (IsDrawKLine && n > 0 && chartScale().windowIn(n)) {
    CalcArguments();
    const kline::ChartScale s = chartScale();
    kline::DrawCandles(ctx, s, KDataArray.data(), candleColors());
    kline::DrawVolumeBars(ctx, s, KDataArray.data(), fMaxVolume, vmath::ClampToInt32(BaseVolYCoor),
                          vViewHeight, candleColors());
    // The candles stay as received, but a plain mean across a bonus or split averages prices on
    // two share bases and shows a fall nobody's holding took. So the averages are those of the
    // landscape chart's default ("除权"): taken on one basis, mapped back to each bar's own, broken
    // at the event bar; the two charts then give a day the same lines and labels.
    panesAdjusted_ = false;
    if (_weightDays > 0) {
      tagKAverageInfo ma[3] = {};
      weightAverages(kWeightMarkOnly, ma);
      drawWeightedAverages(ctx, s, ma, kWeightMarkOnly);
    } else {
      averagesAdjusted_ = false;
      drawAverages(ctx, s);
    }
    DrawRulerLine(ctx);
  }
  DrawScaleValue(ctx);
}

void KLineModuleView::drawAverages(gfx::Context& ctx, const kline::ChartScale& s) {
  const int n = static_cast<int>(KDataArray.size());
  std::array<int32_t, kKLineCapacity> ma{};
  const int periods[3] = {5, 10, 20};
  const gfx::Color colours[3] = {MA5Color(), MA10Color(), MA20Color()};
  for (int i = 0; i < 3; ++i) {
    const int first = std::max(s.EndIndex, periods[i] - 1);
    for (int j = first; j <= s.StartIndex && j < n; ++j)
      ma[static_cast<size_t>(j)] = kline::MeanClose(KDataArray.data(), j, periods[i]);
    kline::DrawAverageLine(ctx, s, ma.data(), n, periods[i], colours[i], nullptr);
  }
}

void KLineModuleView::drawPane(gfx::Context& ctx, bool adjusted) {
  ui::Label* labels[4] = {IndexLabelName.get(), IndexArgument1.get(), IndexArgument2.get(),
                          IndexArgument3.get()};
  for (size_t i = 0; i < paneTexts_.size(); ++i) paneTexts_[i] = labels[i]->text();
  drawPaneOf(ctx, adjusted);
  for (size_t i = 0; i < paneTexts_.size(); ++i) labels[i]->setText(paneTexts_[i]);
}

void KLineModuleView::drawPaneOf(gfx::Context& ctx, bool adjusted) {
  paneAxisHidden_ = false;
  char text[64];
  auto name = [&](const char* fmt, int params) {
    if (params == 3) {
      std::snprintf(text, sizeof text, fmt, IndexArray[0], IndexArray[1], IndexArray[2]);
    } else {
      std::snprintf(text, sizeof text, fmt, IndexArray[0]);
    }
    paneText(kPaneName, text);
  };
  auto plain = [&](const char* title) {
    paneText(kPaneName, title);
    paneText(kPaneValue1, "");
    paneText(kPaneValue2, "");
    paneText(kPaneValue3, "");
  };
  switch (iIndexType) {
    case kIndexVolume:
      plain("成交量");
      DrawKLineVolume(ctx, adjusted ? m_DataAfterCalWeight.data() : KDataArray.data(), !adjusted);
      return;
    case kIndexMACD:
      name("MACD(%d,%d,%d)", 3);
      drawMACDIndex(ctx, kWidth);
      return;
    case kIndexKDJ:
      name("KDJ(%d,%d,%d)", 3);
      drawKDJIndex(ctx, kWidth);
      return;
    case kIndexRSI:
      name("RSI(%d,%d,%d)", 3);
      drawRSIIndex(ctx, kWidth);
      return;
    case kIndexBIAS:
      name("BIAS(%d,%d,%d)", 3);
      drawBIASIndex(ctx, kWidth);
      return;
    case kIndexCCI:
      name("CCI(%d)", 1);
      paneText(kPaneValue1, "");
      paneText(kPaneValue2, "");
      paneText(kPaneValue3, "");
      drawCCIIndex(ctx, kWidth);
      return;
    case kIndexZLCC:
      plain("主力持仓");
      drawZLCCIndex(ctx, kWidth);
      return;
    case kIndexZLDX:
      plain("主力动向");
      drawZLDXIndex(ctx, kWidth);
      return;
    case kIndexZLHYD:
      plain("主力活跃度");
      drawZLHYDIndex(ctx, kWidth);
      return;
    case kIndexCCL:
      plain("持仓量");
      drawCCLIndex(ctx, kWidth);
      return;
    default:
      return;
  }
}

void KLineModuleView::DrawBackground(gfx::Context& ctx) {
  gfx::StateSaver saver(ctx);
  const double g = kViewHeight / 6.0;
  const double L = kStartXCoor - 1;
  const double R = kStartXCoor + kViewWidth;
  const double top = BaseYCoor - kViewHeight;
  if (portrait_) {
    // Outlines of the price and volume areas, dashed grid lines.
    ctx.setLineWidth(1);
    ctx.setStrokeColor(gfx::Color::darkGrey());
    ctx.beginPath();
    ctx.addRect(gfx::Rect(L, top, R - L, kViewHeight));
    ctx.addRect(gfx::Rect(L, BaseVolYCoor - vViewHeight, R - L, vViewHeight));
    ctx.strokePath();
    ctx.setLineDash(0, {3, 3});
    ctx.beginPath();
    for (int i = 1; i <= 5; ++i) Segment(ctx, L, BaseYCoor - i * g, R, BaseYCoor - i * g);
    Segment(ctx, L, BaseVolYCoor - vViewHeight / 2, R, BaseVolYCoor - vViewHeight / 2);
    ctx.strokePath();
    return;
  }
  ctx.setLineWidth(1);
  ctx.setStrokeColor(FrameColor());
  ctx.beginPath();
  ctx.moveTo(L, BaseYCoor);
  ctx.lineTo(L, top);
  ctx.lineTo(R, top);
  ctx.lineTo(R, BaseYCoor);
  ctx.strokePath();

  ctx.setLineWidth(2);
  ctx.setStrokeColor(gfx::Color::rgb(0.3, 0.3, 0.3));
  ctx.beginPath();
  Segment(ctx, L, BaseYCoor, R, BaseYCoor);
  ctx.strokePath();

  ctx.setLineWidth(1);
  ctx.setStrokeColor(FrameColor());
  const double paneBottom = fIndexYScale + fIndexHeight;
  ctx.beginPath();
  ctx.moveTo(L, fIndexYScale);
  ctx.lineTo(R, fIndexYScale);
  ctx.lineTo(R, paneBottom);
  ctx.lineTo(L, paneBottom);
  ctx.closePath();
  ctx.strokePath();

  ctx.beginPath();
  for (int i = 1; i <= 5; ++i) Segment(ctx, L, BaseYCoor - i * g, R, BaseYCoor - i * g);
  Segment(ctx, L, fIndexYScale + fIndexHeight / 2, R, fIndexYScale + fIndexHeight / 2);
  ctx.strokePath();
}

void KLineModuleView::DrawKLineVolume(gfx::Context& ctx, const tagLocalKData* bars, bool fallBack) {
  const double perPoint = vmath::Ratio(fMaxVolume, fIndexHeight);
  // Without a scale the plain pass leaves the label at its title.
  if (perPoint == 0 && fallBack) return;
  int index = -1;
  if (EndIndex <= iRulerIndex && iRulerIndex <= StartIndex) {
    index = iRulerIndex;
  } else if (iRulerIndex == -1 && StartIndex >= 0) {
    index = StartIndex;
  }
  if (index >= 0) {
    paneText(kPaneName, "成交量: " + FormatVolumeString(m_stockdata.market, bars[index].volume,
                                                        m_stockdata.unit, 6));
  }
  const double base = vmath::ClampToInt32(fIndexYScale + fIndexHeight - 1);
  kline::DrawVolumeBars(ctx, chartScale(), bars, fMaxVolume, base, fIndexHeight, candleColors());
}

void KLineModuleView::DrawScaleValue(gfx::Context& ctx) {
  gfx::StateSaver saver(ctx);
  const gfx::TextStyle style(AxisFont(), gfx::TextAlignment::Right);
  const double boxWidth = axisBoxWidth();
  // The fullest form the box holds whole; none that fits leaves the line without a label.
  auto text = [&](const std::vector<std::string>& forms, double top, const gfx::Color& color) {
    const std::string s = gfx::firstFitting(forms, style, boxWidth);
    if (s.empty()) return;
    ctx.setFillColor(color);
    ctx.drawText(s, gfx::Rect(1, top, boxWidth, 12), style);
  };
  const gfx::Color grey = gfx::Color::grey(0.5);
  const std::vector<std::vector<std::string>> prices = axisPriceForms();
  // The price panel at the left edge covers the axis: the prices it would cut are left out.
  const std::optional<gfx::Rect> panel =
      IsShowPriceDetailPanel ? std::optional(priceDetailPanelFrame(iRulerIndex)) : std::nullopt;
  for (int i = 0; i <= 6; ++i) {
    const double y = BaseYCoor - i * kViewHeight / 6 - 6;
    if (panel && panel->intersects(gfx::Rect(1, y, boxWidth, 12))) continue;
    text(prices[static_cast<size_t>(i)], y, grey);
  }
  const gfx::Color white = gfx::Color::white();
  const double middle =
      portrait_ ? BaseVolYCoor - vViewHeight / 2 - 6 : fIndexYScale + fIndexHeight / 2 - 6;
  const double top = portrait_ ? BaseVolYCoor - vViewHeight - 6 : fIndexYScale - 6;
  if (portrait_ || iIndexType == kIndexVolume) {
    text(scaletext::VolumeTexts(m_stockdata.market, vmath::ClampToInt64(fMaxVolume / 2),
                                m_stockdata.unit),
         middle, white);
    text(scaletext::VolumeTexts(m_stockdata.market, vmath::ClampToInt64(fMaxVolume),
                                m_stockdata.unit),
         top, white);
  } else if (KDataArray.empty()) {
    // No bars: the indicator pane is empty and its axis reads nothing.
  } else if (paneAxisVolume_ && iIndexType == kIndexCCL) {
    text(scaletext::VolumeTexts(m_stockdata.market, paneAxisMid_, m_stockdata.unit), middle, white);
    text(scaletext::VolumeTexts(m_stockdata.market, paneAxisTop_, m_stockdata.unit), top, white);
  } else if (!paneAxisHidden_) {
    // Each pane hands the axis its own top and middle (a pane's bottom is rarely 0).
    text(scaletext::NumberTexts(vmath::Finite(fMidTechValue), 2), middle, white);
    text(scaletext::NumberTexts(vmath::Finite(fMaxTechValue), 2), top, white);
  }
}

void KLineModuleView::DrawRulerLine(gfx::Context& ctx) {
  if (EndIndex <= iRulerIndex && iRulerIndex <= StartIndex) {
    gfx::StateSaver saver(ctx);
    const double x = (iRulerIndex - EndIndex) * (kWidth + kLineSpace) + kStartXCoor + kWidth / 2 +
                     kLineSpace - 1;
    ctx.setLineWidth(1);
    ctx.setStrokeColor(gfx::Color::midGrey());
    ctx.beginPath();
    Segment(ctx, x, BaseYCoor - kViewHeight, x, BaseYCoor);
    Segment(ctx, x, BaseVolYCoor - vViewHeight, x, BaseVolYCoor);
    if (!portrait_) Segment(ctx, x, fIndexYScale, x, fIndexYScale + fIndexHeight);
    ctx.strokePath();
  }
  refreshMAArgumentText();
}

void KLineModuleView::refreshMAArgumentText() {
  const int i = iRulerIndex >= 0 ? iRulerIndex : StartIndex;
  const int n = static_cast<int>(KDataArray.size());
  if (EndIndex <= i && i <= StartIndex && i < n) {
    const int periods[3] = {5, 10, 20};
    ui::Label* labels[3] = {MAArgument1.get(), MAArgument2.get(), MAArgument3.get()};
    // The labels give the value of the line drawn at the bar: on the ex-rights path that is the
    // series the adjustment computed (the means of adjusted closes on an adjusted chart); before
    // a line starts, the mean of the bars there are, as drawn.
    const tagLocalKData* bars = averagesAdjusted_ ? m_DataAfterCalWeight.data() : KDataArray.data();
    for (int k = 0; k < 3; ++k) {
      const int32_t mean = averagesAdjusted_ && i >= periods[k] - 1
                               ? drawnAverages_[static_cast<size_t>(k)][static_cast<size_t>(i)]
                               : kline::MeanClose(bars, i, periods[k]);
      labels[k]->setText("MA" + std::to_string(periods[k]) + ": " + priceText(mean));
    }
    return;
  }
  MAArgument1->setText("MA5");
  MAArgument2->setText("MA10");
  MAArgument3->setText("MA20");
}

void KLineModuleView::updateEndStartDateTime() {
  const int n = static_cast<int>(KSourceDataArray.size());
  if (n == 0 || EndIndex < 0 || EndIndex >= n || StartIndex < 0 || StartIndex >= n) return;
  const bool minutes = !portrait_ && IsMinutePeriod(KCircleType);
  endDateTime->setText(kline::BarDateText(KSourceDataArray[EndIndex].Date, minutes));
  startDateTime->setText(kline::BarDateText(KSourceDataArray[StartIndex].Date, minutes));
  coverDateLabels();
}

void KLineModuleView::drawDisableText(gfx::Context& ctx) {
  fMaxTechValue = 0;
  fMidTechValue = 0;
  paneAxisVolume_ = false;
  // The pane has no values, so its axis has nothing to read either.
  paneAxisHidden_ = true;
  gfx::StateSaver saver(ctx);
  ctx.setFillColor(gfx::Color::grey(1, 0.4));
  gfx::TextStyle style(LittleFont(), gfx::TextAlignment::Center);
  ctx.drawText("分钟线不支持该指标",
               gfx::Rect(kStartXCoor, fIndexYScale + 3, fIndexWidth, fIndexHeight / 2), style);
}

int64_t KLineModuleView::getCurrentLTGB(const tagLocalKData& bar) const {
  int64_t result = m_stockdata.ltgb;
  if (_weightDays < 1) return result;
  for (int i = std::min(_weightDays, kWeightCapacity) - 1; i >= 0; --i) {
    const tagLocalWeightData& w = _weightData[static_cast<size_t>(i)];
    if (!HasWeightChange(w)) continue;
    if (static_cast<uint32_t>(w.date) > bar.Date) {
      result = w.ltgb;
      continue;
    }
    return w.ltgb;
  }
  return result;
}

void KLineModuleView::didMoveToWindow() {
  ui::View::didMoveToWindow();
  if (!window()) pixels_.clear();
}
