// The notice a page shows while its load has failed and it asks again by itself
// ("...加载失败，稍后自动重新加载"): white, centred, on up to two lines, hidden until the page
// shows it. On black: a page kept from before (a link that failed) must not show through it.
#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"

inline std::shared_ptr<ui::Label> MakeLoadFailureNotice(const gfx::Rect& frame, const char* text) {
  auto notice = ui::Label::create(frame);
  notice->setBackgroundColor(gfx::Color::black());
  notice->setTextColor(gfx::Color::white());
  notice->setFont(gfx::Font::systemFont(15));
  notice->setTextAlignment(gfx::TextAlignment::Center);
  notice->setNumberOfLines(2);
  notice->setText(text);
  notice->setHidden(true);
  return notice;
}
