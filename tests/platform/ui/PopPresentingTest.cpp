// A screen that leaves its navigation stack while it presents another takes that one with it:
// left on the window, the presented screen stayed over the next screens with nobody to dismiss
// it, its text field holding the keyboard (seen after a change of user closed the messages).
#include <memory>
#include <string>

#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

class PopPresentingTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    root = ui::ViewController::create();
    nav = ui::NavigationController::create(root);
    nav->view()->setFrame(window->bounds());
    window->addSubview(nav->viewShared());
  }
  void TearDown() override {
    nav->view()->removeFromSuperview();
    nav.reset();
    root.reset();
    advance(1);
    UiTest::TearDown();
  }
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(PopPresentingTest, AScreenLeavingTheStackTakesWhatItPresented) {
  struct Case {
    const char* name;
    void (*leave)(ui::NavigationController& nav, ui::ViewController& root);
  };
  const Case cases[] = {
      {"popped", [](ui::NavigationController& n,
                    ui::ViewController&) { n.popViewControllerAnimated(false); }},
      {"popped to the root", [](ui::NavigationController& n,
                                ui::ViewController&) { n.popToRootViewControllerAnimated(true); }},
      {"replaced by a new stack",
       [](ui::NavigationController& n, ui::ViewController& r) {
         n.setViewControllers({r.sharedAs<ui::ViewController>()}, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto presenter = ui::ViewController::create();
    nav->pushViewController(presenter, false);
    nav->pushViewController(ui::ViewController::create(), false);  // popped with it
    nav->popViewControllerAnimated(false);
    auto form = ui::ViewController::create();
    auto field = ui::TextField::create(gfx::Rect(10, 80, 300, 30));
    form->view()->addSubview(field);
    presenter->presentModalViewController(form, false);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());

    c.leave(*nav, *root);
    advance(1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(form->view()->window(), nullptr);
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(nav->topViewController(), root.get());
  }
}

}  // namespace
