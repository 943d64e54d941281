/*
 * Runs a screen controller's life. view() creates the view on first use through loadView and
 * viewDidLoad, and records the controller for memory warnings. Appearance goes in two steps:
 * beginAppearanceTransition, then endAppearanceTransition. Each step passes down to
 * childrenForAppearance. A controller with no parent and no presenter is driven by its view
 * entering or leaving a window; the others are driven by whoever holds them. Presenting and
 * dismissing a modal screen pair the host's and the shown screen's transitions around an
 * animation. Closing a screen schedules one release of cached images and freed allocator pages on
 * the main run loop.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Controllers whose views were loaded, for memory warnings.
std::vector<std::weak_ptr<ViewController>>& loadedControllers() {
  // Holds weak references only, so being listed never keeps a controller alive; view() prunes the
  // expired entries.
  static std::vector<std::weak_ptr<ViewController>> list;
  return list;
}

// A picture of `host` laid over `view`, so that a flip or curl of `view` starts (or ends) with
// what the host showed.
std::shared_ptr<ImageView> coverWithSnapshot(View& view, View* host) {
  // With no host, or an empty snapshot, there is no cover; callers check for null before removing
  // it.
  if (!host) return nullptr;
  gfx::Image picture = snapshotView(*host);
  if (picture.isEmpty()) return nullptr;
  auto cover = ImageView::create(picture);
  // Sized to the view's bounds and stretched, so the picture fills the view whatever the host's
  // size.
  cover->setFrame(view.bounds());
  cover->setContentMode(ContentMode::ScaleToFill);
  // Added last, so it sits above the view's other subviews until removed.
  view.addSubview(cover);
  return cover;
}

}  // namespace

// --- items ------------------------------------------------------------------------------------

void NavigationItem::setTitle(const std::string& title) {
  title_ = title;
  notify();
}
void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  notify();
}
// The animated flag is ignored: the item changes at once and its listeners hear through notify.
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
  left_ = std::move(item);
  notify();
}
void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
  right_ = std::move(item);
  notify();
}
void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  back_ = std::move(item);
  notify();
}
void NavigationItem::setHidesBackButton(bool hides, bool) {
  hidesBack_ = hides;
  notify();
}

void TabBarItem::setTitle(const std::string& title) {
  title_ = title;
  notify();
}
void TabBarItem::setImage(const gfx::Image& image) {
  image_ = image;
  notify();
}
void TabBarItem::setBadgeValue(std::optional<std::string> value) {
  // An empty string counts as no badge, so "" and nullopt both clear it.
  if (value && value->empty()) value.reset();
  badge_ = std::move(value);
  notify();
}
void TabBarItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  notify();
}

// --- view -------------------------------------------------------------------------------------

ViewController::ViewController() = default;

namespace {
// A closed screen's memory goes back to the system once the turn that closed it is over: its
// named images leave the cache, and the allocator, which keeps the pages it freed otherwise,
// returns them (a screen's charts, pictures and tables free megabytes that the next screen may
// never ask for).
void GiveBackClosedScreensMemory() {
  // Stops more than one release being scheduled per turn; the block resets it so that a later
  // closing asks again.
  static bool asked = false;
  if (asked) return;
  const auto loop = foundation::RunLoop::main();
  // With no main loop, or off its thread, nothing is scheduled and asked stays false.
  if (!loop || !loop->isCurrent()) return;
  asked = true;
  // Deferred to the end of the turn, so the closing screen's views and images are released before
  // the cache is swept and the heap trimmed.
  loop->perform([] {
    asked = false;
    gfx::Image::forgetUnusedNamed();
#ifdef __GLIBC__
    // A padding of 0 asks the allocator to keep no extra space at the top of the heap.
    malloc_trim(0);
#endif
  });
}
}  // namespace

ViewController::~ViewController() {
  // Clears the view's weak back-link, so the view no longer names this controller as its next
  // responder.
  if (view_) view_->setViewController({});
  GiveBackClosedScreensMemory();
}

View* ViewController::view() {
  if (!view_) {
    // Keeps the controller alive through loadView and viewDidLoad; when keep is null the
    // controller is not listed for memory warnings.
    auto keep = sharedAs<ViewController>();
    loadView();
    if (!view_) {
      // A loadView that set no view gets a plain one the size of the application frame, so callers
      // still receive a view.
      foundation::logError("ViewController: loadView made no view");
      setView(View::create(Screen::main().applicationFrame()));
    }
    auto& list = loadedControllers();
    // Drops dead entries before adding, so the list holds only live controllers plus the new one.
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }),
               list.end());
    if (keep) list.push_back(keep);
    // Runs once per load; after a memory warning unloads the view, the next view() loads it again
    // and calls this again.
    viewDidLoad();
  }
  return view_.get();
}

std::shared_ptr<View> ViewController::viewShared() {
  // Forces the load first, so the returned pointer is the loaded view rather than an empty one.
  view();
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  // Setting the same view does nothing; otherwise the old view's link is cleared before the new
  // one is set, so only the current view points back here.
  if (view_ == view) return;
  if (view_) view_->setViewController({});
  view_ = std::move(view);
  if (view_) view_->setViewController(weakAs<Responder>());
}

void ViewController::loadView() {
  auto view = View::create(Screen::main().applicationFrame());
  view->setBackgroundColor(gfx::Color::white());
  // Flexible width and height make the view follow its superview's size when autoresizing runs.
  view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  setView(view);
}

void ViewController::didReceiveMemoryWarning() {
  // Only the view of a controller that is off screen and presents nothing is dropped; the next
  // view() reloads it.
  if (!view_ || view_->window() || presented_) return;
  setView(nullptr);
  viewDidUnload();
}

void ViewController::sendMemoryWarningToAll() {
  // Iterates a copy, because a handler may load views and so add to the list during the loop.
  auto list = loadedControllers();
  for (auto& weak : list)
    if (auto controller = weak.lock(); controller && controller->isViewLoaded())
      controller->didReceiveMemoryWarning();
}

// --- items and links --------------------------------------------------------------------------

void ViewController::setTitle(const std::string& title) {
  title_ = title;
  // The navigation item is created if needed; the tab item takes the title only if it exists with
  // an empty title, so a title set on it directly is kept.
  navigationItem().setTitle(title);
  if (tabBarItem_ && tabBarItem_->title().empty()) tabBarItem_->setTitle(title);
}

NavigationItem& ViewController::navigationItem() {
  return *navigationItemShared();
}

std::shared_ptr<NavigationItem> ViewController::navigationItemShared() {
  // Created on first use, with the title the controller has then.
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
  return navigationItem_;
}

TabBarItem& ViewController::tabBarItem() {
  return *tabBarItemShared();
}

std::shared_ptr<TabBarItem> ViewController::tabBarItemShared() {
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_);
  return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
  tabBarItem_ = std::move(item);
  // A tab bar parent is told its items changed, so it shows the new item.
  if (auto* tabs = dynamic_cast<TabBarController*>(parentViewController())) tabs->itemsChanged();
}

NavigationController* ViewController::navigationController() const {
  // Walks up the parents and returns the nearest ancestor of that type; the controller itself is
  // not checked.
  for (ViewController* p = parentViewController(); p; p = p->parentViewController())
    if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* p = parentViewController(); p; p = p->parentViewController())
    if (auto* tabs = dynamic_cast<TabBarController*>(p)) return tabs;
  return nullptr;
}

void ViewController::setParent(ViewController& child, ViewController* parent) {
  // A null parent clears the link; the link is weak, so a child never keeps its parent alive.
  child.parent_ = parent ? parent->weakAs<ViewController>() : std::weak_ptr<ViewController>();
}

ViewController* ViewController::rootAncestor() {
  ViewController* c = this;
  while (ViewController* p = c->parentViewController()) c = p;
  return c;
}

Responder* ViewController::nextResponder() const {
  // A view inside another view passes events up the view tree; otherwise they go to the parent
  // controller, null for a root.
  if (view_ && view_->superview()) return view_->superview();
  return parentViewController();
}

Window* ViewController::responderWindow() const {
  return view_ ? view_->window() : nullptr;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
  // By default only portrait is allowed.
  return orientation == InterfaceOrientation::Portrait;
}

// The animated flag is unused; the edit button, once made, switches its title and style to match
// the new state.
void ViewController::setEditing(bool editing, bool) {
  editing_ = editing;
  if (editButton_) {
    editButton_->setTitle(editing ? "完成" : "编辑");
    editButton_->setStyle(editing ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered);
  }
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem() {
  if (!editButton_) {
    // Captured weakly: the controller holds the button, so a strong capture would keep both alive.
    std::weak_ptr<ViewController> weak = weakAs<ViewController>();
    // Title and style follow the current state, so a button made while editing starts in the done
    // style.
    editButton_ = BarButtonItem::withTitle(
        editing_ ? "完成" : "编辑",
        editing_ ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered, [weak](BarButtonItem&) {
          if (auto self = weak.lock()) self->setEditing(!self->isEditing(), true);
        });
  }
  return editButton_;
}

// --- appearance -------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Keeps the controller alive while its overrides and its children's run.
  auto keep = sharedAs<ViewController>();
  if (appearing) {
    // A second begin in the same direction is ignored, and its children are not told again.
    if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
    // Loads the view before viewWillAppear, so overrides can use it.
    view();
    appearance_ = Appearance::Appearing;
    // Stored so the matching did-callback in endAppearanceTransition gets the same flag.
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
    appearance_ = Appearance::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (ViewController* child : childrenForAppearance())
    child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto keep = sharedAs<ViewController>();
  // Completes only the direction pending; with nothing pending it returns, and the children are
  // not told.
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
    // A screen put away (dismissed, covered) has freed what its views drew with.
    GiveBackClosedScreensMemory();
  } else {
    return;
  }
  for (ViewController* child : childrenForAppearance()) child->endAppearanceTransition();
}

bool ViewController::drivenByWindow() const {
  // Only a controller with no parent and no presenter follows its view's moves between windows.
  return !parent_.lock() && !presenting_.lock();
}

void ViewController::ownedViewWillMoveToWindow(Window* newWindow) {
  if (!drivenByWindow() || !view_) return;
  Window* old = view_->window();
  // Only entering a window from none, or leaving one for none, starts a transition; a move from
  // one window to another starts nothing.
  if (newWindow && !old) {
    // Records that ownedViewDidMoveToWindow must end this transition.
    inWindowTransition_ = true;
    beginAppearanceTransition(true, false);
  } else if (!newWindow && old) {
    inWindowTransition_ = true;
    beginAppearanceTransition(false, false);
  }
}

void ViewController::ownedViewDidMoveToWindow(Window*) {
  // Ends only a transition the will-move started, so a move that began nothing ends nothing.
  if (!inWindowTransition_) return;
  inWindowTransition_ = false;
  endAppearanceTransition();
}

// --- modal screens ----------------------------------------------------------------------------

void ViewController::presentModalViewController(std::shared_ptr<ViewController> controller,
                                                bool animated, std::function<void()> completion) {
  if (!controller) return;
  // One presented screen at a time; a second request is logged and dropped, and its completion
  // never runs.
  if (presented_) {
    foundation::logError("ViewController: already presenting a screen");
    return;
  }
  // Refuses a controller that is already presented, has a parent, or is this controller itself.
  if (controller->presentingViewController() || controller->parentViewController() ||
      controller.get() == this) {
    foundation::logError("ViewController: the screen to present is already shown elsewhere");
    return;
  }
  auto self = sharedAs<ViewController>();
  // The root ancestor's view is the one covered, and its appearance changes too.
  ViewController* host = rootAncestor();
  // The links are set before the on-screen check, so a host with no window still records the
  // presentation and the completion runs at once.
  presented_ = controller;
  controller->presenting_ = weakAs<ViewController>();
  View* hostView = host->isViewLoaded() ? host->view_.get() : nullptr;
  Window* window = hostView ? hostView->window() : nullptr;
  if (!window) {  // linked; nothing on screen to cover
    if (completion) completion();
    return;
  }

  bool anim = animated && View::areAnimationsEnabled();
  // Host bounds in window base coordinates, because the shown view is added to the window
  // directly.
  gfx::Rect frame = hostView->convertRectToView(hostView->bounds(), nullptr);
  View* v = controller->view();
  v->setFrame(frame);
  host->beginAppearanceTransition(false, anim);
  controller->beginAppearanceTransition(true, anim);
  window->addSubview(controller->viewShared());
  std::weak_ptr<ViewController> weakHost = host->weakAs<ViewController>();
  std::weak_ptr<ViewController> weakShown = controller;
  std::weak_ptr<ViewController> weakSelf = weakAs<ViewController>();
  // Counts transitions in flight; done decrements it, never below zero.
  ++modalTransitions_;
  // Weak captures let a controller freed during the animation be skipped; the completion runs
  // either way.
  auto done = [weakHost, weakShown, weakSelf, completion = std::move(completion)](bool) {
    if (auto h = weakHost.lock()) h->endAppearanceTransition();
    if (auto s = weakShown.lock()) s->endAppearanceTransition();
    if (auto me = weakSelf.lock()) me->modalTransitions_ = std::max(0, me->modalTransitions_ - 1);
    if (completion) completion();
  };
  if (!anim) {
    // Without animation both transitions end before this method returns.
    done(true);
    return;
  }
  switch (controller->transitionStyle_) {
    case ModalTransitionStyle::CoverVertical:
      // Starts one screen height below its place and slides up to it; for example, y 20 with a
      // screen height of 480 starts at y 500.
      v->setFrame(frame.offset(0, Screen::main().bounds().height()));
      View::animate(
          kModalDuration, 0, AnimationOption::CurveEaseOut, [v, frame] { v->setFrame(frame); },
          done);
      break;
    case ModalTransitionStyle::CrossDissolve:
      v->setAlpha(0);
      View::animate(
          kModalDuration, [v] { v->setAlpha(1); }, done);
      break;
    case ModalTransitionStyle::FlipHorizontal:
    case ModalTransitionStyle::PartialCurl: {
      // A flip lasts 1.5 times the modal duration; a curl lasts the plain duration.
      bool flip = controller->transitionStyle_ == ModalTransitionStyle::FlipHorizontal;
      // The host's picture covers the view, so the transition starts on what the host showed; the
      // block removes it, so it ends on the view's own content.
      auto cover = coverWithSnapshot(*v, hostView);
      View::transition(
          v, kModalDuration * (flip ? 1.5 : 1),
          flip ? AnimationOption::TransitionFlipFromRight : AnimationOption::TransitionCurlUp,
          [cover] {
            if (cover) cover->removeFromSuperview();
          },
          done);
      break;
    }
  }
}

void ViewController::dismissModalViewControllerAnimated(bool animated,
                                                       std::function<void()> completion) {
  // With nothing presented, the request goes to the presenter, else up to the parent; with
  // neither, nothing happens and the completion never runs.
  if (!presented_) {
    // From the presented screen (or a screen inside it): its presenter does the work.
    if (auto presenter = presenting_.lock())
      presenter->dismissModalViewControllerAnimated(animated, std::move(completion));
    else if (ViewController* parent = parentViewController())
      parent->dismissModalViewControllerAnimated(animated, std::move(completion));
    return;
  }
  auto self = sharedAs<ViewController>();
  // Held strongly, here and in done, so the shown controller lives until its transition ends.
  auto shown = presented_;
  // A screen presented by the one going away leaves first.
  if (shown->presented_) shown->dismissModalViewControllerAnimated(false);
  ViewController* host = rootAncestor();
  View* v = shown->isViewLoaded() ? shown->view_.get() : nullptr;
  // A view that is not on screen is unlinked without appearance callbacks, and the completion runs
  // at once.
  if (!v || !v->window()) {
    finishDismiss(shown);
    if (completion) completion();
    return;
  }
  bool anim = animated && View::areAnimationsEnabled();
  shown->beginAppearanceTransition(false, anim);
  host->beginAppearanceTransition(true, anim);
  std::weak_ptr<ViewController> weakSelf = weakAs<ViewController>();
  std::weak_ptr<ViewController> weakHost = host->weakAs<ViewController>();
  ++modalTransitions_;
  // The screen going no longer takes a finger, the one under it shows only through it: a finger
  // that comes down meanwhile reaches neither. (One coming is on top from the start.)
  std::shared_ptr<void> held = anim ? Application::shared().ignoreTouchesWhile() : nullptr;
  // held is captured, so touches stay ignored until done resets it.
  auto done = [weakSelf, weakHost, shown, held, completion = std::move(completion)](bool) mutable {
    held.reset();
    auto s = weakSelf.lock();
    // If the presenter is gone, the shown view is still taken off screen.
    if (s)
      s->finishDismiss(shown);
    else if (shown->view_)
      shown->view_->removeFromSuperview();
    shown->endAppearanceTransition();
    if (auto h = weakHost.lock()) h->endAppearanceTransition();
    if (s) s->modalTransitions_ = std::max(0, s->modalTransitions_ - 1);
    if (completion) completion();
  };
  if (!anim) {
    done(true);
    return;
  }
  // Taken from where the view is now, so the slide down starts from its current place.
  gfx::Rect frame = v->frame();
  switch (shown->transitionStyle_) {
    case ModalTransitionStyle::CoverVertical:
      View::animate(
          kModalDuration, 0, AnimationOption::CurveEaseIn,
          [v, frame] { v->setFrame(frame.offset(0, Screen::main().bounds().height())); }, done);
      break;
    case ModalTransitionStyle::CrossDissolve:
      View::animate(
          kModalDuration, [v] { v->setAlpha(0); }, done);
      break;
    case ModalTransitionStyle::FlipHorizontal:
    case ModalTransitionStyle::PartialCurl: {
      bool flip = shown->transitionStyle_ == ModalTransitionStyle::FlipHorizontal;
      View* hostView = host->isViewLoaded() ? host->view_.get() : nullptr;
      View::transition(
          v, kModalDuration * (flip ? 1.5 : 1),
          flip ? AnimationOption::TransitionFlipFromLeft : AnimationOption::TransitionCurlDown,
          [v, hostView, shown] { shown->transitionCover_ = coverWithSnapshot(*v, hostView); },
          done);
      break;
    }
  }
}

void ViewController::finishDismiss(std::shared_ptr<ViewController> shown) {
  if (!shown) return;
  if (shown->view_) {
    View* v = shown->view_.get();
    // Taken off screen first; then the alpha a cross-dissolve left at 0 is restored.
    v->removeFromSuperview();
    // Undo what the transition left behind, for the next presentation.
    v->setAlpha(1);
    if (shown->transitionCover_) shown->transitionCover_->removeFromSuperview();
  }
  shown->transitionCover_.reset();
  // presented_ is cleared only when it matches, so a call for an older controller does not unlink
  // a newer one.
  if (presented_ == shown) presented_.reset();
  shown->presenting_.reset();
}

std::shared_ptr<ViewController> createViewController(const std::string& name) {
  // Builds the controller registered under the name in the shared class registry.
  return ClassRegistry::shared().create<ViewController>(name);
}

}  // namespace ui
