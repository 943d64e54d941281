/*
 * Runs the shared application: life-cycle steps call the delegate and then post a notification on
 * the default centre, windows register here and are ordered by level, and screen-point input is
 * routed to the topmost window under it or to the key window's first responder. Active touches
 * live in touches_ until they end or are cancelled, and a begin near the last lift, both in time
 * and in place, raises the tap count. Redraws are tracked either as a whole-screen flag or as a
 * union rectangle, plus the status bar clock whenever its text changes. A frame is expected to
 * call layoutWindows, then takeDamage, then render, because takeDamage fixes the clock text that
 * drawStatusBar later draws.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Context.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Object.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Two taps count as a double tap when this close in time and place.
constexpr double kMultiTapInterval = 0.35;
// In screen points, measured straight-line between the last lift and the new touch-down.
constexpr double kMultiTapDistance = 20;

// The device's local time as the status bar shows it.
std::string StatusBarClock() {
  // The text itself is what gets compared with drawnClock_ and frameClock_, so the bar counts as
  // stale exactly when this string changes.
  return foundation::formatDate(foundation::currentDate(), "H:mm");
}

void post(const char* name) {
  foundation::NotificationCenter::defaultCenter().post(name, &Application::shared());
}

}  // namespace

Application& Application::shared() {
  // Never destroyed: windows and views may outlive static destruction order.
  static Application* app = new Application();
  return *app;
}

bool Application::launch(const std::string& delegateClassName) {
  auto object = ClassRegistry::shared().create(delegateClassName);
  auto delegate = std::dynamic_pointer_cast<ApplicationDelegate>(object);
  // Null both when the registry returns nothing and when the object is of another type.
  if (!delegate) {
    foundation::logError("Application: '%s' is not an application delegate",
                         delegateClassName.c_str());
    return false;
  }
  return launch(delegate);
}

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate) {
  if (!delegate) return false;
  delegate_ = std::move(delegate);
  state_ = ApplicationState::Inactive;
  // A local copy keeps the delegate alive through its own callback even if something inside it
  // resets delegate_.
  auto hold = delegate_;
  bool ok = hold->applicationDidFinishLaunchingWithOptions(*this);
  post(kApplicationDidFinishLaunchingNotification);
  // Runs whatever the delegate answered, so a false result still leaves the application Active.
  becomeActive();
  return ok;
}

void Application::resignActive() {
  if (state_ != ApplicationState::Active) return;
  // Fingers are cancelled while the state is still Active, so no touch stays tracked once the
  // application is inactive.
  cancelTouches();
  state_ = ApplicationState::Inactive;
  if (auto d = delegate_) d->applicationWillResignActive(*this);
  post(kApplicationWillResignActiveNotification);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::Background || state_ == ApplicationState::NotRunning) return;
  // This is a no-op unless the application is Active, so going from Inactive straight to
  // Background sends no resign call.
  resignActive();
  state_ = ApplicationState::Background;
  if (auto d = delegate_) d->applicationDidEnterBackground(*this);
  post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  state_ = ApplicationState::Inactive;
  if (auto d = delegate_) d->applicationWillEnterForeground(*this);
  post(kApplicationWillEnterForegroundNotification);
  becomeActive();
}

void Application::becomeActive() {
  // Acts only from Inactive; from Active, Background or NotRunning nothing is sent.
  if (state_ != ApplicationState::Inactive) return;
  state_ = ApplicationState::Active;
  if (auto d = delegate_) d->applicationDidBecomeActive(*this);
  post(kApplicationDidBecomeActiveNotification);
}

void Application::terminate() {
  if (state_ == ApplicationState::NotRunning) return;
  if (auto d = delegate_) d->applicationWillTerminate(*this);
  post(kApplicationWillTerminateNotification);
  // The state changes after the callbacks, so the delegate still sees the earlier state, and a
  // second terminate does nothing.
  state_ = ApplicationState::NotRunning;
}

// --- windows ----------------------------------------------------------------------------------

std::vector<Window*> Application::windows() const {
  std::vector<Window*> result = windows_;
  // A stable sort keeps registration order among windows of the same level, so the window added
  // later ends up above the others.
  std::stable_sort(result.begin(), result.end(),
                   [](Window* a, Window* b) { return a->windowLevel() < b->windowLevel(); });
  return result;
}

Window* Application::keyWindow() const {
  return keyWindow_;
}

void Application::setKeyWindow(Window* window) {
  if (keyWindow_ == window) return;
  keyWindow_ = window;
  needsRender_ = true;
  Keyboard::shared().update();
}

void Application::addWindow(Window* window) {
  windows_.push_back(window);
  needsRender_ = true;
}

void Application::windowGone(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  if (keyWindow_ == window) {
    // The top visible window takes over (an alert's window going away returns the keys).
    keyWindow_ = nullptr;
    // The loop runs bottom to top and overwrites as it goes, so the topmost visible window that
    // can take keys wins; if none qualifies, the result is null.
    for (Window* w : windows())
      if (!w->isHidden() && w->canBecomeKeyWindow()) keyWindow_ = w;
    Keyboard::shared().update();
  }
  // Touches in the vanished window are dropped with no Cancelled phase delivered.
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [window](const ActiveTouch& t) { return t.touch->window() == window; }),
      touches_.end());
  needsRender_ = true;
}

// --- status bar, flags, URLs -----------------------------------------------------------------

void Application::setStatusBarStyle(StatusBarStyle style, bool) {
  // The animated flag is ignored: the change applies at once and the whole screen is marked.
  statusBarStyle_ = style;
  needsRender_ = true;
}

void Application::setStatusBarHidden(bool hidden, bool) {
  statusBarHidden_ = hidden;
  needsRender_ = true;
}

gfx::Rect Application::statusBarFrame() const {
  if (statusBarHidden_) return gfx::Rect();
  return gfx::Rect(0, 0, Screen::main().bounds().width(), 20);
}

void Application::setApplicationIconBadgeNumber(int number) {
  badge_ = number;
  foundation::logVerbose("Application: badge %d", number);
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
  if (visible == networkActivity_) return;
  networkActivity_ = visible;
  // The sign beside the name at the bar's left, shown and hidden for every request: that part
  // of the bar alone is drawn again.
  const gfx::Rect bar = statusBarFrame();
  // Example: on a 320-point-wide bar the clock starts at x 128, so only the strip from x 0 to 128
  // is redrawn. When the bar is hidden, nothing is marked.
  if (!bar.isEmpty())
    setNeedsRenderIn(gfx::Rect(bar.x(), bar.y(), clockArea().x() - bar.x(), bar.height()));
}

bool Application::canOpenURL(const std::string& url) const {
  static const char* schemes[] = {"tel:",     "sms:",    "mailto:",     "http://",
                                  "https://", "itms://", "itms-apps://"};
  for (const char* scheme : schemes)
    if (url.rfind(scheme, 0) == 0) return true;
  return false;
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) {
    foundation::logError("Application: cannot open URL '%s'", url.c_str());
    return false;
  }
  foundation::logInfo("Application: open URL %s", url.c_str());
  // The URL is only recorded, never handed to anything.
  openedURLs_.push_back(url);
  return true;
}

// --- input ------------------------------------------------------------------------------------

Window* Application::windowForTouch(gfx::Point point) const {
  auto list = windows();
  // windows() runs bottom to top, so walking it in reverse tests the topmost window first. The
  // point is mapped through the inverse of the window's transform.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Window* w = *it;
    if (w->isHidden()) continue;
    gfx::Point local = w->transformToSuperview().invertedOrSelf().apply(point);
    if (w->hitTest(local, nullptr)) return w;
  }
  return nullptr;
}

void Application::sendTouch(TouchPhase phase, int identifier, gfx::Point point) {
  sendTouches(phase, {{identifier, point}});
}

void Application::sendTouches(TouchPhase phase,
                              const std::vector<std::pair<int, gfx::Point>>& fingers) {
  ++touchDepth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{touchDepth_};
  double now = foundation::Clock::now();
  std::vector<std::shared_ptr<Touch>> changed;
  for (const auto& [identifier, point] : fingers) {
    int id = identifier;
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [id](const ActiveTouch& t) { return t.identifier == id; });
    std::shared_ptr<Touch> touch;
    if (phase == TouchPhase::Began) {
      // A begin for a finger already down ends the old touch first.
      if (it != touches_.end()) sendTouch(TouchPhase::Cancelled, identifier, point);
      // (its moves and its lift then find no touch: the whole finger is left out)
      if (ignoring_ > 0) continue;
      // The old touch was already cancelled above, even when this new begin is then ignored.
      Window* window = windowForTouch(point);
      if (!window) continue;
      gfx::Point local = window->transformToSuperview().invertedOrSelf().apply(point);
      touch = std::make_shared<Touch>(identifier, window, local, now);
      // Example: a lift at (100,100) at t=1.0 and a begin at (110,105) at t=1.2 are about 11.2
      // points and 0.2 s apart, so the tap count becomes the previous count plus 1. A lastTapTime_
      // of -1 means there was no earlier tap.
      bool repeat =
          lastTapTime_ >= 0 && now - lastTapTime_ <= kMultiTapInterval &&
          std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= kMultiTapDistance;
      touch->setTapCount(repeat ? lastTapCount_ + 1 : 1);
      touches_.push_back({identifier, touch});
    } else {
      // Moves and lifts for unknown fingers are skipped, whether they were never begun or were
      // ignored.
      if (it == touches_.end()) continue;
      touch = it->touch;
      Window* window = touch->window();
      // The touch stays with the window it began in, even after the finger passes over another
      // window.
      touch->update(phase, window->transformToSuperview().invertedOrSelf().apply(point), now);
    }
    if (phase == TouchPhase::Ended) {
      lastTapPoint_ = point;
      lastTapTime_ = now;
      lastTapCount_ = touch->tapCount();
    }
    changed.push_back(touch);
  }
  if (changed.empty()) return;
  Event event(now);
  TouchSet all;
  // All touches includes fingers that did not change, and ending ones too, since they are removed
  // only after dispatch.
  for (auto& t : touches_) all.push_back(t.touch);
  event.setAllTouches(all);
  // One event per window, with every finger that changed in it.
  std::vector<Window*> windows;
  for (auto& touch : changed)
    if (std::find(windows.begin(), windows.end(), touch->window()) == windows.end())
      windows.push_back(touch->window());
  for (Window* window : windows) {
    // Holds the window's view so that a handler removing the window cannot destroy it
    // mid-dispatch.
    auto keep = window->sharedView();
    std::vector<std::shared_ptr<Touch>> mine;
    for (auto& touch : changed)
      if (touch->window() == window) mine.push_back(touch);
    window->dispatchTouches(mine, event);
  }
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    // Removal happens after dispatch so that handlers still find the ending touches in the event.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [&](const ActiveTouch& t) {
                                    return std::find(changed.begin(), changed.end(), t.touch) !=
                                           changed.end();
                                  }),
                   touches_.end());
  }
}

void Application::cancelTouches() {
  // Iterates a copy because each Cancelled send erases entries from touches_.
  auto active = touches_;
  for (auto& t : active) {
    Window* w = t.touch->window();
    // The stored location is mapped back to screen points because sendTouch expects screen
    // coordinates and converts them again.
    gfx::Point p = w->transformToSuperview().apply(t.touch->locationInView(nullptr));
    sendTouch(TouchPhase::Cancelled, t.identifier, p);
  }
}

void Application::sendText(const std::string& text) {
  Window* w = keyWindow();
  if (!w) return;
  if (Responder* r = w->firstResponder()) r->insertText(text);
}

void Application::sendKey(const std::string& name) {
  Window* w = keyWindow();
  if (!w) return;
  Responder* r = w->firstResponder();
  if (!r) return;
  // Both spellings delete backward; every other name goes to keyPressed.
  if (name == "BackSpace" || name == "Backspace") {
    r->deleteBackward();
    return;
  }
  r->keyPressed(name);
}

// --- drawing ----------------------------------------------------------------------------------

void Application::setNeedsRenderIn(const gfx::Rect& screenArea) {
  // While a whole redraw is pending, parts are not tracked, and empty areas are ignored.
  if (needsRender_ || screenArea.isEmpty()) return;
  damaged_ = damaged_.unionWith(screenArea);
  // Most of the screen: the whole of it costs no more to draw.
  const gfx::Rect screen = Screen::main().bounds();
  // The bounding union counts, not the sum of parts. Example: on a 320×480 screen (153600 points)
  // a union of 115200 or more switches to a whole redraw.
  if (damaged_.width() * damaged_.height() >= 0.75 * screen.width() * screen.height()) {
    needsRender_ = true;
    damaged_ = gfx::Rect::null();
  }
}

Application::Damage Application::damage() const {
  Damage d;
  d.whole = needsRender_;
  // damage() only reports; unlike takeDamage it forgets nothing and fixes no clock.
  if (d.whole) return d;
  d.area = damaged_;
  if (!statusBarHidden_ && StatusBarClock() != drawnClock_) d.area = d.area.unionWith(clockArea());
  return d;
}

Application::Damage Application::takeDamage() {
  // Fixed before the damage is computed, so a minute ticking between here and drawStatusBar cannot
  // draw a clock outside the area reported.
  frameClock_ = StatusBarClock();
  Damage d;
  d.whole = needsRender_;
  if (!d.whole) {
    d.area = damaged_;
    if (!statusBarHidden_ && frameClock_ != drawnClock_) d.area = d.area.unionWith(clockArea());
  }
  needsRender_ = false;
  damaged_ = gfx::Rect::null();
  return d;
}

void Application::addDamage(const Damage& d) {
  // A whole redraw replaces any partial area.
  if (d.whole) {
    needsRender_ = true;
    damaged_ = gfx::Rect::null();
  } else if (!d.area.isNull()) {
    // Goes through setNeedsRenderIn so that the pending-whole rule and the 75% rule still apply.
    setNeedsRenderIn(d.area);
  }
}

void Application::layoutWindows() {
  for (Window* w : windows())
    if (!w->isHidden()) w->layoutIfNeeded();
}

gfx::Rect Application::clockArea() const {
  // The clock's text centred in the bar: "23:59" in the bar's bold 12-point face is about 32
  // points wide; the box leaves room for any face the system falls back on.
  const gfx::Rect bar = statusBarFrame();
  constexpr double kClockWidth = 64;
  // Example: a 320-point bar gives x 128, width 64, y 0 and height 20.
  return gfx::Rect(bar.midX() - kClockWidth / 2, bar.y(), kClockWidth, bar.height());
}

void Application::render(gfx::Context& ctx) {
  needsRender_ = false;
  damaged_ = gfx::Rect::null();
  // Starting as true when the bar is hidden means it is never drawn.
  bool barDrawn = statusBarHidden_;
  for (Window* w : windows()) {
    // The bar goes in just before the first window above StatusBar level, hidden or not, so higher
    // windows cover it. When there is none, it is drawn last.
    if (!barDrawn && w->windowLevel() > WindowLevel::StatusBar) {
      drawStatusBar(ctx);
      barDrawn = true;
    }
    if (w->isHidden()) continue;
    // The saver undoes each window's transform, so transforms do not accumulate across windows.
    gfx::StateSaver saver(ctx);
    ctx.concat(w->transformToSuperview());
    w->render(ctx);
  }
  if (!barDrawn) drawStatusBar(ctx);
}

bool Application::needsRender() const {
  return needsRender_ || !damaged_.isNull() ||
         (!statusBarHidden_ && StatusBarClock() != drawnClock_);
}

void Application::drawStatusBar(gfx::Context& ctx) {
  gfx::Rect bar = statusBarFrame();
  if (bar.isEmpty()) return;
  gfx::StateSaver saver(ctx);
  // Any style other than Default gives a black bar with white text.
  bool light = statusBarStyle_ != StatusBarStyle::Default;
  ctx.setFillColor(light ? gfx::Color::black() : gfx::Color::grey(0.85));
  ctx.fillRect(bar);
  ctx.setFillColor(light ? gfx::Color::white() : gfx::Color::black());
  gfx::TextStyle style(gfx::Font::boldSystemFont(12), gfx::TextAlignment::Center);
  style.centerVertically = true;
  // The clock the frame's damage was taken with (see takeDamage); read now otherwise.
  drawnClock_ = frameClock_.empty() ? StatusBarClock() : frameClock_;
  // Cleared so that a render not preceded by takeDamage reads the live clock.
  frameClock_.clear();
  ctx.drawText(drawnClock_, bar, style);
  style.alignment = gfx::TextAlignment::Left;
  style.font = gfx::Font::systemFont(12);
  // The left text gets a trailing star while network activity is shown; this is the strip that
  // setNetworkActivityIndicatorVisible marks.
  ctx.drawText(networkActivity_ ? "  Verdan  *" : "  Verdan", bar, style);
}

std::shared_ptr<void> Application::ignoreTouchesWhile() {
  ++ignoring_;
  return std::shared_ptr<void>(new int(0), [](void* held) {
    delete static_cast<int*>(held);
    Application& app = Application::shared();
    // The deleter runs when the last copy of the token dies. Clamping covers a reset that zeroed
    // the count while a token was still alive.
    app.ignoring_ = std::max(0, app.ignoring_ - 1);
  });
}

void Application::reset() {
  // Cancelled first, while windows and responders still exist to receive the cancellations.
  cancelTouches();
  ignoring_ = 0;
  // Alerts, sheets, the edit menu and the keyboard own windows: none outlives a reset.
  AlertView::dismissAll();
  ActionSheet::dismissAll();
  MenuController::shared().reset();
  Keyboard::shared().reset();
  Device::current().reset();
  delegate_.reset();
  state_ = ApplicationState::NotRunning;
  keyWindow_ = nullptr;
  statusBarStyle_ = StatusBarStyle::Default;
  statusBarHidden_ = false;
  drawnClock_.clear();
  frameClock_.clear();
  damaged_ = gfx::Rect::null();
  badge_ = 0;
  networkActivity_ = false;
  idleTimerDisabled_ = false;
  openedURLs_.clear();
  touches_.clear();
  // -1 means no earlier lift, so the next tap counts as 1.
  lastTapTime_ = -1;
  lastTapCount_ = 0;
  needsRender_ = true;
}

}  // namespace ui
