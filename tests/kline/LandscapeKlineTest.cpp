// The landscape K-line screen in the running client against the test server: reached by turning
// the device on a stock's chart pages, its periods, ex-rights and indicator bars, the period
// editor with its file, and turning back.
#include <cmath>
#include <filesystem>
#include <functional>

#include "core/CoreState.h"
#include "detail/TrendlineView.h"
#include "kline/AnalysisView.h"
#include "kline/KLineClasses.h"
#include "kline/LandscapeKline.h"
#include "kline/SettingsMenu.h"
#include "panels/PriceShowView.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Runner.h"
#include "shell/SharedTool.h"
#include "tests/detail/DetailClientSupport.h"
#include "tests/detail/PictureSupport.h"
#include "widgets/SmallBoxes.h"

namespace {

class LandscapeServer : public detailtest::DetailClientTest {
 protected:
  void SetUp() override {
    DetailClientTest::SetUp();
    ui::Device::current().reset();
    RegisterKLineClasses();
    LandscapeKline::setMenuHidden(true);
  }
  void TearDown() override {
    ui::Device::current().reset();
    DetailClientTest::TearDown();
  }

  // The period editor ("参数") of the MACD pane, open on the landscape chart.
  static SettingsMenu& MACDEditor(LandscapeKline& land) {
    land.ClickBtnIndexParams();
    GroupBarView& bar = *land._groupBarIndex;
    TapItem(bar, 0, 1);  // MACD
    bar.groupButtonClick(*bar.groupButton(1));
    return *land.settingsMenu;
  }

  // A stock's pager on its K-line (or trend) page, turned to landscape, with the day bars in.
  LandscapeKline* Turned(const char* code, int page = kPageKLine,
                         ui::DeviceOrientation o = ui::DeviceOrientation::LandscapeLeft) {
    pager = Open(code, 1, 1);
    if (!pager) return nullptr;
    pager->changeUIToSubPage(page);
    pager->updateDataForSubPage(page);
    advance(0.1);
    ui::Device::current().setOrientation(o);
    auto* land = dynamic_cast<LandscapeKline*>(pager->landscape());
    if (!land) return nullptr;
    // (The day bars the K-line page held show at once; their refresh is answered too.)
    if (page == kPageKLine && !WaitFor([&] {
          return !land->klineView->KDataArray.empty() && pager->holdsCurrentAnswer();
        }))
      return nullptr;
    return land;
  }

  // The stock's pager upright on its K-line page, once the page holds its day bars.
  AnalysisView* KLinePageWithBars(const char* code) {
    pager = Open(code, 1, 1);
    if (!pager) return nullptr;
    pager->changeUIToSubPage(kPageKLine);
    pager->updateDataForSubPage(kPageKLine);
    auto* page = dynamic_cast<AnalysisView*>(pager->pageView(kTagKLinePage));
    if (!page ||
        !WaitFor([&] { return page->chart()->m_knum() > 100 && pager->holdsCurrentAnswer(); }))
      return nullptr;
    return page;
  }

  // A finger's tap at a point of the screen.
  static void Tap(gfx::Point at) {
    ui::Application::shared().sendTouch(ui::TouchPhase::Began, 0, at);
    ui::Application::shared().sendTouch(ui::TouchPhase::Ended, 0, at);
  }

  // Taps a sub-item of a group bar as a finger does (asking the delegate first).
  static void TapItem(GroupBarView& bar, int group, int item) {
    if (bar.selGroupIndex() != group) bar.groupButtonClick(*bar.groupButton(group));
    auto* button =
        dynamic_cast<ui::Button*>(bar.viewWithTag(GroupBarView::subItemTag(group, item)));
    ASSERT_NE(button, nullptr) << group << "/" << item;
    bar.subItemButtonClick(*button);
  }

  // The K-line requests the server received since the last clear: their period bytes.
  std::vector<int> KLinePeriods() const {
    std::vector<int> out;
    for (const auto& r : server->receivedRequests(testserver::Role::Quote))
      if (r.header.MainType == 145 && r.header.ChildType == 32 && r.body.size() > 10)
        out.push_back(r.body[10]);
    return out;
  }

  // The chart's labels are set by its drawing pass.
  static void Redraw(KLineModuleView& chart) {
    gfx::RecordingContext rec(chart.bounds().size);
    chart.drawRect(rec, chart.bounds());
  }

  // Lets the running animations (a presentation, a dismissal) end on the manual clock.
  static void Rest() {
    for (int i = 0; i < 100 && ui::runningAnimationCount() > 0; ++i) advance(0.05);
  }

  // What the window loop would draw over `seconds` of the manual clock, a turn every tenth of a
  // second with a frame when the application asks for one or an animation runs: the frames
  // drawn and the views laid out meanwhile.
  struct Frames {
    int drawn = 0;
    uint64_t laidOut = 0;
  };
  static Frames FramesOver(double seconds) {
    Frames frames;
    const uint64_t before = ui::View::layoutsDone();
    for (int turn = 0; turn < std::lround(seconds * 10); ++turn) {
      advance(0.1);
      if (ui::Application::shared().needsRender() || ui::runningAnimationCount() > 0) {
        ui::renderScreen(1);
        ++frames.drawn;
      }
    }
    frames.laidOut = ui::View::layoutsDone() - before;
    return frames;
  }

  TrendlineController* pager = nullptr;
};

TEST_F(LandscapeServer, TurningOnTheKLinePageShowsTheScreenAndUprightTakesItBack) {
  LoggedIn("30,31,49");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  EXPECT_TRUE(pager->isLandscape());
  EXPECT_EQ(land->getCurrentPage(), 1);
  EXPECT_EQ(land->_barBtnChange->title(), "走势");
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
  // Title, header and chart from the server.
  ASSERT_TRUE(WaitFor([&] { return land->StockCodeLabel->text() == "600000"; }));
  tagLocalStockData quote{};
  ASSERT_GT(QuoteCache_GetQuote(quote, 1, "600000"), 0);
  EXPECT_EQ(land->StockNameLabel->text(), UnicharsToNSString(quote.name, 16));
  EXPECT_EQ(land->MainPriceShow->nowLabel()->text(),
            FormatPriceString(quote.now, 8, quote.pricedot, quote.now));
  EXPECT_EQ(land->MainPriceShow->nowLabel()->textColor(), SharedTool::CheckPriceColor(quote.zd));
  EXPECT_TRUE(land->overlay->isHidden());
  EXPECT_GT(land->klineView->KDataArray.size(), 100u);
  EXPECT_GT(land->klineView->_weightDays, 0);
  // Turned a quarter about the screen's centre.
  const gfx::AffineTransform t = land->view()->transform();
  EXPECT_NEAR(t.b, 1, 1e-9);
  EXPECT_EQ(land->view()->bounds().size, gfx::Size(480, 320));

  // Face up changes nothing; orientation 4 turns three quarters.
  ui::Device::current().setOrientation(ui::DeviceOrientation::FaceUp);
  EXPECT_TRUE(pager->isLandscape());
  ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeRight);
  EXPECT_NEAR(land->view()->transform().b, -1, 1e-9);

  // The switch button shows the trend page and asks for the trend.
  server->clearReceivedRequests();
  land->ClickBtnChange();
  EXPECT_EQ(land->getCurrentPage(), 0);
  EXPECT_EQ(land->_barBtnChange->title(), "K线");
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& r : server->receivedRequests(testserver::Role::Quote))
      if (r.header.MainType == 145 && r.header.ChildType == 33) return true;
    return false;
  }));

  // Upright: the pager moves to the trend page and the screen goes.
  land->KLineModuleViewToucherBegan();
  land->klineView->SetTimeCircle(5);
  ui::Device::current().setOrientation(ui::DeviceOrientation::Portrait);
  advance(1);
  EXPECT_FALSE(pager->isLandscape());
  EXPECT_EQ(pager->selectedPage(), kPageTrend);
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(land->getTimeCircle(), 1);  // leaving sets the day period back
}

TEST_F(LandscapeServer, ATurnOnAnotherPageAfterTheScreenWentLeavesTheInterfaceUpright) {
  LoggedIn("30,31,49");
  ASSERT_NE(Turned("600000"), nullptr);
  ui::Device::current().setOrientation(ui::DeviceOrientation::Portrait);
  advance(1);
  ASSERT_FALSE(pager->isLandscape());
  // F10 does not turn: the kept landscape screen must not turn the interface under it.
  pager->changeUIToSubPage(kPageF10);
  advance(0.1);
  for (const auto o : {ui::DeviceOrientation::LandscapeLeft, ui::DeviceOrientation::Portrait,
                       ui::DeviceOrientation::LandscapeRight}) {
    ui::Device::current().setOrientation(o);
    advance(0.5);
    EXPECT_FALSE(pager->isLandscape());
    EXPECT_EQ(ui::statusBarOrientation(), ui::InterfaceOrientation::Portrait)
        << static_cast<int>(o);
  }
}

// Turns quicker than the chart's fade (0.05 s apart): once the animations end the screen is the
// one the device rests in, and the picture's frame agrees with it.
TEST_F(LandscapeServer, QuickTurnsEndAsTheDeviceRests) {
  LoggedIn("30,31,49");
  using O = ui::DeviceOrientation;
  const struct {
    std::vector<O> turns;
    bool landscape;
  } cases[] = {
      {{O::Portrait, O::LandscapeLeft, O::Portrait}, false},
      {{O::Portrait, O::LandscapeLeft, O::Portrait, O::LandscapeLeft, O::Portrait}, false},
      {{O::Portrait, O::LandscapeRight, O::Portrait, O::LandscapeLeft, O::Portrait,
        O::LandscapeLeft},
       true},
      {{O::Portrait, O::LandscapeLeft, O::LandscapeRight, O::FaceUp}, true},
      {{O::FaceDown, O::Portrait, O::FaceUp}, false},
  };
  ASSERT_NE(Turned("600000"), nullptr);
  Rest();
  for (const auto& c : cases) {
    std::string seen;
    for (const O o : c.turns) {
      seen += std::to_string(static_cast<int>(o)) + " ";
      ui::Device::current().setOrientation(o);
      advance(0.05);
    }
    Rest();
    EXPECT_EQ(pager->isLandscape(), c.landscape) << seen;
    const bool presented = pager->presentedViewController() != nullptr;
    EXPECT_EQ(presented, c.landscape) << seen;
    EXPECT_EQ(ui::isLandscape(ui::statusBarOrientation()), c.landscape) << seen;
    EXPECT_EQ(ui::turnedPictureFailure(), "") << seen;
    EXPECT_EQ(ui::uprightQuarterTurns() != 0, c.landscape) << seen;
  }
}

TEST_F(LandscapeServer, PeriodsPostTheirCommandAndExRightsNeedTheDayPeriod) {
  LoggedIn("30,31,49");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  std::vector<std::string> commands;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, "TrendCommand", [&](const foundation::Notification& n) {
        commands.push_back(n.userInfo["Command_ID"].toString());
      });
  server->clearReceivedRequests();
  TapItem(*land->_groupBarCircle, 0, 6);  // "60分钟"
  EXPECT_EQ(land->getTimeCircle(), 5);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "60Min");
  EXPECT_FALSE(land->overlay->isHidden());
  EXPECT_FALSE(land->myActivity->isHidden());
  EXPECT_TRUE(land->klineView->KDataArray.empty());
  const bool came = WaitFor([&] { return !land->klineView->KDataArray.empty(); });
  EXPECT_EQ(KLinePeriods(), std::vector<int>{5});
  ASSERT_TRUE(came);
  EXPECT_TRUE(land->overlay->isHidden());
  // Minute dates on the strip.
  EXPECT_EQ(land->klineView->startDateTime->text().size(), 11u);

  TapItem(*land->_groupBarCircle, 0, 4);  // "15分钟"
  EXPECT_EQ(land->getTimeCircle(), 6);
  EXPECT_EQ(commands.back(), "15Min");
  TapItem(*land->_groupBarCircle, 0, 5);
  EXPECT_EQ(commands.back(), "30Min");
  EXPECT_EQ(land->getTimeCircle(), 7);
  // Ex-rights offers only its notice away from the day period.
  land->_groupBarCircle->groupButtonClick(*land->_groupBarCircle->groupButton(1));
  auto* notice = dynamic_cast<ui::Label*>(
      land->_groupBarCircle->viewWithTag(GroupBarView::noItemsLabelTag(1)));
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(notice->text(), "除权功能仅对日线有效");
  TapItem(*land->_groupBarCircle, 0, 0);
  land->_groupBarCircle->groupButtonClick(*land->_groupBarCircle->groupButton(1));
  EXPECT_TRUE(notice->isHidden());
  ASSERT_TRUE(WaitFor([&] { return land->klineView->KDataArray.size() > 100u; }));
  TapItem(*land->_groupBarCircle, 1, 2);  // "前复权"
  EXPECT_EQ(land->klineView->_weightType, 2);

  // "login_fail" takes veil and box down; a reply without bars keeps the chart.
  TapItem(*land->_groupBarCircle, 0, 1);
  foundation::NotificationCenter::defaultCenter().post("login_fail");
  EXPECT_TRUE(land->overlay->isHidden());
  EXPECT_TRUE(land->myActivity->isHidden());
  ASSERT_TRUE(WaitFor([&] { return !land->klineView->KDataArray.empty(); }));
  const size_t held = land->klineView->KDataArray.size();
  uint8_t head[21] = {};
  land->SetKlineArray(nullptr, head, 1);
  EXPECT_EQ(land->klineView->KDataArray.size(), held);
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(LandscapeServer, AfterATurnUprightAndBackThePeriodBarShowsTheChartsPeriod) {
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  GroupBarView& bar = *land->_groupBarCircle;
  // "60分钟", on the row's second page.
  bar.row(0)->setContentOffset({bar.row(0)->bounds().width(), 0}, false);
  TapItem(bar, 0, 6);
  ASSERT_TRUE(WaitFor([&] { return !land->klineView->KDataArray.empty(); }));
  ASSERT_EQ(land->getTimeCircle(), 5);
  bar.groupButtonClick(*bar.groupButton(1));  // left on "除权", which shows its notice
  auto* notice = dynamic_cast<ui::Label*>(bar.viewWithTag(GroupBarView::noItemsLabelTag(1)));
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isHidden());

  ui::Device::current().setOrientation(ui::DeviceOrientation::Portrait);
  advance(1);
  Rest();
  ASSERT_FALSE(pager->isLandscape());
  server->clearReceivedRequests();
  ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeLeft);
  ASSERT_EQ(dynamic_cast<LandscapeKline*>(pager->landscape()), land);
  ASSERT_TRUE(
      WaitFor([&] { return !land->klineView->KDataArray.empty() && pager->holdsCurrentAnswer(); }));
  // Day bars asked for and shown, "日线" marked, and "除权" offers its four buttons.
  EXPECT_EQ(KLinePeriods(), std::vector<int>{1});
  EXPECT_EQ(land->getTimeCircle(), 1);
  EXPECT_EQ(bar.selSubItemIndex(0), 0);
  EXPECT_FALSE(bar.subItem(0, 0)->isEnabled());
  EXPECT_TRUE(bar.subItem(0, 6)->isEnabled());
  EXPECT_EQ(bar.row(0)->contentOffset().x, 0);  // the row back on the page with "日线"
  EXPECT_TRUE(notice->isHidden());
  EXPECT_FALSE(bar.row(1)->isHidden());
  // Choosing a period again works from there.
  TapItem(bar, 0, 3);  // "5分钟"
  EXPECT_EQ(land->getTimeCircle(), 4);
  EXPECT_EQ(bar.selSubItemIndex(0), 3);
}

// The arrows at the ends of the period row turn it a page, as a finger taps them on the
// upright picture; a tap beside them still chooses the item there.
TEST_F(LandscapeServer, ThePeriodRowsArrowsTurnItsPages) {
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  GroupBarView& bar = *land->_groupBarCircle;
  ui::ScrollView& row = *bar.row(0);
  ASSERT_FALSE(bar.pageDownIndicator()->isHidden());
  ASSERT_TRUE(bar.pageUpIndicator()->isHidden());
  // A point of the bar (in the chart's page) as the upright picture shows it, 36 below the title.
  auto tap = [&](gfx::Point inBar) {
    const gfx::Rect f = bar.frame();
    const gfx::Point p = ui::screenPointFromUpright(
        {inBar.x + f.x() - land->klineView->frame().x(), 36 + f.y() + inBar.y});
    auto& fingers = ui::Application::shared();
    fingers.sendTouch(ui::TouchPhase::Began, 0, p);
    fingers.sendTouch(ui::TouchPhase::Ended, 0, p);
    advance(0.1);
  };
  const gfx::Rect r = row.frame();
  const double midY = r.y() + r.height() / 2;
  tap({r.maxX() - 8, midY});  // the right arrow
  EXPECT_EQ(row.contentOffset().x, row.bounds().width());
  EXPECT_EQ(land->getTimeCircle(), 1);  // no period chosen by it
  EXPECT_TRUE(bar.pageDownIndicator()->isHidden());
  EXPECT_FALSE(bar.pageUpIndicator()->isHidden());
  // A drag that starts on the left arrow still scrolls the row back.
  const gfx::Rect f = bar.frame();
  auto upright = [&](gfx::Point inBar) {
    return ui::screenPointFromUpright(
        {inBar.x + f.x() - land->klineView->frame().x(), 36 + f.y() + inBar.y});
  };
  auto& fingers = ui::Application::shared();
  fingers.sendTouch(ui::TouchPhase::Began, 0, upright({r.x() + 8, midY}));
  for (int i = 1; i <= 30; ++i) {
    advance(1.0 / 30);
    fingers.sendTouch(ui::TouchPhase::Moved, 0, upright({r.x() + 8 + 10 * i, midY}));
  }
  fingers.sendTouch(ui::TouchPhase::Ended, 0, upright({r.x() + 308, midY}));
  advance(1);
  EXPECT_EQ(row.contentOffset().x, 0);
  EXPECT_EQ(land->getTimeCircle(), 1);
  tap({r.maxX() - 8, midY});
  ASSERT_EQ(row.contentOffset().x, row.bounds().width());
  tap({r.x() + 8, midY});  // the left arrow
  EXPECT_EQ(row.contentOffset().x, 0);
  EXPECT_EQ(land->getTimeCircle(), 1);
  // Beside the arrow the item under the finger is chosen, as before.
  tap({r.maxX() - 50, midY});
  EXPECT_EQ(bar.selSubItemIndex(0), 4);  // "15分钟"
}

TEST_F(LandscapeServer, IndicatorItemsFollowRightsStoredPaneAndMarket) {
  LoggedIn("31");
  SetKLineIndexType(7);
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->_groupBarIndex->selSubItemIndex(0), 0);
  EXPECT_EQ(land->klineView->iIndexType, 0);
  int shown = 0;
  for (int i = 0; i < 9; ++i) {
    auto* b = land->_groupBarIndex->viewWithTag(GroupBarView::subItemTag(0, i));
    shown += b && !b->isHidden();
  }
  EXPECT_EQ(shown, 6);
}

TEST_F(LandscapeServer, WithRight30AStoredMainForcePaneOpensOnIt) {
  LoggedIn("30,31");
  SetKLineIndexType(7);
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->_groupBarIndex->selSubItemIndex(0), 7);
  EXPECT_EQ(land->klineView->iIndexType, 7);
  Redraw(*land->klineView);
  EXPECT_EQ(land->klineView->IndexLabelName->text().rfind("主力动向: ", 0), 0u);
  // A futures quote turns item 6 into the open interest; a share's restores the nine.
  tagLocalStockData futures{};
  futures.market = 6;
  land->SetDataInfo(futures, 1);
  auto* item6 =
      dynamic_cast<ui::Button*>(land->_groupBarIndex->viewWithTag(GroupBarView::subItemTag(0, 6)));
  ASSERT_NE(item6, nullptr);
  EXPECT_EQ(item6->currentTitle(), "持仓量");
  TapItem(*land->_groupBarIndex, 0, 6);
  EXPECT_EQ(land->klineView->iIndexType, 9);
  tagLocalStockData share{};
  share.market = 1;
  land->SetDataInfo(share, 1);
  item6 =
      dynamic_cast<ui::Button*>(land->_groupBarIndex->viewWithTag(GroupBarView::subItemTag(0, 6)));
  ASSERT_NE(item6, nullptr);
  EXPECT_EQ(item6->currentTitle(), "主力持仓");
  EXPECT_EQ(land->_groupBarIndex->subItemsCount(0), 9);
}

TEST_F(LandscapeServer, TheParameterMenuEditsAndStoresThePeriods) {
  std::filesystem::remove(foundation::documentsPath(kline::kParamSavedFile));
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  land->ClickBtnIndexParams();
  EXPECT_FALSE(land->_groupBarIndex->isHidden());
  EXPECT_EQ(land->indexSwitchButton->currentTitle(), "周期");
  GroupBarView& bar = *land->_groupBarIndex;
  // "参数" twice shows and hides the menu; the bar stays on "指标".
  bar.groupButtonClick(*bar.groupButton(1));
  EXPECT_FALSE(land->settingsMenu->isHidden());
  EXPECT_EQ(bar.selGroupIndex(), 0);
  EXPECT_FALSE(land->settingsMenu->_noParamLabel->isHidden());  // volume: no periods
  EXPECT_EQ(land->settingsMenu->_noParamLabel->text(), "当前指标无参数可设置");
  bar.groupButtonClick(*bar.groupButton(1));
  EXPECT_TRUE(land->settingsMenu->isHidden());

  TapItem(bar, 0, 1);  // MACD
  SettingsMenu& menu = *land->settingsMenu;
  EXPECT_EQ(menu.iTechIndexType, 0);
  EXPECT_EQ(menu.IndexTechNameLabel1->text(), "DIF");
  EXPECT_EQ(menu.IndexTechNameLabel3->text(), "MACD");
  EXPECT_EQ(menu.picker->selectedRowInComponent(1), 25);
  EXPECT_EQ(menu.picker->numberOfRowsInComponent(0), 100);
  EXPECT_EQ(menu.picker->titleForRow(99, 2), "100");
  Redraw(*land->klineView);
  EXPECT_EQ(land->klineView->IndexLabelName->text(), "MACD(12,26,9)");
  TapItem(bar, 0, 5);  // CCI: one wide column
  EXPECT_EQ(menu.picker->numberOfComponents(), 1);
  EXPECT_EQ(menu.picker->rowSizeForComponent(0).width, 300);
  EXPECT_TRUE(menu.IndexTechNameLabel2->isHidden());

  TapItem(bar, 0, 3);  // RSI 5, 10, 20 and apply
  bar.groupButtonClick(*bar.groupButton(1));
  menu.picker->userSelectRow(4, 0);
  menu.picker->userSelectRow(9, 1);
  menu.picker->userSelectRow(19, 2);
  menu.toggleBtnAccept();
  EXPECT_TRUE(menu.isHidden());
  EXPECT_EQ(land->klineView->iIndexType, 3);
  EXPECT_EQ(land->klineView->IndexArray[2], 20);
  const auto file =
      foundation::PropertyList::readFile(foundation::documentsPath(kline::kParamSavedFile));
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file.value.size(), 5u);
  EXPECT_EQ(file.value.at(2)["0"].toInt(), 5);
  EXPECT_EQ(file.value.at(2)["2"].toInt(), 20);
  EXPECT_EQ(file.value.at(0)["1"].toInt(), 26);  // the others copied from the bundle

  // "恢复默认" moves the picker only.
  menu.toggleBtnDefault();
  EXPECT_EQ(menu.picker->selectedRowInComponent(0), 5);
  const auto again =
      foundation::PropertyList::readFile(foundation::documentsPath(kline::kParamSavedFile));
  EXPECT_EQ(again.value.at(2)["0"].toInt(), 5);
  // Back to periods hides the menu.
  bar.groupButtonClick(*bar.groupButton(1));
  land->ClickBtnIndexParams();
  EXPECT_TRUE(menu.isHidden());

  // A later screen reads the applied values.
  kline::ParamStore later;
  later.load();
  EXPECT_EQ(later.table[2][1], 10);
}

// Closing the menu without "应用" (by "参数", the bar switch or a touch on the chart) cancels
// what the wheel was moved to: reopened it shows the periods in force, and "应用" keeps them.
TEST_F(LandscapeServer, AClosedMenuDropsItsUnappliedEdit) {
  std::filesystem::remove(foundation::documentsPath(kline::kParamSavedFile));
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  land->ClickBtnIndexParams();
  GroupBarView& bar = *land->_groupBarIndex;
  SettingsMenu& menu = *land->settingsMenu;
  TapItem(bar, 0, 1);  // MACD
  auto closes = std::vector<std::function<void()>>{
      [&] { bar.groupButtonClick(*bar.groupButton(1)); },
      [&] {
        land->ClickBtnIndexParams();
        land->ClickBtnIndexParams();
      },
      [&] { land->KLineModuleViewToucherBegan(); }};
  for (size_t way = 0; way < closes.size(); ++way) {
    SCOPED_TRACE(way);
    bar.groupButtonClick(*bar.groupButton(1));
    ASSERT_FALSE(menu.isHidden());
    menu.picker->userSelectRow(27, 1);  // DEA 28
    closes[way]();
    ASSERT_TRUE(menu.isHidden());
    Redraw(*land->klineView);
    EXPECT_EQ(land->klineView->IndexLabelName->text(), "MACD(12,26,9)");
    bar.groupButtonClick(*bar.groupButton(1));
    EXPECT_EQ(menu.picker->selectedRowInComponent(1), 25);
    menu.toggleBtnAccept();
    Redraw(*land->klineView);
    EXPECT_EQ(land->klineView->IndexLabelName->text(), "MACD(12,26,9)");
    EXPECT_EQ(land->klineView->IndexArray[1], 26);
  }
  // An edit left on one indicator is gone when another is chosen and the first chosen again.
  bar.groupButtonClick(*bar.groupButton(1));
  menu.picker->userSelectRow(4, 0);
  TapItem(bar, 0, 3);
  TapItem(bar, 0, 1);
  EXPECT_EQ(menu.picker->selectedRowInComponent(0), 11);
  // What is applied stays applied.
  menu.picker->userSelectRow(27, 1);
  menu.toggleBtnAccept();
  EXPECT_EQ(land->klineView->IndexArray[1], 28);
  bar.groupButtonClick(*bar.groupButton(1));
  EXPECT_EQ(menu.picker->selectedRowInComponent(1), 27);
}

// The period editor over a MACD chart: nothing of the chart (its labels, its curves, a red
// body behind them) reads through the wheel's light rows.
TEST_F(LandscapeServer, TheChartDoesNotReadThroughTheEditorsWheel) {
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  SettingsMenu& menu = MACDEditor(*land);
  ASSERT_FALSE(menu.isHidden());
  land->klineView->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
  land->_realView->layoutIfNeeded();
  Redraw(*land->klineView);
  const gfx::Image shot = ui::snapshotView(*land->_realView);
  ASSERT_FALSE(shot.isEmpty());
  const gfx::Rect wheel =
      menu.picker->convertRectToView(menu.picker->bounds(), land->_realView.get());
  int light = 0, tinted = 0;
  for (double y = wheel.minY() + 1; y < wheel.maxY() - 1; y += 1) {
    const uint32_t argb = shot.pixelArgb(static_cast<int>(wheel.x() + 3), static_cast<int>(y));
    const int r = static_cast<int>((argb >> 16) & 0xFF);
    const int g = static_cast<int>((argb >> 8) & 0xFF);
    if (g < 150) continue;  // the wheel's dark edges
    ++light;
    tinted += r - g > 1;
  }
  EXPECT_GT(light, 20);
  EXPECT_EQ(tinted, 0) << "of " << light << " light pixels down the wheel";
}

// The editor stands over the price area only: the dates under the chart and the pane's labels
// are never cut by its edges.
TEST_F(LandscapeServer, TheEditorLeavesTheDatesAndThePaneLabelsWhole) {
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  SettingsMenu& menu = MACDEditor(*land);
  ASSERT_FALSE(menu.isHidden());
  KLineModuleView& chart = *land->klineView;
  const gfx::Rect editor = menu.convertRectToView(menu.bounds(), &chart);
  EXPECT_GE(editor.y(), chart.BaseYCoor - chart.kViewHeight);
  EXPECT_LE(editor.maxY(), chart.BaseYCoor);
  for (const auto* label : {&chart.endDateTime, &chart.startDateTime, &chart.IndexLabelName,
                            &chart.IndexArgument1, &chart.IndexArgument2, &chart.IndexArgument3,
                            &chart.MAArgument1, &chart.MAArgument2, &chart.MAArgument3})
    EXPECT_FALSE(editor.intersects((*label)->frame())) << (*label)->text();
}

TEST_F(LandscapeServer, FingersOnTheUprightPictureLandOnTheBars) {
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  KLineModuleView& chart = *land->klineView;
  auto& touches = ui::Application::shared();
  // A tap on the candles of the upright picture: the chart is 36 points below the title bar.
  Tap(ui::screenPointFromUpright({380, 36 + 100}));
  EXPECT_TRUE(chart.IsShowPriceDetailPanel);
  EXPECT_EQ(chart.iRulerIndex, chart.barUnder({380, 100}));
  // Take it down, then a slide across the picture scrolls into history.
  Tap(ui::screenPointFromUpright({300, 36 + 240}));
  ASSERT_FALSE(chart.IsShowPriceDetailPanel);
  const int end = chart.EndIndex;
  touches.sendTouch(ui::TouchPhase::Began, 0, ui::screenPointFromUpright({200, 136}));
  touches.sendTouch(ui::TouchPhase::Moved, 0, ui::screenPointFromUpright({260, 136}));
  touches.sendTouch(ui::TouchPhase::Ended, 0, ui::screenPointFromUpright({260, 136}));
  EXPECT_EQ(chart.EndIndex, end - 60 / (chart.kWidth + chart.kLineSpace));
  // Two fingers spreading widen the bars.
  touches.sendTouches(ui::TouchPhase::Began, {{0, ui::screenPointFromUpright({220, 136})},
                                              {1, ui::screenPointFromUpright({260, 136})}});
  touches.sendTouches(ui::TouchPhase::Moved, {{0, ui::screenPointFromUpright({200, 136})},
                                              {1, ui::screenPointFromUpright({280, 136})}});
  touches.sendTouches(ui::TouchPhase::Ended, {{0, ui::screenPointFromUpright({200, 136})},
                                              {1, ui::screenPointFromUpright({280, 136})}});
  EXPECT_EQ(chart.kWidth, 11);
}

TEST_F(LandscapeServer, PictureOfTheLandscapeScreen) {
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  advance(0.5);
  const std::string dir = VERDAN_BINARY_DIR "/pictures";
  std::filesystem::create_directories(dir);
  picturetest::WritePicture(*land->_realView, dir + "/kline-landscape-screen.png");
}

// Left alone, the landscape K-line draws no frame and lays nothing out, while the index ticker
// of the screens under it rolls on; a push and a tap on the candles still draw, and the screen
// is still again after each.
TEST_F(LandscapeServer, AStillScreenDrawsNothingUntilAPushOrAFingerChangesIt) {
  server->setMinute(10 * 60 + 30);  // the market trades, and moves only when told
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  KLineModuleView& chart = *land->klineView;
  ASSERT_TRUE(WaitFor([&] { return land->overlay->isHidden(); }));
  Rest();
  startuptest::WaitForQuietServer(*server);
  // (The pager's turning hint under the screen goes after 3 s.)
  FramesOver(4);
  // Longer than two rolls of the ticker (one each 5 s).
  Frames still = FramesOver(12);
  EXPECT_EQ(still.drawn, 0);
  EXPECT_EQ(still.laidOut, 0u);

  // A minute of trading pushes the stock's quote.
  const int64_t before = chart.m_stockdata.volume;
  server->advanceMinute();
  int drawn = 0;
  for (int turn = 0; turn < 50 && chart.m_stockdata.volume == before; ++turn)
    drawn += FramesOver(0.1).drawn;
  ASSERT_NE(chart.m_stockdata.volume, before);
  EXPECT_GE(drawn + FramesOver(0.5).drawn, 1) << "a push is drawn";
  FramesOver(1);
  still = FramesOver(3);
  EXPECT_EQ(still.drawn, 0);
  EXPECT_EQ(still.laidOut, 0u);

  // The cross-hair and its panel (which fades in) on a tap on the candles.
  Tap(ui::screenPointFromUpright({380, 36 + 100}));
  ASSERT_TRUE(chart.IsShowPriceDetailPanel);
  EXPECT_GE(FramesOver(0.5).drawn, 1) << "a tap is drawn";
  Rest();
  FramesOver(1);
  still = FramesOver(3);
  EXPECT_EQ(still.drawn, 0);
  EXPECT_EQ(still.laidOut, 0u);
}

// The K-line answers held back (a late server), the quote's answered.
constexpr testserver::RequestKind kKLineAsked{145, 32};

// Against a server late with the bars of the first period tapped, the second one tapped while
// they load is asked and shown; the first one's answer, come at last, changes nothing.
TEST_F(LandscapeServer, APeriodTappedWhileAnotherLoadsIsTheOneAskedAndShown) {
  LoggedIn("30,31");
  LandscapeKline* land = Turned("600000");
  ASSERT_NE(land, nullptr);
  KLineModuleView& chart = *land->klineView;
  GroupBarView& bar = *land->_groupBarCircle;
  // A finger on the bar's item, through the veil over it (items of the row's first page).
  auto tap = [&](int item) {
    ui::Button* b = bar.subItem(0, item);
    Tap(ui::screenPointFromUpright(
        b->convertPointToView({b->bounds().width() / 2, b->bounds().height() / 2}, land->view())));
  };
  const struct {
    int first, then;  // items: 0 日线, 1 周线, 2 月线, 3 5分钟
  } cases[] = {{3, 1}, {0, 2}, {1, 0}};
  const int codes[] = {1, 2, 3, 4};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.then));
    server->clearReceivedRequests();
    server->setFault(testserver::Role::Quote, kKLineAsked, testserver::Fault::Hold, 1);
    tap(c.first);
    ASSERT_TRUE(WaitFor([&] { return KLinePeriods().size() == 1; }));
    ASSERT_FALSE(land->overlay->isHidden());
    tap(c.then);
    EXPECT_EQ(land->getTimeCircle(), codes[c.then]);
    ASSERT_TRUE(WaitFor([&] { return !chart.KDataArray.empty() && pager->holdsCurrentAnswer(); }));
    EXPECT_EQ(KLinePeriods(), (std::vector<int>{codes[c.first], codes[c.then]}));
    EXPECT_TRUE(land->overlay->isHidden());
    EXPECT_TRUE(land->myActivity->isHidden());
    const std::vector<tagLocalKData> shown = chart.KDataArray;
    const int newest = chart.StartIndex;
    // The first period's answer at last.
    server->clearReceivedRequests();
    server->releaseHeld(testserver::Role::Quote);
    for (int i = 0; i < 10; ++i) advance(0.1);
    EXPECT_EQ(land->getTimeCircle(), codes[c.then]);
    EXPECT_EQ(bar.selSubItemIndex(0), c.then);
    ASSERT_EQ(chart.KDataArray.size(), shown.size());
    EXPECT_EQ(std::memcmp(chart.KDataArray.data(), shown.data(), shown.size() * sizeof shown[0]),
              0);
    EXPECT_EQ(chart.StartIndex, newest);
    EXPECT_TRUE(land->overlay->isHidden());
    server->setFault(testserver::Role::Quote, testserver::Fault::None);
  }
}

// Turned on the K-line page that holds the day bars, the landscape chart shows them at once,
// veiled by nothing, while a late server answers their refresh; the answer keeps them on show.
TEST_F(LandscapeServer, TurnedWithTheDayBarsHeldTheChartShowsThemAtOnce) {
  LoggedIn("30,31");
  AnalysisView* page = KLinePageWithBars("600000");
  ASSERT_NE(page, nullptr);
  const KLineModuleView& held = *page->chart();
  for (const auto side :
       {ui::DeviceOrientation::LandscapeLeft, ui::DeviceOrientation::LandscapeRight}) {
    SCOPED_TRACE(static_cast<int>(side));
    server->clearReceivedRequests();
    server->setFault(testserver::Role::Quote, kKLineAsked, testserver::Fault::Hold);
    ui::Device::current().setOrientation(side);
    auto* land = dynamic_cast<LandscapeKline*>(pager->landscape());
    ASSERT_NE(land, nullptr);
    const KLineModuleView& chart = *land->klineView;
    // Before any answer: the page's bars, whole, on the newest day.
    ASSERT_EQ(chart.m_knum(), held.m_knum());
    EXPECT_EQ(chart.KDataArray.back().Date, held.KDataArray.back().Date);
    EXPECT_EQ(chart.StartIndex, chart.m_knum() - 1);
    EXPECT_TRUE(land->overlay->isHidden());
    EXPECT_TRUE(land->myActivity->isHidden());
    ASSERT_TRUE(WaitFor([&] { return KLinePeriods() == std::vector<int>{1}; }));
    // The refresh, late: the bars stay on show meanwhile and after.
    for (int i = 0; i < 20; ++i) {
      advance(0.5);
      ASSERT_EQ(chart.m_knum(), held.m_knum()) << i;
      ASSERT_TRUE(land->myActivity->isHidden()) << i;
    }
    server->releaseHeld(testserver::Role::Quote);
    server->setFault(testserver::Role::Quote, testserver::Fault::None);
    ASSERT_TRUE(WaitFor([&] { return pager->holdsCurrentAnswer(); }));
    EXPECT_GT(chart.m_knum(), 100);
    EXPECT_TRUE(land->overlay->isHidden());
    ui::Device::current().setOrientation(ui::DeviceOrientation::Portrait);
    Rest();
    ASSERT_FALSE(pager->isLandscape());
    ASSERT_TRUE(WaitFor([&] { return pager->holdsCurrentAnswer(); }));
  }
}

// What the cross-hair's panel and bubble say agrees with the chart: the bar marked lies in the
// window, and they read its date and close; or they are gone with the cross-hair.
std::string PanelFailure(const KLineModuleView& chart) {
  const bool bubble = chart.timeLandscapeLabel && !chart.timeLandscapeLabel->isHidden();
  if (!chart.IsShowPriceDetailPanel) return bubble ? "a bubble without its panel" : "";
  const int r = chart.iRulerIndex;
  if (r < chart.EndIndex || r > chart.StartIndex || r >= static_cast<int>(chart.KDataArray.size()))
    return "the panel's bar " + std::to_string(r) + " is not in the window " +
           std::to_string(chart.EndIndex) + ".." + std::to_string(chart.StartIndex);
  const tagLocalKData& bar = chart.KDataArray[static_cast<size_t>(r)];
  // (Day bars: the cases below mark no minute bar.)
  if (!bubble ||
      chart.timeLandscapeLabel->timelabel()->text() != kline::BarDateText(bar.Date, false))
    return "the bubble names another day than the bar's";
  if (chart.priceDetailPanel->valueLabel(3)->text() != chart.priceText(bar.close))
    return "the panel's close is another bar's";
  return "";
}

// A cross-hair put on the candles (of a window dragged back, or on the newest ones) before the
// device turns and turns back: each chart keeps its place and the cross-hair's bar, or its panel
// goes with the cross-hair; never a panel of a bar it does not show.
TEST_F(LandscapeServer, AfterTurnsThePanelDescribesABarTheChartShows) {
  LoggedIn("30,31");
  using O = ui::DeviceOrientation;
  const struct {
    bool landscape;  // the cross-hair put on the landscape chart, else on the page's
    int dragged;     // bars dragged back first
    std::vector<O> turns;
  } cases[] = {
      {false, 30, {O::LandscapeLeft, O::Portrait}},
      {false, 0, {O::LandscapeRight, O::Portrait}},
      {false, 45, {O::LandscapeLeft, O::LandscapeRight, O::Portrait}},
      {true, 20, {O::Portrait, O::LandscapeLeft}},
      {true, 0, {O::Portrait, O::LandscapeRight}},
  };
  AnalysisView* page = KLinePageWithBars("600000");
  ASSERT_NE(page, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.landscape) + " dragged " + std::to_string(c.dragged));
    if (c.landscape) {
      ui::Device::current().setOrientation(O::LandscapeLeft);
      Rest();
    }
    auto* land = dynamic_cast<LandscapeKline*>(pager->landscape());
    KLineModuleView& chart = c.landscape ? *land->klineView : *page->chart();
    ASSERT_TRUE(WaitFor([&] { return chart.m_knum() > 100 && pager->holdsCurrentAnswer(); }));
    for (int i = 0; i < c.dragged; ++i) chart.DragKLine(true);
    // A finger on the chart: on a candle left of the middle, or under the price area.
    auto tap = [&](gfx::Point p) {
      Tap(c.landscape ? ui::screenPointFromUpright(chart.convertPointToView(p, land->view()))
                      : chart.convertPointToView(p, nullptr));
      ui::renderScreen(1);  // what the panel shows is as drawn
    };
    tap({chart.kStartXCoor + 60, chart.BaseYCoor - chart.kViewHeight / 2});
    ASSERT_TRUE(chart.IsShowPriceDetailPanel);
    ASSERT_EQ(PanelFailure(chart), "");
    const uint32_t marked = chart.KDataArray[static_cast<size_t>(chart.iRulerIndex)].Date;
    const uint32_t newest = chart.KDataArray[static_cast<size_t>(chart.StartIndex)].Date;
    for (const O o : c.turns) {
      ui::Device::current().setOrientation(o);
      Rest();
    }
    ASSERT_EQ(pager->isLandscape(), c.landscape);
    ASSERT_TRUE(WaitFor([&] { return pager->holdsCurrentAnswer(); }));
    for (int i = 0; i < 5; ++i) advance(0.1);
    ui::renderScreen(1);
    EXPECT_EQ(PanelFailure(chart), "");
    if (!c.landscape) {
      // The page keeps its place and the cross-hair's bar.
      ASSERT_TRUE(chart.IsShowPriceDetailPanel);
      EXPECT_EQ(chart.KDataArray[static_cast<size_t>(chart.iRulerIndex)].Date, marked);
      EXPECT_EQ(chart.KDataArray[static_cast<size_t>(chart.StartIndex)].Date, newest);
    } else {
      ui::Device::current().setOrientation(O::Portrait);
      Rest();
    }
    // The next case starts on the newest bars without a cross-hair.
    if (!c.landscape) tap({160, chart.BaseYCoor + 40});
    chart.CalcKLine(chart.KSourceDataArray, chart.m_knum(), 0);
  }
}

}  // namespace

namespace {

// Two Hong Kong rows the arrows step through.
class TwoRows : public TrendlineRecordDelegate {
 public:
  foundation::Value currentStockRecord(int row) override {
    static const char* const kCodes[] = {"00700", "00004"};
    if (row < 0 || row > 1) return {};
    foundation::Value out = foundation::Dictionary{};
    out["code"] = kCodes[row];
    out["market"] = 3;
    out["type"] = 10;
    out["name"] = row == 0 ? "腾讯控股" : "方通水泥";
    return out;
  }
  int totalStockRecord() override { return 2; }
};

// Opened on K线 and switched to 走势, the screen steps with its title bar's arrows to a stock
// whose quote is not yet cached: the next stock's trend is drawn, not an empty frame.
TEST_F(LandscapeServer, AStepOnTheTrendPageShowsTheNextStocksTrend) {
  server->setMinute(15 * 60 + 30);  // Hong Kong trades on
  LoggedIn("30,31,49");
  pager = Open("00700", 3, 10);
  ASSERT_NE(pager, nullptr);
  auto rows = std::make_shared<TwoRows>();
  pager->setDelegate(rows);
  pager->updateCurrentView(0);
  pager->changeUIToSubPage(kPageKLine);
  pager->updateDataForSubPage(kPageKLine);
  advance(0.1);
  ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeLeft);
  auto* land = dynamic_cast<LandscapeKline*>(pager->landscape());
  ASSERT_NE(land, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !land->klineView->KDataArray.empty(); }));
  land->ClickBtnChange();
  ASSERT_EQ(land->getCurrentPage(), 0);
  TrendlineView& chart = *land->_trendLineView;
  ASSERT_TRUE(WaitFor([&] { return chart.m_trendnum > 100; }));
  // The next stock is known as a list row (or a search hit) is: code and name, no periods.
  uint8_t item[CQuoteCache::kSearchItemSize] = {3, '0', '0', '0', '0', '4'};
  item[9] = 10;
  QuoteCache_AddSearchedStock(item, sizeof item);

  land->nextButton();
  ASSERT_TRUE(WaitFor([&] {
    return std::string(chart.GetStockData().code) == "00004" && land->overlay->isHidden();
  }));
  for (int i = 0; i < 10; ++i) advance(0.1);
  EXPECT_EQ(land->StockCodeLabel->text(), "00004");
  EXPECT_GT(chart.m_trendnum, 100);
  const tagLocalStockData q = chart.GetStockData();
  ASSERT_GT(chart.m_trendnum, 0);
  EXPECT_EQ(chart.trendData(0)[chart.m_trendnum - 1].now, q.now);
}

}  // namespace
