/*
 * Hides the platform tab bar and draws its own strip: a background image where the system bar was,
 * with a TabBar view over it, added on the first appearance. Selection by index goes through
 * setSelectedIndexPopToRoot and selection by controller through setSelectedViewController. Both
 * keep the strip's highlighted index in step with the base controller. Both then pop the tab that
 * was left back to its root, unless that index was registered with addNoPopRootIndex. Only
 * portrait orientation is allowed.
 */
#include "shell/TabBarController.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationController.h"
#include "shell/Extend.h"
#include "shell/ListBottom.h"
#include "shell/WaitingBox.h"

void TabBarController::viewDidLoad() {
  ui::TabBarController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  // The next first appearance selects tab 0.
  first_ = true;
}

void TabBarController::viewWillAppear(bool animated) {
  // The strip is built only while tabBarView_ is null, so a strip that was created is not rebuilt
  // on later appearances.
  if (!tabBarView_) {
    hideTabBar();
    if (first_) {
      setSelectedIndex(0);
      first_ = false;
    }
    // Flexible width with flexible left and top margins keeps the strip pinned to the bottom
    // whatever the width.
    constexpr unsigned kStripMask = ui::Autoresizing::FlexibleLeftMargin |
                                    ui::Autoresizing::FlexibleWidth |
                                    ui::Autoresizing::FlexibleTopMargin;
    // The background takes the hidden system bar's frame, so it sits exactly where that bar was.
    auto background = ui::ImageView::create(tabBar()->frame());
    background->setImage(gfx::Image::named("bg_bottom.png"));
    background->setAutoresizingMask(kStripMask);
    view()->addSubview(background);
    tabBarView_ = TabBar::create(*this);
    if (tabBarView_) {
      tabBarView_->setBackgroundColor(gfx::Color::clear());
      tabBarView_->setAutoresizingMask(kStripMask);
      view()->addSubview(tabBarView_);
      // The strip stays over pushed screens too: their waiting boxes keep above it.
      AddBarOverScreens(tabBarView_);
      // A list under it ends above it: scrolled to its end, its last row stands whole.
      ui::addScreenInvariant(*tabBarView_, "lists above the tab bar",
                             [weak = std::weak_ptr<ui::View>(tabBarView_)] {
                               auto shown = weak.lock();
                               return shown ? ListsUnderBarFailure(*shown) : std::string();
                             });
    }
  }
  // The base class runs after the strip exists, so the screen that appears already has it above
  // it.
  ui::TabBarController::viewWillAppear(animated);
}

void TabBarController::hideTabBar() {
  setTabBarHidden(true);
}

void TabBarController::setSelectedIndex(int index) {
  // Every selection by index pops the left tab to its root, unless that index is exempt.
  setSelectedIndexPopToRoot(index, true);
}

void TabBarController::setSelectedIndexPopToRoot(int index, bool popToRoot) {
  const int count = static_cast<int>(viewControllers().size());
  // An index out of range changes nothing: no selection, no strip update, no pop.
  if (index < 0 || index >= count) return;
  // The old index is read before the base changes it, so popLeftTab acts on the tab that was left.
  const int old = selectedIndex();
  ui::TabBarController::setSelectedIndex(index);
  if (tabBarView_) tabBarView_->updateCurrentSelectIndex(index);
  popLeftTab(old, popToRoot);
}

void TabBarController::setSelectedViewController(ui::ViewController* controller) {
  const int old = selectedIndex();
  const auto& tabs = viewControllers();
  // The strip is updated only when the controller is one of the tabs. An unknown controller still
  // goes to the base, and the old tab is still popped.
  for (size_t j = 0; j < tabs.size(); ++j) {
    if (tabs[j].get() != controller) continue;
    if (tabBarView_) {
      tabBarView_->updateCurrentSelectIndex(static_cast<int>(j));
      revertTabBar();
      tabBarView_->deoxidizeSlide();
    }
    break;
  }
  ui::TabBarController::setSelectedViewController(controller);
  popLeftTab(old, true);
}

void TabBarController::popLeftTab(int oldIndex, bool popToRoot) {
  const auto& tabs = viewControllers();
  // There is no pop when popToRoot is false or the old index is out of range, such as -1 before
  // any selection.
  if (!popToRoot || oldIndex < 0 || oldIndex >= static_cast<int>(tabs.size())) return;
  // Indices registered with addNoPopRootIndex keep their stacks when left.
  if (std::find(noPopRootArray_.begin(), noPopRootArray_.end(), oldIndex) !=
      noPopRootArray_.end()) {
    return;
  }
  // The tab that was left, not the new one (they are the same when the index did not change).
  if (auto* navigation =
          dynamic_cast<ui::NavigationController*>(tabs[static_cast<size_t>(oldIndex)].get())) {
    navigation->popToRootViewControllerAnimated(true);
  }
}

void TabBarController::revertTabBar() {
  // This resets only the strip's buttons. refreshTabBarSelState also resets its slide.
  if (tabBarView_) tabBarView_->deoxidizeButton();
}

void TabBarController::refreshTabBarSelState() {
  if (!tabBarView_) return;
  tabBarView_->deoxidizeButton();
  tabBarView_->deoxidizeSlide();
}

void TabBarController::updateUnreadMessageCount(int count) {
  if (tabBarView_) tabBarView_->updateUnreadMessageCount(count);
}

void TabBarController::addNoPopRootIndex(int index) {
  // A negative index is ignored, so a slot absent from the tab bar (index -1) registers nothing.
  // Duplicates are kept, which is harmless for the find in popLeftTab.
  if (index < 0) return;
  noPopRootArray_.push_back(index);
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) {
  // Only Portrait is accepted.
  return orientation == ui::InterfaceOrientation::Portrait;
}
