#include "platform/npapi/display_layer.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DisplayLayerTest, SublayersFollowTheirParentsSizeByTheirMask) {
  auto root = std::make_shared<ca::Layer>();
  root->frame = {0, 0, 100, 50};
  auto both = std::make_shared<ca::Layer>();
  both->frame = root->bounds();
  both->autoresizingMask = ca::kLayerWidthSizable | ca::kLayerHeightSizable;
  auto fixed = std::make_shared<ca::Layer>();
  fixed->frame = {5, 5, 10, 10};
  root->addSublayer(both);
  root->addSublayer(fixed);
  root->setFrame({0, 0, 300, 20});
  EXPECT_EQ(both->frame, (ca::Rect{0, 0, 300, 20}));
  EXPECT_EQ(fixed->frame, (ca::Rect{5, 5, 10, 10}));
  // Moving a layer takes it from its old parent.
  auto other = std::make_shared<ca::Layer>();
  other->addSublayer(both);
  EXPECT_EQ(root->sublayers().size(), 1u);
  EXPECT_EQ(both->superlayer(), other.get());
  both->removeFromSuperlayer();
  EXPECT_TRUE(other->sublayers().empty());
  both->removeFromSuperlayer();
  // A parent that goes first leaves no dangling link behind.
  other->addSublayer(both);
  other.reset();
  EXPECT_EQ(both->superlayer(), nullptr);
  both->removeFromSuperlayer();
}

TEST(DisplayLayerTest, TheLayerKeepsACopyOfTheLastEnqueuedPicture) {
  Bytes pixels = {1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8, 9, 9, 9, 9};  // 1×2, rows of 8 bytes
  av::PixelBuffer image;
  ASSERT_EQ(av::pixelBufferCreateWithBytes(1, 2, av::kPixelFormat32BGRA, pixels.data(), 8, image),
            0);
  av::VideoFormatDescription format;
  ASSERT_EQ(av::videoFormatDescriptionCreateForImageBuffer(image, format), 0);
  av::SampleBuffer sample;
  ASSERT_EQ(av::sampleBufferCreateForImageBuffer(image, true, format, sample), 0);
  EXPECT_FALSE(sample.timingValid);
  auto root = std::make_shared<ca::Layer>();
  auto display = std::make_shared<av::SampleBufferDisplayLayer>();
  root->addSublayer(display);
  EXPECT_EQ(root->displayedPicture(), nullptr);
  display->enqueue(sample);
  pixels.assign(pixels.size(), 0);  // the caller's memory may change afterwards
  const ca::Picture* shown = root->displayedPicture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->bgra, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

  // Bad buffers are refused.
  av::PixelBuffer bad;
  EXPECT_NE(av::pixelBufferCreateWithBytes(2, 2, av::kPixelFormat32BGRA, pixels.data(), 4, bad), 0);
  EXPECT_NE(av::pixelBufferCreateWithBytes(0, 2, av::kPixelFormat32BGRA, pixels.data(), 8, bad), 0);
  EXPECT_NE(av::pixelBufferCreateWithBytes(1, 1, 0x32767579, pixels.data(), 8, bad), 0);
  EXPECT_NE(av::pixelBufferCreateWithBytes(1, 1, av::kPixelFormat32BGRA, nullptr, 8, bad), 0);
  EXPECT_NE(av::sampleBufferCreateForImageBuffer(image, false, format, sample), 0);
}

TEST(DisplayLayerTest, TheTopmostSublayerCoversThoseBeneathIt) {
  const Bytes older = {1, 2, 3, 4}, newer = {5, 6, 7, 8};
  auto show = [](av::SampleBufferDisplayLayer& layer, const Bytes& pixels) {
    av::PixelBuffer image;
    av::VideoFormatDescription format;
    av::SampleBuffer sample;
    ASSERT_EQ(av::pixelBufferCreateWithBytes(1, 1, av::kPixelFormat32BGRA, pixels.data(), 4, image),
              0);
    ASSERT_EQ(av::videoFormatDescriptionCreateForImageBuffer(image, format), 0);
    ASSERT_EQ(av::sampleBufferCreateForImageBuffer(image, true, format, sample), 0);
    layer.enqueue(sample);
  };
  auto root = std::make_shared<ca::Layer>();
  root->frame = {0, 0, 10, 10};
  auto below = std::make_shared<av::SampleBufferDisplayLayer>();
  below->frame = root->bounds();
  below->backgroundColor = "kCGColorBlack";
  root->addSublayer(below);
  show(*below, older);
  // A clear layer without a picture on top lets the one below show.
  auto clear = std::make_shared<ca::Layer>();
  clear->frame = root->bounds();
  root->addSublayer(clear);
  ASSERT_TRUE(root->displayedPicture());
  EXPECT_EQ(root->displayedPicture()->bgra, older);
  // A black one added later covers it, until it shows a picture of its own.
  auto above = std::make_shared<av::SampleBufferDisplayLayer>();
  above->frame = root->bounds();
  above->backgroundColor = "kCGColorBlack";
  root->addSublayer(above);
  EXPECT_EQ(root->displayedPicture(), nullptr);
  show(*above, newer);
  ASSERT_TRUE(root->displayedPicture());
  EXPECT_EQ(root->displayedPicture()->bgra, newer);
  show(*below, newer);
  show(*below, older);
  EXPECT_EQ(root->displayedPicture()->bgra, newer);
}

}  // namespace
