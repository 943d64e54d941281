// The company page against a web server that answers wrong: an error answer, empty or not, is a
// failed load asked again until the page comes (told once it has waited); a refusal that asking
// again would not mend is told at once, nothing more is asked, and it counts as the server's
// answer (the page is not stale).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/NetworkThreads.h"
#include "panels/F10View.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Invariants.h"
#include "tests/detail/PanelTestSupport.h"
#include "tests/platform/ui/HostileWebServer.h"
#include "widgets/StaleCheck.h"

namespace {

using webtest::Answer;

class F10ErrorAnswer : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    foundation::setLogSink([](foundation::LogLevel, const std::string&) {});
    page = F10View::create({0, 0, 320, 300});
    window->addSubview(page);
  }
  void TearDown() override {
    page.reset();
    foundation::setLogSink({});
    PanelTest::TearDown();
  }
  bool Ended() {
    return foundation::RunLoop::main()->runUntilCondition(
        [&] { return !page->webView()->isLoading(); }, 20);
  }
  // What the user sees: the page when its web view shows, else the notice.
  std::string Seen() const {
    ui::WebView* web = page->webView();
    return web && !web->isHidden() ? web->pageText() : page->notice()->text();
  }
  std::shared_ptr<F10View> page;
};

TEST_F(F10ErrorAnswer, AnErrorAnswerIsAskedAgainAndToldUntilThePageComes) {
  webtest::HostileWebServer server(
      {Answer(500, ""), Answer(503, "<h1>Internal Server Error 500</h1>"), Answer(500, ""),
       Answer(502, ""), Answer(200, "<h3>公司概况</h3>")});
  page->RequestF10(server.url("/f10?key=600000,sh"));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(Seen(), F10View::kAwaitedText);
  EXPECT_FALSE(page->retryAddress().empty());
  for (int asked = 2; asked <= 5; ++asked) {
    advance(page->retryDelay() + 0.1);
    ASSERT_TRUE(Ended()) << asked;
    EXPECT_EQ(server.requests(), asked);
    if (asked == 4) EXPECT_EQ(Seen(), F10View::kFailedText);  // waited past the telling
  }
  EXPECT_EQ(Seen(), "公司概况");
  EXPECT_FALSE(page->loadFailed());
}

TEST_F(F10ErrorAnswer, ARefusalIsToldAtOnceAndNotAskedAgain) {
  webtest::HostileWebServer server({Answer(200, "<h3>公司概况</h3>")});
  const auto stale = [] {
    int n = 0;
    for (const std::string& f : ui::declaredInvariantFailures())
      n += f.find("F10 page") != std::string::npos;
    return n;
  };
  struct Case {
    const char* name;
    std::string answer;
    const char* told;
  };
  const Case cases[] = {
      {"404 of an index", Answer(404, "<p>没有找到该证券的资料。</p>"), F10View::kMissingText},
      {"403", Answer(403, ""), F10View::kUnavailableText},
      {"redirect to a file", Answer(302, "", "", "Location: file:///etc/passwd\r\n"),
       F10View::kUnavailableText},
      {"garbage", Answer(200, std::string(64, '\x01'), "text/html"), F10View::kUnavailableText},
  };
  int key = 0;
  for (const Case& c : cases) {
    server.answer({c.answer, Answer(200, "<h3>公司概况</h3>")});
    const int before = server.requests();
    page->RequestF10(server.url("/f10?key=" + std::to_string(++key)));
    ASSERT_TRUE(Ended()) << c.name;
    EXPECT_EQ(Seen(), c.told) << c.name;
    EXPECT_TRUE(page->retryAddress().empty()) << c.name;
    NoteQuoteAnswered();
    advance(kStaleSeconds + 5);
    EXPECT_EQ(server.requests(), before + 1) << c.name;
    EXPECT_EQ(Seen(), c.told) << c.name;
    EXPECT_EQ(stale(), 0) << c.name;
  }
  // Asked again by the pager, the page comes.
  page->RequestF10(server.url("/f10?key=" + std::to_string(key)));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(Seen(), "公司概况");
}

}  // namespace
