// The news page against a web server that answers wrong: an error answer, empty or with its own
// text, is a failed load the page tells and asks again after, until the page comes; a refusal
// that asking again would not mend (a 4xx, a redirect out of the web, a body that is no page) is
// told without a promise, and nothing more is asked by itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "alerts/NewsController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/HostileWebServer.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using webtest::Answer;

class NewsErrorAnswer : public widgettest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    foundation::setLogSink([](foundation::LogLevel, const std::string&) {});
    page = std::make_shared<NewsController>();
    navigation = ui::NavigationController::create(page);
    window->addSubview(navigation->viewShared());
    settle(0.3);
  }
  void TearDown() override {
    navigation.reset();
    page.reset();
    drain();
    foundation::setLogSink({});
    WindowTest::TearDown();
  }
  // Until the web view's load has ended (its answer comes on the network's time).
  bool Ended() {
    return foundation::RunLoop::main()->runUntilCondition(
        [&] { return !page->webView()->isLoading(); }, 20);
  }
  std::string Notice() const {
    return page->failureNotice()->isHidden() ? "" : page->failureNotice()->text();
  }
  std::shared_ptr<NewsController> page;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(NewsErrorAnswer, AnErrorAnswerIsToldAndAskedAgainUntilThePageComes) {
  webtest::HostileWebServer server({Answer(500, ""), Answer(503, ""),
                                    Answer(500, "<html><body>Internal Server Error 500</body></html>"),
                                    Answer(200, "<h3>今日要闻</h3><p>沪指收涨</p>")});
  ui::WebView* web = page->webView();
  ASSERT_NE(web, nullptr);
  const int retries = page->retries();
  web->loadRequest(server.url("/hpf10/xltxt.aspx"));
  ASSERT_TRUE(Ended());
  // No blank page shown as loaded: the failure is told, and the page asks again by itself.
  EXPECT_EQ(Notice(), NewsController::kFailedText);
  EXPECT_TRUE(web->fragments().empty());
  for (int asked = 2; asked <= 4; ++asked) {
    advance(NewsController::kRetryLongest + 0.1);
    ASSERT_TRUE(Ended()) << asked;
    EXPECT_EQ(server.requests(), asked);
    // The server's error text never stands as the page.
    EXPECT_EQ(web->pageText().find("Internal Server Error"), std::string::npos);
  }
  EXPECT_EQ(Notice(), "");
  EXPECT_EQ(web->pageText(), "今日要闻\n沪指收涨");
  EXPECT_EQ(page->retries(), retries + 3);
}

TEST_F(NewsErrorAnswer, ARefusalThatAskingAgainWouldNotMendIsToldWithoutAPromise) {
  webtest::HostileWebServer server({Answer(200, "<p>沪指收涨</p>")});
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"404", Answer(404, "<p>页面不存在。</p>")},
      {"403, empty", Answer(403, "")},
      {"redirect to a file", Answer(302, "", "", "Location: file:///etc/passwd\r\n")},
      {"no text", Answer(200, std::string("\x89PNG\0\0\x01\x02", 8) + std::string(40, '\x05'),
                         "image/png")},
  };
  for (const Case& c : cases) {
    server.answer({c.answer, Answer(200, "<p>沪指收涨</p>")});
    const int before = server.requests();
    page->webView()->loadRequest(server.url("/hpf10/xltxt.aspx"));
    ASSERT_TRUE(Ended()) << c.name;
    EXPECT_EQ(Notice(), NewsController::kUnavailableText) << c.name;
    // What the notice says is what happens: nothing more is asked, however long it stands.
    advance(60);
    EXPECT_FALSE(page->webView()->isLoading()) << c.name;
    EXPECT_EQ(server.requests(), before + 1) << c.name;
    EXPECT_EQ(Notice(), NewsController::kUnavailableText) << c.name;
  }
  // Opened again, the page is asked again.
  page->viewWillAppear(false);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(Notice(), "");
  EXPECT_EQ(page->webView()->pageText(), "沪指收涨");
}

// A page shown, then another asked that fails: the page kept from before does not stand half
// covered around the notice; the page asked again comes back whole.
TEST_F(NewsErrorAnswer, APageKeptFromBeforeStandsNotAroundTheNotice) {
  webtest::HostileWebServer server(
      {Answer(200, "<p>沪指收涨</p>"), Answer(500, ""), Answer(200, "<p>文章正文</p>")});
  ui::WebView* web = page->webView();
  web->loadRequest(server.url("/hpf10/xltxt.aspx"));
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(web->isHidden());
  web->loadRequest(server.url("/hpf10/article.aspx"));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(Notice(), NewsController::kFailedText);
  EXPECT_TRUE(web->isHidden());
  advance(NewsController::kRetryLongest + 0.1);
  ASSERT_TRUE(Ended());
  EXPECT_EQ(Notice(), "");
  EXPECT_FALSE(web->isHidden());
  EXPECT_EQ(web->pageText(), "文章正文");
}

}  // namespace
