// A finger that comes down while a modal screen goes lands on neither it nor the screen under
// it, which shows only through the one going; one coming is on top from the start. A run of quick
// turns of a screen that presents and dismisses a turned one, and a tap just after the last turn:
// the tap never reaches the page under the turn while the turned screen still shows.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

namespace Ev = ui::ControlEvent;

class TouchInTransition : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host = std::make_shared<ui::ViewController>();
    window->addSubview(host->viewShared());
    // A button over the whole screen of each: a tap anywhere presses one of them.
    auto under = ui::Button::create({0, 0, 320, 480});
    under->addTarget([this](ui::Control&) { ++underTaps; }, Ev::TouchUpInside);
    host->view()->addSubview(under);
    turned = std::make_shared<ui::ViewController>();
    turned->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    auto over = ui::Button::create({0, 0, 320, 480});
    over->addTarget([this](ui::Control&) { ++overTaps; }, Ev::TouchUpInside);
    turned->view()->addSubview(over);
  }
  void TearDown() override {
    turned.reset();
    host.reset();
    UiTest::TearDown();
  }

  std::shared_ptr<ui::ViewController> host, turned;
  int underTaps = 0, overTaps = 0;
};

TEST_F(TouchInTransition, AFingerDownWhileAScreenGoesReachesNeither) {
  // Coming: it is the screen on top.
  host->presentModalViewController(turned, true);
  advance(0.1);
  tap(160, 240);
  EXPECT_EQ(underTaps, 0);
  EXPECT_EQ(overTaps, 1);
  advance(1);

  // Going: the screen under it does not take a tap while the one going still shows.
  host->dismissModalViewControllerAnimated(true);
  advance(0.1);
  tap(160, 240);
  EXPECT_EQ(underTaps, 0);
  EXPECT_EQ(overTaps, 1);
  advance(1);
  tap(160, 240);
  EXPECT_EQ(underTaps, 1);
  EXPECT_EQ(overTaps, 1);

  // A finger already down when a transition starts lifts as it would have.
  ui::Application::shared().sendTouch(ui::TouchPhase::Began, 0, {160, 240});
  host->presentModalViewController(turned, false);
  host->dismissModalViewControllerAnimated(true);
  ui::Application::shared().sendTouch(ui::TouchPhase::Ended, 0, {160, 240});
  advance(1);
  EXPECT_FALSE(ui::Application::shared().isIgnoringTouches());
}

TEST_F(TouchInTransition, ATapJustAfterTenQuickTurnsWaitsForTheTurnsToEnd) {
  // Ten turns 0.05 s apart, each presenting or dismissing the turned screen as soon as the one
  // before has ended (the last one wins), then a tap 0.1 s after the last.
  bool sideways = false;
  auto follow = [this, &sideways](auto&& self) -> void {
    if (turned->presentingViewController() == nullptr && sideways)
      host->presentModalViewController(turned, true, [self] { self(self); });
    else if (turned->presentingViewController() != nullptr && !sideways)
      host->dismissModalViewControllerAnimated(true, [self] { self(self); });
  };
  for (int turn = 0; turn < 10; ++turn) {
    sideways = !sideways;
    if (!host->isModalTransitionRunning()) follow(follow);
    advance(0.05);
  }
  // Ended upright (an even number of turns): the turned screen is going.
  ASSERT_TRUE(host->isModalTransitionRunning());
  advance(0.1);
  tap(160, 240);
  EXPECT_EQ(underTaps, 0);
  EXPECT_EQ(overTaps, 0);
  advance(2);
  EXPECT_EQ(turned->presentingViewController(), nullptr);
  EXPECT_FALSE(ui::Application::shared().isIgnoringTouches());
  tap(160, 240);
  EXPECT_EQ(underTaps, 1);
}

}  // namespace
