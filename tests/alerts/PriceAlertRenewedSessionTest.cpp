// The price-alert screens after a server restart: the quote connection's relogin renews the
// session, and a request sent under the session before is refused ("登录已失效"); that refusal
// is held until the relogin is answered. Once it is accepted the screens ask again quietly (a
// save goes again once) and never tell the user the login was lost; a refusal without a relogin
// since is still shown.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "alerts/PriceNotificationList.h"
#include "alerts/PriceNotificationSetting.h"
#include "core/CoreState.h"
#include "core/MessageTypes.h"
#include "core/ReceiveRecord.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "tests/alerts/ClientTestSupport.h"

namespace alerttest {
namespace {

constexpr char kRefusal[] = "登录已失效，请重新登录";
// The price-alert requests: the stored setting, the upload and the received alerts.
constexpr uint8_t kGetSetting = 3;
constexpr uint8_t kUpload = 1;
constexpr uint8_t kListAlerts = 6;

class PriceAlertRenewedSession : public PriceAlertClientTest {
 protected:
  // The quote connection drops and its relogin goes out, its answer held: the session is being
  // renewed, and what the client asks meanwhile goes under a QSID the server does not know.
  void ReloginUnderWay() {
    server->setFault(Role::Quote, testserver::RequestKind{kMainTypeLogin, LoginChild::kLoginHQ},
                     Fault::Hold);
    server->dropConnections(Role::Quote);
    // The reconnect waits out its back-off on the clock.
    ASSERT_TRUE(RunUntil([&] {
      return server->receivedCount(Role::Quote, {kMainTypeLogin, LoginChild::kLoginHQ}) > 0;
    })) << "no relogin";
    ASSERT_TRUE(WaitFor([] { return IsReloginUnderWay(); }));
  }
  static bool RunUntil(const std::function<bool()>& done) {
    for (double t = 0; t < 30; t += 0.1) {
      if (pump(done, 0.02)) return true;
      advance(0.1);
    }
    return done();
  }
  void ReloginAccepted(const std::string& qsid) {
    server->clearFaults();
    server->releaseHeld(Role::Quote);
    ASSERT_TRUE(WaitFor([&] { return GetQSID() == qsid; })) << "the relogin was not accepted";
  }
  std::shared_ptr<PriceNotificationSetting> OpenEditor() {
    auto editor = std::make_shared<PriceNotificationSetting>();
    tagLocalStockData stock{};
    stock.market = 1;
    std::strcpy(stock.code, "600000");
    editor->setStockData(&stock);
    return Push(editor);
  }
  static bool EditorIdle(PriceNotificationSetting& editor) {
    return editor.waitingBox()->isHidden() &&
           editor.requestCode(PriceNotificationSetting::kSlotGet) == -1 &&
           editor.requestCode(PriceNotificationSetting::kSlotUpload) == -1;
  }
  static bool Filled(PriceNotificationSetting& editor) {
    return editor.switchAt(1)->isOn() &&
           !editor.field(PriceNotificationSetting::kRiseFieldTag)->text().empty();
  }
};

// Each case: a screen asks under the session being renewed (or, without a relogin, under a
// session the server does not know) and what the user sees once the answers are in.
TEST_F(PriceAlertRenewedSession, ARefusalOfTheSessionBeforeItsAcceptedReloginIsAskedAgainNotTold) {
  enum class Ask { AlertList, EditorSetting, EditorSave };
  struct Case {
    const char* name;
    Ask ask;
    bool relogin;
    uint8_t child;  // the request refused
  };
  const Case cases[] = {
      {"the alert list, relogin accepted", Ask::AlertList, true, kListAlerts},
      {"the alert list, no relogin", Ask::AlertList, false, kListAlerts},
      {"the stored setting, relogin accepted", Ask::EditorSetting, true, kGetSetting},
      {"the stored setting, no relogin", Ask::EditorSetting, false, kGetSetting},
      {"a save, relogin accepted", Ask::EditorSave, true, kUpload},
      {"a save, no relogin", Ask::EditorSave, false, kUpload},
  };
  Launch([] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  ASSERT_TRUE(IsUserSession());
  const std::string qsid = GetQSID();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::AlertView::dismissAll();
    // A save is made in an editor filled under the session in force.
    std::shared_ptr<PriceNotificationSetting> saving;
    if (c.ask == Ask::EditorSave) {
      saving = OpenEditor();
      ASSERT_TRUE(WaitFor([&] { return EditorIdle(*saving) && Filled(*saving); }));
    }
    server->clearReceivedRequests();
    if (c.relogin) ReloginUnderWay();
    SetQSID("000000001");

    std::shared_ptr<PriceNotificationList> list;
    std::shared_ptr<PriceNotificationSetting> editor = saving;
    if (c.ask == Ask::AlertList) list = Push(std::make_shared<PriceNotificationList>());
    if (c.ask == Ask::EditorSetting) editor = OpenEditor();
    if (c.ask == Ask::EditorSave) {
      // The editor reads its setting again as the connections come back; 完成 once it has.
      ASSERT_TRUE(WaitFor([&] { return EditorIdle(*saving); }));
      saving->settingDone();
    }
    ASSERT_TRUE(WaitFor([&] { return Sent(c.child).size() == 1; }));
    auto idle = [&] { return list ? Idle(*list) : EditorIdle(*editor); };
    if (c.relogin) {
      pump([] { return false; }, 0.3);
      EXPECT_EQ(AlertText(), "") << "told before the relogin was answered";
      ReloginAccepted(qsid);
      ASSERT_TRUE(WaitFor([&] { return Sent(c.child).size() == 2 && idle(); }))
          << "not asked again";
      pump([] { return false; }, 0.3);
      EXPECT_EQ(Sent(c.child).size(), 2u) << "asked again more than once";
      if (c.ask == Ask::EditorSave) {
        // The save went through under the session in force, and its answer is what is told.
        EXPECT_NE(AlertWithTag(PriceNotificationSetting::kAnswerAlertTag), nullptr);
        EXPECT_NE(AlertText(), kRefusal);
      } else {
        for (const auto& alert : ui::AlertView::visibleAlerts()) ADD_FAILURE() << alert->message();
        EXPECT_TRUE(list ? !list->days().empty() : Filled(*editor)) << "not filled";
      }
    } else {
      ASSERT_TRUE(WaitFor([&] { return AlertText() == kRefusal; }));
      EXPECT_TRUE(list ? list->waitingBox()->isHidden() : editor->waitingBox()->isHidden());
      EXPECT_EQ(Sent(c.child).size(), 1u) << "a refusal of the session in force asked again";
      if (list) EXPECT_TRUE(list->days().empty());
      if (c.ask == Ask::EditorSetting) EXPECT_FALSE(Filled(*editor));
      SetQSID(qsid.c_str());
    }
    ui::AlertView::dismissAll();
    Navigation()->popToRootViewControllerAnimated(false);
    advance(0.4);
  }
  EXPECT_FALSE(IsReloginUnderWay());
}

}  // namespace
}  // namespace alerttest
