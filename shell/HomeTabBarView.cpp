/*
 * Lays out the More panel's bottom bar as a row of kSlotCount tiles, each showing a configured
 * function or an empty slot, and keeps their order in user defaults. initSubItems reads the stored
 * function IDs (or the configuration's defaults) and builds one HomeItemView per slot, tagged
 * kHomeTabBarItemTagBase plus its position. The later methods find tiles again by those tags or by
 * positionID. While a grid item is dragged, getRectIndexFromPoint maps the finger to a replaceable
 * slot, updateInsteadStatus highlights that slot with the translucent insteadBgView_, and
 * insteadItemView flips the tile to the new function.
 */
#include "shell/HomeTabBarView.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/AppHooks.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/ConfigManager.h"

namespace {

// Keeps the background and the highlight pinned to the right and the top as the bar resizes, with
// their width stretching.
constexpr unsigned kFlexibleLeftWidthTop = ui::Autoresizing::FlexibleLeftMargin |
                                           ui::Autoresizing::FlexibleWidth |
                                           ui::Autoresizing::FlexibleTopMargin;
// Seconds the flip lasts when insteadItemView changes a tile's function.
constexpr double kFlipDuration = 0.4;

}  // namespace

HomeTabBarView::HomeTabBarView(const gfx::Rect& frame) : HomeMoveView(frame) {}

std::shared_ptr<HomeTabBarView> HomeTabBarView::create(const gfx::Rect& frame) {
  auto bar = std::make_shared<HomeTabBarView>(frame);
  bar->finishConstruction();
  // The replacement highlight starts hidden on slot 0, and updateInsteadStatus moves it. It is an
  // ImageView, not a HomeItemView, so the tile loops below skip it.
  bar->insteadBgView_ = ui::ImageView::create(bar->slotRect(0));
  bar->insteadBgView_->setImage(gfx::Image::named("insteading.png"));
  bar->insteadBgView_->setAlpha(0.4);
  bar->insteadBgView_->setAutoresizingMask(kFlexibleLeftWidthTop);
  bar->scrollView_->addSubview(bar->insteadBgView_);
  bar->insteadBgView_->setHidden(true);
  return bar;
}

void HomeTabBarView::initSubItems(gfx::Size size) {
  moveEnabled_ = false;
  nItemCount_ = 0;
  auto background = ui::ImageView::create(bounds());
  background->setImage(gfx::Image::named("bg_more.png"));
  background->setAutoresizingMask(kFlexibleLeftWidthTop);
  insertSubview(background, 0);
  setBackgroundColor(gfx::Color::midGrey());

  // Integer division: a width of 320 over 6 slots, for example, gives 53-point tiles, and the 2
  // points left over stay empty at the right.
  slotWidth_ = static_cast<int>(size.width / kSlotCount);
  slotHeight_ = static_cast<int>(size.height);

  auto config = ConfigManager::sharedObject();
  const foundation::Array ids = readItemsFunctionInfo();
  rectMoved_.clear();
  for (int k = 0; k < kSlotCount; ++k) {
    // Slots past the stored list get -1. So do entries that toInt cannot read. An ID the
    // configuration does not know, including -1 and the repeats blanked by readItemsFunctionInfo,
    // makes an empty tile.
    const int f = static_cast<size_t>(k) < ids.size()
                      ? static_cast<int>(ids[static_cast<size_t>(k)].toInt(-1))
                      : -1;
    rectMoved_.push_back(layoutSlot(k));
    auto item = HomeItemView::create(rectMoved_.back(), kHomeItemStyleBar);
    item->setDelegate(itemDelegate());
    if (config->isValidFunctionID(f))
      item->updateWithParamDict(config->functionAt(f), f);
    else
      item->updateToEmptyItem();
    // Position and tag both equal k here. Drag and save code compares positionID, and itemWithTag
    // finds the tile by its tag.
    item->setPositionID(k);
    item->setTag(kHomeTabBarItemTagBase + k);
    scrollView_->addSubview(item);
    ++nItemCount_;
  }
  ensureSlots();
}

// With slotWidth_ 64 and slotHeight_ 54, position 2 gives a tile at x 128, y 1, 64 wide and 52
// high, leaving a point of margin above and below.
gfx::Rect HomeTabBarView::layoutSlot(int position) const {
  if (position < 0) return {};
  return gfx::Rect(position * slotWidth_, 1, slotWidth_, slotHeight_ - 2);
}

// Linear search, so a position added twice still answers the same.
bool HomeTabBarView::isFixed(int position) const {
  return std::find(fixedItems_.begin(), fixedItems_.end(), position) != fixedItems_.end();
}

// Only HomeItemView subviews wobble, and fixed positions are skipped. Those tiles and the
// highlight stay still in edit mode.
void HomeTabBarView::setMoveEnabled(bool enabled) {
  for (const auto& view : scrollView_->subviews()) {
    auto* item = dynamic_cast<HomeItemView*>(view.get());
    if (!item || isFixed(item->positionID())) continue;
    if (enabled)
      item->startWobble();
    else
      item->stopWobble();
  }
}

// Takes out the first tile found at the last slot or beyond and returns its function ID, or -1
// when there is none. hold keeps the view alive past removeFromSuperview, which drops the scroll
// view's reference while item still points to it.
int HomeTabBarView::removeLastItem() {
  for (const auto& view : scrollView_->subviews()) {
    auto* item = dynamic_cast<HomeItemView*>(view.get());
    if (!item || item->positionID() < kSlotCount - 1) continue;
    const int id = item->functionID();
    auto hold = view;
    item->removeFromSuperview();
    --nItemCount_;
    return id;
  }
  return -1;
}

void HomeTabBarView::addItem(int functionID, int slot, gfx::Point startPoint) {
  HomeMoveView::addItem(functionID, slot, startPoint);
}

void HomeTabBarView::HomeTabBarItemClicked(HomeItemView& item) {
  // self keeps this view alive while the delegate runs, in case the delegate drops its references
  // to the bar.
  auto self = sharedView();
  if (auto delegate = delegate_.lock())
    delegate->HomeMoveViewItemClicked(*this, item.functionID(), item.positionID());
}

void HomeTabBarView::HomeTabBarItemDidDelete(HomeItemView& item) {
  // The tile stays in its slot as an empty item, so nothing shifts, and the new layout is stored
  // at once.
  item.updateToEmptyItem();
  saveItemsFunctionInfo();
}

foundation::Array HomeTabBarView::readItemsFunctionInfo() {
  const foundation::Value stored = foundation::UserDefaults::standard().object(kShowMoreItemKey);
  // An absent, non-array or empty setting falls back to the configuration's defaults.
  if (stored.isArray() && stored.size() > 0) {
    // A function shows once on the bar: a stored repeat (a damaged or hand-edited setting) is an
    // empty slot, and every other slot keeps its function.
    foundation::Array ids = stored.asArray();
    std::vector<int64_t> seen;
    for (foundation::Value& id : ids) {
      // For [3, 5, 3, -1] the result is [3, 5, -1, -1]. Negatives are skipped before the repeat
      // check, so any number of empty slots survive.
      const int64_t f = id.toInt(-1);
      if (f < 0) continue;
      if (std::find(seen.begin(), seen.end(), f) != seen.end())
        id = foundation::Value(-1);
      else
        seen.push_back(f);
    }
    return ids;
  }
  const foundation::Value& defaults = ConfigManager::sharedObject()->moreDeaultShowControllers();
  return defaults.asArray();
}

void HomeTabBarView::saveItemsFunctionInfo() {
  // The buffer holds at least kSlotCount entries, so any in-range position can be written, and
  // positions with no tile keep 0. Only the first nItemCount_ entries are stored, so a tile at a
  // position at or beyond the count is dropped.
  std::vector<int> ids(static_cast<size_t>(std::max(nItemCount_, kSlotCount)), 0);
  for (int i = 0; i < nItemCount_; ++i) {
    HomeItemView* item = itemWithTag(kHomeTabBarItemTagBase + i);
    if (!item) continue;
    const int position = item->positionID();
    if (position >= 0 && static_cast<size_t>(position) < ids.size())
      ids[static_cast<size_t>(position)] = item->functionID();
  }
  foundation::Array list;
  for (int i = 0; i < nItemCount_; ++i) list.emplace_back(ids[static_cast<size_t>(i)]);
  foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
  defaults.remove(kShowMoreItemKey);
  defaults.set(kShowMoreItemKey, foundation::Value(std::move(list)));
  defaults.synchronize();
  itemsChanged_ = true;
}

int HomeTabBarView::getRectIndexFromPoint(gfx::Point point) {
  // The y is fixed at 20, inside every slot's height, so only the finger's x picks the slot.
  const gfx::Point probe(point.x, 20.0);
  // k runs one past the last tile, so a point over the spare slot is matched and reported as -1.
  for (int k = 0; k <= nItemCount_; ++k) {
    if (!slotRect(k).contains(probe)) continue;
    // The spare slot after the last tile holds nothing to replace.
    return isFixed(k) || k >= nItemCount_ ? -1 : k;
  }
  return -1;
}

void HomeTabBarView::addFixedItemPosition(int position) {
  // Positions outside the bar are ignored. A repeat is appended again, which isFixed tolerates.
  if (position >= 0 && position < kSlotCount) fixedItems_.push_back(position);
}

void HomeTabBarView::updateInsteadStatus(bool show, int slot) {
  if (!insteadBgView_) return;
  if (show) {
    insteadBgView_->setFrame(slotRect(slot));
    insteadBgView_->setHidden(false);
  } else {
    insteadBgView_->setHidden(true);
  }
}

// Finds the tile by positionID through the tags, whatever its place among the subviews, and
// returns -1 when no tile holds that slot. Otherwise it returns the function the tile held before,
// which MoreController uses to swap two tiles.
int HomeTabBarView::insteadItemView(int slot, int functionID) {
  HomeItemView* item = nullptr;
  for (int i = 0; i < nItemCount_ && !item; ++i) {
    HomeItemView* candidate = itemWithTag(kHomeTabBarItemTagBase + i);
    if (candidate && candidate->positionID() == slot) item = candidate;
  }
  if (!item) return -1;
  const int previous = item->functionID();
  auto config = ConfigManager::sharedObject();
  // -1 is accepted and empties the tile. Any other unknown ID leaves the tile as it was and
  // returns its current function.
  if (functionID != -1 && !config->isValidFunctionID(functionID)) {
    foundation::logError("insteadItemView: no function %d", functionID);
    CoreAlert alert;
    alert.title = "insteadItemView nFunctionID error";
    alert.message = "Error";
    alert.buttons = {"确定"};
    ShowCoreAlert(std::move(alert));
    return previous;
  }
  // The content change sits between begin and commit, so it shows as a flip from the right over
  // kFlipDuration. The animation's end goes to this view as AnimationDelegate under
  // kAnimationMoveEnd.
  ui::View::beginAnimations(kAnimationMoveEnd);
  ui::View::setAnimationDuration(kFlipDuration);
  ui::View::setAnimationDelegate(sharedAs<ui::AnimationDelegate>());
  ui::View::setAnimationTransition(ui::AnimationTransition::FlipFromRight, item, true);
  if (functionID == -1)
    item->updateToEmptyItem();
  else
    item->updateWithParamDict(config->functionAt(functionID), functionID);
  ui::View::commitAnimations();
  return previous;
}
