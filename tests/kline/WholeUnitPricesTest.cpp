// Prices of contracts quoted in whole units (no decimals) on the K-line charts: the price axis,
// the MA legend, the cross-hair panel and the landscape header give their figures through the
// one price formatter, for every period and both charts, against the test server's contracts;
// the screen invariant that no price of a bar reads "----", and a state that breaks it. Then a
// chart waiting for another period's bars: nothing of the period before, and no pushed bar
// taken for the history.
#include <string>
#include <vector>

#include "kline/LandscapeKline.h"
#include "panels/PriceDetailPanel.h"
#include "panels/PriceShowView.h"
#include "tests/kline/KLineTestSupport.h"

namespace {

using klinetest::Feed;
using klinetest::Series;

class WholeUnitPrices : public klinetest::ServerTest {
 protected:
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}
  void SetUp() override {
    SetUpChart();
    // A weekday session of a day the contracts trade (10:30).
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = 20261208;
    o.minute = 10 * 60 + 30;
    server_ = new testserver::TestServer(o);
    ASSERT_TRUE(server_->start());
    client_ = std::make_unique<TestClient>(server_->port(testserver::Role::Quote));
    ASSERT_TRUE(client_->connected());
  }
  void TearDown() override {
    client_.reset();
    delete server_;
    server_ = nullptr;
    TearDownChart();
  }

  // The texts drawn in the price area and left of it (the price axis), top excluded.
  static std::vector<std::string> AxisTexts(KLineModuleView& c) {
    gfx::RecordingContext rec(c.bounds().size);
    c.drawRect(rec, c.bounds());
    std::vector<std::string> texts;
    for (const gfx::DrawOp& op : rec.ops("drawText"))
      if (op.args.size() >= 2 && op.args[0] < c.kStartXCoor && op.args[1] < c.BaseYCoor)
        texts.push_back(op.text);
    return texts;
  }

  // Every price the chart shows for its bars, with the cross-hair on a bar of the window.
  static void ExpectWholeUnits(KLineModuleView& c, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_FALSE(c.KDataArray.empty());
    const std::vector<std::string> axis = AxisTexts(c);
    ASSERT_EQ(axis.size(), 7u);
    for (const std::string& t : axis) {
      EXPECT_NE(t, "----");
      EXPECT_EQ(t.find('.'), std::string::npos) << t;
    }
    c.iRulerIndex = c.StartIndex - 2;
    c.IsShowPriceDetailPanel = 1;
    c.ShowRefreshPriceDetailPanel(c.iRulerIndex);
    c.refreshMAArgumentText();
    const tagLocalKData& bar = c.KSourceDataArray[static_cast<size_t>(c.iRulerIndex)];
    const int32_t prices[4] = {bar.open, bar.high, bar.low, bar.close};
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(c.priceDetailPanel->valueLabel(r)->text(), std::to_string(prices[r] / 10000))
          << "row " << r;
    EXPECT_NE(c.priceDetailPanel->valueLabel(8)->text(), "----");
    for (const auto* l : {c.MAArgument1.get(), c.MAArgument2.get(), c.MAArgument3.get()}) {
      EXPECT_EQ(l->text().find("----"), std::string::npos) << l->text();
      EXPECT_EQ(l->text().find('.'), std::string::npos) << l->text();
    }
    EXPECT_EQ(c.pricesNotShown(), "");
    c.IsShowPriceDetailPanel = 0;
    c.iRulerIndex = -1;
  }
};

TEST_F(WholeUnitPrices, EveryPriceOfAWholeUnitContractReadsItsFigureInEveryPeriod) {
  for (const char* code : {"RB1605", "AL1601"}) {
    const tagLocalStockData q = Quote(7, code);
    ASSERT_EQ(std::string(q.code), code);
    ASSERT_EQ(q.pricedot, 0) << code << " is quoted in whole units";
    ASSERT_EQ(q.xswsdot, 0);
    for (uint8_t period = 1; period <= 7; ++period) {
      chart->SetTimeCircle(period);
      FeedAnswer(*chart, q, KLines(q, period));
      ExpectWholeUnits(*chart, std::string(code) + " landscape, period " + std::to_string(period));
    }
    auto portrait = KLineModuleView::initPortrait({0, 0, 320, 314});
    FeedAnswer(*portrait, q, KLines(q, 1));
    ExpectWholeUnits(*portrait, std::string(code) + " portrait");
  }
  // A contract with decimals keeps them.
  const tagLocalStockData gold = Quote(7, "AU1606");
  ASSERT_EQ(gold.pricedot, 2);
  chart->SetTimeCircle(1);
  FeedAnswer(*chart, gold, KLines(gold, 1));
  for (const std::string& t : AxisTexts(*chart)) EXPECT_NE(t.find('.'), std::string::npos) << t;
}

TEST_F(WholeUnitPrices, TheLandscapeHeaderReadsNoChangeAsThePortraitOneDoes) {
  tagLocalStockData q = Quote(7, "RB1605");
  auto screen = std::make_shared<LandscapeKline>();
  screen->view();
  struct Case {
    int32_t zd;
    const char* change;
  };
  for (const Case& c : {Case{0, "0"}, Case{30000, "3"}, Case{-20000, "-2"}}) {
    q.zd = c.zd;
    screen->SetDataInfo(q, 2);
    EXPECT_EQ(screen->MainPriceShow->updownLabel()->text(), c.change) << c.zd;
    EXPECT_EQ(screen->MainPriceShow->nowLabel()->text(), std::to_string(q.now / 10000));
  }
  // A quote without a price has no change to tell.
  q.now = 0;
  q.zd = 0;
  screen->SetDataInfo(q, 2);
  EXPECT_EQ(screen->MainPriceShow->updownLabel()->text(), "----");
}

// The invariant holds on a chart of whole units and fails where a price of a bar reads "----"
// (the MA legend, the panel, the axis of a chart whose quote would give no decimals); the
// pager's empty record of a security not quoted yet knows no prices and breaks nothing.
TEST_F(WholeUnitPrices, TheInvariantFailsWhereABarsPriceReadsNotKnown) {
  const tagLocalStockData q = Quote(7, "RB1605");
  FeedAnswer(*chart, q, KLines(q, 1));
  chart->refreshMAArgumentText();
  ASSERT_EQ(chart->pricesNotShown(), "");
  const std::string ma = chart->MAArgument2->text();
  chart->MAArgument2->setText("MA10: ----");
  EXPECT_NE(chart->pricesNotShown().find("MA10: ----"), std::string::npos);
  chart->MAArgument2->setText(ma);
  chart->iRulerIndex = chart->StartIndex - 1;
  chart->IsShowPriceDetailPanel = 1;
  chart->ShowRefreshPriceDetailPanel(chart->iRulerIndex);
  chart->refreshMAArgumentText();
  ASSERT_EQ(chart->pricesNotShown(), "");
  for (int row : {0, 3, 8}) {
    const std::string kept = chart->priceDetailPanel->valueLabel(row)->text();
    chart->priceDetailPanel->valueLabel(row)->setText("----");
    EXPECT_NE(chart->pricesNotShown(), "") << "row " << row;
    chart->priceDetailPanel->valueLabel(row)->setText(kept);
  }
  // The pager's empty record of a security not quoted yet (its code at most): no decimals are
  // known, the prices read "----" and that breaks nothing.
  tagLocalStockData empty{};
  std::strcpy(empty.code, "RB1605");
  chart->m_stockdata = empty;
  EXPECT_EQ(chart->pricesNotShown(), "") << "the empty record knows no decimals";
  for (const std::string& t : chart->axisPriceTexts()) EXPECT_EQ(t, "----");
}

// --- a chart waiting for another period's bars ---------------------------------------------------

class WaitingChart : public klinetest::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    tagLocalStockData q{};
    q.market = 1;
    std::strcpy(q.code, "600000");
    q.pricedot = 2;
    q.unit = 100;
    chart->SetDataInfo(q, 1);
  }
  // Bars as the server sends them: its head names the period after the key (and the security,
  // the chart's own unless `code` is given).
  void Give(const std::vector<tagLocalKData>& bars, uint16_t isPush, uint8_t period,
            const char* code = nullptr) {
    std::vector<uint8_t> head = klinetest::Head(static_cast<int>(bars.size()));
    if (code) std::memcpy(head.data() + 1, code, 6);
    head[9] = period;
    chart->SetKlineArray(bars.data(), head.data(), isPush);
  }
  std::vector<std::string> Shown() {
    Draw();
    std::vector<std::string> texts;
    for (const ui::Label* l : {chart->endDateTime.get(), chart->startDateTime.get(),
                               chart->IndexLabelName.get(), chart->MAArgument1.get()})
      texts.push_back(l->text());
    return texts;
  }
  // Dates, volume and averages: nothing of a period's bars.
  const std::vector<std::string> nothing{"", "", "", "MA5"};
};

TEST_F(WaitingChart, ShowsNothingOfThePeriodBeforeAndTakesNoPushForItsHistory) {
  Give(Series(120), 1, 1);
  const std::vector<std::string> day = Shown();
  ASSERT_NE(day[0], "");
  ASSERT_NE(day[2].find("成交量: "), std::string::npos);
  // 5 minutes chosen: the day's dates, volume and averages go with its bars.
  chart->SetTimeCircle(4);
  chart->awaitBars();
  EXPECT_EQ(Shown(), nothing);
  // A push before the answer, of the new period or of the day's subscription still running.
  for (uint8_t period : {4, 1}) {
    const std::vector<tagLocalKData> one = {klinetest::Bar(0x7EA64A5A, 1000, 1100, 900, 1050)};
    Give(one, 2, period);
    EXPECT_TRUE(chart->KSourceDataArray.empty()) << "period " << int{period};
    EXPECT_EQ(Shown(), nothing);
  }
  // The answer lays the history down; a late push of the day after it is no bar of it.
  std::vector<tagLocalKData> minutes = Series(60);
  for (size_t i = 0; i < minutes.size(); ++i)
    minutes[i].Date = 0x7EA64A40u + static_cast<uint32_t>(i);
  Give(minutes, 1, 4);
  ASSERT_EQ(chart->m_knum(), 60);
  Give({klinetest::Bar(20261209, 1000, 1100, 900, 1050)}, 2, 1);
  EXPECT_EQ(chart->m_knum(), 60);
  EXPECT_EQ(chart->KSourceDataArray.back().Date, minutes.back().Date);
  // A push of its own period moves it on.
  tagLocalKData next = minutes.back();
  next.Date += 1;
  Give({next}, 2, 4);
  EXPECT_EQ(chart->m_knum(), 61);
  // A head without a period (an older server) is taken as the chart's own.
  next.Date += 1;
  Give({next}, 2, 0);
  EXPECT_EQ(chart->m_knum(), 62);
}

// Another security chosen: its pushed bar before its answer is not the history either.
TEST_F(WaitingChart, APushOfAnotherSecurityBeforeItsAnswerIsNoHistory) {
  Give(Series(50), 1, 1);
  Give({klinetest::Bar(klinetest::Day(60), 1000, 1100, 900, 1050)}, 2, 1, "600036");
  EXPECT_TRUE(chart->KSourceDataArray.empty());
  EXPECT_EQ(Shown(), nothing);
}

}  // namespace
