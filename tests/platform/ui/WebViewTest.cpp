/*
 * Tests the web view against a real HTTP server on loopback: loading, following links, history and
 * reload, failures and their codes, the order of delegate calls, link resolution, reading of
 * broken markup, and the layout of tables, punctuation and the back strip. PageServer runs its own
 * thread that answers one connection at a time from a map keyed by path and query, and records
 * each path asked. WebRecorder turns each delegate call into a string so a test can compare the
 * whole sequence. The fixture puts the clock on real time and pumps the main run loop until the
 * view stops loading.
 */
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "InputTestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebView.h"
#include "tests/platform/net/LoopbackListener.h"

namespace {

using uitest::InputTest;

// Serves fixed pages by path on 127.0.0.1, one connection at a time.
class PageServer {
 public:
  // thread_ is declared last, so every member serve() touches is built before the thread starts.
  explicit PageServer(std::map<std::string, std::string> pages)
      : pages_(std::move(pages)), thread_([this] { serve(); }) {}
  ~PageServer() {
    // serve() checks stop_ after each 50 ms accept and in its drain loop, so join returns within a
    // poll period or so.
    stop_ = true;
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }
  std::vector<std::string> paths() {
    // Returns a copy under the lock because the server thread appends while the test reads.
    std::lock_guard<std::mutex> lock(m_);
    return served_;
  }

 private:
  void serve() {
    while (!stop_) {
      // A 50 ms timeout keeps the loop checking stop_; a negative result means no client came.
      int c = listener_.accept(50);
      if (c < 0) continue;
      std::string head = nettest::readRequestHead(c);
      size_t sp = head.find(' ');
      // The path is the second space-separated token of the request line: "GET
      // /news/item.html?id=7 HTTP/1.1" gives "/news/item.html?id=7", so the query is part of the
      // key.
      std::string path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      {
        std::lock_guard<std::mutex> lock(m_);
        served_.push_back(path);
      }
      auto it = pages_.find(path);
      // A path not in the map is answered 404 with a small body, so a load of it fails with
      // BadServerResponse.
      bool found = it != pages_.end();
      nettest::writeAll(
          c, nettest::httpReply(found ? 200 : 404, found ? it->second : "<p>missing</p>"));
      ::shutdown(c, SHUT_WR);
      char buf[1024];
      pollfd p{c, POLLIN, 0};
      for (int i = 0; i < 40 && !stop_; ++i)
        if (::poll(&p, 1, 50) > 0 && ::recv(c, buf, sizeof buf, 0) <= 0) break;
      listener_.close(c);
    }
  }
  // Declared first, so the port is bound before the thread starts and before url() is called.
  nettest::LoopbackListener listener_;
  std::map<std::string, std::string> pages_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<std::string> served_;
  std::thread thread_;
};

class WebRecorder : public ui::WebViewDelegate {
 public:
  std::vector<std::string> calls;
  std::vector<int> errors;
  bool refuseOther = false;
  bool webViewShouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                         ui::WebViewNavigationType type) override {
    // Records the navigation type as a number. In the link test, the first load records 5, a
    // tapped link 0, back and forward 2, and a reload 3.
    calls.push_back("should " + std::to_string(static_cast<int>(type)) + " " + url);
    // With refuseOther set, any URL containing "other" is refused.
    return !(refuseOther && url.find("other") != std::string::npos);
  }
  void webViewDidStartLoad(ui::WebView&) override { calls.push_back("start"); }
  void webViewDidFinishLoad(ui::WebView&) override { calls.push_back("finish"); }
  void webViewDidFailLoadWithError(ui::WebView&, const ui::WebError& e) override {
    calls.push_back("fail");
    errors.push_back(e.code);
  }
};

class WebViewTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Replies come from the HTTP worker in real time.
    foundation::Clock::setReal();
    web = ui::WebView::create(gfx::Rect(0, 20, 320, 460));
    recorder = std::make_shared<WebRecorder>();
    web->setDelegate(recorder);
    window->addSubview(web);
  }
  // Returns runUntilCondition's result, so a load that never ends fails the ASSERT instead of
  // hanging the test.
  bool waitLoaded() {
    return foundation::RunLoop::main()->runUntilCondition([&] { return !web->isLoading(); }, 10);
  }
  std::shared_ptr<ui::WebView> web;
  std::shared_ptr<WebRecorder> recorder;
};

TEST_F(WebViewTest, LoadsFollowsALinkAndGoesBack) {
  PageServer server({
      {"/news/index.html",
       "<html><head><title>资讯</title><style>p{}</style></head><body>"
       "<h1>今日要闻</h1><p>沪指&nbsp;收涨 &amp; 放量<br>第二行</p>"
       "<script>var x = '<p>hidden</p>';</script>"
       "<ul><li><a href=\"item.html?id=7\">浦发银行公告</a></li></ul></body></html>"},
      {"/news/item.html?id=7", "<p>公告全文</p><a href='/news/index.html'>返回</a>"},
  });
  web->loadRequest(server.url("/news/index.html"));
  EXPECT_TRUE(web->isLoading());
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(web->pageTitle(), "资讯");
  // The style and script are dropped, &nbsp; and &amp; are decoded, <br> starts a new line, and
  // the list item gets a bullet.
  EXPECT_EQ(web->pageText(), "今日要闻\n沪指 收涨 & 放量\n第二行\n• 浦发银行公告");
  EXPECT_FALSE(web->canGoBack());

  // A tap on the link follows it (relative address, query kept).
  gfx::Rect link = web->frameOfLink("浦发");
  ASSERT_FALSE(link.isEmpty());
  gfx::Point p = web->convertPointToView(link.center(), nullptr);
  tap(p.x, p.y);
  // The scroll view may hold the touch back a moment before the link hears it.
  ASSERT_TRUE(foundation::RunLoop::main()->runUntilCondition(
      [&] { return web->currentURL() == server.url("/news/item.html?id=7"); }, 10));
  EXPECT_EQ(web->pageText(), "公告全文\n返回");
  EXPECT_TRUE(web->canGoBack());

  web->goBack();
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(web->currentURL(), server.url("/news/index.html"));
  EXPECT_FALSE(web->canGoBack());
  EXPECT_TRUE(web->canGoForward());
  web->goForward();
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(web->pageText(), "公告全文\n返回");
  web->reload();
  ASSERT_TRUE(waitLoaded());
  // Index, item, back to index, forward to item, and reload: each step of history asked the server
  // again.
  EXPECT_EQ(server.paths().size(), 5u);
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{
                "should 5 " + server.url("/news/index.html"), "start", "finish",
                "should 0 " + server.url("/news/item.html?id=7"), "start", "finish",
                "should 2 " + server.url("/news/index.html"), "start", "finish",
                "should 2 " + server.url("/news/item.html?id=7"), "start", "finish",
                "should 3 " + server.url("/news/item.html?id=7"), "start", "finish"}));
}

TEST_F(WebViewTest, FailedLoadsReportTheirCodeAndKeepThePage) {
  PageServer server(std::map<std::string, std::string>{{"/a", "<p>第一页</p>"}});
  web->loadRequest(server.url("/a"));
  ASSERT_TRUE(waitLoaded());
  recorder->calls.clear();

  // Nothing listens on a closed loopback port.
  nettest::LoopbackListener closed(false);
  std::string dead = "http://127.0.0.1:" + std::to_string(closed.port()) + "/x";
  // Awaited alone, so this failure is not overtaken by the next load and reported as cancelled.
  web->loadRequest(dead);
  ASSERT_TRUE(waitLoaded());
  // These two fail without a transfer, so each is reported in the order issued: UnsupportedURL,
  // then BadURL.
  web->loadRequest("ftp://127.0.0.1/file");
  web->loadRequest("not a url");
  // Names under ".invalid" never resolve.
  web->loadRequest("http://f10.verdan.invalid/f10/index.html?key=00001,hk");
  ASSERT_TRUE(waitLoaded());
  ASSERT_EQ(recorder->errors.size(), 4u);
  EXPECT_EQ(recorder->errors[0], ui::WebErrorCode::CannotConnectToHost);
  EXPECT_EQ(recorder->errors[1], ui::WebErrorCode::UnsupportedURL);
  EXPECT_EQ(recorder->errors[2], ui::WebErrorCode::BadURL);
  EXPECT_EQ(recorder->errors[3], ui::WebErrorCode::CannotFindHost);
  EXPECT_EQ(web->pageText(), "第一页");  // the old page stays
  // A failed load moves neither the text nor the address.
  EXPECT_EQ(web->currentURL(), server.url("/a"));

  // A load replaced by another fails as cancelled; stopping does too. Neither is logged as an
  // error, while a real failure still is.
  std::vector<std::pair<foundation::LogLevel, std::string>> lines;
  foundation::setLogSink([&](foundation::LogLevel level, const std::string& line) {
    lines.emplace_back(level, line);
  });
  recorder->errors.clear();
  // The first load is replaced by the second, the second is stopped, and the bad URL is the one
  // real failure, hence one Error line.
  web->loadRequest(server.url("/a"));
  web->loadRequest(server.url("/missing"));
  web->stopLoading();
  web->loadRequest("not a url");
  foundation::setLogSink({});
  // A URL that cannot be parsed ends at once; nothing is left loading.
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(recorder->errors,
            (std::vector<int>{ui::WebErrorCode::Cancelled, ui::WebErrorCode::Cancelled,
                              ui::WebErrorCode::BadURL}));
  int errorLines = 0;
  for (const auto& [level, line] : lines) {
    if (level != foundation::LogLevel::Error) continue;
    ++errorLines;
    EXPECT_EQ(line.find("cancelled"), std::string::npos) << line;
  }
  EXPECT_EQ(errorLines, 1);
  // The delegate can refuse a load.
  recorder->refuseOther = true;
  web->loadRequest(server.url("/other"));
  // A refused request never starts, so nothing is loading right after the call.
  EXPECT_FALSE(web->isLoading());
}

TEST(WebPageTest, ResolvesLinksAgainstThePage) {
  struct Case {
    const char* base;
    const char* href;
    const char* expected;
  };
  // A base with no path gets "/", "//" takes the base's scheme, and another scheme such as tel: is
  // kept as given.
  const Case cases[] = {
      {"http://h:8/a/b/c.html", "d.html", "http://h:8/a/b/d.html"},
      {"http://h:8/a/b/c.html", "../d.html?x=1", "http://h:8/a/d.html?x=1"},
      {"http://h:8/a/b/c.html?q", "/e", "http://h:8/e"},
      {"http://h:8/a/b/", "#top", "http://h:8/a/b/#top"},
      {"http://h:8", "x", "http://h:8/x"},
      {"http://h/a", "//cdn/x.js", "http://cdn/x.js"},
      {"http://h/a", "https://other/", "https://other/"},
      {"http://h/a", "tel:95555", "tel:95555"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::resolveURL(c.base, c.href), c.expected) << c.href;
  // Broken markup and bytes never break the reader.
  auto page = ui::parseWebPage("<p>a<b\xff<!-- x", true);
  EXPECT_EQ(page.plainText(), "a");
  // As plain text, CRLF and LF each break a line, and an empty line adds no paragraph.
  EXPECT_EQ(ui::parseWebPage("one\r\ntwo\n\nthree", false).plainText(), "one\ntwo\nthree");
  // Hex and decimal references are decoded; an unknown name stays as written.
  EXPECT_EQ(ui::parseWebPage("&#x6CAA;&#27700;&bogus; &lt;", true).plainText(), "沪水&bogus; <");
}

}  // namespace

namespace {

// A two-column table is drawn as columns: each label and its value apart, the values lined up.
// A cell's breaks keep to the cell; text outside the table stays a paragraph.
TEST_F(WebViewTest, TableRowsAreDrawnAsColumns) {
  web->loadHTMLString(
      "<h3>公司概况</h3><table>\n <tr><td>证券代码</td>\n <td>600000</td></tr>"
      "<tr><th>总股本</th><td>47.89亿<br>股</td></tr></table><p>完</p>",
      "http://f10.local/");
  // Each row reads as label, tab, value; the <br> inside a cell becomes a space and stays in that
  // cell.
  EXPECT_EQ(web->pageText(), "公司概况\n证券代码\t600000\n总股本\t47.89亿 股\n完");
  // Returns the frame of the first fragment containing the text, or an empty rect if none does.
  auto at = [&](const std::string& text) {
    for (const auto& f : web->fragments())
      if (f.text.find(text) != std::string::npos) return f.frame;
    return gfx::Rect();
  };
  const gfx::Rect label = at("证券代码"), value = at("600000"), second = at("47.89");
  ASSERT_FALSE(label.isEmpty());
  ASSERT_FALSE(value.isEmpty());
  EXPECT_EQ(label.y(), value.y());
  EXPECT_GT(value.x(), label.maxX() + 8) << "label and value run together";
  // Values of different rows start at the same x, whatever the width of their labels.
  EXPECT_EQ(value.x(), second.x());
  EXPECT_GT(at("完").y(), second.maxY());
}

// No line starts with a closing mark where the text can break before it: the mark goes down
// with the character it closes.
TEST_F(WebViewTest, NoLineStartsWithClosingPunctuation) {
  const std::string marks[] = {"，", "。", "、", "！", "）"};
  // Growing the run of filler one character at a time moves each mark across every position of a
  // line.
  for (int fill = 1; fill < 40; ++fill) {
    for (const std::string& mark : marks) {
      std::string text;
      for (int i = 0; i < fill; ++i) text += "险";
      text += mark + "请投资者注意风险" + mark;
      web->loadHTMLString("<p>" + text + "</p>", "http://f10.local/");
      for (const auto& f : web->fragments())
        EXPECT_NE(f.text.rfind(mark, 0), 0u) << fill << " " << f.text;
    }
  }
  const auto units = ui::parseWebPage("<p>（注）</p>", true).plainText();
  // An opening bracket may begin a line, and the brackets keep their text whole.
  EXPECT_EQ(units, "（注）");
}

// A link followed inside a page that offers the back strip can be gone back from; a page loaded
// by the screen itself (another security's) offers none.
TEST_F(WebViewTest, AFollowedLinkOffersTheWayBack) {
  PageServer server({
      {"/f10/600000.html", "<h3>公司概况</h3><a href='/f10/notice.html'>最新公告</a>"},
      {"/f10/notice.html", "<p>公告正文</p>"},
      {"/f10/600036.html", "<h3>公司概况二</h3>"},
  });
  web->setShowsBackControl(true);
  web->loadRequest(server.url("/f10/600000.html"));
  ASSERT_TRUE(waitLoaded());
  // A page loaded by loadRequest gets no back strip, even with the strip allowed.
  EXPECT_EQ(web->backControl(), nullptr);
  ASSERT_TRUE(web->followLink("最新公告"));
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(web->pageText(), "公告正文");
  ui::View* back = web->backControl();
  ASSERT_NE(back, nullptr);
  // Above the page, not over its text.
  EXPECT_GE(web->scrollView()->frame().y(), back->frame().maxY());
  const gfx::Point p = back->convertPointToView(back->bounds().center(), nullptr);
  tap(p.x, p.y);
  ASSERT_TRUE(foundation::RunLoop::main()->runUntilCondition(
      [&] { return !web->isLoading() && web->pageText().find("公司概况") == 0; }, 10));
  EXPECT_EQ(web->backControl(), nullptr);
  EXPECT_EQ(web->scrollView()->frame().y(), 0);
  web->loadRequest(server.url("/f10/600036.html"));
  ASSERT_TRUE(waitLoaded());
  // History still holds the earlier page, yet a screen's own load offers no strip.
  EXPECT_TRUE(web->canGoBack());
  EXPECT_EQ(web->backControl(), nullptr);
}

}  // namespace
