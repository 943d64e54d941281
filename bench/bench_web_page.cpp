// The web view's reading of a page against the page's size: a page of many <script> and <style>
// elements (each of which once had the whole page lowercased again: 20,000 of them took half a
// minute), a long page of plain paragraphs, and the whole load of a page of several megabytes
// (read, cut at the text limit, laid out). The time per byte should stay flat: the complexity
// fit reads O(N).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace {

// `elements` script and style elements (30 bytes each) between the news items.
std::string ScriptPage(int64_t elements) {
  std::string body = "<html><head><title>新闻资讯</title></head><body><ul>";
  for (int64_t i = 0; i < elements; ++i) {
    body += i % 2 ? "<script>var a=1;</script>" : "<style>p{}</style>";
    if (i % 50 == 0) body += "<li><a href=\"/news?id=1\">浦发银行公告</a></li>";
  }
  return body + "</ul></body></html>";
}

// About `bytes` of paragraphs of Chinese text with links.
std::string LongPage(int64_t bytes) {
  std::string body = "<html><body>";
  while (static_cast<int64_t>(body.size()) < bytes)
    body += "<p>上证指数今日高开，两市成交额较昨日有所放大。<a href=\"/news?id=7\">详情</a></p>";
  return body + "</body></html>";
}

void BM_ReadManyScripts(benchmark::State& state) {
  const std::string page = ScriptPage(state.range(0));
  for (auto _ : state) {
    ui::WebAnswer answer = ui::readWebAnswer(200, "text/html; charset=utf-8", page);
    benchmark::DoNotOptimize(answer.page.paragraphs.data());
  }
  state.SetComplexityN(static_cast<int64_t>(page.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ReadManyScripts)
    ->RangeMultiplier(2)
    ->Range(2500, 40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ReadLongPage(benchmark::State& state) {
  const std::string page = LongPage(state.range(0));
  for (auto _ : state) {
    ui::WebAnswer answer = ui::readWebAnswer(200, "text/html", page);
    benchmark::DoNotOptimize(answer.page.paragraphs.data());
  }
  state.SetComplexityN(static_cast<int64_t>(page.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ReadLongPage)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A whole page of `range` bytes shown: read, cut at the limit and laid out at the screen's width,
// as the news page does with an answer (the main thread's time while the page comes in).
void BM_ShowLongPage(benchmark::State& state) {
  ui::Application::shared().reset();
  ui::Screen::main().setHeight(480);
  ui::Screen::main().setScale(1);
  auto window = ui::Window::create(gfx::Rect(0, 0, 320, 480));
  auto web = ui::WebView::create(gfx::Rect(0, 0, 320, 480));
  window->addSubview(web);
  const std::string page = LongPage(state.range(0));
  for (auto _ : state) web->loadHTMLString(page, "http://127.0.0.1/");
  state.counters["fragments"] = static_cast<double>(web->fragments().size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ShowLongPage)
    ->Arg(64 << 10)
    ->Arg(5 << 20)
    ->Arg(20 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
