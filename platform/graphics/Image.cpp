/*
 * Images share one reference-counted Rep that owns a Cairo image surface in ARGB32, its scale in
 * pixels per point, and a name. PNG bytes, files and straight ARGB arrays are all decoded into a
 * surface and passed to fromCairoSurface, which takes its own reference and converts the format;
 * filled, scaled and cropped draw into an ImageContext instead. Named images are cached per bundle
 * directory in a mutex-guarded map, misses included. Stretching only copies the handle and sets
 * caps, while pixel reads unpremultiply the stored premultiplied values and the opacity check is
 * computed once and kept in an atomic.
 */
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/CairoContext.h"

namespace gfx {

// Shared by every copy of an Image, so copies never duplicate pixels; the surface reference is
// released when the last copy goes.
struct Image::Rep {
  cairo_surface_t* surface = nullptr;
  double scale = 1;
  std::string name;
  // isOpaque's answer once known: -1 unknown, 0 no, 1 yes.
  mutable std::atomic<int> opaque{-1};
  // Drops the single reference this Rep holds, taken in fromCairoSurface or handed back by toArgb.
  ~Rep() {
    if (surface) cairo_surface_destroy(surface);
  }
};

namespace {

// A cursor over the caller's PNG bytes; pos advances as Cairo pulls chunks through readChunk.
struct ReadState {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* st = static_cast<ReadState*>(closure);
  // Comparing what remains, rather than pos + length, cannot overflow; with size 100 and pos 96, a
  // request for 8 bytes fails the whole decode.
  if (st->size - st->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, st->data + st->pos, length);
  st->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo hands back RGB24 or A8 for some PNGs; everything else here assumes ARGB32.
cairo_surface_t* toArgb(cairo_surface_t* s) {
  // Consumes the caller's reference to s: it returns s itself when it is already ARGB32, otherwise
  // it paints s into a new surface and destroys s.
  if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

// An empty file still succeeds with no bytes; fromPngData then rejects it.
bool readFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool fileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

std::mutex g_cacheMutex;
// Keyed by bundle directory, a newline, then the name; std::less<> allows lookups without building
// a key string. Each stored Image keeps its Rep alive.
std::map<std::string, Image, std::less<>> g_named;

// Alpha 0 yields 0 for the whole pixel. Otherwise each channel becomes v*255/a, rounded and
// clamped; with a=128 and v=64, (16320+64)/128 gives 128.
uint32_t unpremultiply(uint32_t px) {
  uint32_t a = px >> 24;
  if (a == 0) return 0;
  if (a == 255) return px;
  auto ch = [&](int shift) {
    uint32_t v = (px >> shift) & 0xff;
    return std::min<uint32_t>(255, (v * 255 + a / 2) / a);
  };
  return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Rounds v*a/255; with a=128 and v=255, 32767/255 gives 128.
uint32_t premultiply(uint32_t px) {
  uint32_t a = px >> 24;
  auto ch = [&](int shift) {
    uint32_t v = (px >> shift) & 0xff;
    return (v * a + 127) / 255;
  };
  return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

}  // namespace

// Null, failed or non-image surfaces give an empty Image. A scale that is not above zero, NaN
// included, becomes 1.
Image Image::fromCairoSurface(cairo_surface_t* surface, double scale, std::string name) {
  Image img;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
    return img;
  // The extra reference is what toArgb may destroy, so the caller still owns and releases its own.
  cairo_surface_reference(surface);
  cairo_surface_flush(surface);
  auto rep = std::make_shared<Rep>();
  rep->surface = toArgb(surface);
  rep->scale = scale > 0 ? scale : 1;
  rep->name = std::move(name);
  img.rep_ = std::move(rep);
  return img;
}

Image Image::fromPngData(const void* data, size_t size, double scale) {
  // Anything shorter than a PNG's 8-byte signature cannot decode.
  if (!data || size < 8) return Image();
  ReadState st{static_cast<const uint8_t*>(data), size, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readChunk, &st);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return Image();
  }
  Image img = fromCairoSurface(s, scale);
  // fromCairoSurface holds its own reference, so the decoder's reference is dropped here either
  // way.
  cairo_surface_destroy(s);
  return img;
}

Image Image::fromFile(const std::string& path, double scale) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, &bytes)) {
    foundation::logError("Image: cannot read \"%s\"", path.c_str());
    return Image();
  }
  Image img = fromPngData(bytes.data(), bytes.size(), scale);
  if (img.isEmpty()) {
    foundation::logError("Image: \"%s\" is not a readable PNG", path.c_str());
    return img;
  }
  // The Rep was just created and is not yet shared, so renaming it to the path touches no other
  // Image.
  std::const_pointer_cast<Rep>(img.rep_)->name = path;
  return img;
}

// The lock is released while the file is read, so two threads may load the same name. emplace
// keeps whichever entry arrived first, though each caller returns its own load.
Image Image::named(std::string_view name) {
  if (name.empty()) return Image();
  // Kept by the bundle it was read from: a name missing from one bundle may be in another.
  std::string key = foundation::bundleDir();
  key += '\n';
  key += name;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_named.find(key);
    if (it != g_named.end()) return it->second;
  }
  std::string file(name);
  std::string base = file;
  size_t slash = file.find_last_of('/');
  size_t dot = file.find_last_of('.');
  // A dot counts as an extension only after the last slash, so "icons.v2/arrow" becomes
  // "icons.v2/arrow.png".
  bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExt)
    base = file.substr(0, dot);
  else
    file += ".png";
  std::string path = foundation::bundlePath(file);
  double scale = 1;
  if (!fileExists(path)) {
    std::string twice = foundation::bundlePath(base + "@2x" + (hasExt ? file.substr(dot) : ".png"));
    if (fileExists(twice)) {
      path = twice;
      scale = 2;
    }
  }
  Image img;
  std::vector<uint8_t> bytes;
  if (!readFile(path, &bytes)) {
    foundation::logError("Image: no image named \"%s\" in the bundle", std::string(name).c_str());
  } else {
    img = fromPngData(bytes.data(), bytes.size(), scale);
    if (img.isEmpty())
      foundation::logError("Image: \"%s\" is not a readable PNG", path.c_str());
    else
      std::const_pointer_cast<Rep>(img.rep_)->name = std::string(name);
  }
  // Missing images are cached too, so a screen redrawing with a missing name logs once.
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_named.emplace(std::move(key), img);
  return img;
}

void Image::clearNamedCache() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_named.clear();
}

size_t Image::namedCacheCount() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  return g_named.size();
}

// A use count of 1 means only the cache holds the Rep. Cached misses have no Rep and stay.
void Image::forgetUnusedNamed() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  std::erase_if(g_named, [](const auto& entry) {
    return entry.second.rep_ && entry.second.rep_.use_count() == 1;
  });
}

// Takes straight, not premultiplied, ARGB in row-major order; elements beyond w*h are ignored.
Image Image::fromArgb(int w, int h, const std::vector<uint32_t>& argb, double scale) {
  if (w <= 0 || h <= 0 || argb.size() < static_cast<size_t>(w) * static_cast<size_t>(h))
    return Image();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return Image();
  }
  // The surface is flushed before its memory is written directly; mark_dirty afterwards tells
  // Cairo the pixels changed.
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) row[x] = premultiply(argb[static_cast<size_t>(y) * w + x]);
  }
  cairo_surface_mark_dirty(s);
  Image img = fromCairoSurface(s, scale);
  cairo_surface_destroy(s);
  return img;
}

Image Image::filled(Size size, const Color& color, double scale) {
  if (!(scale > 0)) scale = 1;
  // Rounds up to whole pixels, and the 1e-9 keeps floating error from adding a pixel. 10.2 points
  // at scale 2 gives 21 pixels, so the image measures 10.5 points.
  int w = static_cast<int>(std::ceil(size.width * scale - 1e-9));
  int h = static_cast<int>(std::ceil(size.height * scale - 1e-9));
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return Image();
  ImageContext ic(Size(w / scale, h / scale), scale);
  if (!color.isClear()) {
    ic.context().setFillColor(color);
    ic.context().fillRect(Rect(0, 0, w / scale, h / scale));
  }
  return ic.image();
}

// Points are pixels divided by scale.
Size Image::size() const {
  if (!rep_) return Size();
  return Size(pixelWidth() / rep_->scale, pixelHeight() / rep_->scale);
}
double Image::scale() const {
  return rep_ ? rep_->scale : 1;
}
int Image::pixelWidth() const {
  return rep_ ? cairo_image_surface_get_width(rep_->surface) : 0;
}
int Image::pixelHeight() const {
  return rep_ ? cairo_image_surface_get_height(rep_->surface) : 0;
}
const std::string& Image::name() const {
  static const std::string empty;
  return rep_ ? rep_->name : empty;
}

// Caps are clamped to the size. A nonzero cap leaves exactly one point to stretch: width 20 with
// left 5 gives right 14. A zero cap stretches that whole direction.
Image Image::stretchable(int leftCapWidth, int topCapHeight) const {
  if (isEmpty()) return *this;
  Size s = size();
  double left = std::clamp<double>(leftCapWidth, 0, s.width);
  double top = std::clamp<double>(topCapHeight, 0, s.height);
  // A zero cap stretches that direction whole; otherwise the one point after the cap stretches.
  double right = left > 0 ? std::max(0.0, s.width - left - 1) : 0;
  double bottom = top > 0 ? std::max(0.0, s.height - top - 1) : 0;
  Image img = *this;
  img.caps_ = EdgeInsets(top, left, bottom, right);
  img.stretchable_ = true;
  return img;
}

// Each far cap is limited to what its near cap leaves: width 10, left 8 and right 5 give right 2.
Image Image::resizable(const EdgeInsets& capInsets) const {
  if (isEmpty()) return *this;
  Size s = size();
  EdgeInsets c = capInsets;
  c.left = std::clamp(c.left, 0.0, s.width);
  c.right = std::clamp(c.right, 0.0, s.width - c.left);
  c.top = std::clamp(c.top, 0.0, s.height);
  c.bottom = std::clamp(c.bottom, 0.0, s.height - c.top);
  Image img = *this;
  img.caps_ = c;
  img.stretchable_ = true;
  return img;
}

// The source scale is kept, so the new pixel size is size times that scale.
Image Image::scaled(Size size) const {
  if (isEmpty() || size.isEmpty()) return Image();
  double sc = scale();
  ImageContext ic(size, sc);
  ic.context().drawImage(*this, Rect(Point(), size));
  Image out = ic.image();
  return out;
}

// The rect is clipped to the image first. The whole image is drawn offset by the rect's origin so
// that the rect lands at 0,0, and caps are dropped so the draw is not stretched.
Image Image::cropped(const Rect& rect) const {
  if (isEmpty()) return Image();
  Rect r = rect.intersection(Rect(Point(), size()));
  if (r.isNull() || r.isEmpty()) return Image();
  ImageContext ic(r.size, scale());
  Image plain = *this;
  plain.stretchable_ = false;
  ic.context().drawImage(plain, Rect(Point(-r.x(), -r.y()), size()));
  return ic.image();
}

// Coordinates outside the image read as 0.
uint32_t Image::pixelArgb(int x, int y) const {
  if (!rep_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
  const uint8_t* row = data() + static_cast<size_t>(y) * stride();
  uint32_t px;
  std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
  return unpremultiply(px);
}

// -1 means the sizes differ. Only two empty images, both 0 by 0, reach the 0 result.
long Image::differingPixels(const Image& other) const {
  if (pixelWidth() != other.pixelWidth() || pixelHeight() != other.pixelHeight()) return -1;
  if (!rep_ || !other.rep_) return 0;
  return DifferingPixels(data(), stride(), other.data(), other.stride(), pixelWidth(),
                         pixelHeight());
}

// Equal rows are skipped with one memcmp each, and strides may differ. Pixels count as different
// only when their unpremultiplied values differ.
long DifferingPixels(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int w, int h) {
  long diff = 0;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    const uint8_t* rowA = a + static_cast<size_t>(y) * strideA;
    const uint8_t* rowB = b + static_cast<size_t>(y) * strideB;
    if (std::memcmp(rowA, rowB, rowBytes) == 0) continue;
    for (int x = 0; x < w; ++x) {
      uint32_t pa, pb;
      std::memcpy(&pa, rowA + static_cast<size_t>(x) * 4, 4);
      std::memcpy(&pb, rowB + static_cast<size_t>(x) * 4, 4);
      // Premultiplied pixels that differ may still read the same (two transparent ones).
      diff += pa != pb && unpremultiply(pa) != unpremultiply(pb);
    }
  }
  return diff;
}

Color Image::pixel(int x, int y) const {
  return Color::fromArgb32(pixelArgb(x, y));
}

const uint8_t* Image::data() const {
  return rep_ ? cairo_image_surface_get_data(rep_->surface) : nullptr;
}
int Image::stride() const {
  return rep_ ? cairo_image_surface_get_stride(rep_->surface) : 0;
}

// Concurrent first calls may both scan; they store the same answer.
bool Image::isOpaque() const {
  if (!rep_) return false;
  int known = rep_->opaque.load();
  if (known >= 0) return known == 1;
  bool opaque = true;
  cairo_surface_t* surface = rep_->surface;
  // ARGB32 is opaque only when every alpha byte is 255. RGB24 always counts as opaque, and any
  // other format never does.
  if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
    // Flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const int w = pixelWidth(), h = pixelHeight();
    for (int y = 0; y < h && opaque; ++y) {
      const uint8_t* row = data() + static_cast<size_t>(y) * stride();
      for (int x = 0; x < w; ++x) {
        uint32_t px;
        std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
        if ((px >> 24) != 0xFF) {
          opaque = false;
          break;
        }
      }
    }
  } else if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) {
    opaque = false;
  }
  rep_->opaque.store(opaque ? 1 : 0);
  return opaque;
}

cairo_surface_t* Image::cairoSurface() const {
  return rep_ ? rep_->surface : nullptr;
}

// An empty vector means no image or a failed encode; writeChunk appends each encoded chunk.
std::vector<uint8_t> Image::pngData() const {
  std::vector<uint8_t> out;
  if (!rep_) return out;
  if (cairo_surface_write_to_png_stream(rep_->surface, writeChunk, &out) != CAIRO_STATUS_SUCCESS)
    out.clear();
  return out;
}

bool Image::writePng(const std::string& path) const {
  if (!rep_) {
    foundation::logError("Image: nothing to write to \"%s\"", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes = pngData();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out || bytes.empty()) {
    foundation::logError("Image: cannot write \"%s\"", path.c_str());
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Reports whether the stream survived the write.
  return static_cast<bool>(out);
}

}  // namespace gfx
