// The news web page ("新闻资讯"): one fixed page of the information web server in a web view,
// with a half-transparent arrow that steps back through the pages the user followed. Reached by
// class name from the More screen.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "shell/Extend.h"

class NewsController : public ui::ViewController,
                       public Extend::ScreenHooks,
                       public ui::WebViewDelegate {
 public:
  static constexpr int kWebViewTag = 1301;
  static constexpr int kDefaultPort = 9980;
  static constexpr const char* kPagePath = "/hpf10/xltxt.aspx";
  static constexpr const char* kTitle = "新闻资讯";
  // Shown over the page while a load failed; the page asks again by itself meanwhile.
  static constexpr const char* kFailedText = "新闻资讯加载失败，稍后自动重新加载";
  // Shown over the page after a failure that asking again would not mend (the server refuses
  // the page, a body that is no page, an address out of the web): nothing is asked by itself;
  // the page is asked again when the screen is opened or comes back.
  static constexpr const char* kUnavailableText = "新闻资讯暂时无法显示，请稍后重新打开";
  static constexpr double kRetryShortest = 1;
  static constexpr double kRetryLongest = 4;

  // "http://<host>:<port>/hpf10/xltxt.aspx": the host of the information server list's first
  // address (before ":" and any "|"), the port of "main.cfg" [info] news_port (9980 without it).
  // Empty when the list has no address.
  static std::string NewsPageAddress();

  void toggleButton();
  ui::WebView* webView();
  ui::Button* backButton() const { return backButton_.get(); }
  ui::Label* failureNotice() const { return notice_.get(); }
  // Loads asked again by the page itself after failures.
  int retries() const { return retries_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  bool webViewShouldStartLoadWithRequest(ui::WebView& web, const std::string& url,
                                         ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(ui::WebView& web) override;
  void webViewDidFinishLoad(ui::WebView& web) override;
  void webViewDidFailLoadWithError(ui::WebView& web, const ui::WebError& error) override;

 private:
  // The arrow shows while the web view has a page to go back to.
  void showBackButtonByHistory();
  // The page ends above the index ticker: its last lines can be scrolled into sight.
  void fitAboveTicker();

  void scheduleRetry();
  void retryLoad();
  void cancelRetry();

  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<ui::Label> notice_;
  // The page the web view was last asked for: the one loaded again after a failure.
  std::string address_;
  std::shared_ptr<foundation::Timer> retryTimer_;
  double retryDelay_ = 0;
  bool loadFailed_ = false;
  int retries_ = 0;
};
