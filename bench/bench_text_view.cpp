// A key typed into a multi-line text box holding 10, 1,000 and 5,000 characters, with the frame
// drawn after it: the reply bar's box (small, scrolled to the caret) and the suggestion screen's
// (tall). Each iteration types one character and takes it back (two keys, two frames), so the
// text keeps its length; the cost should not grow with it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/graphics/CairoContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

// Ten characters a step, Chinese with its punctuation and some Latin, as a reply is typed.
std::string TextOf(int characters) {
  static const char* const kSteps[] = {"今天先减一半仓位，明天", "开盘再看。 ok 12.5",
                                       "好的，谢谢提醒！abc"};
  std::string out;
  int count = 0;
  for (int i = 0; count < characters; ++i) {
    const std::string step = kSteps[i % 3];
    for (size_t b = 0; b < step.size() && count < characters;) {
      size_t len = 1;
      const unsigned char c = static_cast<unsigned char>(step[b]);
      if (c >= 0xF0) len = 4;
      else if (c >= 0xE0) len = 3;
      else if (c >= 0xC0) len = 2;
      out += step.substr(b, len);
      b += len;
      ++count;
    }
  }
  return out;
}

void TypeIntoBox(benchmark::State& state, gfx::Rect frame) {
  ui::Application::shared().reset();
  ui::Screen::main().setHeight(480);
  ui::Screen::main().setScale(1);
  auto window = ui::Window::create(gfx::Rect(0, 0, 320, 480));
  window->makeKeyAndVisible();
  auto box = ui::TextView::create(frame);
  box->setFont(gfx::Font::systemFont(15));
  window->addSubview(box);
  box->setText(TextOf(static_cast<int>(state.range(0))));
  box->becomeFirstResponder();
  gfx::ImageContext image(gfx::Size(320, 480), 1, true);
  window->render(image.context());
  for (auto _ : state) {
    box->insertText("仓");
    window->render(image.context());
    box->deleteBackward();
    window->render(image.context());
  }
  state.counters["characters"] = static_cast<double>(state.range(0));
  box->resignFirstResponder();
  window.reset();
  ui::Keyboard::shared().reset();
  ui::Application::shared().reset();
}

void BM_TextViewKey_ReplyBar(benchmark::State& state) {
  TypeIntoBox(state, gfx::Rect(45, 200, 230, 90));
}
BENCHMARK(BM_TextViewKey_ReplyBar)->Arg(10)->Arg(1000)->Arg(5000);

void BM_TextViewKey_SuggestionBox(benchmark::State& state) {
  TypeIntoBox(state, gfx::Rect(12, 32, 296, 200));
}
BENCHMARK(BM_TextViewKey_SuggestionBox)->Arg(10)->Arg(1000)->Arg(5000);

}  // namespace
