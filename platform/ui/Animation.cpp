/*
 * Runs the view animation blocks and the layer animations of the UI on one shared engine. Between
 * begin and commit, each property change a view reports becomes a PropertyAnimation in the
 * innermost open group. A commit moves the group to the running list and starts a 60 Hz timer on
 * the main run loop. Each tick starts groups whose delay has passed, ends groups whose time is up
 * or that have no live animations left, calls their delegate and callbacks, and redraws the
 * animated views. Layer animations are tracked per view in the same way. Transactions wrap layer
 * changes in implicit groups and run their completion once the last of those groups ends.
 */
#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

// --- timing -----------------------------------------------------------------------------------

namespace {

// Cubic Bezier timing through (0,0), (x1,y1), (x2,y2), (1,1): y at the x of t.
double bezier(double x1, double y1, double x2, double y2, double t) {
  // The Bezier polynomial on one axis, with end points 0 and 1: 3u²s·p1 + 3us²·p2 + s³, where u =
  // 1 − s.
  auto coord = [](double p1, double p2, double s) {
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = t;
  // Bisection on the curve parameter s. It needs x to rise with s, which holds for the control
  // points used here. Forty halvings bring s within 2^-40 of the point whose x is t.
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (coord(x1, x2, s) < t)
      lo = s;
    else
      hi = s;
  }
  // Example: EaseInOut at t = 0.5 is symmetric, so s ≈ 0.5. Then y = 3·0.25·0.5·0 + 3·0.5·0.25·1 +
  // 0.125 = 0.5.
  return coord(y1, y2, s);
}

double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

}  // namespace

double applyAnimationCurve(AnimationCurve curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Both ends come back exact, without the bisection's rounding, so a finished animation lands
  // exactly on its target.
  if (t == 0 || t == 1) return t;
  switch (curve) {
    case AnimationCurve::Linear:
      return t;
    case AnimationCurve::EaseIn:
      return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut:
      return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut:
      return bezier(0.42, 0, 0.58, 1, t);
  }
  // A curve value outside the four handled cases is read as linear.
  return t;
}

double animationNow() {
  return foundation::Clock::now();
}

// Every packed value fills all six slots, with zeros where unused. Interpolating all six slots
// then leaves the unused ones at zero.
AnimValue packPoint(gfx::Point p) {
  return {p.x, p.y, 0, 0, 0, 0};
}
AnimValue packRect(const gfx::Rect& r) {
  return {r.x(), r.y(), r.width(), r.height(), 0, 0};
}
AnimValue packScalar(double v) {
  return {v, 0, 0, 0, 0, 0};
}
AnimValue packTransform(const gfx::AffineTransform& t) {
  return {t.a, t.b, t.c, t.d, t.tx, t.ty};
}
AnimValue packColor(const gfx::Color& c) {
  return {c.r(), c.g(), c.b(), c.a(), 0, 0};
}
gfx::Point unpackPoint(const AnimValue& v) {
  return {v[0], v[1]};
}
gfx::Rect unpackRect(const AnimValue& v) {
  return gfx::Rect(v[0], v[1], v[2], v[3]);
}
gfx::AffineTransform unpackTransform(const AnimValue& v) {
  return gfx::AffineTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}
gfx::Color unpackColor(const AnimValue& v) {
  // Each channel is clamped to [0, 1], whatever the stored values are.
  return gfx::Color(std::clamp(v[0], 0.0, 1.0), std::clamp(v[1], 0.0, 1.0),
                    std::clamp(v[2], 0.0, 1.0), std::clamp(v[3], 0.0, 1.0));
}

double AnimationGroup::totalDuration() const {
  // One cycle runs forward and, when autoreversing, back. A repeat count below 1 (0 included)
  // counts as one cycle. Example: duration 0.3, autoreverses, repeat 2 gives 0.6 · 2 = 1.2 s.
  double cycle = duration * (autoreverses ? 2 : 1);
  if (std::isinf(repeatCount)) return INFINITY;
  return cycle * std::max(1.0, repeatCount);
}

// Progress is 0 before the commit and during the delay, and 1 at once for a zero duration. Once
// past the end, an autoreversing group rests at its start (0) and any other at 1.
double AnimationGroup::progressAt(double now) const {
  if (!committed) return 0;
  double local = now - startTime;
  if (local <= 0) return 0;
  if (duration <= 0) return 1;
  double total = totalDuration();
  if (local >= total) return autoreverses ? 0 : 1;
  double cycle = duration * (autoreverses ? 2 : 1);
  double c = std::fmod(local, cycle);
  double t = c / duration;
  // The second half of an autoreversing cycle runs backwards. Example: duration 1, local 1.25
  // gives t = 1.25, mirrored to 0.75, and then the curve is applied.
  if (t > 1) t = 2 - t;
  return applyAnimationCurve(curve, t);
}

// --- engine -----------------------------------------------------------------------------------

AnimationEngine& AnimationEngine::shared() {
  // Made once and never destroyed, so calls made during static teardown still find it.
  static AnimationEngine* engine = new AnimationEngine();
  return *engine;
}

AnimationGroup* AnimationEngine::current() {
  // The innermost open block, or nullptr when no block is open.
  return open_.empty() ? nullptr : open_.back().get();
}

void AnimationEngine::begin(const std::string& name, void* context) {
  auto group = std::make_shared<AnimationGroup>();
  if (!open_.empty()) {
    // Nested blocks inherit the settings of the block around them.
    const AnimationGroup& outer = *open_.back();
    group->duration = outer.duration;
    group->delay = outer.delay;
    group->curve = outer.curve;
    group->fromCurrentState = outer.fromCurrentState;
    group->enabled = outer.enabled;
  }
  group->name = name;
  group->context = context;
  // A group begun while the engine is disabled stays disabled, even after the engine is enabled
  // again before the commit.
  group->enabled = group->enabled && enabled_;
  open_.push_back(group);
}

void AnimationEngine::commit() {
  if (open_.empty()) {
    foundation::logError("View: commitAnimations without beginAnimations");
    return;
  }
  // Only the innermost group is popped. A nested group is committed and runs on its own clock,
  // starting at now plus its delay.
  auto group = open_.back();
  open_.pop_back();
  group->committed = true;
  group->startTime = animationNow() + std::max(0.0, group->delay);
  running_.push_back(group);
  ensureTimer();
  invalidateAnimatedViews();
}

void AnimationEngine::propertyChanged(View& view, AnimProp prop, const AnimValue& oldModel,
                                      const AnimValue& newModel) {
  // The new animation starts from the value on screen. presentation() leaves `from` as oldModel
  // when nothing animates the property.
  AnimValue from = oldModel;
  presentation(view, prop, from);
  // Whatever animated this property before is replaced by the new value.
  auto& list = view.animations_;
  // Any earlier animation of this property is dropped even when no new one follows. A change made
  // outside a block therefore interrupts a running group, and that group ends unfinished once its
  // live count reaches 0.
  for (auto it = list.begin(); it != list.end();) {
    if ((*it)->prop != prop) {
      ++it;
      continue;
    }
    auto group = (*it)->group;
    it = list.erase(it);
    --group->live;
    if (group.get() != current()) group->interrupted = true;
  }
  AnimationGroup* g = current();
  if (!g || !g->enabled || !enabled_) return;
  if (g->duration <= 0) return;
  // Without begin-from-current-state the animation jumps back to the old model value and starts
  // from there.
  if (!g->fromCurrentState) from = oldModel;
  if (from == newModel) return;
  auto anim = std::make_shared<PropertyAnimation>();
  anim->prop = prop;
  anim->from = from;
  anim->to = newModel;
  anim->group = open_.back();
  list.push_back(anim);
  ++g->live;
  g->hadAnimations = true;
  // Keyed by the raw group pointer. A view that changes several properties is listed only once.
  auto& views = rawViews_[g];
  if (std::find(views.begin(), views.end(), &view) == views.end()) views.push_back(&view);
}

// Scans newest first, so only the latest animation of the property counts. Returns false and
// leaves `out` untouched when none is found.
bool AnimationEngine::presentation(const View& view, AnimProp prop, AnimValue& out) const {
  for (auto it = view.animations_.rbegin(); it != view.animations_.rend(); ++it) {
    const PropertyAnimation& a = **it;
    if (a.prop != prop) continue;
    double p = a.group->progressAt(animationNow());
    for (size_t i = 0; i < out.size(); ++i) out[i] = lerp(a.from[i], a.to[i], p);
    return true;
  }
  return false;
}

const ViewTransition* AnimationEngine::transition(const View& view, double* progress) const {
  if (!view.transition_) return nullptr;
  *progress = view.transition_->group->progressAt(animationNow());
  return view.transition_.get();
}

// A new transition replaces the view's earlier one, and that earlier group is marked interrupted.
// The snapshot is taken now, before the block's content changes.
void AnimationEngine::setTransition(AnimationTransition kind, View* view) {
  AnimationGroup* g = current();
  if (!g || !view) return;
  if (kind == AnimationTransition::None || !g->enabled || g->duration <= 0) return;
  if (view->transition_) {
    auto old = view->transition_->group;
    --old->live;
    old->interrupted = true;
  }
  auto t = std::make_shared<ViewTransition>();
  t->kind = kind;
  t->snapshot = snapshotView(*view);
  t->group = open_.back();
  view->transition_ = t;
  ++g->live;
  g->hadAnimations = true;
  rawViews_[g].push_back(view);
}

// Removes every raw pointer the engine keeps to the view and takes the view's animations out of
// their groups' live counts. The next tick ends any group left with no live animations.
void AnimationEngine::forgetView(View& view) {
  for (auto& [group, views] : rawViews_)
    views.erase(std::remove(views.begin(), views.end(), &view), views.end());
  for (auto& anim : view.animations_) --anim->group->live;
  view.animations_.clear();
  if (view.transition_) {
    --view.transition_->group->live;
    view.transition_.reset();
  }
  layerViews_.erase(std::remove(layerViews_.begin(), layerViews_.end(), &view), layerViews_.end());
}

void AnimationEngine::finishGroup(const std::shared_ptr<AnimationGroup>& group, bool finished) {
  running_.erase(std::remove(running_.begin(), running_.end(), group), running_.end());
  group->done = true;
  // Copied, because the map entry is erased next.
  auto views = rawViews_[group.get()];
  rawViews_.erase(group.get());
  for (View* v : views) {
    // Decided before the group's animations are removed. Afterwards the view would show no
    // movement and only its content would be redrawn.
    const bool moved = movesView(*v, group.get());
    auto& list = v->animations_;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const auto& a) { return a->group == group; }),
        list.end());
    if (v->transition_ && v->transition_->group == group) v->transition_.reset();
    if (moved) {
      v->invalidatePlace();
    } else {
      v->invalidate();
    }
  }
  // Callbacks run in this order: delegate, didStop callback, then completion. Each gets finished =
  // false when the group was interrupted.
  if (group->hasDelegate) {
    if (auto d = group->delegate.lock()) d->animationDidStop(group->name, finished, group->context);
  }
  if (group->didStop) group->didStop(group->name, finished, group->context);
  if (group->completion) group->completion(finished);
}

// A null group means any group. Alpha and colour change only what is drawn. Center, transform,
// transitions and resizing bounds change the place the view covers.
bool AnimationEngine::movesView(const View& v, const AnimationGroup* group) {
  if (v.transition_ && (!group || v.transition_->group.get() == group)) return true;
  for (const auto& a : v.animations_) {
    if (group && a->group.get() != group) continue;
    switch (a->prop) {
      case AnimProp::Alpha:
      case AnimProp::BackgroundColor:
        break;
      case AnimProp::Bounds:
        // The origin alone (a scroll) shows other content in the same place.
        if (unpackRect(a->from).size == unpackRect(a->to).size) break;
        return true;
      case AnimProp::Center:
      case AnimProp::Transform:
        return true;
    }
  }
  return false;
}

void AnimationEngine::invalidateAnimatedViews() {
  for (auto& [group, views] : rawViews_)
    for (View* v : views) {
      if (movesView(*v, group)) {
        v->invalidatePlace();
      } else {
        v->invalidate();
      }
    }
  // A layer's animations may reach past the view (a shadow, a corner).
  for (View* v : layerViews_) v->invalidatePlace();
}

// Works on copies because finishGroup and the callbacks change running_ and layerViews_ (a
// completion may begin and commit new groups).
void AnimationEngine::tick() {
  double now = animationNow();
  auto groups = running_;
  for (auto& g : groups) {
    if (g->done) continue;
    if (!g->started && now >= g->startTime) {
      g->started = true;
      if (g->hasDelegate)
        if (auto d = g->delegate.lock()) d->animationWillStart(g->name, g->context);
      if (g->willStart) g->willStart(g->name, g->context);
    }
    bool timeUp = g->started && now >= g->startTime + g->totalDuration();
    // A group whose block changed nothing has a live count of 0. It therefore ends on the first
    // tick, before its delay is over and without its will-start callbacks.
    if (timeUp || g->live <= 0) finishGroup(g, !g->interrupted);
  }
  auto views = layerViews_;
  for (View* v : views) {
    // A callback earlier in the loop may have forgotten this view, so it is checked again.
    if (std::find(layerViews_.begin(), layerViews_.end(), v) == layerViews_.end()) continue;
    auto entries = v->layer_.animations_;
    for (auto& entry : entries) {
      const auto& anim = entry.second;
      // An endless layer animation has an infinite active duration and is never ended here.
      if (anim->ended_ || now < anim->beginTime_ + anim->activeDuration()) continue;
      anim->ended_ = true;
      if (anim->removedOnCompletion_) {
        auto& list = v->layer_.animations_;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& e) { return e.second == anim; }),
                   list.end());
      }
      v->invalidatePlace();
      layerAnimationRemoved(*anim, true);
      if (std::find(layerViews_.begin(), layerViews_.end(), v) == layerViews_.end()) break;
    }
    // The view leaves the list once its layer has no running animations.
    if (std::find(layerViews_.begin(), layerViews_.end(), v) != layerViews_.end() &&
        !v->layer_.hasRunningAnimations())
      layerViews_.erase(std::remove(layerViews_.begin(), layerViews_.end(), v), layerViews_.end());
  }
  invalidateAnimatedViews();
  // The timer stops when there is nothing left to do; ensureTimer starts it again.
  if (running_.empty() && layerViews_.empty() && timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void AnimationEngine::ensureTimer() {
  if (timer_ && timer_->isValid()) {
    // A clock that was switched (tests) may have left the next tick far away.
    double next = animationNow() + 1.0 / 60;
    // A timer that is still running fires within one frame of now.
    if (timer_->fireDate() > next) timer_->setFireDate(next);
    return;
  }
  // A repeating timer on the main run loop, in the common modes, so ticks come there whatever the
  // caller's thread.
  timer_ = foundation::Timer::create(1.0 / 60, true,
                                     [](foundation::Timer&) { AnimationEngine::shared().tick(); });
  foundation::RunLoop::main()->addTimer(timer_, foundation::kCommonRunLoopModes);
}

void AnimationEngine::finishAll() {
  // Jump every group to its end; endless ones stop as if finished.
  for (int guard = 0; guard < 100 && (!running_.empty() || !layerViews_.empty()); ++guard) {
    auto groups = running_;
    for (auto& g : groups)
      if (!g->done) finishGroup(g, !g->interrupted);
    auto views = layerViews_;
    // Cleared in one step: every layer animation is ended here, endless ones included.
    layerViews_.clear();
    for (View* v : views) {
      auto entries = v->layer_.animations_;
      for (auto& entry : entries) {
        const auto& anim = entry.second;
        if (anim->ended_) continue;
        anim->ended_ = true;
        if (anim->removedOnCompletion_) {
          auto& list = v->layer_.animations_;
          list.erase(std::remove_if(list.begin(), list.end(),
                                    [&](const auto& e) { return e.second == anim; }),
                     list.end());
        }
        v->invalidatePlace();
        layerAnimationRemoved(*anim, true);
      }
    }
  }
}

int AnimationEngine::runningCount() const {
  // Counts the running groups plus each layer animation that has not ended.
  int n = static_cast<int>(running_.size());
  for (View* v : layerViews_)
    for (auto& [key, anim] : v->layer_.animations_)
      if (!anim->ended_) ++n;
  return n;
}

void AnimationEngine::layerAnimationAdded(Layer& layer) {
  View* v = layer.view();
  if (std::find(layerViews_.begin(), layerViews_.end(), v) == layerViews_.end())
    layerViews_.push_back(v);
  ensureTimer();
}

void AnimationEngine::layerAnimationRemoved(LayerAnimation& animation, bool finished) {
  animation.ended_ = true;
  // Keeps the animation alive while its callbacks run, because a callback may drop the last other
  // reference to it.
  auto self = animation.shared_from_this();
  if (auto d = animation.delegate_.lock()) d->animationDidStop(animation, finished);
  if (animation.didStop_) animation.didStop_(animation, finished);
}

// --- transactions -----------------------------------------------------------------------------

void AnimationEngine::beginTransaction() {
  // A stack of transactions; setters act on the innermost one.
  transactions_.push_back(std::make_shared<TransactionState>());
}

void AnimationEngine::commitTransaction() {
  if (transactions_.empty()) return;
  auto t = transactions_.back();
  transactions_.pop_back();
  t->committed = true;
  // With no implicit groups pending, the completion runs now. Otherwise the last group to end runs
  // it.
  if (t->pending == 0 && t->completion) {
    auto done = std::move(t->completion);
    done();
  }
}

void AnimationEngine::setTransactionDuration(double seconds) {
  if (!transactions_.empty()) transactions_.back()->duration = seconds;
}

void AnimationEngine::setTransactionDisableActions(bool disable) {
  if (!transactions_.empty()) transactions_.back()->disableActions = disable;
}

void AnimationEngine::setTransactionCompletion(std::function<void()> completion) {
  if (!transactions_.empty()) transactions_.back()->completion = std::move(completion);
}

void AnimationEngine::layerChange(const std::function<void()>& change) {
  // Applied at once, without animation, when there is no transaction, when a view block is open
  // (the block's own settings apply), when actions are disabled or when the duration is not
  // positive.
  if (transactions_.empty() || inBlock() || transactions_.back()->disableActions ||
      transactions_.back()->duration <= 0) {
    change();
    return;
  }
  auto t = transactions_.back();
  begin({}, nullptr);
  current()->duration = t->duration;
  current()->curve = AnimationCurve::EaseInOut;
  // Example: two changes give pending 2. A commit at 2 defers the completion, and the second
  // group's end brings pending to 0 and runs it once; the move empties it.
  ++t->pending;
  // Captures the shared state, so it outlives the pop in commitTransaction.
  current()->completion = [t](bool) {
    if (--t->pending == 0 && t->committed && t->completion) {
      auto done = std::move(t->completion);
      done();
    }
  };
  change();
  commit();
}

// --- public free functions --------------------------------------------------------------------

void finishAllAnimations() {
  AnimationEngine::shared().finishAll();
}
int runningAnimationCount() {
  return AnimationEngine::shared().runningCount();
}
void tickAnimations() {
  AnimationEngine::shared().tick();
}

// --- View's class-level interface -------------------------------------------------------------

namespace {
AnimationGroup* openGroup(const char* what) {
  AnimationGroup* g = AnimationEngine::shared().current();
  // Logs the name of the setter called with no block open; the setting is dropped.
  if (!g) foundation::logError("View: %s outside an animation block", what);
  return g;
}
}  // namespace

void View::beginAnimations(const std::string& name, void* context) {
  AnimationEngine::shared().begin(name, context);
}
void View::commitAnimations() {
  AnimationEngine::shared().commit();
}
void View::setAnimationDuration(double seconds) {
  if (auto* g = openGroup("setAnimationDuration")) g->duration = std::max(0.0, seconds);
}
void View::setAnimationDelay(double seconds) {
  if (auto* g = openGroup("setAnimationDelay")) g->delay = std::max(0.0, seconds);
}
void View::setAnimationCurve(AnimationCurve curve) {
  if (auto* g = openGroup("setAnimationCurve")) g->curve = curve;
}
void View::setAnimationRepeatCount(double count) {
  if (auto* g = openGroup("setAnimationRepeatCount")) g->repeatCount = std::max(0.0, count);
}
void View::setAnimationRepeatAutoreverses(bool autoreverses) {
  if (auto* g = openGroup("setAnimationRepeatAutoreverses")) g->autoreverses = autoreverses;
}
void View::setAnimationBeginsFromCurrentState(bool fromCurrent) {
  if (auto* g = openGroup("setAnimationBeginsFromCurrentState")) g->fromCurrentState = fromCurrent;
}
void View::setAnimationDelegate(std::weak_ptr<AnimationDelegate> delegate) {
  if (auto* g = openGroup("setAnimationDelegate")) {
    g->delegate = delegate;
    // Remembers whether a delegate was given. A delegate that has expired by the end is skipped.
    g->hasDelegate = !delegate.expired();
  }
}
void View::setAnimationWillStart(std::function<void(const std::string&, void*)> callback) {
  if (auto* g = openGroup("setAnimationWillStart")) g->willStart = std::move(callback);
}
void View::setAnimationDidStop(std::function<void(const std::string&, bool, void*)> callback) {
  if (auto* g = openGroup("setAnimationDidStop")) g->didStop = std::move(callback);
}
void View::setAnimationCompletion(std::function<void(bool)> completion) {
  if (auto* g = openGroup("setAnimationCompletion")) g->completion = std::move(completion);
}
// The third argument is not used.
void View::setAnimationTransition(AnimationTransition transition, View* view, bool) {
  AnimationEngine::shared().setTransition(transition, view);
}
void View::setAnimationsEnabled(bool enabled) {
  AnimationEngine::shared().setEnabled(enabled);
}
bool View::areAnimationsEnabled() {
  return AnimationEngine::shared().enabled();
}
bool View::isInsideAnimationBlock() {
  return AnimationEngine::shared().inBlock();
}

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  animate(duration, 0, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options,
                   const std::function<void()>& animations, std::function<void(bool)> completion) {
  beginAnimations();
  AnimationGroup* g = AnimationEngine::shared().current();
  g->duration = std::max(0.0, duration);
  g->delay = std::max(0.0, delay);
  // Bits 16–17 of options pick the curve; bits 20–22 pick the transition kind below.
  g->curve = static_cast<AnimationCurve>((options >> 16) & 3);
  g->fromCurrentState = (options & AnimationOption::BeginFromCurrentState) != 0;
  // An endless repeat gives an infinite total duration. The group then ends only when its
  // animations are replaced or forgotten, or through finishAll.
  if (options & AnimationOption::Repeat) g->repeatCount = INFINITY;
  g->autoreverses = (options & AnimationOption::Autoreverse) != 0;
  g->completion = std::move(completion);
  // Property changes made here join this group through propertyChanged.
  if (animations) animations();
  commitAnimations();
}

void View::transition(View* view, double duration, unsigned options,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion) {
  // No delay is set here, so a nested call keeps the delay of the block around it.
  beginAnimations();
  AnimationGroup* g = AnimationEngine::shared().current();
  g->duration = std::max(0.0, duration);
  g->curve = static_cast<AnimationCurve>((options >> 16) & 3);
  g->completion = std::move(completion);
  auto kind = static_cast<AnimationTransition>((options >> 20) & 7);
  // The snapshot is taken before the changes below, so it shows the old content.
  AnimationEngine::shared().setTransition(kind, view);
  // The content changes themselves are not animated: the transition shows them.
  bool was = AnimationEngine::shared().enabled();
  AnimationEngine::shared().setEnabled(false);
  if (animations) animations();
  AnimationEngine::shared().setEnabled(was);
  commitAnimations();
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  // Restores the previous state rather than enabling, so nested calls keep the outer setting.
  bool was = AnimationEngine::shared().enabled();
  AnimationEngine::shared().setEnabled(false);
  if (changes) changes();
  AnimationEngine::shared().setEnabled(was);
}

// --- layer animations -------------------------------------------------------------------------

std::shared_ptr<LayerAnimation> LayerAnimation::basic(const std::string& keyPath) {
  return std::shared_ptr<LayerAnimation>(new LayerAnimation(Kind::Basic, keyPath));
}

std::shared_ptr<LayerAnimation> LayerAnimation::keyframe(const std::string& keyPath) {
  return std::shared_ptr<LayerAnimation>(new LayerAnimation(Kind::Keyframe, keyPath));
}

double LayerAnimation::activeDuration() const {
  // The same rule as AnimationGroup::totalDuration.
  if (std::isinf(repeatCount_)) return INFINITY;
  return duration_ * (autoreverses_ ? 2 : 1) * std::max(1.0, repeatCount_);
}

namespace {

// The value must hold a transform or a double. A scalar on a transform.rotation key path is an
// angle; any other scalar is a uniform scale.
gfx::AffineTransform asTransform(const std::string& keyPath, const LayerValue& v) {
  if (auto* t = std::get_if<gfx::AffineTransform>(&v)) return *t;
  double d = std::get<double>(v);
  if (keyPath.rfind("transform.rotation", 0) == 0) return gfx::AffineTransform::rotation(d);
  return gfx::AffineTransform::scaling(d, d);
}

LayerValue interpolate(const std::string& keyPath, const LayerValue& a, const LayerValue& b,
                       double t) {
  if (keyPath == "opacity") {
    // An end that is not a number counts as fully opaque (1).
    double x = std::holds_alternative<double>(a) ? std::get<double>(a) : 1;
    double y = std::holds_alternative<double>(b) ? std::get<double>(b) : 1;
    return lerp(x, y, t);
  }
  // Interpolates the angle itself. Example: 0 to 2π as matrices gives equal ends and no turn at
  // all, while the angle turns a full circle.
  if (keyPath.rfind("transform.rotation", 0) == 0 && std::holds_alternative<double>(a) &&
      std::holds_alternative<double>(b))
    return gfx::AffineTransform::rotation(lerp(std::get<double>(a), std::get<double>(b), t));
  // Otherwise the six matrix entries are interpolated one by one.
  auto x = packTransform(asTransform(keyPath, a));
  auto y = packTransform(asTransform(keyPath, b));
  AnimValue r;
  for (size_t i = 0; i < r.size(); ++i) r[i] = lerp(x[i], y[i], t);
  return unpackTransform(r);
}

}  // namespace

std::optional<LayerValue> LayerAnimation::valueAt(double now, const LayerValue& model) const {
  // Nothing before the start, or after the end unless the fill mode holds the last value.
  if (!started_) return std::nullopt;
  double local = now - beginTime_;
  double active = activeDuration();
  double t;
  if (local >= active) {
    bool hold = fillMode_ == FillMode::Forwards || fillMode_ == FillMode::Both;
    if (!hold) return std::nullopt;
    t = autoreverses_ ? 0 : 1;
  } else if (duration_ <= 0) {
    t = 1;
  } else {
    double cycle = duration_ * (autoreverses_ ? 2 : 1);
    // Negative local time is read as 0, the start of the first cycle.
    double c = std::fmod(std::max(0.0, local), cycle) / duration_;
    t = c > 1 ? 2 - c : c;
  }
  t = applyAnimationCurve(curve_, t);
  if (kind_ == Kind::Basic) {
    LayerValue from = hasFrom_ ? from_ : model;
    LayerValue to = hasTo_ ? to_ : model;
    return interpolate(keyPath_, from, to, t);
  }
  size_t n = values_.size();
  if (n == 0) return std::nullopt;
  // A single keyframe is a constant value.
  if (n == 1) return interpolate(keyPath_, values_[0], values_[0], 0);
  std::vector<double> times = keyTimes_;
  // Without one key time per value, the values are spread evenly. Example: 3 values give times 0,
  // 0.5 and 1.
  if (times.size() != n) {
    times.clear();
    for (size_t i = 0; i < n; ++i) times.push_back(static_cast<double>(i) / (n - 1));
  }
  size_t i = 0;
  while (i + 2 < n && t > times[i + 1]) ++i;
  double span = times[i + 1] - times[i];
  // A zero-length segment gives its later value.
  double local01 = span > 0 ? std::clamp((t - times[i]) / span, 0.0, 1.0) : 1;
  return interpolate(keyPath_, values_[i], values_[i + 1], local01);
}

void Transaction::begin() {
  AnimationEngine::shared().beginTransaction();
}
void Transaction::commit() {
  AnimationEngine::shared().commitTransaction();
}
void Transaction::setAnimationDuration(double seconds) {
  AnimationEngine::shared().setTransactionDuration(seconds);
}
void Transaction::setDisableActions(bool disable) {
  AnimationEngine::shared().setTransactionDisableActions(disable);
}
void Transaction::setCompletion(std::function<void()> completion) {
  AnimationEngine::shared().setTransactionCompletion(std::move(completion));
}

}  // namespace ui
