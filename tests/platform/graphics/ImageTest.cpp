#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "tests/platform/graphics/PixelTestSupport.h"

namespace gfx {
namespace {

using namespace gfx::testing;

// A 5 x 5 picture for nine-slice tests: red corners, green edges, a blue centre.
Image ninePatch() {
  std::vector<uint32_t> px(25);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      bool edgeX = x != 2, edgeY = y != 2;
      px[y * 5 + x] = edgeX && edgeY ? kRed : (edgeX || edgeY ? kGreen : kBlue);
    }
  return Image::fromArgb(5, 5, px);
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: ctest runs the tests of this program in parallel processes.
    bundle_ = VERDAN_BINARY_DIR;
    bundle_ += "/graphics-test-bundle/";
    bundle_ += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(bundle_);
    std::filesystem::create_directories(bundle_);
    previous_ = foundation::bundleDir();
    foundation::setBundleDir(bundle_);
    Image::clearNamedCache();
    foundation::setLogSink([this](foundation::LogLevel level, const std::string& line) {
      if (level == foundation::LogLevel::Error) errors_.push_back(line);
    });
  }
  void TearDown() override {
    foundation::setLogSink(nullptr);
    foundation::setBundleDir(previous_);
    Image::clearNamedCache();
  }

  std::string bundle_, previous_;
  std::vector<std::string> errors_;
};

TEST_F(ImageTest, NamedImagesLoadFromTheBundleWithNonAsciiNames) {
  Image src = Image::fromArgb(3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, 0x80ff0000});
  ASSERT_TRUE(src.writePng(bundle_ + "/标题栏.png"));
  Image a = Image::named("标题栏.png");
  ASSERT_FALSE(a.isEmpty());
  EXPECT_EQ(a.size(), Size(3, 2));
  EXPECT_EQ(a.name(), "标题栏.png");
  EXPECT_EQ(a.pixelArgb(2, 0), kBlue);
  EXPECT_EQ(a.pixelArgb(2, 1), 0x80ff0000u);  // straight alpha survives the round trip
  // Without the extension, and cached (same pixels shared).
  Image b = Image::named("标题栏");
  EXPECT_EQ(b.pixelArgb(0, 0), kRed);
  EXPECT_EQ(Image::named("标题栏.png"), a);
  EXPECT_TRUE(errors_.empty());
}

// Forgetting the unused names keeps what a view still holds (the very same pixels) and a
// missing name (no second error line); what nobody holds is read again when asked.
TEST_F(ImageTest, ForgettingUnusedNamesKeepsHeldImagesAndMisses) {
  ASSERT_TRUE(Image::fromArgb(1, 1, {kRed}).writePng(bundle_ + "/held.png"));
  ASSERT_TRUE(Image::fromArgb(1, 1, {kGreen}).writePng(bundle_ + "/dropped.png"));
  Image held = Image::named("held.png");
  ASSERT_FALSE(Image::named("dropped.png").isEmpty());
  EXPECT_TRUE(Image::named("missing.png").isEmpty());
  ASSERT_EQ(errors_.size(), 1u);
  ASSERT_EQ(Image::namedCacheCount(), 3u);

  Image::forgetUnusedNamed();
  EXPECT_EQ(Image::namedCacheCount(), 2u);
  EXPECT_EQ(Image::named("held.png"), held);
  EXPECT_TRUE(Image::named("missing.png").isEmpty());
  EXPECT_EQ(errors_.size(), 1u);
  // Read again from the bundle: the file of the same name now holds other pixels.
  ASSERT_TRUE(Image::fromArgb(1, 1, {kBlue}).writePng(bundle_ + "/dropped.png"));
  EXPECT_EQ(Image::named("dropped.png").pixelArgb(0, 0), kBlue);
  EXPECT_EQ(Image::namedCacheCount(), 3u);
}

// A name missed in one bundle is still read from another one set later (a miss is kept only for
// the bundle it was missed in).
TEST_F(ImageTest, AMissInOneBundleIsNoMissInAnother) {
  const std::string other = bundle_ + "-other";
  std::filesystem::create_directories(other);
  ASSERT_TRUE(Image::fromArgb(1, 1, {kRed}).writePng(other + "/dot.png"));
  EXPECT_TRUE(Image::named("dot.png").isEmpty());
  foundation::setBundleDir(other);
  EXPECT_FALSE(Image::named("dot.png").isEmpty());
  foundation::setBundleDir(bundle_);
  EXPECT_TRUE(Image::named("dot.png").isEmpty());
  std::filesystem::remove_all(other);
}

TEST_F(ImageTest, DoubleDensityFileServesThePlainName) {
  ASSERT_TRUE(
      Image::fromArgb(4, 2, std::vector<uint32_t>(8, kRed)).writePng(bundle_ + "/btn@2x.png"));
  Image img = Image::named("btn.png");
  ASSERT_FALSE(img.isEmpty());
  EXPECT_EQ(img.scale(), 2);
  EXPECT_EQ(img.size(), Size(2, 1));
  EXPECT_EQ(img.pixelWidth(), 4);
}

TEST_F(ImageTest, MissingOrBrokenImagesAreEmptyAndLoggedOnce) {
  Image missing = Image::named("nothing-here.png");
  EXPECT_TRUE(missing.isEmpty());
  EXPECT_EQ(missing.size(), Size());
  Image::named("nothing-here.png");  // cached: no second line
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].rfind("!!!!!!!", 0), 0u);
  EXPECT_NE(errors_[0].find("nothing-here.png"), std::string::npos);

  std::ofstream(bundle_ + "/broken.png") << "not a png at all";
  EXPECT_TRUE(Image::named("broken.png").isEmpty());
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(Image::fromPngData("\x89PNG", 4).isEmpty());
  EXPECT_TRUE(Image::fromPngData(nullptr, 0).isEmpty());
  // Empty images are harmless everywhere.
  Image empty;
  EXPECT_EQ(empty.pixelArgb(0, 0), 0u);
  EXPECT_TRUE(empty.stretchable(2, 2).isEmpty());
  EXPECT_TRUE(empty.scaled(Size(4, 4)).isEmpty());
  EXPECT_TRUE(empty.pngData().empty());
  EXPECT_FALSE(empty.writePng(bundle_ + "/x.png"));
}

TEST_F(ImageTest, PngBytesRoundTrip) {
  Image src = ninePatch();
  std::vector<uint8_t> png = src.pngData();
  ASSERT_FALSE(png.empty());
  Image back = Image::fromPngData(png.data(), png.size());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.pixelArgb(x, y), src.pixelArgb(x, y));
  EXPECT_EQ(src.pixelArgb(-1, 0), 0u);
  EXPECT_EQ(src.pixelArgb(5, 0), 0u);
}

TEST_F(ImageTest, NineSliceKeepsCapsAndStretchesTheMiddle) {
  Image nine = ninePatch().stretchable(2, 2);
  EXPECT_TRUE(nine.isStretchable());
  EXPECT_EQ(nine.capInsets(), EdgeInsets(2, 2, 2, 2));
  Image img = render(Size(12, 8), [&](Context& c) { c.drawImage(nine, Rect(0, 0, 12, 8)); });
  // Caps stay 2 pixels, the 1-pixel middle stretches.
  for (int x : {0, 1, 10, 11}) {
    EXPECT_EQ(img.pixelArgb(x, 0), kRed) << x;
    EXPECT_EQ(img.pixelArgb(x, 4), kGreen) << x;
  }
  for (int x = 2; x < 10; ++x) {
    EXPECT_EQ(img.pixelArgb(x, 1), kGreen) << x;
    EXPECT_EQ(img.pixelArgb(x, 4), kBlue) << x;
  }
  EXPECT_EQ(img.pixelArgb(11, 7), kRed);

  // Plain stretching scales everything.
  Image plain =
      render(Size(15, 15), [&](Context& c) { c.drawImage(ninePatch(), Rect(0, 0, 15, 15)); });
  EXPECT_EQ(plain.pixelArgb(7, 7), kBlue);
  EXPECT_EQ(plain.pixelArgb(0, 0), kRed);
  EXPECT_EQ(plain.pixelArgb(4, 4), kRed);  // the caps grew

  // Caps of zero stretch the whole image in that direction.
  Image bar = Image::fromArgb(1, 3, {kRed, kGreen, kBlue}).stretchable(0, 0);
  Image wide = render(Size(4, 3), [&](Context& c) { c.drawImage(bar, Rect(0, 0, 4, 3)); });
  EXPECT_EQ(mask(wide, kGreen), "????\n####\n????\n");
}

TEST_F(ImageTest, DrawAtNaturalSizeScaleCropAndTile) {
  Image src = ninePatch();
  Image at = render(Size(7, 7), [&](Context& c) { c.drawImage(src, Point(1, 2)); });
  EXPECT_EQ(at.pixelArgb(1, 2), kRed);
  EXPECT_EQ(at.pixelArgb(3, 4), kBlue);
  EXPECT_EQ(at.pixelArgb(0, 0), kClear);

  Image big = src.stretchable(2, 2).scaled(Size(9, 5));
  EXPECT_EQ(big.size(), Size(9, 5));
  EXPECT_EQ(big.pixelArgb(4, 2), kBlue);
  EXPECT_EQ(big.pixelArgb(8, 4), kRed);

  Image part = src.cropped(Rect(2, 2, 3, 1));
  EXPECT_EQ(part.size(), Size(3, 1));
  EXPECT_EQ(part.pixelArgb(0, 0), kBlue);
  EXPECT_EQ(part.pixelArgb(1, 0), kGreen);
  EXPECT_TRUE(src.cropped(Rect(10, 10, 2, 2)).isEmpty());

  Image tile = Image::fromArgb(2, 1, {kRed, kBlue});
  Image tiled = render(Size(5, 2), [&](Context& c) { c.drawTiledImage(tile, Rect(1, 0, 4, 2)); });
  EXPECT_EQ(mask(tiled, kRed), ".#?#?\n.#?#?\n");
  EXPECT_EQ(tiled.pixelArgb(2, 0), kBlue);
}

TEST_F(ImageTest, FilledAndPixelAccessors) {
  Image img = Image::filled(Size(2, 3), Color(0, 0, 1, 0.5));
  EXPECT_EQ(img.size(), Size(2, 3));
  EXPECT_EQ(img.pixelArgb(1, 2), 0x800000ffu);
  Color c = img.pixel(0, 0);
  EXPECT_NEAR(c.b(), 1.0, 1e-9);
  EXPECT_NEAR(c.a(), 128 / 255.0, 1e-9);
  ASSERT_NE(img.data(), nullptr);
  EXPECT_GE(img.stride(), 8);
  EXPECT_TRUE(Image::filled(Size(0, 3)).isEmpty());
  EXPECT_TRUE(Image::fromArgb(2, 2, {kRed}).isEmpty());  // too few pixels
}

}  // namespace
}  // namespace gfx

// Two pictures compared as they read: a changed pixel anywhere counts once, transparent pixels
// whatever colour bytes they hold read the same, and pictures of other sizes never compare equal.
TEST(ImageComparison, CountsThePixelsThatReadDifferently) {
  const int w = 7, h = 3, stride = w * 4 + 4;  // rows with padding that never counts
  std::vector<uint8_t> a(static_cast<size_t>(stride) * h, 0x11), b = a;
  auto put = [&](std::vector<uint8_t>& bytes, int x, int y, uint32_t px) {
    std::memcpy(bytes.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &px, 4);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(a, x, y, 0xff204060), put(b, x, y, 0xff204060);
  b[static_cast<size_t>(stride) - 1] = 0x99;  // padding
  EXPECT_EQ(gfx::DifferingPixels(a.data(), stride, b.data(), stride, w, h), 0);
  put(b, 6, 2, 0xff204061);
  put(b, 0, 0, 0x80102030);
  EXPECT_EQ(gfx::DifferingPixels(a.data(), stride, b.data(), stride, w, h), 2);
  put(a, 3, 1, 0x00000000);
  put(b, 3, 1, 0x00ff00ff);  // transparent both
  EXPECT_EQ(gfx::DifferingPixels(a.data(), stride, b.data(), stride, w, h), 2);

  gfx::ImageContext one(gfx::Size(4, 3), 2), two(gfx::Size(4, 3), 2), other(gfx::Size(3, 4), 2);
  one.context().setFillColor(gfx::Color(0.2, 0.4, 0.6));
  one.context().fillRect(gfx::Rect(0, 0, 4, 3));
  two.context().setFillColor(gfx::Color(0.2, 0.4, 0.6));
  two.context().fillRect(gfx::Rect(0, 0, 4, 3));
  EXPECT_EQ(one.differingPixels(two), 0);
  EXPECT_EQ(one.image().differingPixels(two.image()), 0);
  two.context().fillRect(gfx::Rect(0, 0, 1, 0.5));  // the same colour: still the same
  two.context().setFillColor(gfx::Color(1, 0, 0));
  two.context().fillRect(gfx::Rect(1, 1, 1, 1));  // 2 x 2 device pixels
  EXPECT_EQ(one.differingPixels(two), 4);
  EXPECT_EQ(one.image().differingPixels(two.image()), 4);
  EXPECT_EQ(one.differingPixels(other), -1);
  EXPECT_EQ(one.image().differingPixels(other.image()), -1);
}
