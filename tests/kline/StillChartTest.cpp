// A chart that nothing changes asks for no frame: every drawing of it, whatever its pane and with
// the cross-hair shown or not, leaves its labels as the drawing before did. New bars and a tap
// on the candles still draw, and the labels read what they show.
#include <string>
#include <vector>

#include "kline/KLineModuleView.h"
#include "tests/kline/KLineTestSupport.h"

namespace klinetest {
namespace {

class StillChart : public WindowedChartTest {
 protected:
  void SetUp() override {
    WindowedChartTest::SetUp();
    OpenWindow(480);
    ui::Application::shared().setStatusBarHidden(true);
    window->addSubview(chart);
    std::vector<tagLocalKData> bars = Series(120);
    for (size_t i = 0; i < bars.size(); ++i) {
      const int32_t n = static_cast<int32_t>(i);
      bars[i].GoldData.ZLCC = 50000 + 700 * n;
      bars[i].GoldData.ZLDX = (n % 3 - 1) * 40000;
      bars[i].GoldData.ZLHYD = 3000 + 100 * n;
      bars[i].GoldData.MMQ = (n % 2 ? -1 : 1) * 120000;
      bars[i].ccl = 470000 + 6600 * n;
    }
    Feed(*chart, bars, 1);
    ASSERT_EQ(chart->KDataArray.size(), bars.size());
  }
  // A frame as the window loop draws one: only when asked for, into a recording (which keeps
  // no pixels, so the chart's whole drawing runs every frame).
  bool Frame() {
    if (!ui::Application::shared().needsRender()) return false;
    gfx::RecordingContext rec(gfx::Size(480, 480));
    ui::Application::shared().render(rec);
    return true;
  }
  // Frames until none is asked for; how many were drawn (at most `limit`).
  int Settle(int limit = 5) {
    int frames = 0;
    while (frames < limit && Frame()) ++frames;
    return frames;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const auto& label : {chart->IndexLabelName, chart->IndexArgument1, chart->IndexArgument2,
                              chart->IndexArgument3, chart->MAArgument1, chart->MAArgument2,
                              chart->MAArgument3, chart->startDateTime, chart->endDateTime})
      out.push_back(label->text());
    return out;
  }
};

TEST_F(StillChart, EveryPaneSettlesAndItsDrawingsMarkNothing) {
  struct Pane {
    int16_t type;
    std::vector<int32_t> params;
    const char* labelled;  // what the name label or the first value label begins with
  };
  const std::vector<Pane> panes = {
      {kIndexVolume, {}, "成交量: "},       {kIndexMACD, {12, 26, 9}, "DIF: "},
      {kIndexKDJ, {9, 3, 3}, "K: "},        {kIndexRSI, {6, 12, 24}, "RSI1: "},
      {kIndexBIAS, {6, 12, 24}, "BIAS1: "}, {kIndexCCI, {14}, "CCI: "},
      {kIndexZLCC, {}, "主力持仓: "},       {kIndexZLDX, {}, "主力动向: "},
      {kIndexZLHYD, {}, "活跃度: "},        {kIndexCCL, {}, "持仓量: "},
  };
  for (const int ruler : {-1, 100}) {
    for (const Pane& pane : panes) {
      SCOPED_TRACE(std::to_string(pane.type) + (ruler < 0 ? "" : " with the cross-hair"));
      chart->SetStockTechTypeDraw(pane.type, pane.params.empty() ? nullptr : pane.params.data(),
                                  static_cast<int32_t>(pane.params.size()));
      chart->iRulerIndex = ruler;
      chart->setNeedsDisplay();
      // A change takes a frame, and one more at most for labels the drawing set.
      EXPECT_GE(Settle(), 1);
      EXPECT_FALSE(ui::Application::shared().needsRender());
      const std::vector<std::string> shown = Labels();
      const std::string& value =
          pane.type == kIndexVolume || pane.type >= kIndexZLCC ? shown[0] : shown[1];
      EXPECT_EQ(value.rfind(pane.labelled, 0), 0u) << value;
      // Drawn again and again with nothing changed: the same labels, no frame asked for.
      for (int i = 0; i < 3; ++i) {
        chart->setNeedsDisplay();
        ASSERT_TRUE(Frame());
        EXPECT_FALSE(ui::Application::shared().needsRender()) << "drawing " << i;
        EXPECT_EQ(Labels(), shown);
      }
    }
  }
}

TEST_F(StillChart, NewBarsAndATapStillDrawAndTheChartSettlesAgain) {
  Settle();
  ASSERT_FALSE(ui::Application::shared().needsRender());
  const std::string volume = chart->IndexLabelName->text();

  // The newest bar trades on: a frame, with the volume it has now.
  std::vector<tagLocalKData> bars(chart->KDataArray.begin(), chart->KDataArray.end());
  bars.back().volume += 123400;
  bars.back().close += 50;
  Feed(*chart, bars, 1);
  EXPECT_TRUE(ui::Application::shared().needsRender());
  EXPECT_GE(Settle(), 1);
  EXPECT_NE(chart->IndexLabelName->text(), volume);
  EXPECT_FALSE(ui::Application::shared().needsRender());

  // A tap on the candles shows the cross-hair and its panel; then the screen is still again,
  // panel and all.
  Tap({300, 100});
  ASSERT_TRUE(chart->IsShowPriceDetailPanel);
  EXPECT_TRUE(ui::Application::shared().needsRender());
  EXPECT_GE(Settle(), 1);
  EXPECT_FALSE(ui::Application::shared().needsRender());
  const std::vector<std::string> shown = Labels();
  for (int i = 0; i < 3; ++i) {
    chart->setNeedsDisplay();
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(ui::Application::shared().needsRender());
  }
  EXPECT_EQ(Labels(), shown);
}

}  // namespace
}  // namespace klinetest
