/*
 * Keeps the stack of screens and moves between them. Push, the pops and setViewControllers first
 * change stack_ and then call transition. transition loads the incoming view, sends the appearance
 * calls and the delegate's will-show, places the view in container_, and keeps the rest of the
 * change in pendingFinish_. finishTransition runs that rest, either at once or when the slide
 * ends, and every stack change calls it first, so a slide still running is completed before the
 * next one starts. generation_ lets a change made inside will-show replace the one under way,
 * which abandonTransition then closes.
 */
#include "platform/ui/NavigationController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

namespace ui {

namespace {

// A screen leaving the stack takes what it presented with it: left standing, that screen would
// stay over the window (its text field holding the keyboard) with nobody to dismiss it.
void DismissWhatTheyPresent(const std::vector<std::shared_ptr<ViewController>>& leaving) {
  // Dismissed without animation, so the presented screen is gone before the stack changes.
  for (const auto& screen : leaving)
    if (screen && screen->presentedViewController())
      screen->dismissModalViewControllerAnimated(false);
}

// A function-local static: one rule shared by every navigation controller, built on first use.
NavigationController::OncePerStack& OncePerStackRule() {
  static NavigationController::OncePerStack rule;
  return rule;
}

}  // namespace

NavigationController::~NavigationController() {
  // Clears each child's parent link so that no child keeps pointing at this controller once it is
  // gone.
  for (auto& child : stack_) setParent(*child, nullptr);
}

std::shared_ptr<NavigationController> NavigationController::create(
    std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<NavigationController>();
  // The view is not loaded yet, so transition only records the root and updates the bar; loadView
  // places its view later.
  if (root) nav->pushViewController(std::move(root), false);
  return nav;
}

ViewController* NavigationController::visibleViewController() const {
  ViewController* top = topViewController();
  if (!top) return nullptr;
  while (top->presentedViewController()) top = top->presentedViewController();
  return top;
}

NavigationBar* NavigationController::navigationBar() {
  // Called for the loading it causes, so that loadView has made bar_; before that bar_ is null.
  view();
  return bar_.get();
}

std::vector<ViewController*> NavigationController::childrenForAppearance() const {
  // Only the top screen is a child for appearance calls; an empty stack has none.
  if (stack_.empty()) return {};
  return {stack_.back().get()};
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
  // The top screen decides the rotation; with an empty stack the base class does.
  if (ViewController* top = topViewController())
    return top->shouldAutorotateToInterfaceOrientation(o);
  return ViewController::shouldAutorotateToInterfaceOrientation(o);
}

void NavigationController::loadView() {
  gfx::Rect frame = Screen::main().applicationFrame();
  auto root = View::create(frame);
  root->setBackgroundColor(gfx::Color::white());
  root->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  // Fills root at first; layoutContent then moves it below the bar.
  container_ = View::create(gfx::Rect(0, 0, frame.width(), frame.height()));
  container_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  container_->setClipsToBounds(true);
  root->addSubview(container_);
  // One screen class once a stack: a stack that holds a class twice leads back to a copy of the
  // screen the user is leaving. The runner's shots and the walker ask it after every step.
  addScreenInvariant(*root, "navigation stack", [weak = weakAs<ViewController>()] {
    auto self = std::dynamic_pointer_cast<NavigationController>(weak.lock());
    return self ? self->repeatedClassFailure() : std::string();
  });
  bar_ = NavigationBar::create(gfx::Rect(0, 0, frame.width(), NavigationBar::kHeight));
  std::weak_ptr<ViewController> weak = weakAs<ViewController>();
  // Weak for the same reason: the bar's back button must not own the controller.
  bar_->setBackAction([weak] {
    if (auto self = std::dynamic_pointer_cast<NavigationController>(weak.lock()))
      self->popViewControllerAnimated(true);
  });
  root->addSubview(bar_);
  setView(root);
  updateBar();
  layoutContent();
  // A stack filled before the view loaded (as create does) gets its top view placed here.
  if (!stack_.empty()) {
    auto top = stack_.back();
    auto topView = top->viewShared();
    topView->setFrame(container_->bounds());
    topView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    container_->addSubview(topView);
  }
}

void NavigationController::layoutContent() {
  if (!bar_) return;
  gfx::Rect b = view()->bounds();
  bar_->setFrame(
      gfx::Rect(0, barHidden_ ? -NavigationBar::kHeight : 0, b.width(), NavigationBar::kHeight));
  // The content starts under the bar only when the bar is shown and opaque; the max keeps the
  // height from going below zero on a tiny view.
  double top = barHidden_ || bar_->isTranslucent() ? 0 : NavigationBar::kHeight;
  container_->setFrame(gfx::Rect(0, top, b.width(), std::max(0.0, b.height() - top)));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (barHidden_ == hidden) return;
  barHidden_ = hidden;
  // Before the view is loaded only the flag is kept; loadView's layoutContent places the bar by
  // it.
  if (!isViewLoaded()) return;
  // Unhidden before the slide so that it is seen coming down; hiding waits for finish.
  if (!hidden) bar_->setHidden(false);
  auto finish = [weak = weakAs<ViewController>()](bool) {
    auto self = std::dynamic_pointer_cast<NavigationController>(weak.lock());
    // Checks the flag again, because a show made during the hide's slide must leave the bar
    // visible.
    if (self && self->barHidden_) self->bar_->setHidden(true);
  };
  if (animated && View::areAnimationsEnabled()) {
    View::animate(
        0.3, [this] { layoutContent(); }, finish);
  } else {
    layoutContent();
    finish(true);
  }
}

void NavigationController::updateBar() {
  if (!bar_) return;
  std::vector<std::shared_ptr<NavigationItem>> items;
  // The bar gets one item per screen, the bottom one first, so its back button refers to the item
  // below the top.
  for (auto& c : stack_) items.push_back(c->navigationItemShared());
  bar_->setItems(items);
}

void NavigationController::updateBottomBar() {
  TabBarController* tabs = tabBarController();
  // Only the tab bar's selected controller may hide or show it.
  if (!tabs || tabs->selectedViewController() != this) return;
  ViewController* top = topViewController();
  // The root never hides the tab bar, even when it asks to.
  tabs->setTabBarHiddenByPush(top && stack_.size() > 1 && top->hidesBottomBarWhenPushed());
}

// --- stack operations -------------------------------------------------------------------------

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
  // A null controller is ignored without a log line.
  if (!controller) return;
  if (controller->parentViewController() || controller->presentingViewController() ||
      controller.get() == this) {
    foundation::logError("NavigationController: the controller to push is already shown");
    return;
  }
  const OncePerStack& once = OncePerStackRule();
  // Instead of pushing a second copy, this pops back to the copy already there.
  if (once && once(*controller)) {
    if (ViewController* there = sameClassOnStack(*controller)) {
      foundation::logInfo("NavigationController: %s is on the stack already: shown, not pushed",
                          classNameOf(*controller).c_str());
      // The screen that asked may be among those leaving, still in its own call: they go once
      // this turn is over.
      auto leaving = popToViewController(there, animated);
      if (!leaving.empty())
        foundation::RunLoop::main()->perform([keep = std::move(leaving)] {});
      return;
    }
  }
  // Ends a slide still running, so that `from` is the settled top.
  finishTransition();
  std::shared_ptr<ViewController> from = stack_.empty() ? nullptr : stack_.back();
  setParent(*controller, this);
  stack_.push_back(controller);
  transition(from, controller, true, animated, {});
}

ViewController* NavigationController::sameClassOnStack(const ViewController& controller) const {
  // Searches from the top down, so the match nearest the top wins; the controller itself is
  // skipped by address.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const ViewController& there = **it;
    if (&there != &controller && typeid(there) == typeid(controller)) return it->get();
  }
  return nullptr;
}

void NavigationController::setOncePerStack(OncePerStack rule) {
  OncePerStackRule() = std::move(rule);
}

std::string NavigationController::classNameOf(const ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  // A failed demangle falls back to the mangled name; freeing a null result does nothing.
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  return name;
}

std::string NavigationController::repeatedClassFailure() const {
  // Tries every pair and reports only the first one found, with 1-based places. Example: [Home,
  // Account, Account] gives "Account is on the stack twice (places 2 and 3 of 3, …)".
  for (size_t i = 0; i < stack_.size(); ++i) {
    const ViewController& one = *stack_[i];
    // A plain controller is no screen class of its own.
    if (typeid(one) == typeid(ViewController)) continue;
    for (size_t j = i + 1; j < stack_.size(); ++j) {
      const ViewController& other = *stack_[j];
      if (typeid(other) != typeid(one)) continue;
      return foundation::format("%s is on the stack twice (places %zu and %zu of %zu, titles '%s' "
                                "and '%s')",
                                classNameOf(one).c_str(), i + 1, j + 1, stack_.size(),
                                one.title().c_str(), stack_[j]->title().c_str());
    }
  }
  return {};
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // The root is never popped.
  if (stack_.size() < 2) return nullptr;
  finishTransition();
  auto popped = stack_.back();
  DismissWhatTheyPresent({popped});
  stack_.pop_back();
  // The popped screen is passed as released, so its parent link is cleared when the slide
  // finishes.
  transition(popped, stack_.back(), false, animated, {popped});
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    ViewController* controller, bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(),
                         [controller](const auto& c) { return c.get() == controller; });
  if (it == stack_.end()) {
    foundation::logError("NavigationController: no such controller in the stack to pop to");
    return {};
  }
  // The controller is already on top: nothing to pop, and no transition.
  if (it + 1 == stack_.end()) return {};
  finishTransition();
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  DismissWhatTheyPresent(popped);
  stack_.erase(it + 1, stack_.end());
  // The slide runs from the old top to the new top; the screens between them get no appearance
  // calls.
  transition(popped.back(), stack_.back(), false, animated, popped);
  return popped;
}

void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  finishTransition();
  std::vector<std::shared_ptr<ViewController>> released;
  // Released: old screens that are not in the new list.
  for (auto& old : stack_)
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end())
      released.push_back(old);
  DismissWhatTheyPresent(released);
  std::vector<std::shared_ptr<ViewController>> accepted;
  for (auto& c : controllers) {
    if (!c) continue;
    bool ours = std::find(stack_.begin(), stack_.end(), c) != stack_.end();
    // A screen already on this stack is accepted again, although its parent is this controller.
    if (!ours && (c->parentViewController() || c->presentingViewController())) {
      foundation::logError(
          "NavigationController: a controller in the new stack is shown elsewhere");
      continue;
    }
    setParent(*c, this);
    accepted.push_back(c);
  }
  std::shared_ptr<ViewController> from = stack_.empty() ? nullptr : stack_.back();
  // Decides the direction: a top taken from the old stack slides in as a pop.
  bool topWasThere =
      !accepted.empty() && std::find(stack_.begin(), stack_.end(), accepted.back()) != stack_.end();
  stack_ = std::move(accepted);
  std::shared_ptr<ViewController> to = stack_.empty() ? nullptr : stack_.back();
  // The same top (or none before and after): nothing slides, and the released screens lose their
  // parent at once.
  if (from == to) {
    for (auto& r : released) setParent(*r, nullptr);
    updateBar();
    return;
  }
  if (!to) {
    // An empty new stack: the old top's view is removed, with appearance calls only when showing,
    // and without animation.
    if (from && from->isViewLoaded() && container_) {
      bool showing = isShowing();
      if (showing) from->beginAppearanceTransition(false, false);
      from->view()->removeFromSuperview();
      if (showing) from->endAppearanceTransition();
    }
    for (auto& r : released) setParent(*r, nullptr);
    updateBar();
    return;
  }
  // A new top slides in like a push; one that was already in the stack like a pop.
  transition(from, to, !topWasThere, animated, released);
}

// --- the slide --------------------------------------------------------------------------------

void NavigationController::transition(std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to, bool push, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> released) {
  // Holds a strong reference for the whole call, since the delegate may drop this controller's
  // last owner.
  auto self = sharedAs<ViewController>();
  const int generation = ++generation_;
  updateBar();
  // Without a view only the stack and bar change; loadView places the top later.
  if (!isViewLoaded() || !container_) {
    for (auto& r : released) setParent(*r, nullptr);
    return;
  }
  bool showing = isShowing();
  // Slides only when asked to, while showing, in a window and with animations enabled.
  bool anim = animated && showing && view()->window() && View::areAnimationsEnabled();
  auto dl = delegate_.lock();
  to->view();  // the incoming screen loads before anyone hears of the change
  if (showing) {
    if (from) from->beginAppearanceTransition(false, anim);
    to->beginAppearanceTransition(true, anim);
    if (dl) dl->navigationControllerWillShowViewController(*this, *to, anim);
    // The delegate changed the stack (closed the screen about to show): that change showed
    // its own top, and `to` is never placed.
    if (generation != generation_ || stack_.empty() || stack_.back() != to) {
      abandonTransition(from, to, released);
      return;
    }
  }
  // The tab bar may give or take room first; the screens fill what is left.
  updateBottomBar();
  View* toView = to->view();
  gfx::Rect slot = container_->bounds();
  toView->setFrame(slot);
  toView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  // The old view counts only when it is really in the container.
  View* fromView = from && from->isViewLoaded() && from->view()->superview() == container_.get()
                       ? from->view()
                       : nullptr;
  // On a pop the new view goes below the old one, so the old one slides away on top; on a push it
  // goes above.
  if (!push && fromView)
    container_->insertSubviewBelow(to->viewShared(), fromView);
  else
    container_->addSubview(to->viewShared());

  std::weak_ptr<ViewController> weakSelf = self;
  // The closure owns from, to and released until it runs. Frames go back to rest in case a slide
  // was cut short.
  pendingFinish_ = [weakSelf, from, to, released, showing, anim]() {
    auto me = std::dynamic_pointer_cast<NavigationController>(weakSelf.lock());
    gfx::Rect restFrame = me && me->container_ ? me->container_->bounds() : to->view()->bounds();
    if (from && from != to && from->isViewLoaded() && me &&
        from->view()->superview() == me->container_.get()) {
      from->view()->removeFromSuperview();
      from->view()->setFrame(restFrame);
    }
    to->view()->setFrame(restFrame);
    for (auto& r : released)
      if (r->parentViewController() == me.get()) setParent(*r, nullptr);
    if (showing) {
      if (from) from->endAppearanceTransition();
      to->endAppearanceTransition();
      if (me)
        if (auto d = me->delegate_.lock())
          d->navigationControllerDidShowViewController(*me, *to, anim);
    }
  };
  if (!anim) {
    finishTransition();
    return;
  }
  // A slide's completion finishes only its own transition. An older slide already finished by a
  // later change's finishTransition leaves the newer one alone.
  int id = ++transitionId_;
  double w = slot.width();
  // Example with width 320: a push starts the new view at x=320 and moves the old one to -320; a
  // pop mirrors that.
  toView->setFrame(slot.offset(push ? w : -w, 0));
  View::animate(
      kPushDuration, 0, AnimationOption::CurveEaseInOut,
      [toView, fromView, slot, push, w] {
        toView->setFrame(slot);
        if (fromView) fromView->setFrame(slot.offset(push ? -w : w, 0));
      },
      [weakSelf, id](bool) {
        auto me = std::dynamic_pointer_cast<NavigationController>(weakSelf.lock());
        if (me && me->transitionId_ == id) me->finishTransition();
      });
}

void NavigationController::abandonTransition(
    const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
    const std::vector<std::shared_ptr<ViewController>>& released) {
  // When will-show went back to `from`, its view stays in the container.
  const bool fromIsTop = !stack_.empty() && stack_.back() == from;
  if (from && !fromIsTop && from->isViewLoaded() && from->view()->superview() == container_.get()) {
    from->view()->removeFromSuperview();
    from->view()->setFrame(container_->bounds());
  }
  if (from) from->endAppearanceTransition();
  // `to` shows no more: its appearance ends here when the change did not end it (a change made
  // off the screen sends no calls; calls repeated in one direction are nothing).
  if (stack_.empty() || stack_.back() != to) {
    // Balances the begin(true) sent before will-show, so `to` ends as disappeared.
    to->beginAppearanceTransition(false, false);
    to->endAppearanceTransition();
  }
  // Released screens that the delegate's change did not keep lose their parent.
  for (auto& r : released)
    if (r->parentViewController() == this &&
        std::find(stack_.begin(), stack_.end(), r) == stack_.end())
      setParent(*r, nullptr);
}

void NavigationController::finishTransition() {
  if (!pendingFinish_) return;
  // Moved out and cleared before the call, so that a transition started inside the finish, or a
  // call back into this method, cannot run it twice.
  auto finish = std::move(pendingFinish_);
  pendingFinish_ = nullptr;
  finish();
}

}  // namespace ui
