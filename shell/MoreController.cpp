/*
 * Runs the More panel, an overlay laid straight into the key window over the current tab's screen.
 * It holds a title bar with an edit button, a dimmed tap area, a bar of shortcut tiles
 * (HomeTabBarView) at its foot, and a grid of functions (HomeMoveView) shown above the bar only
 * while editing. The controller is the delegate of both views: bar taps open functions through a
 * MoreScreenHost, drags from the grid onto the bar replace or swap tiles, and a tap on the dimmed
 * area closes the panel. viewDidLoad builds every part, and the later methods use those parts
 * without null checks, so create loads the view straight away.
 */
#include "shell/MoreController.h"

#include "core/AppHooks.h"
#include "core/CoreState.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Object.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shell/ConfigManager.h"
#include "shell/Extend.h"
#include "shell/FunctionRights.h"
#include "shell/TabBarController.h"

namespace {

// Class names that openFunction routes specially: market sorting becomes a tab switch, the account
// function goes to the host, and the message centre keeps the current tab and has its own refusal.
constexpr char kOneMarketSortClass[] = "OneMarketSortController";
constexpr char kMoreAccountClass[] = "AccountManager";
constexpr char kMessageClass[] = "MyMessage";
// Tab slots of the start-up code: the market lists and the More screen.
constexpr int kMarketListSlot = 1;
constexpr int kMoreSlot = 8;
// Height of the shortcut bar. viewDidLoad splits the area under the title bar with it, and the
// hint is lifted by it so it ends where the bar begins.
constexpr double kBarHeight = 54;

// Hint requests of this run.
int g_hintRequests = 0;

}  // namespace

MoreController::MoreController() = default;

// The window holds the overlay, so it is taken out here. The hint timer is stopped with the
// controller.
MoreController::~MoreController() {
  if (hintTimer_) hintTimer_->invalidate();
  if (showView_) showView_->removeFromSuperview();
}

std::shared_ptr<MoreController> MoreController::create() {
  auto controller = std::make_shared<MoreController>();
  // The overlay exists from the start, shown or not.
  controller->view();
  return controller;
}

// Makes the class available by the name "MoreController" through ui::ClassRegistry, always through
// create, so the view is loaded.
void MoreController::registerClass() {
  ui::ClassRegistry::shared().registerClass(
      "MoreController", [] { return std::static_pointer_cast<ui::Object>(create()); });
}

// Lets the hint appear again. The counter is file-wide, so every MoreController of the run shares
// it.
void MoreController::resetHintCount() {
  g_hintRequests = 0;
}

bool MoreController::isGuest() {
  return !IsUserSession() || IsGuestLogin() != 0;
}

// A live host_ comes first. Failing that, the application delegate serves if it is a
// MoreScreenHost; otherwise the result is null, and callers log and give up.
MoreScreenHost* MoreController::host() const {
  if (auto host = host_.lock()) return host.get();
  return dynamic_cast<MoreScreenHost*>(ui::Application::shared().delegate());
}

void MoreController::viewDidLoad() {
  view()->setBackgroundColor(gfx::Color::black());
  Extend::resizeClientViewForiOS7(*this);
  Extend::setNavigationBarColorForiOS7(*this);
  setTitle(kMoreTitle);

  const double screenHeight = ui::Screen::main().bounds().height();
  // Truncated to whole points: a 480-point screen gives b 371 and a 568-point one gives 459.
  const double b = static_cast<int>(screenHeight - 109);

  // The overlay starts 20 points down and is b + 44 high: the 44-point title bar, then the tap
  // area below it.
  showView_ = ui::View::create(gfx::Rect(0, 20, 320, b + 44));
  showView_->setBackgroundColor(gfx::Color::clear());

  titleBar_ = ui::View::create(gfx::Rect(0, 0, 320, 44));
  // The panel lies over the screen of the current tab: its bar hides that screen's bar whole
  // (an opaque ground under the bar's picture), so no title or button shows through.
  titleBar_->setBackgroundColor(gfx::Color::black());
  auto barPicture = ui::ImageView::create(titleBar_->bounds());
  barPicture->setBackgroundColor(gfx::Color::pattern(gfx::Image::named("bg_navigationbar.png")));
  titleBar_->addSubview(barPicture);
  auto title = ui::Label::create(gfx::Rect(0, 0, 80, 24));
  title->setText(kMoreTitle);
  title->setBackgroundColor(gfx::Color::clear());
  title->setTextAlignment(gfx::TextAlignment::Center);
  title->setFont(gfx::Font::boldSystemFont(18));
  title->setTextColor(gfx::Color::white());
  title->setCenter(gfx::Point(160, 22));
  titleBar_->addSubview(title);

  toolBar_ = ui::Toolbar::create(gfx::Rect(5, 0, 46, 44));
  toolBar_->setBarStyle(ui::BarStyle::Black);
  toolBar_->setBackgroundColor(gfx::Color::clear());
  toolBar_->setDrawsBackground(false);
  // The button's action captures the controller weakly, so the button it owns does not keep it
  // alive.
  std::weak_ptr<MoreController> weakSelf = sharedAs<MoreController>();
  btnEdit_ = ui::BarButtonItem::withTitle(kMoreEditTitle, ui::BarButtonItemStyle::Bordered,
                                          [weakSelf](ui::BarButtonItem&) {
                                            if (auto self = weakSelf.lock())
                                              self->Btn_EditClicked();
                                          });
  toolBar_->setItems({btnEdit_});
  titleBar_->addSubview(toolBar_);
  editEnabled_ = false;
  showView_->addSubview(titleBar_);

  touchView_ = BaseView::create(gfx::Rect(0, 44, 320, b));
  touchView_->setBackgroundColor(gfx::Color::darkGrey());
  // Dark enough to hide the screen under the panel: its texts would show through only as
  // colours nobody could read.
  touchView_->setAlpha(0.9);
  // Taps on the dimmed area reach myBaseViewDidClick, which closes the panel.
  touchView_->setClickDelegate(sharedAs<myBaseViewDelegate>());
  showView_->addSubview(touchView_);

  // The bar's top is 44 + b - 54, so it ends at the tap area's bottom. With b 371 it spans y 361
  // to 415 of the overlay.
  homeTabBarView_ = HomeTabBarView::create(gfx::Rect(0, 44 + b - kBarHeight, 320, kBarHeight));
  homeTabBarView_->setDelegate(sharedAs<HomeMoveViewDelegate>());
  homeTabBarView_->setTag(kHomeTabBarViewTag);

  // The grid fills the tap area above the bar, ending at y 361 for b 371, and stays hidden until
  // beginEdit.
  homeMoveView_ = HomeMoveView::create(gfx::Rect(0, 44, 320, b - kBarHeight));
  homeMoveView_->setDelegate(sharedAs<HomeMoveViewDelegate>());
  homeMoveView_->setTag(kHomeMoveViewTag);
  homeMoveView_->setHidden(true);

  showView_->addSubview(homeTabBarView_);
  showView_->addSubview(homeMoveView_);
}

void MoreController::Btn_EditClicked() {
  if (editEnabled_)
    endEdit();
  else
    beginEdit();
}

// Returns early when already editing, so a repeated call neither counts another hint nor resets
// the title.
void MoreController::beginEdit() {
  if (editEnabled_) return;
  editEnabled_ = true;
  btnEdit_->setTitle(kMoreDoneTitle);
  showMoveView();
  homeMoveView_->setMoveEnabled(true);
  homeTabBarView_->setMoveEnabled(true);
}

void MoreController::endEdit() {
  if (!editEnabled_) return;
  editEnabled_ = false;
  btnEdit_->setTitle(kMoreEditTitle);
  // Hiding the grid also takes the hint down and cancels its timer.
  hideMoveView();
  homeMoveView_->setMoveEnabled(false);
  homeTabBarView_->setMoveEnabled(false);
}

void MoreController::showMoveView() {
  homeMoveView_->setHidden(false);
  showSlideDownFlagImage();
}

void MoreController::hideMoveView() {
  homeMoveView_->setHidden(true);
  handleMoveUpDownFlag();
}

// The counter rises on every request, even past the limit, so after kHintShows edits the hint
// stays away until resetHintCount. The image is made on first use and destroyed by
// handleMoveUpDownFlag, so each showing builds it again.
void MoreController::showSlideDownFlagImage() {
  ++g_hintRequests;
  if (g_hintRequests > kHintShows) return;
  if (!slideDownFlagImage_) {
    slideDownFlagImage_ = ui::ImageView::create(gfx::Rect(45, 150, 333, 222));
    slideDownFlagImage_->setImage(gfx::Image::named("info-SlideDown.png"));
    slideDownFlagImage_->setBackgroundColor(gfx::Color::black());
    slideDownFlagImage_->setAlpha(0.8);
    slideDownFlagImage_->setHidden(true);
    showView_->addSubview(slideDownFlagImage_);
  }
  // On top of the bar.
  const double overlayHeight = showView_->bounds().height();
  const double hintHeight = slideDownFlagImage_->bounds().height();
  // With an overlay 415 high and the 222-point image, the centre lands at 415 - 111 - 54 = 250.
  // The image then spans y 139 to 361 and ends at the bar's top.
  slideDownFlagImage_->setCenter(gfx::Point(160, overlayHeight - hintHeight / 2 - kBarHeight));
  slideDownFlagImage_->setHidden(false);
  showView_->bringSubviewToFront(slideDownFlagImage_.get());
  // A hint shown again gets its full time.
  if (hintTimer_) hintTimer_->invalidate();
  std::weak_ptr<MoreController> weakSelf = sharedAs<MoreController>();
  // The timer captures the controller weakly, so one that has gone is not touched.
  hintTimer_ = foundation::Timer::schedule(kHintSeconds, false, [weakSelf](foundation::Timer&) {
    if (auto self = weakSelf.lock()) self->handleMoveUpDownFlag();
  });
}

void MoreController::handleMoveUpDownFlag() {
  if (hintTimer_) {
    hintTimer_->invalidate();
    hintTimer_.reset();
  }
  // With no hint on show, only the timer is cleared. Dropping the image lets the next
  // showSlideDownFlagImage start afresh.
  if (!slideDownFlagImage_) return;
  slideDownFlagImage_->setHidden(true);
  slideDownFlagImage_->removeFromSuperview();
  slideDownFlagImage_.reset();
}

void MoreController::showInWindow() {
  // Showing twice does nothing. The tiles' enabled state is refreshed for the current login before
  // the overlay appears, and nothing is shown without a key window.
  if (showView_->superview()) return;
  const bool guest = isGuest();
  homeTabBarView_->updateItemStatusAfterLogin(guest);
  homeMoveView_->updateItemStatusAfterLogin(guest);
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window) {
    foundation::logError("MoreController::showInWindow: no key window");
    return;
  }
  window->addSubview(showView_);
  window->bringSubviewToFront(showView_.get());
}

void MoreController::removeFromWindow() {
  if (!showView_->superview()) return;
  // Leaving always ends edit mode first, so the panel never reopens with the grid showing.
  endEdit();
  showView_->removeFromSuperview();
}

bool MoreController::beShowingInWindow() const {
  return showView_ && showView_->superview() != nullptr;
}

void MoreController::myBaseViewDidClick(BaseView&) {
  // While editing, taps on the dimmed area are ignored. Otherwise self holds the controller while
  // it leaves the window, and the tab bar's selection is then refreshed through the host.
  if (editEnabled_) return;
  auto self = sharedAs<MoreController>();
  removeFromWindow();
  if (MoreScreenHost* h = host())
    if (TabBarController* tabs = h->customTabBarController()) tabs->refreshTabBarSelState();
}

void MoreController::HomeMoveViewRefreshInsteadItem(bool over, gfx::Point point) {
  // The highlight moves only over a replaceable slot. Over a fixed or spare slot, or off the bar,
  // it stays where it was until a call with over false hides it.
  if (over) {
    const int slot = homeTabBarView_->getRectIndexFromPoint(point);
    if (slot >= 0) homeTabBarView_->updateInsteadStatus(true, slot);
  } else {
    homeTabBarView_->updateInsteadStatus(false, 0);
  }
}

bool MoreController::HomeMoveViewItemShouldRemove(HomeMoveView& view, int, gfx::Point point) {
  // Only grid items may leave, and only when dropped on a slot the bar would replace.
  return view.tag() == kHomeMoveViewTag && homeTabBarView_->getRectIndexFromPoint(point) >= 0;
}

void MoreController::HomeMoveViewItemRemoved(HomeMoveView& view, int functionID, int,
                                             gfx::Point point) {
  if (view.tag() != kHomeMoveViewTag) return;
  const int slot = homeTabBarView_->getRectIndexFromPoint(point);
  // A function already on the bar trades places with the slot's function: one function, one slot.
  int held = -1;
  // Example: the bar holds [2, 5, 7] and function 7 is dropped on slot 0. held becomes 2,
  // insteadItemView(0, 7) returns 2, and insteadItemView(2, 2) leaves [7, 5, 2]. A function not
  // yet on the bar simply pushes the slot's old one off.
  for (int k = 0; k < homeTabBarView_->itemCount() && held < 0; ++k) {
    const HomeItemView* item = homeTabBarView_->itemAtPosition(k);
    if (k != slot && item && item->functionID() == functionID) held = k;
  }
  const int previous = homeTabBarView_->insteadItemView(slot, functionID);
  if (held >= 0) homeTabBarView_->insteadItemView(held, previous);
  // Re-applies the session's guest state, so the new tile shows as usable or not.
  homeTabBarView_->updateItemStatusAfterLogin(isGuest());
}

void MoreController::HomeMoveViewItemClicked(HomeMoveView& view, int functionID, int) {
  // Only bar taps outside edit mode open anything. An empty tile starts editing instead, and an
  // unknown ID is ignored.
  if (view.tag() != kHomeTabBarViewTag || editEnabled_) return;
  if (functionID == -1) {
    beginEdit();
    return;
  }
  auto config = ConfigManager::sharedObject();
  if (!config->isValidFunctionID(functionID)) return;
  openFunction(functionID);
}

void MoreController::openFunction(int functionID) {
  // self keeps the controller alive while the overlay leaves the window and the host switches
  // tabs.
  auto self = sharedAs<MoreController>();
  removeFromWindow();
  auto config = ConfigManager::sharedObject();
  const foundation::Value param = config->functionAt(functionID);
  const std::string name = config->functionClassName(functionID);
  MoreScreenHost* h = host();
  if (!h) {
    foundation::logError("MoreController: no host to open %s", name.c_str());
    return;
  }
  // Market sorting opens as the market list tab, given the function's parameters, rather than as a
  // pushed screen.
  if (name == kOneMarketSortClass) {
    h->changeTabBarSelController(kMarketListSlot, param);
    return;
  }
  if (name == kMoreAccountClass) {
    h->showAccountManagerOnSelController();
    return;
  }
  // The grid and the bar ask the same table as the tabs: a function the session may not use
  // does not open, and the refusal names what is missing.
  if (name != kMessageClass && !FunctionRights::allows(name)) {
    FunctionRights::refuse(name, h->refusalDelegate(), h->refusalTag());
    return;
  }
  // Other functions are pushed on the More tab's stack, so the tab is switched to More and the
  // stack is cut back to this controller first. The message centre keeps the current tab and, when
  // refused, gets a plain message instead of FunctionRights' refusal.
  h->changeToDefaultTabBarSelControllerForiOS7();
  if (name != kMessageClass) {
    h->changeTabBarSelController(kMoreSlot, foundation::Value());
    if (ui::NavigationController* navigation = navigationController())
      navigation->popToViewController(this, false);
  } else if (!FunctionRights::allows(name)) {
    CoreAlert alert;
    alert.message = kMoreGuestMessageText;
    alert.buttons = {"确定"};
    ShowCoreAlert(std::move(alert));
    return;
  }
  auto screen = Extend::produceObject<ui::ViewController>(name);
  if (!screen) {
    foundation::logError("MoreController: cannot open %s", name.c_str());
    return;
  }
  FunctionRights::watch(screen, name);
  // No back button: the screen is left through the tab bar.
  auto blank = ui::View::create(gfx::Rect(0, 0, 30, 44));
  // A transparent 30 by 44 view stands where the back button would be and draws nothing.
  blank->setAlpha(0);
  screen->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(blank));
  ui::NavigationController* navigation = navigationController();
  if (name == kMessageClass) {
    // The tab is not changed for the message centre, so it opens over the tab the user is on:
    // pushed on the More tab while another tab shows, nobody would see it.
    if (TabBarController* tabs = h->customTabBarController()) {
      if (auto* selected = dynamic_cast<ui::NavigationController*>(tabs->selectedViewController()))
        navigation = selected;
    }
  }
  // The centre on that stack already (the message tab's own, or one opened before) shows again:
  // a second copy over it would lead back to itself.
  if (navigation && name == kMessageClass) {
    if (ui::ViewController* there = navigation->sameClassOnStack(*screen)) {
      auto leaving = navigation->popToViewController(there, true);
      // The popped controllers are moved into a block on the main run loop, so they outlive this
      // call rather than being released during it.
      if (!leaving.empty()) foundation::RunLoop::main()->perform([keep = std::move(leaving)] {});
      return;
    }
  }
  // With no navigation controller, the screen is made but never shown, and only a log line records
  // it.
  if (navigation)
    navigation->pushViewController(screen, true);
  else
    foundation::logError("MoreController: no navigation controller for %s", name.c_str());
}
