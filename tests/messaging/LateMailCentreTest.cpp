// The message centre against a server whose every answer comes late (on the manual clock): the
// user logs in, opens 服务 and waits. The mails come one lateness after another; the list the poll
// asks again meanwhile adds to the fetching, never starts it again; no message is asked for twice;
// no alert stands that the user did not ask for; the count says it does not know until the list
// is answered, and never reads 0 while the mails are on their way.
#include <map>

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

class LateMailCentreTest : public messagingtest::MessageCentreTest,
                           public ::testing::WithParamInterface<Lateness> {
 protected:
  void StartLate(double least, double most) {
    server->stop();
    auto options = testserver::ServerOptions::Ephemeral();
    options.lateLeast = least;
    options.lateMost = most;
    server = std::make_unique<testserver::TestServer>(options);
    ASSERT_TRUE(server->start());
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
};

TEST_P(LateMailCentreTest, TheMailsComeOnceEachWithoutAnAlertAndTheCountNeverReadsZero) {
  const Lateness c = GetParam();
  StartLate(c.least, c.most);
  Launch([&] { SetLoginInfo("zhang", "secret"); });
  const auto runUntil = [](const std::function<bool()>& done, double seconds,
                           const std::function<void()>& eachStep = {}) {
    return startuptest::RunOnLateServerUntil(done, seconds, eachStep);
  };
  runUntil([&] { return TabBarShown() && !OverlayShown(); }, 8 * c.most);
  ASSERT_TRUE(TabBarShown() && !OverlayShown());
  app->changeTabBarSelController(app->indexInTabBar(kSlotMessage));
  ASSERT_NE(Centre(), nullptr);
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

}  // namespace
}  // namespace latemailcentre
