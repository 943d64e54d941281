// The pager's own screen: title bar, menus and page layout, switching by tap and swipe, stepping
// through the list it was opened from, the watch-list button and the search screen.
#include <gtest/gtest.h>

#include "platform/ui/AlertView.h"
#include "core/SelfStock.h"
#include "platform/graphics/RecordingContext.h"
#include "panels/CustomScrollView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Screen.h"
#include "tests/detail/DetailTestSupport.h"
#include "watchlist/RowFigures.h"

namespace detailtest {
namespace {

// A list source of fixed rows.
class RowList : public TrendlineRecordDelegate {
 public:
  // One fixed row as the pager reads it back: code, market, type and display name.
  struct Row {
    std::string code;
    int market;
    int type;
    std::string name;
  };
  std::vector<Row> rows;
  // Counts every call of currentStockRecord, out-of-range rows included, so a test can prove the
  // pager asked for nothing.
  int fetched = 0;
  foundation::Value currentStockRecord(int row) override {
    ++fetched;
    // A row outside 0..size-1 answers an empty value rather than a dictionary.
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    foundation::Value out = foundation::Dictionary{};
    out["code"] = rows[static_cast<size_t>(row)].code;
    out["market"] = rows[static_cast<size_t>(row)].market;
    out["type"] = rows[static_cast<size_t>(row)].type;
    out["name"] = rows[static_cast<size_t>(row)].name;
    return out;
  }
  int totalStockRecord() override { return static_cast<int>(rows.size()); }
};

// Helpers over the DetailTest fixture, which supplies the pager, its navigation controller, the
// recorded requests in pushes, and Open.
class PagerViewTest : public DetailTest {
 protected:
  ui::Button* MenuButton(int tag) const {
    return dynamic_cast<ui::Button*>(pager->menuBar()->viewWithTag(tag));
  }
  double PageX(int tag) const { return pager->pageView(tag)->frame().origin.x; }
  bool PageHidden(int tag) const { return pager->pageView(tag)->isHidden(); }
  // Advances the clock in slices of 0.05 s and runs the loop once per slice, the last slice
  // shortened: 0.06 runs 0.05 and then 0.01, so every timer due within the span fires.
  static void RunLoopFor(double seconds) {
    for (double done = 0; done < seconds; done += 0.05) {
      foundation::Clock::advance(std::min(0.05, seconds - done));
      foundation::RunLoop::current()->runOnce();
    }
  }
  // Sets the offset without animation and calls the end-of-deceleration handler directly, as if a
  // fling had settled at x.
  void Swipe(double x) {
    pager->scrollView()->setContentOffset({x, 0}, false);
    pager->scrollViewDidEndDecelerating(*pager->scrollView());
  }
};

// Versions compare by number: "10.0" gets the 20-point strip as "7.0" does, though as text "10"
// sorts before "7"; "6.1.3" and an empty string get none.
TEST_F(PagerViewTest, SystemVersionsCompareAsNumbers) {
  EXPECT_EQ(TrendlineController::StatusBarHeight("7.0"), 20);
  EXPECT_EQ(TrendlineController::StatusBarHeight("10.0"), 20);
  EXPECT_EQ(TrendlineController::StatusBarHeight("17.4.1"), 20);
  EXPECT_EQ(TrendlineController::StatusBarHeight("6.1.3"), 0);
  EXPECT_EQ(TrendlineController::StatusBarHeight(""), 0);
}

TEST_F(PagerViewTest, TitleBarMenuAndPagePositionsOfAStock) {
  Open("600000", 1, 2);
  // Screens start below the status bar here: no strip for it above the title bar.
  const int s = pager->statusBarOffset();
  EXPECT_EQ(s, 0);
  ASSERT_NE(pager->titleView(), nullptr);
  // The title bar is 44 high and the menu bar 30 (74 - 44), both starting at the status-bar
  // offset.
  EXPECT_EQ(pager->titleView()->frame().size.height, s + 44);
  EXPECT_EQ(pager->menuBar()->frame().origin.y, s + 44);
  EXPECT_EQ(pager->scrollView()->frame().origin.y, s + 74);
  ASSERT_NE(pager->selfStockButton(), nullptr);
  EXPECT_EQ(pager->selfStockButton()->tag(), 180);
  // The title bar is on top of the pages.
  EXPECT_EQ(pager->view()->subviews().back().get(), pager->titleView());
  // Five menus share 320 points, 64 each, at x = 0, 64, …, 256; the selected trend menu 401 is
  // disabled.
  for (int tag = 401; tag <= 405; ++tag) {
    ASSERT_NE(MenuButton(tag), nullptr) << tag;
    EXPECT_EQ(MenuButton(tag)->frame().size.width, 64);
    EXPECT_EQ(MenuButton(tag)->frame().origin.x, (tag - 401) * 64);
  }
  EXPECT_EQ(MenuButton(406), nullptr);
  EXPECT_FALSE(MenuButton(401)->isEnabled());
  // Pages stand 320 apart in menu order, so five pages give a content width of 1600.
  EXPECT_EQ(PageX(kTagDetailPage), 640);
  EXPECT_EQ(PageX(kTagF10Page), 960);
  EXPECT_EQ(PageX(kTagRadarPage), 1280);
  EXPECT_TRUE(PageHidden(kTagHK10Page));
  EXPECT_EQ(pager->scrollView()->contentSize().width, 1600);
}

// With rights 30 and 32 a Hong Kong stock gets six menus of 320 / 6 = 53 points, the ten-level
// page in the sixth slot at 1600.
TEST_F(PagerViewTest, HongKongMenusFollowQuoteLevelAndRight30) {
  ParseRightsList("30,32");
  Open("00700", 3, 2);
  for (int tag = 401; tag <= 406; ++tag) {
    ASSERT_NE(MenuButton(tag), nullptr) << tag;
    EXPECT_EQ(MenuButton(tag)->frame().size.width, 53);
  }
  EXPECT_EQ(PageX(kTagHK10Page), 1600);
  EXPECT_FALSE(PageHidden(kTagHK10Page));
  EXPECT_FALSE(PageHidden(kTagDetailPage));

  // Both the pager and its navigation controller are released before the second Open, so no
  // earlier pager remains.
  pager.reset();
  navigation.reset();
  ParseRightsList("32");
  // Without right 30 the detail menu 403 and its page go, F10 and ten-level move up one slot each,
  // and five pages still give 1600.
  Open("00700", 3, 2);
  EXPECT_EQ(MenuButton(403), nullptr);
  EXPECT_TRUE(PageHidden(kTagDetailPage));
  EXPECT_EQ(PageX(kTagF10Page), 640);
  EXPECT_EQ(PageX(kTagHK10Page), 1280);
  EXPECT_EQ(pager->scrollView()->contentSize().width, 1600);
}

// Menus by kind and rights, and where updateScrollView puts the pages (-1: hidden).
TEST_F(PagerViewTest, MenusAndPageLayoutOfEveryKindOfSecurity) {
  // One security and rights; firstTag picks the menu tag range 401.. or 411.., and each page x of
  // -1 means that page is hidden.
  struct Case {
    const char* rights;
    const char* code;
    uint8_t market;
    uint8_t type;
    std::vector<std::string> titles;
    int firstTag;
    int detailX, f10X, radarX, hkX;
  };
  const std::vector<std::string> four{"走势", "K线", "F10", "信息"};
  const std::vector<std::string> five{"走势", "K线", "主力", "F10", "信息"};
  const Case cases[] = {
      {"30,31", "IF2612", 4, 2, four, 411, -1, 640, 960, -1},   // futures
      {"30,31", "399001", 2, 1, four, 411, -1, 640, 960, -1},   // index by type
      {"30,31", "HSI", 9, 2, four, 411, -1, 640, 960, -1},      // index by market
      {"30,31", "430001", 16, 2, four, 401, -1, 640, 960, -1},  // market 16
      {"31", "600000", 1, 2, four, 401, -1, 640, 960, -1},      // without right 30
      {"30,31", "00700", 3, 2, five, 401, 640, 960, 1280, -1},  // Hong Kong, level 1
      {"32", "00700", 3, 2, {"走势", "K线", "F10", "信息", "十档"}, 401, -1, 640, 960, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " rights " + c.rights);
    ParseRightsList(c.rights);
    Open(c.code, c.market, c.type);
    std::vector<std::string> titles;
    // Collects the titles of whichever of six tags from firstTag exist; each width is 320 divided
    // by the title count, e.g. 80 for four.
    for (int tag = c.firstTag; tag < c.firstTag + 6; ++tag) {
      if (auto* button = MenuButton(tag)) {
        titles.push_back(button->title(ui::ControlState::Normal).value_or(""));
        EXPECT_EQ(button->frame().size.width, 320 / static_cast<int>(c.titles.size()));
      }
    }
    EXPECT_EQ(titles, c.titles);
    // Only one of the two tag ranges is ever built.
    EXPECT_EQ(MenuButton(c.firstTag == 401 ? 411 : 401), nullptr);
    const int xs[] = {c.detailX, c.f10X, c.radarX, c.hkX};
    const int tags[] = {kTagDetailPage, kTagF10Page, kTagRadarPage, kTagHK10Page};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(PageHidden(tags[i]), xs[i] < 0) << tags[i];
      if (xs[i] >= 0) {
        EXPECT_EQ(PageX(tags[i]), xs[i]) << tags[i];
      }
    }
    // The K-line page always takes the second slot.
    EXPECT_EQ(PageX(kTagKLinePage), 320);
    EXPECT_EQ(pager->scrollView()->contentSize().width, 320.0 * c.titles.size());
    pager.reset();
    navigation.reset();
  }
}

// On an index F10 is the third of four menus, so its tap puts the pager at slot 2, offset 640,
// with the detail page hidden.
TEST_F(PagerViewTest, IndexF10ButtonScrollsToTheThirdPosition) {
  Open("000001", 1, 1);
  ASSERT_NE(MenuButton(414), nullptr);
  EXPECT_EQ(MenuButton(414)->frame().size.width, 80);
  MenuButton(414)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(pager->selectedPage(), kPageF10);
  EXPECT_EQ(pager->scrollCurrentPage(), 2);
  EXPECT_EQ(pager->scrollView()->contentOffset().x, 640);
  EXPECT_FALSE(MenuButton(414)->isEnabled());
  EXPECT_TRUE(MenuButton(411)->isEnabled());
  EXPECT_TRUE(PageHidden(kTagDetailPage));
  // Another screen turns to the K-line page; a page the menu lacks changes nothing.
  pushes.clear();
  // Turning to the K-line page from outside moves to offset 320 and sends that page's request at
  // once.
  pager->showSubPage(kPageKLine);
  EXPECT_EQ(pager->selectedPage(), kPageKLine);
  EXPECT_EQ(pager->scrollView()->contentOffset().x, 320);
  EXPECT_FALSE(MenuButton(412)->isEnabled());
  EXPECT_TRUE(MenuButton(414)->isEnabled());
  EXPECT_FALSE(pushes.empty());
  // An index has no main-force menu, so this call leaves page and offset as they were.
  pager->showSubPage(kPageMainForce);
  EXPECT_EQ(pager->selectedPage(), kPageKLine);
  EXPECT_EQ(pager->scrollView()->contentOffset().x, 320);
}

TEST_F(PagerViewTest, SwipeSettlesOnTheNearestPageAndAsksItsDataLater) {
  Open("600000", 1, 2);
  pushes.clear();
  // 490 / 320 is about 1.53, so the pager settles on slot 2, the main-force page of a five-menu
  // stock; menus switch at once but the page change waits for a timer.
  Swipe(320 + 170);  // past the middle of the third page's left half
  EXPECT_EQ(pager->scrollCurrentPage(), 2);
  EXPECT_FALSE(MenuButton(403)->isEnabled());
  EXPECT_TRUE(MenuButton(401)->isEnabled());
  EXPECT_TRUE(pushes.empty());  // the request waits
  EXPECT_EQ(pager->selectedPage(), kPageTrend);
  // 0.06 s is enough for the deferred switch to run and send its request.
  RunLoopFor(0.06);
  EXPECT_EQ(pager->selectedPage(), kPageMainForce);
  EXPECT_FALSE(pushes.empty());

  pushes.clear();
  // 740 / 320 is about 2.31, the same slot 2, so the deferred step sends nothing new.
  Swipe(640 + 100);  // settles back on the same position
  RunLoopFor(0.06);
  EXPECT_TRUE(pushes.empty());
  EXPECT_EQ(pager->selectedPage(), kPageMainForce);
}

TEST_F(PagerViewTest, ASwipeRequestNeverReachesAReleasedPager) {
  Open("600000", 1, 2);
  Swipe(320);
  // The weak pointer proves the pager is released; the pending swipe timer must then fire into
  // nothing.
  std::weak_ptr<TrendlineController> weak = pager;
  navigation.reset();
  pager.reset();
  EXPECT_TRUE(weak.expired());
  pushes.clear();
  RunLoopFor(0.1);
  EXPECT_TRUE(pushes.empty());
}

TEST_F(PagerViewTest, ArrowsStepThroughTheListAndWrap) {
  Open("600000", 1, 2);
  // With three rows, the arrows from row 0 go back to row 2 and from row 2 forward to row 0.
  auto list = std::make_shared<RowList>();
  list->rows = {
      {"600000", 1, 2, "浦发银行"}, {"000001", 2, 2, "平安银行"}, {"600036", 1, 2, "招商银行"}};
  pager->setDelegate(list);
  pager->updateCurrentView(0);
  pager->preButton();  // wraps to the last row
  EXPECT_EQ(pager->currentRow(), 2);
  EXPECT_EQ(pager->code(), "600036");
  EXPECT_EQ(pager->nameLabel()->text(), "招商银行");
  pager->nextButton();  // wraps back to row 0
  EXPECT_EQ(pager->currentRow(), 0);
  EXPECT_EQ(pager->code(), "600000");
  pager->nextButton();
  EXPECT_EQ(pager->code(), "000001");
  EXPECT_EQ(pager->market(), 2);
  // Stepping to the row shown asks nothing again; only the mini detail view is refreshed.
  const int fetched = list->fetched;
  const int updates = pager->updates();
  auto* trend = Page<RecordingTrendPage>(kTagTrendPage);
  ASSERT_NE(trend, nullptr);
  // Cleared first so that the refresh of the mini detail view is seen when it sets the row's
  // market, 2.
  trend->kindMarket = 0;
  pager->updateCurrentView(1);
  EXPECT_EQ(list->fetched, fetched);
  EXPECT_EQ(pager->updates(), updates);
  EXPECT_EQ(trend->kindMarket, 2);
}

TEST_F(PagerViewTest, MainForceOpeningStoresTheKLinePaneAndKeepsTheTrendPage) {
  // A stored K-line pane type of 1 is opened by an index unchanged, while a stock turns it into 6
  // and stays on the trend page; the stored value is set back to 1 at the end.
  SetKLineIndexType(1);
  Open("000001", 1, 1);
  pager->setInitShowIndexType(1);
  EXPECT_EQ(GetKLineIndexType(), 1);  // an index keeps its pane
  pager.reset();
  navigation.reset();
  Open("600000", 1, 2);
  pager->setInitShowIndexType(1);
  EXPECT_EQ(GetKLineIndexType(), 6);
  EXPECT_EQ(pager->selectedPage(), kPageTrend);
  SetKLineIndexType(1);
}

// Without a delegate, or with a list of a single row, the arrows neither step nor fetch a row.
TEST_F(PagerViewTest, ArrowsChangeNothingWithoutAListOfTwoRows) {
  Open("600000", 1, 2);
  pager->nextButton();
  EXPECT_EQ(pager->code(), "600000");
  auto list = std::make_shared<RowList>();
  list->rows = {{"000001", 2, 2, "平安银行"}};
  pager->setDelegate(list);
  pager->updateCurrentView(0);
  pager->nextButton();
  pager->preButton();
  EXPECT_EQ(pager->code(), "600000");
  EXPECT_EQ(list->fetched, 0);
}

TEST_F(PagerViewTest, UnusableCodesInTheListChangeNeitherLabelsNorSecurity) {
  Open("600000", 1, 2);
  const std::string name = pager->nameLabel()->text();
  auto list = std::make_shared<RowList>();
  // Row 0 is the shown stock; rows 1 to 3 hold a 12-character code, an empty code and a code with
  // non-ASCII bytes, none of which may replace the security or its label.
  list->rows = {{"600000", 1, 2, "浦发银行"},
                {"0123456789AB", 1, 2, "过长"},
                {"", 1, 2, "空"},
                {"60\xe6\xb5\xa6", 1, 2, "非ASCII"}};
  pager->setDelegate(list);
  pager->updateCurrentView(0);
  for (int i = 0; i < 3; ++i) {
    pager->nextButton();
    EXPECT_EQ(pager->code(), "600000");
    EXPECT_EQ(pager->nameLabel()->text(), name);
  }
}

// Each tap toggles the security in the watch list, and the button's selected state follows it.
TEST_F(PagerViewTest, WatchListButtonAddsAndRemovesTheSecurity) {
  SelfStock_Clear();
  Open("600000", 1, 2);
  EXPECT_FALSE(pager->systemBarAddIsSelected());
  pager->selfStockButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_TRUE(SelfStock_Contains(1, "600000"));
  EXPECT_TRUE(pager->systemBarAddIsSelected());
  EXPECT_TRUE(pager->selfStockButton()->isSelected());
  pager->selfStockButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_FALSE(SelfStock_Contains(1, "600000"));
  EXPECT_FALSE(pager->systemBarAddIsSelected());
  SelfStock_Clear();
}

TEST_F(PagerViewTest, AdditionFliesToTheCartAndTapsDuringTheFlightChangeNothing) {
  SelfStock_Clear();
  // A key window is made first: the flying cart is added to it, as the subview count checked below
  // shows.
  auto window = ui::Window::create(ui::Screen::main().bounds());
  window->makeKeyAndVisible();
  Open("600000", 1, 2);
  auto* button = pager->selfStockButton();
  button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_TRUE(SelfStock_Contains(1, "600000"));
  EXPECT_TRUE(pager->isFlying());
  // A second tap during the flight leaves the security in the list.
  button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_TRUE(SelfStock_Contains(1, "600000"));
  // 1.6 s lets the flight finish, after which the button shows the added state.
  RunLoopFor(1.6);
  EXPECT_FALSE(pager->isFlying());
  EXPECT_TRUE(pager->systemBarAddIsSelected());
  EXPECT_TRUE(button->isSelected());

  // A full list takes nothing, says why (as the search row's "+" does), and the button stays
  // "add" with no cart flying.
  SelfStock_Clear();
  // Fills the list with 1000 codes "100000" to "100999" of market 2.
  std::vector<tagCodeItem> full(1000);
  for (size_t i = 0; i < full.size(); ++i) {
    std::snprintf(full[i].code, sizeof full[i].code, "%06zu", 100000 + i);
    full[i].market = 2;
    full[i].zqlb = 2;
  }
  ASSERT_TRUE(SelfStock_AddItems(full.data(), static_cast<int>(full.size())));
  // The button is refreshed after the list is changed outside the pager, before it is tapped.
  pager->refreshSelfStockButtonState();
  button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_FALSE(SelfStock_Contains(1, "600000"));
  EXPECT_FALSE(pager->isFlying());
  auto refusal = ui::AlertView::topAlert();
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->message(), "自选股已满1000只，无法继续添加");
  ui::AlertView::dismissAll();
  RunLoopFor(1.6);
  EXPECT_FALSE(pager->systemBarAddIsSelected());
  EXPECT_FALSE(button->isSelected());

  // A pager released mid-flight leaves nothing in the window.
  SelfStock_Clear();
  button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  ASSERT_TRUE(pager->isFlying());
  const size_t inWindow = window->subviews().size();
  navigation.reset();
  pager.reset();
  // Releasing the pager removes the one flying view it added to the window.
  EXPECT_EQ(window->subviews().size(), inWindow - 1);
  RunLoopFor(1.6);
  SelfStock_Clear();
}

TEST_F(PagerViewTest, BrokerSeatTapNamesKnownSeatsAndAsksForOthers) {
  ParseRightsList("30,32");
  Open("00700", 3, 2);
  auto* hk = Page<HK10DangView>(kTagHK10Page);
  ASSERT_NE(hk, nullptr);
  // Seats 1000 to 1010 are known, with a short and a full name.
  GetQuoteCache().AddHKSeat(1000, 1010, "高盛", "高盛亚洲证券");
  pushes.clear();
  // An empty seat code does nothing; a known seat is shown from the cache without a request; seat
  // 2001, outside the cached range, is requested.
  pager->HKJJPWViewClicked("");
  EXPECT_TRUE(pushes.empty());
  pager->HKJJPWViewClicked("1005");
  EXPECT_EQ(hk->detailTitle(), "(1005)高盛");
  EXPECT_EQ(hk->detailContent(), "高盛亚洲证券");
  EXPECT_TRUE(pushes.empty());
  pager->HKJJPWViewClicked("2001");
  EXPECT_FALSE(pushes.empty());
}

TEST_F(PagerViewTest, SearchOpensWithTheFlipAndItsChoiceReplacesTheStock) {
  ParseRightsList("30,32");
  Open("00700", 3, 2);
  // Menu 406 is the ten-level page, which the Shanghai stock picked next does not have.
  MenuButton(406)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(pager->selectedPage(), kPageHK10);
  pager->searchStock();
  ui::ViewController* shown = navigation->presentedViewController();
  ASSERT_NE(dynamic_cast<SearchStocks*>(shown), nullptr);
  EXPECT_EQ(shown->modalTransitionStyle(), ui::ModalTransitionStyle::FlipHorizontal);
  // A Shanghai stock has no ten-level page: the pager falls back to the trend page.
  pager->SearchDone("600000", 1, "浦发银行", 2);
  EXPECT_EQ(pager->code(), "600000");
  EXPECT_EQ(pager->nameLabel()->text(), "浦发银行");
  EXPECT_EQ(pager->selectedPage(), kPageTrend);
  EXPECT_TRUE(PageHidden(kTagHK10Page));

  // The panel and the chart let the old stock go at once: the new one's cached quote, or none
  // while its answer is on its way (a trend answered first is never drawn under the old price).
  auto* trend = Page<RecordingTrendPage>(kTagTrendPage);
  ASSERT_NE(trend, nullptr);
  EXPECT_EQ(std::string(trend->shownQuote().code), "600000");
  // Only 000002 gets a cached quote, so 880310 has none and its shown price is 0 until its answer
  // comes.
  CacheQuote(2, "000002", 176100, 20261209);
  pager->SearchDone("880310", 9, "化工板块", 1);
  EXPECT_EQ(std::string(trend->shownQuote().code), "880310");
  EXPECT_EQ(trend->shownQuote().now, 0);
  EXPECT_NE(std::string(trend->chart.GetStockData().code), "600000");
  // Nor does its scale stay: no price of the old stock stands beside the new name.
  gfx::RecordingContext drawn(trend->chart.bounds().size);
  trend->chart.drawRect(drawn, trend->chart.bounds());
  // No digit may be drawn on the chart while the new security has no data, so no price or scale of
  // the old stock is left.
  for (const auto& op : drawn.ops("drawText"))
    EXPECT_EQ(op.text.find_first_of("0123456789"), std::string::npos) << op.text;
  EXPECT_EQ(pager->nameLabel()->text(), "化工板块");
  pager->SearchDone("000002", 2, "万科A", 2);
  tagLocalStockData cached{};
  ASSERT_EQ(QuoteCache_GetQuote(cached, 2, "000002"), 1);
  EXPECT_EQ(trend->shownQuote().now, cached.now);
  // With no minutes of its own yet, the chart's scale is the band around the new close, not the
  // range the old minutes reached.
  const TrendlineView& chart = trend->chart;
  EXPECT_EQ(chart.m_trendnum, 0);
  // A scale band of at most 2 * 30000 units around the new close.
  EXPECT_LE(chart.fMaxValue - chart.fMinValue, 2 * 30000);
}

TEST_F(PagerViewTest, RotationHintShowsOncePerPageAndProcessForThreeSeconds) {
  // The counter of shown hints is reset so that this pager shows its first hint.
  TrendlineController::ResetOrientalFlagCounter();
  Open("600000", 1, 2);
  ASSERT_NE(pager->orientalFlagImage(), nullptr);
  EXPECT_FALSE(pager->orientalFlagImage()->isHidden());
  // The hint is still visible at 2.9 s and hidden by 3.1 s.
  RunLoopFor(2.9);
  EXPECT_FALSE(pager->orientalFlagImage()->isHidden());
  RunLoopFor(0.2);
  EXPECT_TRUE(pager->orientalFlagImage()->isHidden());
  MenuButton(402)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_FALSE(pager->orientalFlagImage()->isHidden());
  // Shown again over the K-line page, centred on the second page: 320 + 160.
  EXPECT_EQ(pager->orientalFlagImage()->center().x, 320 + 160);
  // A released pager leaves no timer that reaches it.
  navigation.reset();
  pager.reset();
  // Runs past 3 s after the release, so a timer left behind would fire here.
  RunLoopFor(3.1);
  // A second pager shows neither hint again.
  Open("600000", 1, 2);
  EXPECT_TRUE(pager->orientalFlagImage()->isHidden());
  MenuButton(402)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_TRUE(pager->orientalFlagImage()->isHidden());
}

TEST_F(PagerViewTest, AppearingAsksTheAlertSettingAndPageDataAndAReleasedPagerLeavesNothing) {
  // The observer count before opening is the baseline the release must return to.
  const size_t observers = foundation::NotificationCenter::defaultCenter().observerCount();
  Open("600000", 1, 2);
  auto sent = [&](SendQueueKind kind) {
    return std::any_of(pushes.begin(), pushes.end(), [&](const Push& p) { return p.kind == kind; });
  };
  EXPECT_TRUE(sent(SendQueueKind::PriceNotification));
  EXPECT_TRUE(sent(SendQueueKind::Center));
  EXPECT_GT(foundation::NotificationCenter::defaultCenter().observerCount(), observers);
  ui::Application::shared().setNetworkActivityIndicatorVisible(true);
  // Disappearing turns the network activity indicator off and marks the pager as not shown.
  pager->viewWillDisappear(false);
  pager->viewDidDisappear(false);
  EXPECT_FALSE(ui::Application::shared().isNetworkActivityIndicatorVisible());
  EXPECT_FALSE(pager->isShown());
  navigation.reset();
  pager.reset();
  EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(), observers);
}

// A page that claims the touches given to it while `claims` is set.
class ClaimingPage : public ui::View, public ScrollRectOwner {
 public:
  // Counts each call, so a test can prove the scroll view asked the page before deciding.
  bool isPointInScrollRect(const ui::TouchSet& touches) override {
    (void)touches;
    ++asked;
    return claims;
  }
  bool claims = false;
  int asked = 0;
};

// A delegate that overrides nothing, to check that an unanswering delegate behaves as no delegate.
class SilentDelegate : public CustomScrollViewDelegate {};

TEST_F(PagerViewTest, PagerScrollViewWithoutAnAnsweringDelegateScrollsAndNeverCancels) {
  auto scroll = CustomScrollView::create({0, 0, 320, 300});
  EXPECT_FALSE(scroll->delaysContentTouches());
  auto plain = ui::View::create({0, 0, 100, 100});
  auto button = ui::Button::create(gfx::Rect{0, 0, 40, 30});
  const ui::TouchSet touches;
  const ui::Event event(0);
  // A plain view gets no touches while a button does, and content never cancels, with or without a
  // delegate.
  EXPECT_FALSE(scroll->touchesShouldBegin(touches, event, plain.get()));
  EXPECT_TRUE(scroll->touchesShouldBegin(touches, event, button.get()));
  EXPECT_FALSE(scroll->touchesShouldCancelInContentView(plain.get()));
  auto silent = std::make_shared<SilentDelegate>();
  scroll->setCustomDelegate(silent);
  EXPECT_FALSE(scroll->touchesShouldBegin(touches, event, plain.get()));
  EXPECT_TRUE(scroll->touchesShouldBegin(touches, event, button.get()));
  EXPECT_FALSE(scroll->touchesShouldCancelInContentView(plain.get()));
}

TEST_F(PagerViewTest, TouchesGoToChartAreasOnChartPagesAndToContentElsewhere) {
  ParseRightsList("30,32");
  Open("00700", 3, 2);
  auto* scroll = dynamic_cast<CustomScrollView*>(pager->scrollView());
  ASSERT_NE(scroll, nullptr);
  // Stand a claiming page in for the trend page.
  auto chart = std::make_shared<ClaimingPage>();
  pager->pageView(kTagTrendPage)->setTag(0);
  chart->setTag(kTagTrendPage);
  scroll->addSubview(chart);
  const ui::TouchSet touches;
  const ui::Event event(0);
  chart->claims = true;
  // A claiming chart page keeps the touch and is never cancelled, so the chart gets the drag and
  // not the pager; when it does not claim, the touch does not begin.
  EXPECT_TRUE(scroll->touchesShouldBegin(touches, event, chart.get()));
  EXPECT_FALSE(scroll->touchesShouldCancelInContentView(chart.get()));
  chart->claims = false;
  EXPECT_FALSE(scroll->touchesShouldBegin(touches, event, chart.get()));
  EXPECT_GT(chart->asked, 0);
  auto button = ui::Button::create(gfx::Rect{0, 0, 40, 30});
  EXPECT_TRUE(scroll->touchesShouldBegin(touches, event, button.get()));

  // On the radar page the content gets the touch and a drag turns the pager.
  MenuButton(405)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  ASSERT_EQ(pager->selectedPage(), kPageRadar);
  auto* radar = pager->pageView(kTagRadarPage);
  // On the radar page the content gets the touch, and cancelling it lets a drag turn the pager.
  EXPECT_TRUE(scroll->touchesShouldBegin(touches, event, radar));
  EXPECT_TRUE(scroll->touchesShouldCancelInContentView(radar));
}

}  // namespace
}  // namespace detailtest

namespace detailtest {
namespace {

// The pager opened from a list row declares that at the row's minute it shows the row's 最新,
// 涨跌 and 涨幅; at another minute (the list is older) it is not judged.
TEST_F(PagerViewTest, ARowAndTheDetailScreenOpenedFromItAgreeAtTheSameMinute) {
  Open("600000", 1, 2);
  // The navigation view is put into a key window so the invariants see the detail screen.
  auto window = ui::Window::create(ui::Screen::main().bounds());
  window->addSubview(navigation->viewShared());
  window->makeKeyAndVisible();
  tagLocalStockData quote{};
  quote.market = 1;
  std::memcpy(quote.code, "600000", 7);
  quote.pricedot = 2;
  // With these figures the row reads 22.79, 0.77 and 3.50%: 7700 / 220200 is 3.497%.
  quote.yesterday = 220200;
  quote.now = 227900;
  quote.zd = 7700;
  quote.datetime.Year = 2026;
  quote.datetime.Month = 12;
  quote.datetime.Day = 9;
  quote.datetime.Hour = 10;
  quote.datetime.Minute = 30;

  // Every row answers the same security with the figures of `row`; three rows make the pager a
  // list of more than one row.
  class FiguresList : public TrendlineRecordDelegate {
   public:
    tagLocalStockData row{};
    foundation::Value currentStockRecord(int) override {
      foundation::Value out = foundation::Dictionary{};
      out["code"] = std::string("600000");
      out["market"] = 1;
      out["type"] = 2;
      out["name"] = std::string("东隆航空");
      figures::AddRowFigures(out, row);
      return out;
    }
    int totalStockRecord() override { return 3; }
  };
  auto list = std::make_shared<FiguresList>();
  list->row = quote;
  pager->setDelegate(list);
  pager->updateCurrentView(0);
  pager->onDrawHQ(quote, 1);
  // Keeps only the failures of the row-against-detail invariant.
  auto failures = [] {
    std::vector<std::string> out;
    for (const std::string& f : ui::declaredInvariantFailures())
      if (f.find("list row and detail") != std::string::npos) out.push_back(f);
    return out;
  };
  EXPECT_EQ(failures(), std::vector<std::string>{});

  // The same minute, another price on the detail screen.
  tagLocalStockData other = quote;
  // 228500 and 8300 read 22.85, 0.83 and 3.77% (8300 / 220200 is 3.769%), at the row's own minute
  // 10:30.
  other.now = 228500;
  other.zd = 8300;
  pager->onDrawHQ(other, 1);
  ASSERT_EQ(failures().size(), 1u);
  EXPECT_EQ(failures().front(),
            "list row and detail: the list row showed 最新 涨跌 涨幅 22.79 0.77 3.50% at 10:30, "
            "the detail screen shows 22.85 0.83 3.77%");
  // A minute later the figures may have moved.
  other.datetime.Minute = 31;
  // At 10:31 the row's 10:30 figures no longer bind the detail screen.
  pager->onDrawHQ(other, 2);
  EXPECT_EQ(failures(), std::vector<std::string>{});
  window.reset();
}

}  // namespace
}  // namespace detailtest
