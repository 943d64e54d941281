// What a web view makes of a server's answer: an error status, a body that is no text, a page in
// a Chinese charset, a page too long, a word wider than the page, markup built to make the reader
// go over the page again and again; and the same answers from a server on the wire.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebView.h"
#include "tests/platform/ui/HostileWebServer.h"

namespace {

TEST(WebAnswer, AnAnswerOutsideTwoHundredIsAFailedLoadWhateverItsBody) {
  struct Case {
    long status;
    const char* body;
    bool passes;  // asked again, it may come
  };
  const Case cases[] = {
      {500, "", true},
      {503, "<html><body><h1>Internal Server Error 500</h1></body></html>", true},
      {502, "", true},
      {408, "", true},
      {429, "<p>slow down</p>", true},
      {404, "<p>页面不存在。</p>", false},
      {403, "", false},
      {410, "gone", false},
      {302, "", false},  // a redirect without a Location: nothing to follow, nothing to show
      {304, "", false},
  };
  for (const Case& c : cases) {
    const ui::WebAnswer answer = ui::readWebAnswer(c.status, "text/html", c.body);
    EXPECT_FALSE(answer.ok) << c.status;
    EXPECT_EQ(answer.error.code, ui::WebErrorCode::BadServerResponse) << c.status;
    EXPECT_EQ(answer.error.httpStatus, c.status);
    EXPECT_EQ(ui::webErrorPasses(answer.error), c.passes) << c.status;
    EXPECT_TRUE(answer.page.paragraphs.empty()) << c.status;
  }
  const ui::WebAnswer good = ui::readWebAnswer(200, "text/html", "<p>好</p>");
  ASSERT_TRUE(good.ok);
  EXPECT_EQ(good.page.plainText(), "好");

  // The transfer's own failures: those of a server away or slow pass, the others do not.
  struct Code {
    int code;
    bool passes;
  };
  for (const Code& c :
       {Code{ui::WebErrorCode::TimedOut, true}, Code{ui::WebErrorCode::CannotConnectToHost, true},
        Code{ui::WebErrorCode::NetworkConnectionLost, true},
        Code{ui::WebErrorCode::CannotFindHost, true}, Code{ui::WebErrorCode::Cancelled, false},
        Code{ui::WebErrorCode::BadURL, false}, Code{ui::WebErrorCode::UnsupportedURL, false},
        Code{ui::WebErrorCode::TooManyRedirects, false},
        Code{ui::WebErrorCode::RedirectToNonExistentLocation, false},
        Code{ui::WebErrorCode::CannotDecodeContentData, false},
        Code{ui::WebErrorCode::DataLengthExceedsMaximum, false}})
    EXPECT_EQ(ui::webErrorPasses({c.code, "x"}), c.passes) << c.code;
}

// GBK bytes of "新闻资讯" and "浦发银行公告"; GB18030's four bytes of U+20000.
const std::string kNewsGbk = "\xd0\xc2\xce\xc5\xd7\xca\xd1\xb6";
const std::string kNoticeGbk = "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0\xb9\xab\xb8\xe6";

TEST(WebAnswer, APageInADeclaredChineseCharsetIsReadAsItsText) {
  struct Case {
    const char* name;
    std::string contentType;
    std::string body;
    const char* title;
    const char* text;
  };
  const std::string page = "<html><head><title>" + kNewsGbk + "</title></head><body><p>" +
                           kNoticeGbk + "</p></body></html>";
  const std::string metaPage = "<html><head><meta charset=\"gbk\"><title>" + kNewsGbk +
                               "</title></head><body><p>" + kNoticeGbk + "</p></body></html>";
  const std::string equivPage =
      "<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GB2312\">"
      "</head><body><p>" +
      kNoticeGbk + "</p></body></html>";
  const Case cases[] = {
      {"header gbk", "text/html; charset=GBK", page, "新闻资讯", "浦发银行公告"},
      {"header gb2312 quoted", "text/html;charset=\"gb2312\"", page, "新闻资讯", "浦发银行公告"},
      {"header gb18030, four bytes", "text/plain; charset=gb18030", "\x95\x32\x82\x36" + kNewsGbk,
       "", "\xF0\xA0\x80\x80新闻资讯"},
      {"meta charset", "text/html", metaPage, "新闻资讯", "浦发银行公告"},
      {"meta http-equiv", "", equivPage, "", "浦发银行公告"},
      {"undeclared", "text/html", page, "新闻资讯", "浦发银行公告"},
      // The header names the set: a meta saying otherwise is not believed.
      {"header over meta", "text/html; charset=utf-8",
       "<meta charset=\"gbk\"><p>浦发银行公告</p>", "", "浦发银行公告"},
      {"utf-8 with a mark", "text/html", "\xEF\xBB\xBF<p>浦发银行公告</p>", "", "浦发银行公告"},
  };
  for (const Case& c : cases) {
    const ui::WebAnswer answer = ui::readWebAnswer(200, c.contentType, c.body);
    ASSERT_TRUE(answer.ok) << c.name << ": " << answer.error.description;
    EXPECT_EQ(answer.page.title, c.title) << c.name;
    EXPECT_EQ(answer.page.plainText(), c.text) << c.name;
  }
  // A byte that is no GBK is one '?', the rest is read.
  const ui::WebAnswer broken =
      ui::readWebAnswer(200, "text/html; charset=gbk", "<p>" + kNewsGbk + "\xff" + kNewsGbk + "</p>");
  ASSERT_TRUE(broken.ok);
  EXPECT_EQ(broken.page.plainText(), "新闻资讯?新闻资讯");
}

TEST(WebAnswer, ABodyThatIsNoTextFailsAndAStrayControlCharacterIsNotDrawn) {
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (auto& c : noise) c = static_cast<char>(random());
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + noise.substr(0, 200);
  struct Case {
    const char* name;
    const char* contentType;
    std::string body;
  };
  const Case cases[] = {
      {"an image", "image/png", png},
      {"an image said to be a page", "text/html", png},
      {"bytes of no kind", "", noise},
      {"bytes said to be gbk", "text/html; charset=gbk", noise},
      {"an archive", "application/octet-stream", "<p>text inside</p>"},
      {"control characters", "text/plain", std::string(40, '\x01') + "abc"},
  };
  for (const Case& c : cases) {
    const ui::WebAnswer answer = ui::readWebAnswer(200, c.contentType, c.body);
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.error.code, ui::WebErrorCode::CannotDecodeContentData) << c.name;
  }
  // A text with a stray control character or two is a page; they are not drawn.
  std::string text = "<p>沪指收涨\x07，成交放量\x1b。</p><p>第二段\xC2\x85结束</p>";
  for (int i = 0; i < 5; ++i) text += "<p>上证指数今日高开，两市成交额较昨日有所放大。</p>";
  const ui::WebAnswer answer = ui::readWebAnswer(200, "text/html", text);
  ASSERT_TRUE(answer.ok) << answer.error.description;
  const std::string shown = answer.page.plainText();
  EXPECT_EQ(shown.rfind("沪指收涨，成交放量。\n第二段结束\n", 0), 0u) << shown;
  for (char c : shown) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
}

// The markup that made the reader go over the whole page once for each element: every script,
// style and head skipped, in any case, closed or not; no search that runs off the end starts the
// page over.
TEST(WebPageReading, ScriptsStylesAndHeadsAreSkippedAndTheReadingAlwaysEnds) {
  std::string many;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    many += i % 2 ? "<SCRIPT type=x>var p = '<p>no</p>';</ScRiPt>" : "<style>p{}</STYLE >";
    if (i % 100 == 0) {
      many += "<p>" + std::to_string(i) + "</p>";
      expected += (expected.empty() ? "" : "\n") + std::to_string(i);
    }
  }
  EXPECT_EQ(ui::parseWebPage(many, true).plainText(), expected);
  struct Case {
    std::string body;
    const char* text;
  };
  const Case cases[] = {
      {"<p>a</p><script>x</script", "a"},
      {"<p>a</p><script>x", "a"},
      {"<p>a</p><style>", "a"},
      {"<head><title>t</title><p>b</p>", ""},
      {"<head><title>t</title></head><head></head><p>b</p></HEAD><p>c</p>", "b\nc"},
      {"<p>" + std::string(3000, '&') + "amp;</p>", nullptr},
      {"<table><tr>" + std::string(100, 'x') + "</tr></table>", nullptr},
  };
  for (const Case& c : cases) {
    const ui::WebPage page = ui::parseWebPage(c.body, true);
    if (c.text) EXPECT_EQ(page.plainText(), c.text) << c.body;
  }
  EXPECT_EQ(ui::parseWebPage("<p>" + std::string(3000, '&') + "amp;</p>", true).plainText(),
            std::string(3000, '&'));
}

TEST(WebPageReading, APageLongerThanTheLimitIsCutAndSaysSo) {
  const std::string paragraph = "<p>上证指数今日高开，两市成交额较昨日有所放大。</p>";
  std::string paragraphs = "<title>" + std::string(100000, 'T') + "</title>";
  while (paragraphs.size() < 3 * ui::kWebPageTextLimit) paragraphs += paragraph;
  // One text of no tag at all, as long.
  const std::string oneText = "<p>" + std::string(3 * ui::kWebPageTextLimit, 'x');
  for (const std::string& body : {paragraphs, oneText}) {
    for (bool html : {true, false}) {
      const ui::WebPage page = ui::parseWebPage(body + "<p>THE END</p>", html);
      EXPECT_TRUE(page.cut) << html;
      const std::string text = page.plainText();
      EXPECT_LE(text.size(), ui::kWebPageTextLimit + 1024) << html;
      EXPECT_TRUE(text.find("THE END") == std::string::npos) << html;
      ASSERT_FALSE(page.paragraphs.empty());
      EXPECT_TRUE(page.paragraphs.back().runs.front().text == ui::kWebPageCutText) << html;
      EXPECT_LE(page.title.size(), 256u);
    }
  }
  const ui::WebPage whole = ui::parseWebPage(paragraph + "<p>THE END</p>", true);
  EXPECT_FALSE(whole.cut);
  EXPECT_NE(whole.plainText().find("THE END"), std::string::npos);
}

class WebLayout : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    web = ui::WebView::create(gfx::Rect(0, 20, 320, 440));
    window->addSubview(web);
  }
  std::shared_ptr<ui::WebView> web;
};

// A word wider than the page (an address, a long number, a run of CJK without a break) breaks
// at the edge: every piece is seen whole, and together they are the word.
TEST_F(WebLayout, AWordWiderThanThePageBreaksAtItsEdge) {
  const std::string address = "http://f10.example.com/" + std::string(300, 'a') + "/index.html";
  const std::string digits(200, '8');
  std::string cells = "<table><tr>";
  for (int i = 0; i < 40; ++i) cells += "<td>" + std::to_string(1000000 + i) + "</td>";
  cells += "</tr></table>";
  for (const std::string& body :
       {"<p>" + address + "</p>", "<p>见<a href='/x'>" + digits + "</a>。</p>",
        "<p>" + std::string(6, ' ') + address + " " + digits + "</p>", cells}) {
    web->loadHTMLString(body, "http://f10.local/");
    ASSERT_FALSE(web->fragments().empty());
    std::string joined;
    for (const auto& f : web->fragments()) {
      EXPECT_GE(f.frame.x(), 0) << f.text;
      EXPECT_LE(f.frame.maxX(), web->bounds().width() - 4) << f.text;
      joined += f.text;
    }
    if (body == "<p>" + address + "</p>") EXPECT_EQ(joined, address);
  }
  // However narrow the page, every character is placed.
  web->setFrame(gfx::Rect(0, 20, 12, 440));
  web->loadHTMLString("<p>" + digits + "</p>", "http://f10.local/");
  size_t placed = 0;
  for (const auto& f : web->fragments()) placed += f.text.size();
  EXPECT_EQ(placed, digits.size());
}

// The same answers from a server on the wire: each hostile one ends in the failure call with
// its code, and the page shown before stays; a GBK page is shown as its text.
TEST_F(WebLayout, HostileAnswersOnTheWireFailAndKeepThePageShown) {
  struct Recorder : ui::WebViewDelegate {
    std::vector<ui::WebError> errors;
    int finished = 0;
    void webViewDidFinishLoad(ui::WebView&) override { ++finished; }
    void webViewDidFailLoadWithError(ui::WebView&, const ui::WebError& e) override {
      errors.push_back(e);
    }
  };
  auto recorder = std::make_shared<Recorder>();
  web->setDelegate(recorder);
  webtest::HostileWebServer server({webtest::Answer(200, "<p>第一页</p>")});
  const auto load = [&](const std::string& url) {
    web->loadRequest(url);
    return foundation::RunLoop::main()->runUntilCondition([&] { return !web->isLoading(); }, 20);
  };
  ASSERT_TRUE(load(server.url()));
  ASSERT_EQ(web->pageText(), "第一页");
  struct Case {
    const char* name;
    std::string answer;
    int code;
    long status;
  };
  const Case cases[] = {
      {"500, empty", webtest::Answer(500, ""), ui::WebErrorCode::BadServerResponse, 500},
      {"503 with a body", webtest::Answer(503, "<h1>Service Unavailable</h1>"),
       ui::WebErrorCode::BadServerResponse, 503},
      {"404", webtest::Answer(404, "<p>missing</p>"), ui::WebErrorCode::BadServerResponse, 404},
      {"binary", webtest::Answer(200, std::string("\x89PNG\0\0\x01\x02", 8) + std::string(64, '\x03'),
                                 "application/octet-stream"),
       ui::WebErrorCode::CannotDecodeContentData, 200},
      {"redirect to a file", webtest::Answer(302, "", "", "Location: file:///etc/passwd\r\n"),
       ui::WebErrorCode::RedirectToNonExistentLocation, 302},
      {"redirect loop", webtest::Answer(302, "", "", "Location: /page\r\n"),
       ui::WebErrorCode::TooManyRedirects, 302},
  };
  for (const Case& c : cases) {
    server.answer({c.answer});
    recorder->errors.clear();
    ASSERT_TRUE(load(server.url())) << c.name;
    ASSERT_EQ(recorder->errors.size(), 1u) << c.name;
    EXPECT_EQ(recorder->errors[0].code, c.code) << c.name << ": " << recorder->errors[0].description;
    if (c.code == ui::WebErrorCode::BadServerResponse)
      EXPECT_EQ(recorder->errors[0].httpStatus, c.status) << c.name;
    EXPECT_FALSE(ui::webErrorPasses(recorder->errors[0]) && c.status < 500) << c.name;
    EXPECT_EQ(web->pageText(), "第一页") << c.name;
  }
  EXPECT_EQ(recorder->finished, 1);
  server.answer({webtest::Answer(200, "<title>" + kNewsGbk + "</title><p>" + kNoticeGbk + "</p>",
                                 "text/html; charset=gbk")});
  ASSERT_TRUE(load(server.url("/gbk")));
  EXPECT_EQ(recorder->finished, 2);
  EXPECT_EQ(web->pageTitle(), "新闻资讯");
  EXPECT_EQ(web->pageText(), "浦发银行公告");
}

}  // namespace
