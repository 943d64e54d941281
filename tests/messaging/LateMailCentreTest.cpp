// The message centre against a server whose every answer comes late (on the manual clock).
// The user logs in, opens 服务 and waits: the mails come one lateness after another; the list the
// poll asks again meanwhile adds to the fetching, never starts it again; no message is asked for
// twice; no alert stands that the user did not ask for; the count says it does not know until the
// list is answered, and never reads 0 while the mails are on their way.
// The advisers one device switches off are kept when another device of the user uploads its own
// switches made on an older list, or the device is told that they were not kept.
// A mail sent just before the client closes is on the sent list after the restart, and is marked
// sent once the server's answer to it comes (or failed when the server refuses it).
#include <map>
#include <set>

#include "messaging/MySendMessageView.h"
#include "messaging/SendMessageViewController.h"
#include "tests/SessionSupport.h"

#include "core/MDBF.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "tests/messaging/MessagingTestSupport.h"

namespace latemailcentre {
namespace {

using startuptest::Role;

struct Lateness {
  double least, most;
};

class LateServerCentre : public messagingtest::MessageCentreTest {
 protected:
  void StartLate(double least, double most) {
    server->stop();
    server = startuptest::StartLateServer(least, most);
    ASSERT_NE(server, nullptr);
  }
  std::string CountText() {
    MyMessage* centre = Centre();
    if (!centre || !centre->toolView()) return {};
    auto* label = dynamic_cast<ui::Label*>(centre->toolView()->viewWithTag(MyMessage::kTagCount));
    return label ? label->text() : std::string();
  }
  // How often each message's content was asked for.
  std::map<int64_t, int> ContentsAsked() const {
    std::map<int64_t, int> asked;
    for (const auto& r : server->receivedRequests(Role::Message)) {
      if (r.header.MainType != kMainTypeLogin || r.header.ChildType != LoginChild::kMessageContent)
        continue;
      MDBF t;
      if (t.Parse(r.body.data(), static_cast<int>(r.body.size())) >= 0 && t.Seek(0) == 0)
        ++asked[t.GetInt64(20)];
    }
    return asked;
  }
  size_t Stored() { return Centre() ? Centre()->store().totalMessages().size() : 0; }
  static double RunUntil(const std::function<bool()>& done, double seconds,
                         const std::function<void()>& eachStep = {}) {
    return startuptest::RunOnLateServerUntil(done, seconds, eachStep);
  }
  // Logs zhang in and shows the 服务 tab.
  void LogInAndOpenCentre(double late) {
    Launch([&] { SetLoginInfo("zhang", "secret"); });
    RunUntil([&] { return TabBarShown() && !OverlayShown(); }, 8 * late);
    ASSERT_TRUE(TabBarShown() && !OverlayShown());
    app->changeTabBarSelController(app->indexInTabBar(kSlotMessage));
    ASSERT_NE(Centre(), nullptr);
  }
  // The client closes (its process ends: nothing of it stays in memory) and starts again on the
  // same documents folder, the server running on.
  void CloseAndStartAgain(double late) {
    ui::AlertView::dismissAll();
    ui::Application::shared().terminate();
    app.reset();
    ui::Application::shared().reset();
    startuptest::CloseAllConnections();
    MessagingSession::shared().reset();
    MessagingSession::shared().setListPauseSeconds(0);
    sessiontest::NoLogin();
    SetLoggedIn(0);
    foundation::UserDefaults::resetStandard();
    LogInAndOpenCentre(late);
  }
};

class LateMailCentreTest : public LateServerCentre,
                           public ::testing::WithParamInterface<Lateness> {};

TEST_P(LateMailCentreTest, TheMailsComeOnceEachWithoutAnAlertAndTheCountNeverReadsZero) {
  const Lateness c = GetParam();
  StartLate(c.least, c.most);
  LogInAndOpenCentre(c.most);
  if (HasFatalFailure()) return;
  const auto runUntil = &LateServerCentre::RunUntil;
  std::vector<std::string> counts;
  size_t alerts = 0;
  const auto watch = [&] {
    const std::string text = CountText();
    if (counts.empty() || counts.back() != text) counts.push_back(text);
    alerts = std::max(alerts, ui::AlertView::visibleAlerts().size());
  };
  watch();
  // The chain of one list and four contents, each a lateness, and a poll that may fall between.
  const double took = runUntil([&] { return Stored() == 4; }, 8 * c.most, watch);
  EXPECT_EQ(Stored(), 4u) << "after " << took << " s";
  EXPECT_LE(took, 7 * c.most) << "the mails came no later than the chain's lateness";
  // Three more polls, whose late lists name mails the centre holds or fetches.
  runUntil([] { return false; }, 3 * MessageServer::kPollSeconds, watch);
  EXPECT_EQ(Stored(), 4u);
  EXPECT_EQ(alerts, 0u) << "an alert the user did not ask for";
  for (const auto& [id, times] : ContentsAsked()) EXPECT_EQ(times, 1) << "message " << id;
  EXPECT_EQ(ContentsAsked().size(), 4u);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.front(), MyMessage::kUnknownCount) << "before the list was answered";
  for (const std::string& text : counts) EXPECT_EQ(text.find("共0条"), std::string::npos) << text;
  EXPECT_EQ(counts.back(), "共4条消息(4条未读)");
}

// A server later than a sixth of the poll, and one later than a third of it.
INSTANTIATE_TEST_SUITE_P(Late, LateMailCentreTest,
                         ::testing::Values(Lateness{10, 10}, Lateness{20, 25}),
                         [](const ::testing::TestParamInfo<Lateness>& info) {
                           return "From" + std::to_string(static_cast<int>(info.param.least)) +
                                  "To" + std::to_string(static_cast<int>(info.param.most)) + "s";
                         });

// The fault mended: a mail was stored on the device only when the server's answer came, so a
// client closed two seconds after sending (the server 8-15 s late) had no record of a mail the
// server had delivered: after the restart the sent list was empty and 我的投顾 showed nothing for
// 李华. Now the mail is on record as it goes, and the restart settles it by sending it again
// under its code: the server answers the repeat without a second copy, or refuses it.
struct Closing {
  const char* name;
  bool refused;  // the server refuses the mail when it comes again
};

class SentBeforeCloseTest : public LateServerCentre,
                            public ::testing::WithParamInterface<Closing> {};

TEST_P(SentBeforeCloseTest, AMailSentJustBeforeTheClientClosedIsShownAfterTheRestart) {
  const Closing c = GetParam();
  StartLate(8, 15);
  server->startMailboxEmpty("9002");
  LogInAndOpenCentre(15);
  if (HasFatalFailure()) return;
  RunUntil([] { return AreBrokerTablesLoaded() != 0; }, 4 * 15);
  const int li = FindBrokerIndex("9002");
  ASSERT_GE(li, 0);
  Centre()->doAction(1, Centre()->store().brokerListArray()[static_cast<size_t>(li)]);
  auto* host = dynamic_cast<SendMessageViewController*>(Centre()->presentedViewController());
  ASSERT_NE(host, nullptr);
  host->view();
  MySendMessageView& sheet = *host->sendMessageView();
  const std::string content = std::string("收盘前还加仓吗？") + c.name;
  sheet.editSubject()->setText("请教");
  sheet.textViewContent()->setText(content);
  sheet.button_Send();
  RunUntil([] { return false; }, 2);
  ASSERT_EQ(Centre()->store().sentMessages().size(), 1u) << "on record as it goes";
  EXPECT_EQ(SentRecordState(Centre()->store().sentMessages().front()), sentmail::kSending);

  RunUntil([&] { return server->mailbox("9002").size() == 1; }, 15);
  if (c.refused)
    server->setFault(Role::Message, {kMainTypeLogin, LoginChild::kMessageSendXml},
                     startuptest::Fault::ErrorReply, 1, "发送失败");
  CloseAndStartAgain(15);
  if (HasFatalFailure()) return;
  MyMessage* centre = Centre();
  ASSERT_EQ(centre->store().sentMessages().size(), 1u) << "kept over the close";
  const foundation::Value& mail = centre->store().sentMessages().front();
  EXPECT_EQ(mail["sendMessageKey_content"].toString(), content);
  foundation::Dictionary summary;
  centre->store().getAllMessageWithIndex(
      foundation::Value(foundation::Dictionary{{"broker_id", foundation::Value("9002")},
                                               {"broker_name", foundation::Value("李华")}}),
      &summary);
  EXPECT_EQ(summary.get("TOTAL").toInt(0), 1) << "我的投顾 counts it for 李华";
  const char* settled = c.refused ? sentmail::kFailed : "";
  RunUntil([&] { return SentRecordState(centre->store().sentMessages().front()) == settled; },
           4 * 15);
  ASSERT_EQ(centre->store().sentMessages().size(), 1u);
  EXPECT_EQ(SentRecordState(centre->store().sentMessages().front()), settled);
  EXPECT_EQ(server->mailbox("9002").size(), 1u) << "delivered once";
  if (!c.refused) {
    EXPECT_EQ(centre->store().sentMessages().front()["sendMessageKey_date"].toString(),
              messagingtest::ServerStamp(server->mailbox("9002").front()));
  }
  // Read back as the file holds it.
  MessagingSession::shared().reset();
  centre->store().initMessageFromFile();
  ASSERT_EQ(centre->store().sentMessages().size(), 1u);
  EXPECT_EQ(SentRecordState(centre->store().sentMessages().front()), settled);
}

INSTANTIATE_TEST_SUITE_P(Late, SentBeforeCloseTest,
                         ::testing::Values(Closing{"Taken", false}, Closing{"Refused", true}),
                         [](const ::testing::TestParamInfo<Closing>& info) {
                           return std::string(info.param.name);
                         });

std::set<std::string> Ids(const std::string& text) {
  std::set<std::string> out;
  for (const std::string& id : SplitIds(text))
    if (!id.empty()) out.insert(id);
  return out;
}

struct Undoing {
  const char* name;
  bool always;  // the other device uploads its older list again whenever this one's lands
};

class SwitchesOnTwoDevicesTest : public LateServerCentre,
                                 public ::testing::WithParamInterface<Undoing> {};

// The fault mended: device A switched 李华 off; device B, whose list was fetched before A's
// upload landed, switched 王明 off and its upload landed after A's: the server kept only 王明 off,
// and A's 李华 was on again at its next visit to 服务. The other device is the server's store of
// an upload (one process holds one client): its list lands as B's would, after A's upload.
TEST_P(SwitchesOnTwoDevicesTest, ASwitchUndoneByAnotherDevicesOlderListIsLaidAgainOrTold) {
  const Undoing c = GetParam();
  StartLate(8, 15);
  LogInAndOpenCentre(15);
  if (HasFatalFailure()) return;
  RunUntil([] { return AreBrokerTablesLoaded() && GetCurrentOffMessageBrokers().has_value(); },
           6 * 15);
  ASSERT_TRUE(GetCurrentOffMessageBrokers().has_value());
  // A switches 李华 off on the card and closes it.
  ToggleBrokerOnOff("9002", true);
  Centre()->hiddenBrokerDetail(0);
  RunUntil([&] { return server->switchedOffText("zhang") == "9002"; }, 3 * 15);
  ASSERT_EQ(server->switchedOffText("zhang"), "9002");
  // B's upload lands: 王明 off, laid on the list before A's.
  server->storeSwitchedOff("zhang", "9001");
  const auto undo = [&] {
    if (c.always && Ids(server->switchedOffText("zhang")).count("9002"))
      server->storeSwitchedOff("zhang", "9001");
  };
  const auto told = [] {
    for (const auto& alert : ui::AlertView::visibleAlerts())
      if (alert->message() == MyMessage::kSwitchesNotKeptText) return true;
    return false;
  };
  const std::set<std::string> both = {"9001", "9002"};
  RunUntil([&] { return c.always ? told() : Ids(server->switchedOffText("zhang")) == both; },
           16 * 15, undo);
  if (c.always) {
    EXPECT_TRUE(told());
    ui::AlertView::dismissAll();
    return;
  }
  EXPECT_EQ(Ids(server->switchedOffText("zhang")), both);
  EXPECT_FALSE(told());
  // A's next visit to 服务 shows both off.
  app->changeTabBarSelController(0);
  app->changeTabBarSelController(app->indexInTabBar(kSlotMessage));
  RunUntil([] { return false; }, 2 * 15);
  EXPECT_EQ(Ids(GetCurrentOffMessageBrokers().value_or("")), both);
  EXPECT_EQ(Ids(server->switchedOffText("zhang")), both);
}

INSTANTIATE_TEST_SUITE_P(Late, SwitchesOnTwoDevicesTest,
                         ::testing::Values(Undoing{"Once", false}, Undoing{"Always", true}),
                         [](const ::testing::TestParamInfo<Undoing>& info) {
                           return std::string(info.param.name);
                         });

// The fault mended: B's upload, made on a list fetched before A's landed, brought 李华 back; A
// checked the server's list once, at twice its upload's round trip, so an undoing upload landing
// later stood until A next asked (a minute on), and for good when A had closed meanwhile (its
// switches were kept in memory only). Now A keeps its switch on record until a check past the
// window in which such an upload can land has seen it kept, and lays it again within it.
constexpr double kLateMost = 15;

struct OtherDevice {
  const char* name;
  double after;          // s after A's upload was taken, the other device's list lands
  bool overClose;        // it lands while A is closed, and A starts again
  const char* itsList;   // the list it uploads
  bool undoes;           // it undoes A's switch within the window: both end kept
};

void PrintTo(const OtherDevice& c, std::ostream* os) { *os << c.name; }

class OtherDeviceUploadTest : public LateServerCentre,
                              public ::testing::WithParamInterface<OtherDevice> {
 protected:
  static bool Told() {
    for (const auto& alert : ui::AlertView::visibleAlerts())
      if (alert->message() == MyMessage::kSwitchesNotKeptText) return true;
    return false;
  }
  static bool Pending() {
    return foundation::UserDefaults::standard().contains(PendingSwitchesKey("zhang"));
  }
  size_t Uploads() const {
    size_t n = 0;
    for (const auto& r : server->receivedRequests(Role::Message))
      n += r.header.MainType == kMainTypeLogin && r.header.ChildType == LoginChild::kOnOffUpload;
    return n;
  }
};

TEST_P(OtherDeviceUploadTest, ASwitchIsKeptWithinTheWindowOverACloseAndALaterChangeStands) {
  const OtherDevice c = GetParam();
  constexpr double kLate = kLateMost;
  StartLate(8, kLate);
  LogInAndOpenCentre(kLate);
  if (HasFatalFailure()) return;
  RunUntil([] { return AreBrokerTablesLoaded() && GetCurrentOffMessageBrokers().has_value(); },
           6 * kLate);
  ASSERT_TRUE(GetCurrentOffMessageBrokers().has_value());
  // A switches 李华 off on the card and closes it; the upload is taken.
  ToggleBrokerOnOff("9002", true);
  Centre()->hiddenBrokerDetail(0);
  RunUntil([&] { return GetCurrentOffMessageBrokers() == "9002"; }, 3 * kLate);
  ASSERT_EQ(server->switchedOffText("zhang"), "9002");
  ASSERT_TRUE(Pending()) << "on record until seen kept past the window";
  const double taken = foundation::Clock::now();

  RunUntil([] { return false; }, c.after);
  if (!c.undoes) {
    // Seen kept past the window: settled before the other device changes its mind.
    EXPECT_FALSE(Pending());
    EXPECT_EQ(server->switchedOffText("zhang"), "9002");
  }
  const size_t uploadsBefore = Uploads();
  server->storeSwitchedOff("zhang", c.itsList);
  if (c.overClose) {
    CloseAndStartAgain(kLate);
    if (HasFatalFailure()) return;
  }
  if (c.undoes) {
    const std::set<std::string> both = {"9001", "9002"};
    RunUntil([&] { return Ids(server->switchedOffText("zhang")) == both; },
             MessageServer::kSwitchWindow + 4 * kLate);
    // The window, then its last check's answer and the upload laying the switch again.
    EXPECT_LE(foundation::Clock::now() - taken, MessageServer::kSwitchWindow + 2 * kLate);
    EXPECT_EQ(Ids(server->switchedOffText("zhang")), both);
    // Settled after a check past the window: both stay, and the device shows both.
    RunUntil([] { return !Pending(); }, 3 * MessageServer::kSwitchWindow);
    EXPECT_FALSE(Pending());
    EXPECT_EQ(Ids(server->switchedOffText("zhang")), both);
    EXPECT_EQ(Ids(GetCurrentOffMessageBrokers().value_or("")), both);
  } else {
    // A later change by the other device stands: nothing goes up, nothing is told.
    RunUntil([] { return false; }, MessageServer::kSwitchWindow);
    EXPECT_EQ(server->switchedOffText("zhang"), c.itsList);
    EXPECT_EQ(Uploads(), uploadsBefore);
  }
  EXPECT_FALSE(Told());
  ui::AlertView::dismissAll();
}

INSTANTIATE_TEST_SUITE_P(
    Late, OtherDeviceUploadTest,
    ::testing::Values(OtherDevice{"JustAfterTaken", 0, false, "9001", true},
                      OtherDevice{"TwentySecondsAfter", 20, false, "9001", true},
                      OtherDevice{"AMinuteAfter", 60, false, "9001", true},
                      OtherDevice{"WhileClosed", 5, true, "9001", true},
                      OtherDevice{"AfterTheWindow", MessageServer::kSwitchWindow + 3 * kLateMost,
                                  false, "9001", false}),
    [](const ::testing::TestParamInfo<OtherDevice>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace latemailcentre
