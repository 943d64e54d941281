#include "platform/graphics/PixelCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/Log.h"

namespace gfx {
namespace {

template <typename T>
void Append(std::string& key, const T& v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void AppendColor(std::string& key, const Color& c) {
  Append(key, c.r());
  Append(key, c.g());
  Append(key, c.b());
  Append(key, c.a());
  // A pattern colour is kept by its image: only the same image draws the same.
  const void* image = c.isPattern() ? c.patternImage().get() : nullptr;
  Append(key, image);
}

// Everything of the graphics state a drawing may inherit, and the clip's rectangles.
void AppendState(std::string& key, const GraphicsState& s, const std::vector<Rect>& clip) {
  const AffineTransform& m = s.ctm;
  for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty, s.lineWidth, s.miterLimit, s.dashPhase, s.alpha,
                   s.shadow.offset.width, s.shadow.offset.height, s.shadow.blur})
    Append(key, v);
  for (int v : {static_cast<int>(s.lineCap), static_cast<int>(s.lineJoin),
                static_cast<int>(s.blendMode), static_cast<int>(s.antialias)})
    Append(key, v);
  AppendColor(key, s.fillColor);
  AppendColor(key, s.strokeColor);
  AppendColor(key, s.shadow.color);
  Append(key, s.dashLengths.size());
  for (double d : s.dashLengths) Append(key, d);
  Append(key, clip.size());
  for (const Rect& r : clip) {
    Append(key, r.x());
    Append(key, r.y());
    Append(key, r.width());
    Append(key, r.height());
  }
}

// The device pixels a user-space rectangle touches, within `limit`.
bool DeviceBox(const AffineTransform& m, const Rect& r, const Rect& limit, int box[4]) {
  if (r.isNull() || r.isEmpty()) return false;
  const Rect d = m.apply(r).integral().intersection(limit.integral());
  if (d.isNull() || d.isEmpty() || !(std::fabs(d.x()) < 1e7) || !(std::fabs(d.y()) < 1e7) ||
      !(d.width() < 1e5) || !(d.height() < 1e5))
    return false;
  box[0] = static_cast<int>(d.x());
  box[1] = static_cast<int>(d.y());
  box[2] = static_cast<int>(d.width());
  box[3] = static_cast<int>(d.height());
  return true;
}

void CopyRows(uint32_t* to, int toStride, const uint32_t* from, int fromStride, int w, int h) {
  for (int row = 0; row < h; ++row)
    std::memcpy(to + static_cast<size_t>(row) * toStride,
                from + static_cast<size_t>(row) * fromStride,
                static_cast<size_t>(w) * sizeof(uint32_t));
}

std::atomic<int>& Verifying() {
  static std::atomic<int> on{[] {
    const char* v = std::getenv("VERDAN_VERIFY_FRAMES");
    return v && *v && std::strcmp(v, "0") != 0 ? 1 : 0;
  }()};
  return on;
}

std::atomic<long> differing{0};

}  // namespace

void PixelCache::setVerifying(bool on) {
  Verifying() = on ? 1 : 0;
}

bool PixelCache::verifying() {
  return Verifying() != 0;
}

long PixelCache::differingFrames() {
  return differing;
}

void PixelCache::noteDifferingFrame() {
  ++differing;
}

void PixelCache::Background::put(uint32_t* to, int stride, int w, int h) const {
  for (int row = 0; row < h; ++row) {
    uint32_t* p = to + static_cast<size_t>(row) * stride;
    if (uniform) {
      std::fill(p, p + w, colour);
    } else if (!rows_.empty()) {
      const uint32_t* run = runs_.data() + rows_[static_cast<size_t>(row)];
      for (uint32_t n = *run++; n > 0; --n, run += 2) p = std::fill_n(p, run[0], run[1]);
    } else {
      std::memcpy(p, pixels.data() + static_cast<size_t>(row) * w,
                  static_cast<size_t>(w) * sizeof(uint32_t));
    }
  }
}

void PixelCache::Background::take(const uint32_t* from, int stride, int w, int h) {
  colour = from[0];
  uniform = true;
  for (int row = 0; row < h && uniform; ++row) {
    const uint32_t* p = from + static_cast<size_t>(row) * stride;
    for (int i = 0; i < w; ++i)
      if (p[i] != colour) {
        uniform = false;
        break;
      }
  }
  // Each buffer is made at its size at once: grown by doubling and shrunk again, a frame's
  // buffers would leave the heap strewn with freed blocks.
  std::vector<uint32_t>().swap(runs_);
  std::vector<uint32_t>().swap(rows_);
  std::vector<uint32_t>().swap(pixels);
  if (uniform) return;
  const size_t rowBytes = static_cast<size_t>(w) * sizeof(uint32_t);
  auto likeAbove = [&](int row, const uint32_t* p) {
    return row > 0 && std::memcmp(p, p - stride, rowBytes) == 0;
  };
  // Runs while they stay well under the pixels they stand for; every pixel past that. A row like
  // the one above it is kept once.
  const size_t area = static_cast<size_t>(w) * h;
  const size_t budget = area / 2;
  size_t words = static_cast<size_t>(h);
  for (int row = 0; row < h && words <= budget; ++row) {
    const uint32_t* p = from + static_cast<size_t>(row) * stride;
    if (likeAbove(row, p)) continue;
    size_t runs = 1;
    for (int i = 1; i < w; ++i) runs += p[i] != p[i - 1] ? 1 : 0;
    words += 1 + 2 * runs;
  }
  if (words > budget) {
    pixels.resize(area);
    CopyRows(pixels.data(), w, from, stride, w, h);
    return;
  }
  rows_.resize(static_cast<size_t>(h));
  runs_.reserve(words - static_cast<size_t>(h));
  for (int row = 0; row < h; ++row) {
    const uint32_t* p = from + static_cast<size_t>(row) * stride;
    if (likeAbove(row, p)) {
      rows_[static_cast<size_t>(row)] = rows_[static_cast<size_t>(row) - 1];
      continue;
    }
    const size_t count = runs_.size();
    rows_[static_cast<size_t>(row)] = static_cast<uint32_t>(count);
    runs_.push_back(0);
    for (int i = 0; i < w;) {
      int end = i + 1;
      while (end < w && p[end] == p[i]) ++end;
      runs_.push_back(static_cast<uint32_t>(end - i));
      runs_.push_back(p[i]);
      ++runs_[count];
      i = end;
    }
  }
}

bool PixelCache::Background::sameAs(const uint32_t* from, int stride, int w, int h) const {
  for (int row = 0; row < h; ++row) {
    const uint32_t* p = from + static_cast<size_t>(row) * stride;
    if (uniform) {
      // A row at a time, without a branch per pixel (it vectorizes).
      uint32_t differ = 0;
      for (int i = 0; i < w; ++i) differ |= p[i] ^ colour;
      if (differ != 0) return false;
    } else if (!rows_.empty()) {
      const uint32_t* run = runs_.data() + rows_[static_cast<size_t>(row)];
      uint32_t differ = 0;
      for (uint32_t n = *run++; n > 0; --n, run += 2) {
        for (uint32_t i = 0; i < run[0]; ++i) differ |= p[i] ^ run[1];
        p += run[0];
      }
      if (differ != 0) return false;
    } else if (std::memcmp(p, pixels.data() + static_cast<size_t>(row) * w,
                           static_cast<size_t>(w) * sizeof(uint32_t)) != 0) {
      return false;
    }
  }
  return true;
}

size_t PixelCache::Background::bytes() const {
  return (pixels.capacity() + runs_.capacity() + rows_.capacity()) * sizeof(uint32_t);
}

namespace {

// The live caches, and the frame being drawn. Views (and their caches) may be made and dropped
// off the drawing thread: the list has a lock of its own.
std::vector<PixelCache*>& LiveCaches() {
  static std::vector<PixelCache*> caches;
  return caches;
}
std::mutex& LiveCachesLock() {
  static std::mutex lock;
  return lock;
}
uint64_t gFrameNow = 1;

}  // namespace

PixelCache::PixelCache() {
  std::lock_guard<std::mutex> hold(LiveCachesLock());
  LiveCaches().push_back(this);
}

PixelCache::~PixelCache() {
  std::lock_guard<std::mutex> hold(LiveCachesLock());
  std::vector<PixelCache*>& caches = LiveCaches();
  caches.erase(std::remove(caches.begin(), caches.end(), this), caches.end());
}

// Memory a frame left (a buffer emptied keeps its capacity) counts as held.
bool PixelCache::holdsPixels() const {
  return bytes() > 0 || haveKept_ || haveComposite_;
}

size_t PixelCache::bytes() const {
  return after_.capacity() * sizeof(uint32_t) + composite_.bytes() + before_.bytes();
}

int PixelCache::frameShown() {
  int dropped = 0;
  std::lock_guard<std::mutex> hold(LiveCachesLock());
  // A hook drops what its owner keeps beside the cache, never a cache: the list stays as it is.
  for (PixelCache* cache : LiveCaches()) {
    if (cache->usedIn_ == gFrameNow || !cache->holdsPixels()) continue;
    cache->clear();
    if (cache->onForgotten_) cache->onForgotten_();
    ++dropped;
  }
  ++gFrameNow;
  return dropped;
}

int PixelCache::cachesHoldingPixels() {
  std::lock_guard<std::mutex> hold(LiveCachesLock());
  int n = 0;
  for (const PixelCache* cache : LiveCaches()) n += cache->holdsPixels() ? 1 : 0;
  return n;
}

size_t PixelCache::keptBytes() {
  std::lock_guard<std::mutex> hold(LiveCachesLock());
  size_t n = 0;
  for (const PixelCache* cache : LiveCaches()) n += cache->bytes();
  return n;
}

namespace {

// Empties a buffer and gives back its memory (assigning {} would keep the capacity).
void ReleasePixelBuffer(std::vector<uint32_t>& buffer) {
  std::vector<uint32_t>().swap(buffer);
}

}  // namespace

void PixelCache::clear() {
  haveKept_ = false;
  haveComposite_ = false;
  composite_.clear();
  overlayKey_.clear();
  heavy_ = skip_ = 0;
  key_.clear();
  place_.clear();
  lastPlace_.clear();
  lastKey_.clear();
  before_ = Background();
  ReleasePixelBuffer(after_);
  kept_.clear();
  fresh_.clear();
}

bool PixelCache::locate(Context& ctx, const Rect& rect, std::string* place, int box[4],
                        uint32_t** pixels, int* stride) {
  const GraphicsState& state = ctx.state();
  const AffineTransform& m = state.ctm;
  std::vector<Rect> clip;
  // Whole device pixels keep the cached picture on the surface's own grid.
  const bool usable = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 &&
                      DeviceBox(m, rect, state.deviceClipBounds, box) &&
                      ctx.deviceClipRects(&clip) &&
                      ctx.devicePixels(box[0], box[1], box[2], box[3], pixels, stride);
  if (!usable) return false;
  place->clear();
  AppendState(*place, state, clip);
  for (int i = 0; i < 4; ++i) Append(*place, box[i]);
  return true;
}

void PixelCache::forget() {
  haveKept_ = false;
  haveComposite_ = false;
  composite_.clear();
  heavy_ = skip_ = 0;
  key_.clear();
  lastKey_.clear();
  // What a kept frame holds is of no use once the picture moved: it goes with its memory.
  ReleasePixelBuffer(after_);
  before_ = Background();
  kept_.clear();
  fresh_.clear();
}

void PixelCache::drawWhole(Context& ctx, const Rect& rect,
                           const std::function<void(Context&)>& drawing) {
  usedIn_ = gFrameNow;
  std::string place;
  int box[4] = {};
  uint32_t* pixels = nullptr;
  int stride = 0;
  // The next frame at this place keeps its pixels.
  if (locate(ctx, rect, &place, box, &pixels, &stride)) {
    lastPlace_ = std::move(place);
  } else {
    lastPlace_.clear();
  }
  if (haveKept_ || !after_.empty()) forget();
  drawing(ctx);
  last_ = Outcome::Drawn;
}

void PixelCache::verify(Context& ctx, int x, int y, int w, int h,
                        const std::function<void(Context&)>& drawing,
                        const std::vector<uint32_t>& made) {
  uint32_t* pixels = nullptr;
  int stride = 0;
  if (!ctx.devicePixels(x, y, w, h, &pixels, &stride)) return;
  // The surface under the view was the kept background (that is what let the cache work).
  before_.put(pixels, stride, w, h);
  ctx.pixelsChanged(x, y, w, h);
  {
    DrawnTextCollector swallowed;  // the frame told of its texts already
    StateSaver saver(ctx);
    ctx.clipToDevicePixels(x, y, w, h);
    drawing(ctx);
  }
  if (!ctx.devicePixels(x, y, w, h, &pixels, &stride)) return;
  for (int row = 0; row < h; ++row) {
    const uint32_t* whole = pixels + static_cast<size_t>(row) * stride;
    const uint32_t* ours = made.data() + static_cast<size_t>(row) * w;
    for (int i = 0; i < w; ++i) {
      if (whole[i] == ours[i]) continue;
      long count = 0;
      for (int r = row; r < h; ++r)
        for (int k = 0; k < w; ++k)
          count +=
              pixels[static_cast<size_t>(r) * stride + k] != made[static_cast<size_t>(r) * w + k];
      ++differing;
      foundation::logError(
          "PixelCache: %s frame differs from the whole drawing at device pixel (%d, %d): "
          "%08x instead of %08x, %ld pixels",
          last_ == Outcome::Reused ? "kept" : "patched", x + i, y + row, ours[i], whole[i], count);
      row = h;
      break;
    }
  }
  // The frame shows what the cache made, as it would without the check.
  CopyRows(pixels, stride, made.data(), w, w, h);
  ctx.pixelsChanged(x, y, w, h);
}

PixelCache::Outcome PixelCache::draw(Context& ctx, const Rect& rect, const std::string& key,
                                     const std::function<void(Context&)>& drawing) {
  int box[4] = {};
  uint32_t* pixels = nullptr;
  int stride = 0;
  std::string place;
  if (!locate(ctx, rect, &place, box, &pixels, &stride)) {
    // Nothing of it on the surface (clipped away: out of sight), or no pixels to keep: drawn
    // straight, and what was kept goes after the frame (frameShown).
    haveKept_ = false;
    lastPlace_.clear();
    drawing(ctx);
    return last_ = Outcome::Drawn;
  }
  usedIn_ = gFrameNow;
  const int x = box[0], y = box[1], w = box[2], h = box[3];

  const bool samePlace = haveKept_ && place == place_ && before_.sameAs(pixels, stride, w, h);
  if (samePlace && key == key_) {
    heavy_ = 0;
    CopyRows(pixels, stride, after_.data(), w, w, h);
    ctx.pixelsChanged(x, y, w, h);
    for (const DrawnText& text : kept_.shownTexts()) DrawnTextCollector::note(text);
    last_ = Outcome::Reused;
    if (verifying()) verify(ctx, x, y, w, h, drawing, after_);
    return last_;
  }
  // Pixels are kept once the view is drawn twice in a row at the same place.
  bool keep = place == lastPlace_;
  lastPlace_ = place;
  if (!keep && !samePlace) {
    // Moved (the screen scrolls under the view): the frame can be neither patched nor kept,
    // so it is drawn straight, without a recording.
    if (haveKept_ || !after_.empty()) forget();
    lastKey_ = key;
    drawing(ctx);
    return last_ = Outcome::Drawn;
  }
  // A picture shown twice in a row has stopped changing: it is kept again at once.
  const bool repeated = key == lastKey_;
  lastKey_ = key;
  if (repeated) skip_ = 0;
  if (skip_ > 0) {
    // Frames that change nearly everything (a scroll) are drawn straight: recording them and
    // keeping their pixels would only add to their cost.
    --skip_;
    haveKept_ = false;
    drawing(ctx);
    return last_ = Outcome::Drawn;
  }
  const PixelBox limit{x, y, x + w, y + h};
  {
    StateSaver saver(ctx);
    ctx.clipToDevicePixels(x, y, w, h);
    DisplayListRecorder recorder(ctx, fresh_, limit);
    drawing(recorder);
  }
  bool patch = samePlace && fresh_.comparable() && kept_.comparable();
  if (patch) {
    tiles_.reset(limit);
    fresh_.markChanges(kept_, tiles_);
    // Mostly changed: drawing whole costs no more. After such frames, the next ones are drawn
    // straight, 1, 3, then 7 of them, until a frame changes less again.
    patch = tiles_.share() < 0.5;
    heavy_ = patch ? 0 : std::min(heavy_ + 1, 3);
    skip_ = (1 << heavy_) - 1;
    keep = keep && skip_ == 0;
  }
  if (!patch && keep) before_.take(pixels, stride, w, h);
  {
    StateSaver saver(ctx);
    ctx.clipToDevicePixels(x, y, w, h);
    fresh_.replay(ctx, patch ? &tiles_ : nullptr, patch ? &kept_ : nullptr);
  }
  for (const DrawnText& text : fresh_.shownTexts()) DrawnTextCollector::note(text);
  if (!keep || !ctx.devicePixels(x, y, w, h, &pixels, &stride)) {
    haveKept_ = false;
    return last_ = Outcome::Drawn;
  }
  if (patch) {
    // The changed tiles are new; everything else is the kept picture.
    for (int r = 0; r < tiles_.rows(); ++r) {
      const int top = r * DirtyTiles::kTileHeight;
      const int rows = std::min(DirtyTiles::kTileHeight, h - top);
      for (int c = 0; c < tiles_.columns();) {
        const bool changed = tiles_.at(c, r);
        int end = c + 1;
        while (end < tiles_.columns() && tiles_.at(end, r) == changed) ++end;
        const int left = c * DirtyTiles::kTileWidth;
        const int cols = std::min(end * DirtyTiles::kTileWidth, w) - left;
        uint32_t* surface = pixels + static_cast<size_t>(top) * stride + left;
        uint32_t* kept = after_.data() + static_cast<size_t>(top) * w + left;
        if (changed) {
          CopyRows(kept, w, surface, stride, cols, rows);
        } else {
          CopyRows(surface, stride, kept, w, cols, rows);
        }
        c = end;
      }
    }
    ctx.pixelsChanged(x, y, w, h);
    last_ = Outcome::Patched;
    if (verifying()) verify(ctx, x, y, w, h, drawing, after_);
  } else {
    after_.resize(static_cast<size_t>(w) * h);
    CopyRows(after_.data(), w, pixels, stride, w, h);
    last_ = Outcome::Drawn;
  }
  key_ = key;
  place_ = std::move(place);
  std::copy(box, box + 4, keptBox_);
  std::swap(kept_, fresh_);
  haveKept_ = true;
  return last_;
}

PixelCache::Outcome PixelCache::drawWithOverlay(Context& ctx, const Rect& rect,
                                                const std::string& key,
                                                const std::function<void(Context&)>& drawing,
                                                const std::string& overlayKey,
                                                const std::function<void(Context&)>& overlay) {
  int box[4] = {};
  uint32_t* pixels = nullptr;
  int stride = 0;
  std::string place;
  if (haveComposite_ && haveKept_ && key == key_ && overlayKey == overlayKey_ &&
      locate(ctx, rect, &place, box, &pixels, &stride) && place == place_ &&
      before_.sameAs(pixels, stride, box[2], box[3])) {
    const int x = box[0], y = box[1], w = box[2], h = box[3];
    usedIn_ = gFrameNow;
    heavy_ = 0;
    putComposite(pixels, stride, w, h);
    ctx.pixelsChanged(x, y, w, h);
    for (const DrawnText& text : kept_.shownTexts()) DrawnTextCollector::note(text);
    last_ = Outcome::Reused;
    if (verifying()) {
      std::vector<uint32_t> made(static_cast<size_t>(w) * h);
      putComposite(made.data(), w, w, h);
      verify(
          ctx, x, y, w, h,
          [&](Context& c) {
            drawing(c);
            StateSaver saver(c);
            c.clipToDevicePixels(x, y, w, h);
            overlay(c);
          },
          made);
    }
    return last_;
  }
  haveComposite_ = false;
  const Outcome outcome = draw(ctx, rect, key, drawing);
  // Within the picture's box, as a kept frame covers it.
  const bool located = locate(ctx, rect, &place, box, &pixels, &stride);
  {
    StateSaver saver(ctx);
    if (located) ctx.clipToDevicePixels(box[0], box[1], box[2], box[3]);
    overlay(ctx);
  }
  // The picture is kept where it was drawn: so is the frame with its overlay.
  if (located && haveKept_ && key == key_ && place == place_ &&
      ctx.devicePixels(box[0], box[1], box[2], box[3], &pixels, &stride)) {
    const int w = box[2], h = box[3];
    composite_.keep(pixels, stride, after_.data(), w, h);
    overlayKey_ = overlayKey;
    haveComposite_ = true;
  }
  last_ = outcome;
  return outcome;
}

void PixelChanges::keep(const uint32_t* from, int stride, const uint32_t* base, int w, int h) {
  spans_.assign(static_cast<size_t>(h) * 2, 0);
  size_t changed = 0;
  for (int row = 0; row < h; ++row) {
    const uint32_t* p = from + static_cast<size_t>(row) * stride;
    const uint32_t* under = base + static_cast<size_t>(row) * w;
    int begin = 0, end = w;
    while (begin < w && p[begin] == under[begin]) ++begin;
    if (begin == w) continue;
    while (p[end - 1] == under[end - 1]) --end;
    spans_[static_cast<size_t>(row) * 2] = static_cast<uint32_t>(begin);
    spans_[static_cast<size_t>(row) * 2 + 1] = static_cast<uint32_t>(end);
    changed += static_cast<size_t>(end - begin);
  }
  // Made at its size (a buffer grown for bigger changes gives back what it no longer needs).
  if (pixels_.capacity() < changed || pixels_.capacity() > changed + changed / 2) {
    std::vector<uint32_t>().swap(pixels_);
    pixels_.reserve(changed);
  }
  pixels_.clear();
  for (int row = 0; row < h; ++row) {
    const uint32_t begin = spans_[static_cast<size_t>(row) * 2];
    const uint32_t end = spans_[static_cast<size_t>(row) * 2 + 1];
    const uint32_t* p = from + static_cast<size_t>(row) * stride;
    pixels_.insert(pixels_.end(), p + begin, p + end);
  }
}

void PixelChanges::put(uint32_t* to, int stride, int h) const {
  const uint32_t* changed = pixels_.data();
  for (int row = 0; row < h && static_cast<size_t>(row) * 2 < spans_.size(); ++row) {
    const uint32_t begin = spans_[static_cast<size_t>(row) * 2];
    const uint32_t end = spans_[static_cast<size_t>(row) * 2 + 1];
    if (end <= begin) continue;
    std::memcpy(to + static_cast<size_t>(row) * stride + begin, changed,
                (end - begin) * sizeof(uint32_t));
    changed += end - begin;
  }
}

void PixelChanges::clear() {
  std::vector<uint32_t>().swap(pixels_);
  std::vector<uint32_t>().swap(spans_);
}

size_t PixelChanges::bytes() const {
  return (pixels_.capacity() + spans_.capacity()) * sizeof(uint32_t);
}

const uint32_t* PixelCache::keptPictureAt(const int box[4]) const {
  if (!haveKept_ || !std::equal(box, box + 4, keptBox_) ||
      after_.size() != static_cast<size_t>(box[2]) * static_cast<size_t>(box[3]))
    return nullptr;
  return after_.data();
}

void PixelCache::putComposite(uint32_t* to, int stride, int w, int h) const {
  CopyRows(to, stride, after_.data(), w, w, h);
  composite_.put(to, stride, h);
}

}  // namespace gfx
