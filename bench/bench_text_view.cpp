// A key typed into a multi-line text box holding 10, 1,000 and 5,000 characters, alone and with
// the frame drawn after it: the reply bar's box (small, scrolled to the caret) and the suggestion
// screen's (tall). Each iteration types one character and takes it back (two keys), so the text
// keeps its length; the cost should not grow with it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/PangoSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Runner.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

// The last `characters` characters of a long reply typed ten at a time (Chinese with its
// punctuation and some Latin): every length ends in the same characters, so that the line a key
// changes holds the same mix of scripts at any length.
std::string TextOf(int characters) {
  static const char* const kSteps[] = {"今天先减一半仓位，明天", "开盘再看。 ok 12.5",
                                       "好的，谢谢提醒！abc"};
  std::vector<std::string> all;  // one character each
  for (int i = 0; static_cast<int>(all.size()) < 6000; ++i) {
    const std::string step = kSteps[i % 3];
    for (size_t b = 0; b < step.size();) {
      const unsigned char c = static_cast<unsigned char>(step[b]);
      const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      all.push_back(step.substr(b, len));
      b += len;
    }
  }
  std::string out;
  for (size_t i = all.size() - static_cast<size_t>(characters); i < all.size(); ++i) out += all[i];
  return out;
}

// A box of the given frame in a window, holding `characters` characters, with the keyboard up.
struct Box {
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::TextView> view;

  Box(gfx::Rect frame, int characters) {
    ui::Application::shared().reset();
    ui::Screen::main().setHeight(480);
    ui::Screen::main().setScale(1);
    window = ui::Window::create(gfx::Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    view = ui::TextView::create(frame);
    view->setFont(gfx::Font::systemFont(15));
    window->addSubview(view);
    view->setText(TextOf(characters));
    view->becomeFirstResponder();
    ui::renderScreen(1);
  }
  ~Box() {
    view->resignFirstResponder();
    window.reset();
    ui::Keyboard::shared().reset();
    ui::Application::shared().reset();
  }
};

const gfx::Rect kReplyBar(45, 200, 230, 90);
const gfx::Rect kSuggestionBox(12, 32, 296, 200);

// A different character each key (from a thousand ideographs), so that no frame finds the lines
// it draws laid out already, as none does while someone types.
std::string NextCharacter() {
  static int next = 0;
  const char32_t c = U'\u4E00' + static_cast<char32_t>(next++ % 1000);
  std::string out;
  out += static_cast<char>(0xE0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

// The key alone: the text changed, wrapped again, the box's content size and scroll to the caret.
void Keys(benchmark::State& state, gfx::Rect frame) {
  Box box(frame, static_cast<int>(state.range(0)));
  const size_t before = gfx::detail::bytesLaidOut();
  for (auto _ : state) {
    box.view->insertText(NextCharacter());
    box.view->deleteBackward();
  }
  state.counters["characters"] = static_cast<double>(state.range(0));
  // Text handed to the layout engine a key (a key's share of the two).
  state.counters["laidOut"] =
      benchmark::Counter(static_cast<double>(gfx::detail::bytesLaidOut() - before) / 2,
                         benchmark::Counter::kAvgIterations);
}

// The key and the frame after it: the whole screen drawn as the client draws it (the box, the
// keyboard under it), what a key costs the one who types.
void KeysAndFrames(benchmark::State& state, gfx::Rect frame) {
  Box box(frame, static_cast<int>(state.range(0)));
  const size_t before = gfx::detail::bytesLaidOut();
  for (auto _ : state) {
    box.view->insertText(NextCharacter());
    ui::renderScreen(1);
    box.view->deleteBackward();
    ui::renderScreen(1);
  }
  state.counters["characters"] = static_cast<double>(state.range(0));
  state.counters["laidOut"] =
      benchmark::Counter(static_cast<double>(gfx::detail::bytesLaidOut() - before) / 2,
                         benchmark::Counter::kAvgIterations);
}

void BM_TextViewKey_ReplyBar(benchmark::State& state) {
  Keys(state, kReplyBar);
}
BENCHMARK(BM_TextViewKey_ReplyBar)->Arg(10)->Arg(1000)->Arg(5000);

void BM_TextViewKey_SuggestionBox(benchmark::State& state) {
  Keys(state, kSuggestionBox);
}
BENCHMARK(BM_TextViewKey_SuggestionBox)->Arg(10)->Arg(1000)->Arg(5000);

void BM_TextViewKeyAndFrame_ReplyBar(benchmark::State& state) {
  KeysAndFrames(state, kReplyBar);
}
BENCHMARK(BM_TextViewKeyAndFrame_ReplyBar)->Arg(10)->Arg(1000)->Arg(5000);

void BM_TextViewKeyAndFrame_SuggestionBox(benchmark::State& state) {
  KeysAndFrames(state, kSuggestionBox);
}
BENCHMARK(BM_TextViewKeyAndFrame_SuggestionBox)->Arg(10)->Arg(1000)->Arg(5000);

}  // namespace
