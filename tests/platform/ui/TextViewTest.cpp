// The multi-line text view: typing costs the same at any length of text, and drawing only the
// lines shown looks exactly as the whole text drawn at once, wherever it is scrolled; the caret
// sits after the last character.
#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/PangoSupport.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Runner.h"
#include "platform/ui/TextView.h"

namespace {

using uitest::InputTest;

// Ten characters a step, as a reply is typed: Chinese with its punctuation, Latin, digits, an
// emoji and now and then a line break.
const char* const kTenCharacters[] = {
    "今天先减一半仓位，明天", "开盘再看。ok 12.50", "好的，谢谢提醒！😀 a",
    "mid  dle\n上证指数",     "aaaaaaaaaa",
};

class TextViewTest : public InputTest {
 protected:
  std::shared_ptr<ui::TextView> addBox(const gfx::Rect& frame) {
    auto box = ui::TextView::create(frame);
    box->setFont(gfx::Font::systemFont(15));
    window->addSubview(box);
    return box;
  }
};

// The reply bar's box, typed into ten characters at a time up to 5,000 characters with a frame
// drawn after every step (what the headless client does between two steps): the text handed to
// the layout per step stays a few lines' worth, where laying out the whole text on every key
// made each key cost more than the one before.
TEST_F(TextViewTest, TypingLaysOutAboutTheSameAtAnyLength) {
  struct Case {
    const char* what;
    gfx::Rect frame;
  };
  const Case cases[] = {{"reply bar", gfx::Rect(45, 300, 230, 90)},
                        {"suggestion box", gfx::Rect(12, 32, 296, 200)}};
  for (const Case& c : cases) {
    auto box = addBox(c.frame);
    ASSERT_TRUE(box->becomeFirstResponder());
    std::vector<size_t> perStep;
    size_t characters = 0;
    for (int step = 0; characters < 5000; ++step) {
      const size_t before = gfx::detail::bytesLaidOut();
      ui::Application::shared().sendText(kTenCharacters[step % std::size(kTenCharacters)]);
      ui::renderScreen(1);
      perStep.push_back(gfx::detail::bytesLaidOut() - before);
      characters += 10;
    }
    ASSERT_EQ(perStep.size(), 500u);
    // The steps from 1,000 to 1,500 characters against those from 4,500 to 5,000 (summed: now
    // and then a frame lays out the keyboard's labels again, whose cache was full).
    const size_t early = std::accumulate(perStep.begin() + 100, perStep.begin() + 150, size_t{0});
    const size_t late = std::accumulate(perStep.end() - 50, perStep.end(), size_t{0});
    EXPECT_LE(late, early * 3 / 2) << c.what << ": " << early / 50 << " bytes a step at 1,000 "
                                   << "characters, " << late / 50 << " at 5,000";
    EXPECT_LT(late / 50, box->text().size() / 4) << c.what;
    // And the text is all there, as typed.
    std::string expected;
    for (size_t i = 0; i < 500; ++i) expected += kTenCharacters[i % std::size(kTenCharacters)];
    EXPECT_EQ(box->text(), expected) << c.what;
    box->resignFirstResponder();
    box->removeFromSuperview();
  }
}

// Draws the whole text at once, the way the text view once did, as the reference picture.
class WholeTextView : public ui::View {
 public:
  WholeTextView(const gfx::Rect& frame, std::string text, gfx::TextStyle style, double offset)
      : View(frame), text_(std::move(text)), style_(std::move(style)), offset_(offset) {
    setBackgroundColor(gfx::Color::white());
    setClipsToBounds(true);
  }
  void drawRect(gfx::Context& ctx, const gfx::Rect&) override {
    const double width = bounds().width() - 8;
    const double height = gfx::measureText(text_, style_, gfx::Size(width, 1e6)).height;
    ctx.setFillColor(gfx::Color::black());
    ctx.drawText(text_, gfx::Rect(4, 8 - offset_, width, height + 4), style_);
  }

 private:
  std::string text_;
  gfx::TextStyle style_;
  double offset_;
};

gfx::Image Picture(ui::View& view) {
  gfx::ImageContext image(view.bounds().size, 1, true);
  ui::Renderer::drawView(view, image.context());
  return image.image();
}

int DifferentPixels(const gfx::Image& a, const gfx::Image& b) {
  return static_cast<int>(a.differingPixels(b));
}

std::string LongText(size_t bytes, size_t from) {
  std::string out;
  for (size_t i = from; out.size() < bytes; ++i)
    out += kTenCharacters[i % std::size(kTenCharacters)];
  return out;
}

// Where scrolled, however wide, whatever the text: the lines shown are the pixels the whole text
// drawn at once gives.
TEST_F(TextViewTest, DrawsExactlyWhatTheWholeTextDraws) {
  struct Case {
    const char* what;
    std::string text;
    gfx::Size size;
  };
  const Case cases[] = {
      {"typed reply", LongText(3000, 0), {230, 90}},
      {"suggestion", LongText(5000, 2), {296, 200}},
      {"closing marks", std::string(200, 'x') + "，。、" + LongText(2000, 0) + "，，", {150, 120}},
      {"narrow", LongText(1500, 3), {60, 300}},
      {"line breaks", "\n\nabc\n\n\n" + LongText(800, 1) + "\n\n", {230, 90}},
  };
  for (const Case& c : cases) {
    auto box = ui::TextView::create(gfx::Rect(gfx::Point(0, 0), c.size));
    box->setFont(gfx::Font::systemFont(15));
    box->setShowsVerticalScrollIndicator(false);
    box->setText(c.text);
    const double bottom = std::max(0.0, box->contentSize().height - c.size.height);
    for (double offset : {0.0, 7.5, bottom / 3, bottom / 2 + 0.25, bottom}) {
      box->setContentOffset(gfx::Point(0, offset));
      WholeTextView whole(gfx::Rect(gfx::Point(0, 0), c.size), box->text(),
                          gfx::TextStyle(box->font()), offset);
      EXPECT_EQ(DifferentPixels(Picture(*box), Picture(whole)), 0)
          << c.what << " scrolled to " << offset;
    }
    // A new width wraps the text anew: still the whole text's lines.
    box->setFrame(gfx::Rect(0, 0, c.size.width - 37, c.size.height));
    box->setContentOffset(gfx::Point(0, 0));
    WholeTextView narrower(gfx::Rect(0, 0, c.size.width - 37, c.size.height), box->text(),
                           gfx::TextStyle(box->font()), 0);
    EXPECT_EQ(DifferentPixels(Picture(*box), Picture(narrower)), 0) << c.what << " narrower";
    EXPECT_EQ(box->contentSize().height, gfx::measureText(box->text(), gfx::TextStyle(box->font()),
                                                          gfx::Size(c.size.width - 37 - 8, 1e6))
                                                 .height +
                                             16)
        << c.what;
  }
}

// While typing, the caret's line is drawn apart from the lines above it: still the whole text's
// pixels, but for the caret's own.
TEST_F(TextViewTest, DrawsTheWholeTextsPixelsWhileTyping) {
  const std::string texts[] = {LongText(3000, 0), LongText(1200, 2) + "，", "好的\n谢谢",
                               LongText(600, 1) + "\n"};
  for (const std::string& text : texts) {
    auto box = addBox(gfx::Rect(0, 0, 230, 90));
    box->setShowsVerticalScrollIndicator(false);
    ASSERT_TRUE(box->becomeFirstResponder());
    ui::Application::shared().sendText(text);
    const gfx::Image typing = Picture(*box);
    WholeTextView whole(gfx::Rect(0, 0, 230, 90), box->text(), gfx::TextStyle(box->font()),
                        box->contentOffset().y);
    const gfx::Image reference = Picture(whole);
    int different = 0, caret = 0;
    for (int y = 0; y < typing.pixelHeight(); ++y)
      for (int x = 0; x < typing.pixelWidth(); ++x) {
        if (typing.pixelArgb(x, y) == 0xFF007AFFu) {
          ++caret;
          continue;
        }
        different += typing.pixelArgb(x, y) != reference.pixelArgb(x, y);
      }
    EXPECT_GT(caret, 0) << text.size() << " bytes";
    EXPECT_EQ(different, 0) << text.size() << " bytes, scrolled to " << box->contentOffset().y;
    box->resignFirstResponder();
    box->removeFromSuperview();
  }
}

// The caret: after the last character, on the last line, also when that line is the end of a
// wrapped paragraph; at the start of the new line after a line break.
TEST_F(TextViewTest, CaretFollowsTheLastCharacter) {
  struct Case {
    const char* what;
    std::string text;
    bool startsLine;  // the caret at the text's left edge
  };
  const Case cases[] = {
      {"one line", "好的", false},
      {"wrapped paragraph", LongText(200, 0) + "ab", false},
      {"after a line break", "好的\n", true},
      {"a new line begun", "好的\n谢", false},
  };
  for (const Case& c : cases) {
    auto box = addBox(gfx::Rect(0, 0, 230, 300));
    ASSERT_TRUE(box->becomeFirstResponder());
    ui::Application::shared().sendText(c.text);
    const gfx::Image picture = Picture(*box);
    int left = 1 << 20, top = 1 << 20, bottom = -1;
    for (int y = 0; y < picture.pixelHeight(); ++y)
      for (int x = 0; x < picture.pixelWidth(); ++x)
        if (picture.pixelArgb(x, y) == 0xFF007AFFu) {
          left = std::min(left, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, 0) << c.what << ": no caret";
    const auto& lines = box->wrappedText().lines();
    const gfx::WrappedLine& last = lines.back();
    const double lineTop = 8 + last.topPoints();
    // On the last line's box, right after its text (or at the left edge).
    EXPECT_NEAR(top, lineTop, 3) << c.what;
    EXPECT_NEAR(bottom, lineTop + last.heightPoints(), 4) << c.what;
    if (c.startsLine)
      EXPECT_EQ(left, 4) << c.what;
    else
      EXPECT_NEAR(left, 4 + last.width, 1.5) << c.what;
    box->resignFirstResponder();
    box->removeFromSuperview();
  }
}

}  // namespace
