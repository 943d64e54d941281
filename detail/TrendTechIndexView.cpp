/*
 * Draws one intraday indicator under the trend chart's minute axis, taking every figure from a
 * weakly held delegate. reDrawView copies the delegate's calculated bounds and stock record, then
 * marks the view dirty. drawRect paints through the pixel cache with drawPicture, which draws in
 * this order: the scale labels (DrawScaleValue fills the shared point buffers for the cursor's
 * day), the grid, then one slot per day through drawIndex. drawIndex sets x0_ and step_ before
 * handing the day to the drawer for the chosen indicator, and every drawer reads those two
 * members. Touches store a ruler x in _calcValue.iRulerIndex.
 */
#include "detail/TrendTechIndexView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/ValueMath.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Touch.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/QuoteColors.h"

namespace {

// Days drawn side by side at most; the chart holds far fewer, this only bounds a wild value.
constexpr int kMaxDays = 64;

// Stroke colour of the grid and the ruler.
gfx::Color Gray() {
  return gfx::Color::midGrey();
}

// Each segment is its own stroked path, so it takes the stroke colour current at the call;
// drawMMZL changes colour from one bar to the next.
void Line(gfx::Context& ctx, double x1, double y1, double x2, double y2) {
  ctx.beginPath();
  ctx.moveTo(x1, y1);
  ctx.lineTo(x2, y2);
  ctx.strokePath();
}

// The cursor legend is drawn faded in its line's colour; a dark colour (the red of the buying,
// the purple of the second main-force line) faded on black does not read. Such a legend fades
// less: the smallest alpha from the usual 0.4 at which it reads (3 : 1) on the background.
double TechLegendAlpha(const gfx::Color& color, const gfx::Color& background) {
  // The start of the search and the contrast the faded legend must reach against the background.
  constexpr double kFaded = 0.4;
  constexpr double kReads = 3.0;
  // Tries thirteen alphas in equal steps of 0.05, from 0.4 up to 1.0, and keeps the first that
  // reads; a bright colour stops at step 0 with the usual 0.4.
  for (int step = 0; step <= 12; ++step) {
    const double a = kFaded + step * (1 - kFaded) / 12;
    // The blend is worked out by hand, background + (colour − background) × a per channel: the
    // colour the faded text shows over an opaque background.
    const gfx::Color over(background.r() + (color.r() - background.r()) * a,
                          background.g() + (color.g() - background.g()) * a,
                          background.b() + (color.b() - background.b()) * a);
    if (widgets::ContrastRatio(over, background) >= kReads) return a;
  }
  // No alpha up to fully opaque reaches 3 : 1, so the legend is drawn at full strength.
  return 1;
}

// One day block of points, reused across frames: each frame copies whole days from the chart.
struct DayBuffer {
  // Sized to kTrendCapacity records, so the delegate can copy a whole day block into it.
  std::vector<tagLocalTrendData> points = std::vector<tagLocalTrendData>(kTrendCapacity);
  tagLocalTrendData* data() { return points.data(); }
};

// Function-local statics, made on first use and shared by every TrendTechIndexView; each draw
// refills them before reading them.
DayBuffer& RawBuffer() {
  static DayBuffer buffer;
  return buffer;
}
// Holds the drawing coordinates: DrawScaleValue fills it for the cursor's day, and drawPicture
// then refills it once for each day it draws.
DayBuffer& CoordBuffer() {
  static DayBuffer buffer;
  return buffer;
}

// First index in 0 .. count - 2 at which `nonZero` holds; -1 when none.
template <typename F>
int FirstDrawn(int count, F nonZero) {
  // The last index is never taken, because a line needs a second point after its first; a count of
  // 0 or 1 gives -1. Example: count 5 with only index 4 non-zero also gives -1.
  for (int i = 0; i + 1 < count; ++i)
    if (nonZero(i)) return i;
  return -1;
}

}  // namespace

gfx::Font ChartLittleFont() {
  // The fallback face is used only when there is no application delegate.
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) return app->littleFont();
  return gfx::Font::named("Helvetica-Bold", 11);
}

std::shared_ptr<TrendTechIndexView> TrendTechIndexView::initWithFrame(const gfx::Rect& frame) {
  // Portrait chart, with the portrait margins.
  return std::make_shared<TrendTechIndexView>(frame, false);
}

std::shared_ptr<TrendTechIndexView> TrendTechIndexView::initWithFrame_Landscape(
    const gfx::Rect& frame) {
  // Landscape chart, with a margin of 48 on both sides.
  return std::make_shared<TrendTechIndexView>(frame, true);
}

TrendTechIndexView::TrendTechIndexView(const gfx::Rect& frame, bool landscape)
    : ui::View(frame), landscape_(landscape) {
  // Black background; DrawScaleValue fades the legends against black to match it.
  setBackgroundColor(gfx::Color::black());
  const float w = static_cast<float>(frame.width());
  const float h = static_cast<float>(frame.height());
  if (landscape) {
    // Landscape keeps equal margins of 48 on the left and right, e.g. a width of 480 leaves 384 to
    // plot.
    _drawStartXCoor = 48;
    _drawWidth = w - 2 * 48;
  } else {
    _drawStartXCoor = 42;
    // A 320-wide portrait frame always plots 244 points; any other width leaves the 42 on the left
    // and one point on the right.
    _drawWidth = frame.width() == 320 ? 244 : w - 42 - 1;
  }
  // The top 15 points are kept for the title and legend row; the plot's bottom edge is the frame's
  // bottom.
  _drawHeight = h - 15;
  _drawBottomYCoor = h;
  // -1 means no touched point and no ruler; DrawRulerLine draws nothing while the ruler is
  // negative.
  _calcValue.nTouchIndex = -1;
  _calcValue.iRulerIndex = -1;
  // No delegate yet: this only stores the indicator.
  updateDrawIndexType(0);
  // updateDrawIndexType has just set the flag through reDrawView; clearing it here keeps a new
  // view from drawing lines until the first real reDrawView.
  IsDrawTrendLine = false;
}

void TrendTechIndexView::reDrawView() {
  // Without a delegate the previous copies are kept, but the view is still marked for drawing;
  // drawPicture then stops after the grid.
  if (auto d = _delegate.lock()) {
    d->getCalcValueForDelegate(&_calcValue);
    d->getLocalStockDataFromDelegate(&m_stockdata);
  }
  IsDrawTrendLine = true;
  setNeedsDisplay();
}

void TrendTechIndexView::updateDrawIndexType(int32_t type) {
  // The type is stored before the redraw, so the labels and lines drawn next use it.
  _drawIndexType = type;
  reDrawView();
}

void TrendTechIndexView::updateViewWidth(int32_t width) {
  // The frame keeps its origin and height; only its width changes.
  const gfx::Rect f = frame();
  setFrame({f.x(), f.y(), static_cast<double>(width), f.height()});
  // Width rules: 320 → 244; narrower than 401 → width − left margin − 1; wider → width − both
  // margins. Example: 400 with a margin of 42 → 357; 480 with 48 → 384.
  if (width == 320) {
    _drawWidth = 244;
  } else if (width < 401) {
    _drawWidth = static_cast<float>(width) - _drawStartXCoor - 1;
  } else {
    _drawWidth = static_cast<float>(width) - 2 * _drawStartXCoor;
  }
  reDrawView();
}

int TrendTechIndexView::getXWithPos(int index) const {
  // With no trading minutes known, every index maps to the left edge instead of dividing by zero.
  if (_calcValue.nTradeMinutes <= 0) return vmath::ClampTo<int>(_drawStartXCoor);
  // x = left + index × width / minutes. Example: left 42, width 244, 241 minutes, index 120 → 42 +
  // 121.49, then made an int by vmath::ClampTo.
  return vmath::ClampTo<int>(_drawStartXCoor +
                             static_cast<double>(index) * _drawWidth / _calcValue.nTradeMinutes);
}

int TrendTechIndexView::getXWithTime(int minute) const {
  // TradeMinuteToIndex turns the clock minute into a point index using the stock record's trading
  // periods.
  return getXWithPos(TradeMinuteToIndex(m_stockdata, minute));
}

void TrendTechIndexView::clear() {
  // Only the two counts are zeroed; the rest of _calcValue, including the ruler, keeps its values.
  _calcValue.nTrendNum = 0;
  _calcValue.nTradeMinutes = 0;
  std::memset(static_cast<void*>(&m_stockdata), 0, sizeof m_stockdata);
}

void TrendTechIndexView::calcZLDX(const tagLocalTrendData* day, int count) {
  // Writes the rows and the range into m_CalcData; DrawScaleValue and drawZLDX both call this
  // before reading it.
  CalcZLDXLines(day, count, &m_CalcData);
}

double TrendTechIndexView::minuteStep() const {
  // Fewer than two minutes gives no spacing between points; the touch code then uses 1 instead.
  if (_calcValue.nTradeMinutes <= 1) return 0;
  // Days before today come from nTlineType, clamped to 0 .. kMaxDays so a wild value cannot make
  // the slot width zero or negative.
  const int period = std::clamp(_calcValue.nTlineType, 0, kMaxDays);
  // Step = width / (minutes − 1) / (days + 1), narrowed to float. Example: width 244 with 241
  // minutes → 1.0167 for one day; with 4 earlier days → 0.2033.
  return static_cast<float>(static_cast<double>(_drawWidth) / (_calcValue.nTradeMinutes - 1) /
                            (period + 1));
}

double TrendTechIndexView::slotStart(int period, int phase) const {
  // Today (phase 0) takes the rightmost slot and phase `period` the leftmost. Example: left 42,
  // width 250, period 4 → phase 0 starts at 242 and phase 4 at 42.
  return _drawStartXCoor + static_cast<double>(_drawWidth) / (period + 1) * (period - phase);
}

int TrendTechIndexView::dayCount(int phase) const {
  // The counts are the chart's values (an earlier day's follows the trading periods from the
  // wire): a day block holds no more than 1450 points.
  return std::clamp(phase == 0 ? _calcValue.nTrendNum : _calcValue.nTradeMinutes, 0,
                    kTrendCapacity);
}

void TrendTechIndexView::drawRect(gfx::Context& ctx, const gfx::Rect& rect) {
  ui::View::drawRect(ctx, rect);
  // drawPicture does the painting; pictureKey() is the key handed to the cache with it.
  pixels_.draw(ctx, bounds(), pictureKey(), [this](gfx::Context& c) { drawPicture(c); });
}

void TrendTechIndexView::drawPicture(gfx::Context& ctx) {
  // The scale labels come first: they fill the shared buffers and, for the main-force direction,
  // m_CalcData.
  DrawScaleValue(ctx);
  DrawBackground(ctx);
  // Until a reDrawView has run, only the labels and the grid appear.
  if (!IsDrawTrendLine) return;
  auto d = _delegate.lock();
  if (!d) return;
  tagLocalTrendData* coords = CoordBuffer().data();
  const int period = _calcValue.nTlineType;
  // A single day: the ruler goes under the line and the day fills the whole width.
  if (period == 0) {
    // A day the delegate cannot supply leaves only the labels and the grid.
    if (!d->getTrendColorDataFromDelegate(coords, 0)) return;
    DrawRulerLine(ctx);
    drawIndex(ctx, coords, dayCount(0), 0, 0);
  } else if (period > 0) {
    // Several days: slots 0 .. days, newest on the right; the first day the delegate cannot supply
    // ends the loop, so older days stay empty.
    const int days = std::min(period, kMaxDays);
    for (int day = 0; day <= days; ++day) {
      if (!d->getTrendColorDataFromDelegate(coords, day)) break;
      drawIndex(ctx, coords, dayCount(day), days, day);
    }
    // With several days the ruler is drawn after them, over the lines. A negative period draws no
    // days.
    DrawRulerLine(ctx);
  }
}

void TrendTechIndexView::DrawScaleValue(gfx::Context& ctx) {
  auto d = _delegate.lock();
  if (!d) return;
  // The labels describe the day under the cursor, which need not be today.
  const int phase = _calcValue.nTouchPhase;
  tagLocalTrendData* raw = RawBuffer().data();
  tagLocalTrendData* coords = CoordBuffer().data();
  // Both shared blocks start from zeros, so nothing from an earlier frame or another view is left
  // in them.
  std::memset(static_cast<void*>(raw), 0, sizeof(tagLocalTrendData) * kTrendCapacity);
  std::memset(static_cast<void*>(coords), 0, sizeof(tagLocalTrendData) * kTrendCapacity);
  // Without both the raw values and the coordinates of that day, no label is drawn.
  if (!d->getTrendDataFromDelegate(raw, phase) || !d->getTrendColorDataFromDelegate(coords, phase))
    return;
  // The point the cursor stands on, as TechIndexCursorPoint derives it from _calcValue; its raw
  // values feed the legend.
  const int k = TechIndexCursorPoint(_calcValue);
  // The main-force direction labels read m_CalcData, so it is computed for this day before the
  // texts are made.
  if (_drawIndexType == kTechZLDX) calcZLDX(coords, dayCount(phase));
  const TechIndexTexts texts =
      MakeTechIndexTexts(_drawIndexType, _calcValue, m_stockdata, raw[k], m_CalcData, k);
  const double S = _drawStartXCoor, B = _drawBottomYCoor, H = _drawHeight;
  const gfx::Font font = ChartLittleFont();
  // The label row sits 13 above the plot's top edge. Example: bottom 100, height 85 → plot top 15,
  // labels at 2.
  const double top = vmath::ClampTo<int>(B - H - 13);
  gfx::StateSaver saver(ctx);
  // Scale labels are drawn in the volume colour; the cursor legends set their own colours below.
  ctx.setFillColor(VolumeColor);
  // A scale label in the fullest form its box holds whole; none that fits leaves it out.
  auto fitting = [&](const std::string& text, const std::vector<std::string>& forms,
                     const gfx::TextStyle& style) {
    // firstFitting keeps the first form that fits the left margin (S − 2 wide); without listed
    // forms only the text itself is tried, and an empty result means none fits.
    return gfx::firstFitting(forms.empty() ? std::vector<std::string>{text} : forms, style, S - 2);
  };
  const gfx::TextStyle topStyle(font, gfx::TextAlignment::Right, gfx::LineBreakMode::WordWrap);
  // The top value is right-aligned in the left margin, in a 12-high box centred on the plot's top
  // edge.
  if (const std::string topText = fitting(texts.top, texts.topForms, topStyle); !topText.empty())
    ctx.drawText(topText, gfx::Rect(1, B - H - 6, S - 2, 12), topStyle);
  // The indicator's name starts one point inside the plot, on the label row.
  if (!texts.title.empty()) gfx::drawText(ctx, texts.title, gfx::Point(S + 1, top), font);
  if (!texts.middle.empty()) {
    // The opens and closes stand on the middle line when their range reaches as far either way:
    // it is their zero line, and says so rather than the empty volume's dashes.
    const bool kpcZero = _drawIndexType == kTechKPC && _calcValue.fMaxKPC != 0 &&
                         _calcValue.fMaxKPC == vmath::SatNeg(_calcValue.fMinKPC);
    const gfx::TextStyle style(font, gfx::TextAlignment::Right, gfx::LineBreakMode::CharacterWrap);
    const std::string middle =
        kpcZero ? std::string("0") : fitting(texts.middle, texts.middleForms, style);
    // Centred on the middle grid line, B − H/2.
    if (!middle.empty()) ctx.drawText(middle, gfx::Rect(1, B - 6 - H / 2, S - 2, 12), style);
  }
  // Each legend stands at its own offset from the plot's left edge; empty ones leave their place
  // blank.
  for (const auto& c : texts.cursor) {
    if (c.text.empty()) continue;
    const gfx::Color colour = gfx::Color::rgb255(c.color.r, c.color.g, c.color.b);
    // The alpha is chosen against black, the view's background, so that dark line colours still
    // read.
    ctx.setFillColor(gfx::Color::rgb255(c.color.r, c.color.g, c.color.b,
                                        TechLegendAlpha(colour, gfx::Color::black())));
    gfx::drawText(ctx, c.text, gfx::Point(S + c.offset, top), font);
  }
}

void TrendTechIndexView::DrawBackground(gfx::Context& ctx) {
  // Three lines span the plot from one point left of it: one point inside the top edge, the
  // middle, and one point inside the bottom edge.
  const double S = _drawStartXCoor, W = _drawWidth, B = _drawBottomYCoor, H = _drawHeight;
  gfx::StateSaver saver(ctx);
  ctx.setStrokeColor(Gray());
  ctx.setLineWidth(0.5);
  for (double y : {B - H + 1, B - H / 2, B - 1}) Line(ctx, S - 1, y, S + W, y);
}

void TrendTechIndexView::DrawRulerLine(gfx::Context& ctx) {
  // A negative value means no touch has placed the ruler.
  if (_calcValue.iRulerIndex < 0) return;
  gfx::StateSaver saver(ctx);
  ctx.setStrokeColor(Gray());
  ctx.setLineWidth(0.5);
  // iRulerIndex holds a view x coordinate, as touchAt stores it, not a point index.
  const double x = _calcValue.iRulerIndex;
  Line(ctx, x, _drawBottomYCoor - _drawHeight, x, _drawBottomYCoor);
}

void TrendTechIndexView::drawIndex(gfx::Context& ctx, const tagLocalTrendData* points, int count,
                                   int period, int phase) {
  // Set before the drawer runs, because every drawer places point i at x0_ + (i + 1) × step_
  // (opens and closes at x0_ + i × step_).
  x0_ = slotStart(period, phase);
  step_ = minuteStep();
  // Each drawer sets its own colour and width; the saver restores them for the next day.
  gfx::StateSaver saver(ctx);
  switch (_drawIndexType) {
    case kTechVolume:
    case kTechAmount:
      drawBars(ctx, points, count, _drawIndexType == kTechAmount);
      break;
    case kTechLB:
    case kTechZLZJL:
    case kTechCCL:
      drawLine(ctx, points, count);
      break;
    case kTechZLDX:
      drawZLDX(ctx, points, count);
      break;
    case kTechZJLS:
      drawZJLS(ctx, points, count);
      break;
    case kTechMMZL:
      drawMMZL(ctx, points, count);
      break;
    case kTechKPC:
      drawKPC(ctx, points, count);
      break;
    // Any other type draws no line, only its labels and the grid.
    default:
      break;
  }
}

namespace {

// A polyline of the values v(i) from point `first` to the last, point i at x0 + (i + 1) x step.
template <typename F>
void Polyline(gfx::Context& ctx, double x0, double step, double bottom, int first, int count,
              F value) {
  // The point values are already drawing heights above the bottom, so y = bottom − value. Example:
  // x0 42, step 1, first 3 → the line starts at x 46.
  ctx.beginPath();
  ctx.moveTo(x0 + (first + 1) * step, bottom - value(first));
  for (int i = first + 1; i < count; ++i) ctx.lineTo(x0 + (i + 1) * step, bottom - value(i));
  ctx.strokePath();
}

}  // namespace

// One vertical bar per minute, from the bottom edge up to the point's height, all stroked as one
// path.
void TrendTechIndexView::drawBars(gfx::Context& ctx, const tagLocalTrendData* p, int count,
                                  bool amount) {
  // The same drawer serves amount and volume; only the field read differs.
  const auto v = [&](int i) { return static_cast<double>(amount ? p[i].amount : p[i].volume); };
  const int first = FirstDrawn(count, [&](int i) { return v(i) != 0; });
  if (first < 0) return;
  const double B = _drawBottomYCoor;
  ctx.setStrokeColor(VolumeColor);
  // Bars are at most one point wide and as narrow as the step when points crowd. Example: a step
  // of 0.2 on a five-day chart → bars 0.2 wide, so neighbours do not overlap.
  ctx.setLineWidth(std::min(step_, 1.0));
  ctx.beginPath();
  for (int i = first; i < count; ++i) {
    const double x = x0_ + (i + 1) * step_;
    ctx.moveTo(x, B);
    ctx.lineTo(x, B - v(i));
  }
  ctx.strokePath();
}

// Volume ratio, main-force fund flow and open interest are each one line of one field.
void TrendTechIndexView::drawLine(gfx::Context& ctx, const tagLocalTrendData* p, int count) {
  const int type = _drawIndexType;
  const auto v = [&](int i) {
    return static_cast<double>(type == kTechLB      ? p[i].lb
                               : type == kTechZLZJL ? p[i].ZLZJL
                                                    : p[i].ccl);
  };
  const int first = FirstDrawn(count, [&](int i) { return v(i) != 0; });
  if (first < 0) return;
  ctx.setLineWidth(1);
  // The main-force fund-flow line is white; the other two use the volume colour.
  ctx.setStrokeColor(type == kTechZLZJL ? gfx::Color::white() : VolumeColor);
  Polyline(ctx, x0_, step_, _drawBottomYCoor, first, count, v);
}

void TrendTechIndexView::drawZJLS(gfx::Context& ctx, const tagLocalTrendData* p, int count) {
  // Both lines start at the first minute where either speed is non-zero, so they begin together.
  const int first = FirstDrawn(
      count, [&](int i) { return p[i].BUY_CASH_SPEED != 0 || p[i].SELL_CASH_SPEED != 0; });
  if (first < 0) return;
  ctx.setLineWidth(1);
  ctx.setStrokeColor(gfx::Color::rgb255(102, 204, 255));
  Polyline(ctx, x0_, step_, _drawBottomYCoor, first, count,
           [&](int i) { return static_cast<double>(p[i].SELL_CASH_SPEED); });
  // The buy line is stroked second, so it lies over the sell line where they cross.
  ctx.setStrokeColor(gfx::Color::rgb255(255, 102, 0));
  Polyline(ctx, x0_, step_, _drawBottomYCoor, first, count,
           [&](int i) { return static_cast<double>(p[i].BUY_CASH_SPEED); });
}

void TrendTechIndexView::drawMMZL(gfx::Context& ctx, const tagLocalTrendData* p, int count) {
  const int64_t maxZL = _calcValue.fMaxZL, minZL = _calcValue.fMinZL;
  // A zero range in both directions means nothing to scale against.
  if (maxZL == 0 && minZL == 0) return;
  const int first = FirstDrawn(count, [&](int i) { return p[i].WBZL != 0 || p[i].WSZL != 0; });
  if (first < 0) return;
  const double B = _drawBottomYCoor;
  ctx.setLineWidth(1);
  ctx.setStrokeColor(gfx::Color::red());
  Polyline(ctx, x0_, step_, B, first, count, [&](int i) { return static_cast<double>(p[i].WBZL); });
  ctx.setStrokeColor(gfx::Color::green());
  Polyline(ctx, x0_, step_, B, first, count, [&](int i) { return static_cast<double>(p[i].WSZL); });
  // Scale = height / (max − min), never negative; it stays 0 when the max is 0.
  double s = 0;
  if (maxZL != 0) s = std::max(0.0, _drawHeight / (static_cast<double>(maxZL) - minZL));
  // lift places the zero line. Example: height 85, max 100, min -70 → scale 0.5, lift -35, zero
  // line at B − 35.
  const double lift = static_cast<double>(minZL) * s;
  const double y0 = vmath::ClampTo<int>(B + lift);
  for (int i = first; i < count; ++i) {
    const double delta = static_cast<double>(p[i].WBZL) - static_cast<double>(p[i].WSZL);
    const double x = x0_ + (i + 1) * step_;
    ctx.setStrokeColor(delta > 0 ? gfx::Color::red() : gfx::Color::green());
    // Each bar runs from the zero line by the buy−sell difference: red when the buy side leads,
    // green otherwise (zero included). Example above: difference 20 → from B − 35 to B − 55.
    Line(ctx, x, y0, x, B - (delta - lift));
  }
}

void TrendTechIndexView::drawKPC(gfx::Context& ctx, const tagLocalTrendData* p, int count) {
  const int64_t maxKPC = _calcValue.fMaxKPC, minKPC = _calcValue.fMinKPC;
  // Both bounds zero: there is no range to draw against.
  if (maxKPC == 0 && minKPC == 0) return;
  const int first = FirstDrawn(count, [&](int i) { return p[i].kc != 0 || p[i].pc != 0; });
  if (first < 0) return;
  double s = 0;
  // With equal bounds the scale stays 0 and the zero line falls on the bottom edge.
  if (maxKPC != minKPC)
    s = std::max(0.0, _drawHeight / (static_cast<double>(maxKPC) - static_cast<double>(minKPC)));
  // Zero line = bottom + min × scale. Example: height 80, bounds ±400 → scale 0.1, zero line at B
  // − 40, the middle.
  const double y0 = vmath::ClampTo<int>(_drawBottomYCoor + static_cast<double>(minKPC) * s);
  ctx.setLineWidth(1);
  // Opens and closes stand on the minute itself, not one step right of it like the lines.
  ctx.setStrokeColor(gfx::Color::green());
  for (int i = first; i < count; ++i) {
    const double x = x0_ + i * step_;
    // Closes hang below the zero line in green.
    Line(ctx, x, y0, x, y0 + static_cast<double>(p[i].pc));
  }
  ctx.setStrokeColor(gfx::Color::red());
  for (int i = first; i < count; ++i) {
    const double x = x0_ + i * step_;
    // Opens stand above the zero line in red.
    Line(ctx, x, y0, x, y0 - static_cast<double>(p[i].kc));
  }
}

void TrendTechIndexView::drawZLDX(gfx::Context& ctx, const tagLocalTrendData* p, int count) {
  // Computed again for each day drawn, since DrawScaleValue's copy was for the cursor's day only.
  calcZLDX(p, count);
  const int64_t hi = m_CalcData.maxValue, lo = m_CalcData.minValue;
  double s = 0;
  // Equal bounds: zero means nothing to draw; any other value keeps the scale at 0, so both lines
  // lie flat on the bottom edge.
  if (hi == lo) {
    if (hi == 0) return;
  } else {
    // Scale = height / (hi − lo), so lo falls on the bottom edge and hi on the top. Example: hi
    // 200, lo -100, height 90 → 0.3; a value of 50 stands 45 above the bottom.
    s = _drawHeight / (static_cast<double>(hi) - static_cast<double>(lo));
  }
  // The rows hold at most one day block, so the count is kept inside it.
  const int n = std::clamp(count, 0, kTrendCapacity);
  const int first = FirstDrawn(
      n, [&](int i) { return m_CalcData.rows[0][i] != 0 || m_CalcData.rows[1][i] != 0; });
  if (first < 0) return;
  ctx.setLineWidth(1);
  for (int row = 0; row < 2; ++row) {
    // Row 0 is drawn yellow, row 1 magenta.
    ctx.setStrokeColor(row == 0 ? gfx::Color::rgb255(255, 255, 0)
                                : gfx::Color::rgb255(255, 0, 255));
    Polyline(ctx, x0_, step_, _drawBottomYCoor, first, n, [&](int i) {
      return s * (static_cast<double>(m_CalcData.rows[row][i]) - static_cast<double>(lo));
    });
  }
}

bool TrendTechIndexView::touchAt(gfx::Point p, bool drag) {
  const double S = _drawStartXCoor, W = _drawWidth, B = _drawBottomYCoor, H = _drawHeight;
  // A touch outside the plot changes nothing and reports false.
  if (p.x < S || p.x > S + W || p.y < B - H || p.y > B) return false;
  const int period = std::clamp(_calcValue.nTlineType, 0, kMaxDays);
  // minuteStep gives 0 for fewer than two minutes; 1 is used then, so the division below has a
  // divisor.
  const double m = _calcValue.nTradeMinutes <= 1 ? 1.0 : minuteStep();
  const double slot = W / (period + 1);
  bool landed = false;
  for (int d = 0; d <= period; ++d) {
    const double x0 = slotStart(period, d);
    // A tap takes its slot half-open, so a point on a boundary belongs to one day; a drag takes
    // both ends, so the right edge of the plot still lands.
    const bool inside = drag ? (p.x >= x0 && p.x <= x0 + slot) : (p.x >= x0 && p.x < x0 + slot);
    if (!inside) continue;
    const int count = dayCount(d);
    // The point index within that day: its distance from the slot's left edge in minute steps.
    int k = vmath::ClampTo<int>((p.x - x0) / m);
    _calcValue.iRulerIndex = vmath::ClampTo<int32_t>(p.x);
    // On today, a touch right of the last point received snaps to that point. Example: 100 points,
    // step 1, slot at 42, touch at 200 → index 158 → 99, ruler at 141.
    if (d == 0 && k >= count) {
      k = count - 1;
      _calcValue.iRulerIndex = vmath::ClampTo<int32_t>(k * m + x0);
    }
    // Only a touch on a point the day holds counts as landed; the ruler has been moved either way.
    if (k >= 0 && k < count) landed = true;
  }
  return landed;
}

void TrendTechIndexView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
  (void)event;
  if (touches.empty()) return;
  // A new touch starts undragged; touchesEnded treats it as a tap unless a move lands.
  IsTouch = true;
  _haveDragged = false;
  // The first finger's position is where the step threshold in touchesMoved measures from.
  firstTouch = touches.front()->locationInView(this);
}

void TrendTechIndexView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
  (void)event;
  // Moves without a began touch, or after it ended, are ignored.
  if (!IsTouch || touches.empty()) return;
  const gfx::Point p = touches.front()->locationInView(this);
  const double S = _drawStartXCoor, W = _drawWidth, B = _drawBottomYCoor, H = _drawHeight;
  if (p.x < S || p.x > S + W || p.y < B - H || p.y > B) return;
  const double m = _calcValue.nTradeMinutes <= 1 ? 1.0 : minuteStep();
  // A move shorter than one minute step from the last handled point does nothing; firstTouch
  // advances to each handled point, so the threshold is relative to that point.
  if (std::fabs(firstTouch.x - p.x) < m) return;
  firstTouch = p;
  // Only a move that lands on a stored point marks a drag and asks the delegate for fresh values
  // to redraw.
  if (touchAt(p, true)) {
    _haveDragged = true;
    reDrawView();
  }
}

void TrendTechIndexView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
  (void)event;
  const bool began = IsTouch;
  // Cleared first, so moves arriving after the lift are ignored.
  IsTouch = false;
  // After a drag the lift does nothing more; otherwise the touch acts once, as a tap where it
  // lifted.
  if (!began || touches.empty() || _haveDragged) return;
  touchAt(touches.front()->locationInView(this), false);
}

void TrendTechIndexView::didMoveToWindow() {
  ui::View::didMoveToWindow();
  // Only leaving every window drops the cached pixels.
  if (!window()) pixels_.clear();
}
