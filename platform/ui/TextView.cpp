#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kSide = 4;
constexpr double kTop = 8;

// What the layout can take: valid UTF-8 without NUL characters (a bad byte becomes U+FFFD).
std::string layableText(const std::string& text) {
  if (foundation::isValidUtf8(text) && text.find('\0') == std::string::npos) return text;
  std::string out = foundation::utf16ToUtf8(foundation::utf8ToUtf16(text));
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return out;
}

size_t lastCharacterBytes(const std::string& text) {
  if (text.empty()) return 0;
  size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return text.size() - start;
}

}  // namespace

TextView::TextView(const gfx::Rect& frame) : ScrollView(frame) {
  setBackgroundColor(gfx::Color::white());
  setAlwaysBounceVertical(true);
  setAutocapitalizationType(TextAutocapitalizationType::Sentences);
}

TextView::~TextView() = default;

std::shared_ptr<TextView> TextView::create(const gfx::Rect& frame) {
  return std::make_shared<TextView>(frame);
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  textDelegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(const std::string& text) {
  ++generation_;
  text_ = layableText(text);
  units_ = utf16Length(text_);
  wrapped_.setStyle(style(), textWidth());
  wrapped_.layout(text_);
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setFont(const gfx::Font& font) {
  font_ = font;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setTextColor(const gfx::Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextView::setTextAlignment(gfx::TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable && editing_)
    if (Window* w = window(); w && w->firstResponder() == this) w->setFirstResponder(nullptr, true);
}

void TextView::setFrame(const gfx::Rect& frame) {
  ScrollView::setFrame(frame);
  updateContentSize();
}

gfx::TextStyle TextView::style() const {
  return gfx::TextStyle(font_, alignment_, gfx::LineBreakMode::WordWrap);
}

double TextView::textWidth() const {
  return std::max(0.0, bounds().width() - 2 * kSide);
}

const gfx::WrappedText& TextView::wrappedText() const {
  // A new width or font lays the whole text out again; edits keep it up to date otherwise.
  wrapped_.setStyle(style(), textWidth());
  if (!wrapped_.isLaidOut()) wrapped_.layout(text_);
  return wrapped_;
}

gfx::Rect TextView::textRect() const {
  const double width = textWidth();
  const double height = text_.empty() ? gfx::measureText(" ", style(), gfx::Size(width, 1e6)).height
                                      : wrappedText().height();
  return gfx::Rect(kSide, kTop, width, height);
}

void TextView::updateContentSize() {
  gfx::Rect r = textRect();
  setContentSize(gfx::Size(bounds().width(), r.maxY() + kTop));
}

void TextView::scrollToEnd() {
  double maxY = maximumContentOffset().y;
  if (maxY > contentOffset().y || contentOffset().y > maxY)
    setContentOffset(gfx::Point(contentOffset().x, std::max(minimumContentOffset().y, maxY)));
}

void TextView::drawRect(gfx::Context& ctx, const gfx::Rect& rect) {
  gfx::Rect r = textRect();
  ctx.setFillColor(textColor_);
  if (!text_.empty()) {
    // Only the lines the view shows (and one more each side, for glyphs that reach out of their
    // line): laid out from a line's start they break as they do in the whole text.
    const gfx::WrappedText& wrapped = wrappedText();
    const auto& lines = wrapped.lines();
    size_t first = wrapped.firstLineBelow(rect.y() - r.y());
    size_t last = wrapped.firstLineBelow(rect.maxY() - r.y());
    first = first > 0 ? first - 1 : 0;
    last = std::min(lines.size(), last + 2);
    // While typing, the last line (the caret's) changes with every key: drawn apart, the lines
    // above it keep their laid-out block from one frame to the next.
    const size_t split = editing_ && last == lines.size() && last - first > 1 ? last - 1 : last;
    for (auto [from, to] : {std::pair{first, split}, std::pair{split, last}}) {
      if (from >= to) continue;
      ctx.drawText(
          std::string_view(text_).substr(lines[from].start, lines[to - 1].end - lines[from].start),
          gfx::Rect(r.x(), r.y() + lines[from].topPoints(), r.width(),
                    std::numeric_limits<double>::infinity()),
          style());
    }
  }
  if (editing_) {
    // The caret after the last character: at the end of the last line, also when that ends a
    // wrapped paragraph; after a line break the last line is the new empty one, and the caret
    // at its start.
    double height = text_.empty() ? gfx::measureText(" ", style(), gfx::Size(r.width(), 1e6)).height
                                  : r.height();
    double lineHeight = std::ceil(font_.pointSize() * 1.2);
    double lastWidth = text_.empty() ? 0 : std::ceil(wrappedText().lines().back().width - 1e-9);
    double x = r.x() + std::min(r.width() - 2, lastWidth);
    double y = r.y() + std::max(0.0, height - lineHeight);
    ctx.setFillColor(gfx::Color::rgb255(0, 122, 255));
    ctx.fillRect(gfx::Rect(x, y, 2, lineHeight));
  }
}

std::string TextView::describe() const {
  return ScrollView::describe() + " text=" + text_ + (editing_ ? " editing" : "");
}

bool TextView::canBecomeFirstResponder() const {
  return editable_ && isUserInteractionEnabled();
}

bool TextView::canResignFirstResponder() const {
  auto d = textDelegate_.lock();
  return !d || d->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!window() || !canBecomeFirstResponder()) return false;
  auto hold = sharedView();
  if (auto d = textDelegate_.lock(); d && !d->textViewShouldBeginEditing(*this)) return false;
  return ScrollView::becomeFirstResponder();
}

void TextView::didBecomeFirstResponder() {
  auto hold = sharedView();
  editing_ = true;
  setNeedsDisplay();
  if (auto d = textDelegate_.lock()) d->textViewDidBeginEditing(*this);
  foundation::NotificationCenter::defaultCenter().post(kTextViewTextDidBeginEditingNotification,
                                                       this);
}

void TextView::didResignFirstResponder() {
  auto hold = sharedView();
  editing_ = false;
  setNeedsDisplay();
  if (auto d = textDelegate_.lock()) d->textViewDidEndEditing(*this);
  foundation::NotificationCenter::defaultCenter().post(kTextViewTextDidEndEditingNotification,
                                                       this);
}

void TextView::willMoveToWindow(Window* newWindow) {
  if (!newWindow && editing_)
    if (Window* w = window(); w && w->firstResponder() == this) w->setFirstResponder(nullptr, true);
}

bool TextView::replaceEnd(TextRange range, size_t removedBytes, const std::string& text) {
  auto hold = sharedView();
  auto d = textDelegate_.lock();
  const uint64_t generation = generation_;
  if (d && !d->textViewShouldChangeTextInRange(*this, range, text)) return false;
  // A delegate that set the text meanwhile: the edit goes to the end of the text it left.
  const bool textSet = generation != generation_;
  if (textSet && removedBytes > 0) removedBytes = lastCharacterBytes(text_);
  const std::string added = layableText(text);
  const size_t at = text_.size() - removedBytes;
  text_.replace(at, removedBytes, added);
  units_ = textSet ? utf16Length(text_) : units_ - range.length + utf16Length(added);
  wrapped_.setStyle(style(), textWidth());
  wrapped_.edit(text_, at, removedBytes, added.size());
  updateContentSize();
  scrollToEnd();
  setNeedsDisplay();
  if (d) d->textViewDidChange(*this);
  foundation::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, this);
  return true;
}

void TextView::insertText(const std::string& text) {
  if (!editing_ || text.empty()) return;
  replaceEnd({units_, 0}, 0, text);
}

void TextView::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  // The last character: two UTF-16 units for one beyond the BMP.
  const size_t bytes = lastCharacterBytes(text_);
  const size_t units = std::min<size_t>(units_, bytes == 4 ? 2 : 1);
  replaceEnd({units_ - units, units}, bytes, "");
}

bool TextView::keyPressed(const std::string& name) {
  if (!editing_) return false;
  if (name == "Return") {
    insertText("\n");
    return true;
  }
  if (name == "Escape") {
    resignFirstResponder();
    return true;
  }
  return ScrollView::keyPressed(name);
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
  bool dragged = isDragging() || isDecelerating();
  auto hold = sharedView();
  ScrollView::touchesEnded(touches, event);
  if (!dragged && editable_ && !editing_) becomeFirstResponder();
}

}  // namespace ui
