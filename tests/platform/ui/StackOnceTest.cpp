// One screen class once a navigation stack: the invariant that finds a class on a stack twice,
// and the rule that shows the screen already there instead of pushing a second copy.
#include <memory>
#include <string>

#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

class FormScreen : public ui::ViewController {
 public:
  explicit FormScreen(const std::string& title) { setTitle(title); }
};
class ListScreen : public ui::ViewController {
 public:
  explicit ListScreen(const std::string& title) { setTitle(title); }
};

class StackOnceTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    nav = ui::NavigationController::create(ui::ViewController::create());
    nav->view()->setFrame(window->bounds());
    window->addSubview(nav->viewShared());
  }
  void TearDown() override {
    ui::NavigationController::setOncePerStack(nullptr);
    nav->view()->removeFromSuperview();
    nav.reset();
    advance(1);
    UiTest::TearDown();
  }
  std::string stackFailure() {
    for (const std::string& f : ui::declaredInvariantFailures())
      if (f.rfind("navigation stack: ", 0) == 0) return f;
    return {};
  }
  std::shared_ptr<ui::NavigationController> nav;
};

// Without the rule a second copy goes on the stack, and the invariant names the class twice;
// plain controllers and two different classes break nothing.
TEST_F(StackOnceTest, TheInvariantFindsAClassOnTheStackTwice) {
  nav->pushViewController(ui::ViewController::create(), false);
  nav->pushViewController(std::make_shared<FormScreen>("账号管理"), false);
  nav->pushViewController(std::make_shared<ListScreen>("系统设置"), false);
  EXPECT_EQ(stackFailure(), "");
  EXPECT_EQ(nav->repeatedClassFailure(), "");

  nav->pushViewController(std::make_shared<FormScreen>("登录"), false);
  ASSERT_EQ(nav->viewControllers().size(), 5u);
  EXPECT_EQ(stackFailure(),
            "navigation stack: (anonymous namespace)::FormScreen is on the stack twice (places 3 "
            "and 5 of 5, titles '账号管理' and '登录')");
  // Out of sight (the stack's view taken off the window), nothing is judged.
  nav->view()->setHidden(true);
  EXPECT_EQ(stackFailure(), "");
  nav->view()->setHidden(false);
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(stackFailure(), "");
}

// With the rule, opening a screen whose class is on the stack goes back to the one there: the
// screens above it leave, the new copy is never placed, and other classes push as before.
TEST_F(StackOnceTest, AScreenOnTheStackIsShownNotPushedAgain) {
  ui::NavigationController::setOncePerStack([](const ui::ViewController& c) {
    return ui::NavigationController::classNameOf(c).find("FormScreen") != std::string::npos;
  });
  auto form = std::make_shared<FormScreen>("账号管理");
  nav->pushViewController(form, false);
  nav->pushViewController(std::make_shared<ListScreen>("系统设置"), false);
  nav->pushViewController(std::make_shared<ListScreen>("关于"), false);  // not ruled: pushed
  ASSERT_EQ(nav->viewControllers().size(), 4u);

  auto second = std::make_shared<FormScreen>("账号管理");
  nav->pushViewController(second, true);
  advance(1);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(nav->topViewController(), form.get());
  EXPECT_EQ(second->parentViewController(), nullptr);
  EXPECT_FALSE(second->isViewLoaded());
  EXPECT_EQ(stackFailure(), "");

  // The one on top already: nothing moves.
  nav->pushViewController(std::make_shared<FormScreen>("账号管理"), false);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(nav->topViewController(), form.get());
}

}  // namespace
