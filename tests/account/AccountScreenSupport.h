// A launched client against the in-process test server for the account screens: temporary
// documents, the bundle of the source tree, the manual clock for the application's timers, real
// loopback sockets, stand-ins for the tab screens of other folders (this program links the
// shell, the kit and this folder only, so the shell tests' stand-ins fill the tabs).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountClasses.h"
#include "account/AccountManager.h"
#include "core/CSocket.h"
#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/MDBF.h"
#include "core/NetworkThreads.h"
#include "core/QuoteCache.h"
#include "core/ReceiveRecord.h"
#include "core/SelfStock.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "shell/LoginShowView.h"
#include "shell/ScreenOpener.h"
#include "shell/VerdanAppDelegate.h"
#include "tests/shell/ScreenStandIns.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/StartupTestSupport.h"
#include "testserver/TestServer.h"
#include "widgets/WidgetClasses.h"

namespace accounttest {

using testserver::Fault;
using testserver::Role;

using startuptest::CloseAllConnections;

// A field of a request's record table as text ("" when absent).
inline std::string RequestField(const testserver::ReceivedRequest& request, int id) {
  MDBF table;
  if (table.Parse(request.body.data(), static_cast<int>(request.body.size())) < 0) return "";
  table.Seek(0);
  return table.GetNSString(id);
}

class AccountScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (shelltest::skipTextLayoutUnderTsan()) GTEST_SKIP() << "screens lay out text";
    documents_ = startuptest::FreshClientState("verdan-acct");
    QuoteCache_Init();
    ScreenOpener::reset();
    VerdanAppDelegate::registerClasses();
    RegisterWidgetClasses();
    RegisterScreenStandIns();
    RegisterAccountClasses();
    server = std::make_unique<testserver::TestServer>(testserver::ServerOptions::Ephemeral());
    ASSERT_TRUE(server->start());
    started_ = true;
  }

  void TearDown() override {
    if (!started_) return;
    startuptest::EndClientAndServer(app, *server, documents_);
    ScreenOpener::reset();
  }

  // Starts the client with a stored account (save.cfg's login) and waits for its session.
  void LaunchAs(const char* user, const char* password) {
    app = std::make_shared<VerdanAppDelegate>();
    ASSERT_TRUE(ui::Application::shared().launch(app));
    PointAtServer();
    SetLoginInfo(user, password);
    advance(0.05);
    ASSERT_TRUE(pump([&] { return TabBarShown(); }));
    Settle();
    ui::AlertView::dismissAll();
    server->clearReceivedRequests();
  }

  // Launches the client and waits for the start-up guest login to show the tab bar.
  void LaunchAndLogIn() {
    app = std::make_shared<VerdanAppDelegate>();
    ASSERT_TRUE(ui::Application::shared().launch(app));
    PointAtServer();
    advance(0.05);
    ASSERT_TRUE(pump([&] { return TabBarShown(); }));
    Settle();
    ui::AlertView::dismissAll();
    server->clearReceivedRequests();
  }

  void PointAtServer() { startuptest::PointAuthAt(*server); }

  // The More grid's "账户管理", pushed anew; it stays after a login unless told otherwise.
  AccountManager* OpenAccountScreen(bool closeAfterLogin = false) {
    app->showAccountManagerOnSelController();
    pump([] { return false; }, 0.05);
    auto* screen = dynamic_cast<AccountManager*>(Navigation()->topViewController());
    if (screen) screen->setCloseAfterLogin(closeAfterLogin);
    return screen;
  }

  // Types the account and password into the screen's form and taps 登录.
  static void BeginLogin(AccountManager& screen, const std::string& user,
                         const std::string& password) {
    screen.m_user()->setText(user);
    screen.m_password()->setText(password);
    screen.UserLogin();
  }

  // The server replaced by one whose every answer (the login server's too) comes `least` to
  // `most` seconds late, and the client run against it on the manual clock.
  void UseLateServer(double least, double most) {
    server->stop();
    server = startuptest::StartLateServer(least, most);
    ASSERT_NE(server, nullptr);
  }
  static double RunUntil(const std::function<bool()>& done, double seconds) {
    return startuptest::RunOnLateServerUntil(done, seconds);
  }
  // Launches the client against the late server and runs until the tab bar shows (the start-up
  // login in) or `seconds` have passed.
  void LaunchOnLateServer(double seconds) {
    app = std::make_shared<VerdanAppDelegate>();
    ASSERT_TRUE(ui::Application::shared().launch(app));
    PointAtServer();
    advance(0.05);
    RunUntil([&] { return TabBarShown(); }, seconds);
  }

  static bool pump(const std::function<bool()>& done, double seconds = 8) {
    return startuptest::PumpMainLoop(done, seconds);
  }
  static void advance(double seconds) { startuptest::AdvanceClock(seconds); }
  void Settle() { startuptest::WaitForQuietServer(*server); }

  bool TabBarShown() const {
    return app->tabBarController() && app->tabBarController()->isViewLoaded() &&
           app->tabBarController()->view()->window() != nullptr &&
           !(app->loginShowView() && app->loginShowView()->window());
  }
  ui::NavigationController* Navigation() const {
    return app->getTabBarNavigationController(app->tabBarController()->selectedIndex());
  }

  // The requests of a role with that main and child type received so far.
  std::vector<testserver::ReceivedRequest> Requests(Role role, int main, int child) const {
    std::vector<testserver::ReceivedRequest> out;
    for (auto& r : server->receivedRequests(role))
      if (r.header.MainType == main && r.header.ChildType == child) out.push_back(r);
    return out;
  }
  bool WaitForRequests(Role role, int main, int child, size_t count) {
    return pump([&] { return Requests(role, main, child).size() >= count; });
  }

  static std::shared_ptr<ui::AlertView> AlertWithTitle(const std::string& title) {
    for (auto& alert : ui::AlertView::visibleAlerts())
      if (alert->title() == title) return alert;
    return nullptr;
  }
  static std::shared_ptr<ui::AlertView> AlertWithMessage(const std::string& message) {
    for (auto& alert : ui::AlertView::visibleAlerts())
      if (alert->message() == message) return alert;
    return nullptr;
  }
  static std::shared_ptr<ui::AlertView> AlertWithTag(int tag) {
    for (auto& alert : ui::AlertView::visibleAlerts())
      if (alert->tag() == tag) return alert;
    return nullptr;
  }
  std::shared_ptr<ui::AlertView> WaitForAlert(const std::function<bool(ui::AlertView&)>& match,
                                              double seconds = 8) {
    std::shared_ptr<ui::AlertView> found;
    pump(
        [&] {
          for (auto& alert : ui::AlertView::visibleAlerts())
            if (match(*alert)) found = alert;
          return found != nullptr;
        },
        seconds);
    return found;
  }

  // Posts a made-up answer record under `name` (header fields as given, empty body).
  static void PostAnswer(const std::string& name, int main, int child, int page, bool error,
                         int32_t status = kReceiveStatusPacket, uint16_t code = 0) {
    std::vector<uint8_t> record(kReceiveRecordSize, 0);
    std::memcpy(record.data(), &status, 4);
    PacketHeader h;
    h.MainType = static_cast<uint8_t>(main);
    h.ChildType = static_cast<uint8_t>(child);
    h.PageID = static_cast<uint8_t>(page);
    h.RequestCode = code;
    if (error) h.flags |= 0x40;
    h.Write(record.data() + kReceiveRecordHeaderOffset);
    foundation::NotificationCenter::defaultCenter().post(
        name, nullptr,
        foundation::Dictionary{{kReceiveRecordKey, foundation::Value::data(record.data(),
                                                                           record.size())}});
  }

  // A view's frame in the window.
  static gfx::Rect InWindow(const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); }
  // A finger's tap at a point of the window.
  static void TapAt(const gfx::Point& at) {
    ui::Application::shared().sendTouch(ui::TouchPhase::Began, 0, at);
    ui::Application::shared().sendTouch(ui::TouchPhase::Ended, 0, at);
  }
  // A login form's fields filled in turn: with the keyboard up, the field being filled and the
  // form's buttons stand whole between `top` (the bar's foot in the window) and the keys.
  struct FilledField {
    const char* name;
    ui::TextField* field;
  };
  static void ExpectFieldAndButtonsAboveTheKeys(const std::vector<FilledField>& fields,
                                                const std::vector<ui::View*>& buttons,
                                                double top) {
    ui::Keyboard& keyboard = ui::Keyboard::shared();
    for (const FilledField& row : fields) {
      SCOPED_TRACE(row.name);
      row.field->becomeFirstResponder();
      pump([] { return false; }, 0.4);
      ASSERT_TRUE(row.field->isFirstResponder());
      ASSERT_TRUE(keyboard.isVisible());
      const double keysTop = keyboard.frame().y();
      std::vector<ui::View*> parts{row.field};
      parts.insert(parts.end(), buttons.begin(), buttons.end());
      for (ui::View* part : parts) {
        const gfx::Rect r = InWindow(*part);
        EXPECT_GE(r.y(), top - 0.5) << "under the bar: " << r.y() << " to " << r.maxY();
        EXPECT_LE(r.maxY(), keysTop + 0.5)
            << "under the keys at " << keysTop << ": " << r.y() << " to " << r.maxY();
      }
    }
  }

  const std::string& documents() const { return documents_; }

  std::unique_ptr<testserver::TestServer> server;
  std::shared_ptr<VerdanAppDelegate> app;

 private:
  std::string documents_;
  bool started_ = false;
};

}  // namespace accounttest
