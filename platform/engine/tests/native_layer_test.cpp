// The host's layers over a window: what a placement message may hold, where
// an anchored layer stands when the window's size changes, and the view that
// paints the layers above the page.
#include "platform/engine/native_layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <limits>

#include "platform/channels/standard_codec.h"
#include "platform/channels/testing/allocation_limit.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/window_input.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::NativeLayer;
using engine::NativeLayerMessage;

NativeLayer bottomLeft() {
  return NativeLayer{7, 1001, 10, 700, 46, 52, {"left", "bottom"}, 1280, 800};
}

EncodableMap placement() {
  return engine::encodeNativeLayer({bottomLeft(), false}).as<EncodableMap>();
}

EncodableMap with(EncodableMap map, const char* key, EncodableValue value) {
  map[EncodableValue(key)] = std::move(value);
  return map;
}

TEST(NativeLayerTest, ReadsOnlyWellFormedPlacements) {
  EXPECT_EQ(engine::decodeNativeLayer(placement()), (NativeLayerMessage{bottomLeft(), false}));
  const NativeLayerMessage removal{NativeLayer{7}, true};
  EXPECT_EQ(engine::decodeNativeLayer(engine::encodeNativeLayer(removal)), removal);
  // Whole numbers are numbers too.
  EXPECT_TRUE(engine::decodeNativeLayer(with(placement(), "left", int64_t{10})));
  // What the picture shows, as many names as it may have, each as long as it may be.
  NativeLayer named = bottomLeft();
  named.names = {"CastingWindowCasting", std::string(engine::kMaxNativeLayerNameBytes, 'n')};
  EXPECT_EQ(engine::decodeNativeLayer(engine::encodeNativeLayer({named, false})),
            (NativeLayerMessage{named, false}));
  named.names = std::vector<std::string>(engine::kMaxNativeLayerNames, "n");
  EXPECT_EQ(engine::decodeNativeLayer(engine::encodeNativeLayer({named, false})),
            (NativeLayerMessage{named, false}));
  EXPECT_FALSE(placement().contains(EncodableValue("names"))) << "no names, no member";

  const std::vector<std::pair<const char*, EncodableValue>> bad = {
      {"no map", EncodableValue("layer")},
      {"text id", with(placement(), "id", "7")},
      {"no texture",
       [] {
         EncodableMap m = placement();
         m.erase(EncodableValue("textureId"));
         return EncodableValue(m);
       }()},
      {"infinite left", with(placement(), "left", std::numeric_limits<double>::infinity())},
      {"negative width", with(placement(), "width", -1.0)},
      {"huge height", with(placement(), "height", double(engine::kMaxTextureSide + 1))},
      {"unknown edge", with(placement(), "anchor", EncodableList{EncodableValue("middle")})},
      {"anchor no list", with(placement(), "anchor", "left")},
      {"remove false", EncodableMap{{"id", int64_t{7}}, {"remove", false}}},
      {"names no list", with(placement(), "names", "CastingWindowCasting")},
      {"name no text", with(placement(), "names", EncodableList{EncodableValue(int64_t{1})})},
      {"empty name", with(placement(), "names", EncodableList{EncodableValue("")})},
      {"long name",
       with(placement(), "names",
            EncodableList{EncodableValue(std::string(engine::kMaxNativeLayerNameBytes + 1, 'a'))})},
      {"too many names",
       with(placement(), "names",
            EncodableList(engine::kMaxNativeLayerNames + 1, EncodableValue("a")))},
  };
  for (const auto& [what, message] : bad) EXPECT_FALSE(engine::decodeNativeLayer(message)) << what;
}

TEST(NativeLayerTest, AnAnchoredLayerKeepsItsDistanceToThatEdge) {
  NativeLayer layer = bottomLeft();
  // 48 above the bottom of an 800 high view stays 48 above a 600 high one.
  EXPECT_EQ(engine::placeNativeLayer(layer, 1000, 600), (engine::LayerRect{10, 500, 46, 52}));
  layer.anchor = {"left", "top"};
  EXPECT_EQ(engine::placeNativeLayer(layer, 1000, 600), (engine::LayerRect{10, 700, 46, 52}));
  layer.anchor = {"right", "top"};
  EXPECT_EQ(engine::placeNativeLayer(layer, 1000, 600), (engine::LayerRect{-270, 700, 46, 52}));
  layer.anchor = {};
  EXPECT_EQ(engine::placeNativeLayer(layer, 1000, 600), (engine::LayerRect{10, 700, 46, 52}));
}

// A 200 x 100 window showing the host's layers, and the host's end of its link.
class NativeLayersViewTest : public ::testing::Test {
 protected:
  NativeLayersViewTest() : app_(argc_, argv_) {
    engine::TextureFrames::instance().clear();
    root.resize(200, 100);
    engine::showNativeLayers(link_.first(), root);
    root.show();
  }
  ~NativeLayersViewTest() override { engine::TextureFrames::instance().clear(); }

  void send(const char* channel, const EncodableValue& message) {
    const auto bytes = channels::StandardMessageCodec().encode(message);
    link_.second().send(channel, bytes.data(), bytes.size());
  }

  static inline int argc_ = 1;
  static inline char name_[] = "native_layer_test";
  static inline char* argv_[] = {name_};
  QApplication app_;
  channels::testing::LoopbackMessenger link_;
  // Last, so that it goes before the link and the application.
  QWidget root;
};

TEST_F(NativeLayersViewTest, TheHostsLayerIsDrawnAboveThePageUntilRemoved) {
  root.setStyleSheet(QStringLiteral("background: white"));
  // A page view made after the layers would otherwise cover them.
  auto* page = new QWidget(&root);
  page->setAutoFillBackground(true);
  page->setGeometry(root.rect());
  page->show();

  std::vector<uint8_t> red(4 * 4 * 4);
  for (size_t i = 0; i < red.size(); i += 4) {
    red[i + 2] = 255;  // BGRA
    red[i + 3] = 255;
  }
  send(engine::kTextureFrameChannel, EncodableMap{{"textureId", int64_t{1001}},
                                                  {"width", int64_t{4}},
                                                  {"height", int64_t{4}},
                                                  {"bgra", red}});
  // 20 wide, 10 high, 30 above the bottom of the 100 high window.
  send(engine::kNativeLayerChannel,
       engine::encodeNativeLayer(
           {NativeLayer{7, 1001, 50, 60, 20, 10, {"left", "bottom"}, 200, 100}, false}));
  QCoreApplication::processEvents();
  QImage shot = root.grab().toImage();
  EXPECT_EQ(shot.pixelColor(60, 65), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(40, 65), QColor(Qt::red));

  root.resize(200, 140);
  QCoreApplication::processEvents();
  shot = root.grab().toImage();
  EXPECT_EQ(shot.pixelColor(60, 105), QColor(Qt::red)) << "still 30 above the bottom";

  send(engine::kNativeLayerChannel, engine::encodeNativeLayer({NativeLayer{7}, true}));
  QCoreApplication::processEvents();
  EXPECT_NE(root.grab().toImage().pixelColor(60, 105), QColor(Qt::red));
}

// A placement whose decode runs out of memory is dropped like one that does not decode; the
// host still gets its reply.
TEST_F(NativeLayersViewTest, APlacementWhoseDecodeRunsOutOfMemoryIsDropped) {
  struct Capture : channels::BinaryMessenger {
    void send(const std::string&, const uint8_t*, size_t, channels::BinaryReply) const override {}
    void setMessageHandler(const std::string& channel,
                           channels::BinaryMessageHandler handler) override {
      if (channel == engine::kNativeLayerChannel) layers = std::move(handler);
    }
    channels::BinaryMessageHandler layers;
  } capture;
  engine::showNativeLayers(capture, root);
  ASSERT_TRUE(capture.layers);
  const auto bytes = channels::StandardMessageCodec().encode(
      with(placement(), "padding", std::string(1 << 20, 'p')));
  bool replied = false;
  {
    channels::testing::ScopedAllocationLimit limit(64 << 10);
    EXPECT_NO_THROW(capture.layers(bytes.data(), bytes.size(),
                                   [&replied](const uint8_t*, size_t) { replied = true; }));
    EXPECT_GE(limit.refused(), 1u);
  }
  EXPECT_TRUE(replied);
}

// The window holds a view of each name of a layer, over the layer, once the
// layer's picture is in, as the host's scripts wait for views by name.
TEST_F(NativeLayersViewTest, ALayersNamesAreViewsOnceItsPictureIsIn) {
  const auto shown = [this](const char* viewName) {
    const auto* view = root.findChild<QWidget*>(QString::fromLatin1(viewName));
    return view && view->isVisibleTo(&root) && view->width() > 0 && view->height() > 0;
  };
  NativeLayer layer{7, 1002, 50, 60, 20, 10, {"left", "bottom"}, 200, 100, {"Connecting"}};
  send(engine::kNativeLayerChannel, engine::encodeNativeLayer({layer, false}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown("Connecting")) << "placed, but no picture yet";

  send(engine::kTextureFrameChannel, EncodableMap{{"textureId", int64_t{1002}},
                                                  {"width", int64_t{4}},
                                                  {"height", int64_t{4}},
                                                  {"bgra", std::vector<uint8_t>(4 * 4 * 4, 255)}});
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown("Connecting"));
  const auto* view = root.findChild<QWidget*>(QStringLiteral("Connecting"));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->mapTo(&root, QPoint(0, 0)), QPoint(50, 60));
  EXPECT_EQ(view->size(), QSize(20, 10));

  // The next picture says what it shows; the last one's names go.
  layer.names = {"Casting", "ScreenAdded"};
  send(engine::kNativeLayerChannel, engine::encodeNativeLayer({layer, false}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(root.findChild<QWidget*>(QStringLiteral("Connecting")));
  EXPECT_TRUE(shown("Casting"));
  EXPECT_TRUE(shown("ScreenAdded"));

  root.resize(200, 140);
  QCoreApplication::processEvents();
  EXPECT_EQ(root.findChild<QWidget*>(QStringLiteral("Casting"))->mapTo(&root, QPoint(0, 0)),
            QPoint(50, 100))
      << "with the layer, 30 above the bottom";

  send(engine::kNativeLayerChannel, engine::encodeNativeLayer({NativeLayer{7}, true}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(root.findChild<QWidget*>(QStringLiteral("Casting"))) << "gone with the layer";
}

// The view a layer is drawn for waits (is pending, as the window's picture
// sees it) until the layer's first picture is in, whether that picture comes
// after the placement or before it (as the host sends an animation's first
// frame); a view of another layer waits on.
TEST_F(NativeLayersViewTest, TheViewALayerIsDrawnForWaitsForItsFirstPicture) {
  const auto viewOfLayer = [this](int64_t id) {
    auto* view = new QWidget(&root);
    view->setProperty(engine::kNativeLayerIdProperty, static_cast<qlonglong>(id));
    view->setProperty(engine::kLayoutPendingProperty, true);
    return view;
  };
  const auto pending = [](const QWidget* view) {
    return view->property(engine::kLayoutPendingProperty).toBool();
  };
  const auto frame = [this](int64_t texture) {
    send(engine::kTextureFrameChannel,
         EncodableMap{{"textureId", texture},
                      {"width", int64_t{4}},
                      {"height", int64_t{4}},
                      {"bgra", std::vector<uint8_t>(4 * 4 * 4, 255)}});
  };
  QWidget* badge = viewOfLayer(7);
  QWidget* spinner = viewOfLayer(8);
  QWidget* page = new QWidget(&root);
  send(engine::kNativeLayerChannel,
       engine::encodeNativeLayer({NativeLayer{7, 1003, 0, 0, 48, 48, {}, 200, 100}, false}));
  QCoreApplication::processEvents();
  EXPECT_TRUE(pending(badge)) << "placed, but no picture yet";

  frame(1003);
  QCoreApplication::processEvents();
  EXPECT_FALSE(pending(badge));
  EXPECT_TRUE(pending(spinner)) << "its own layer has no picture";
  EXPECT_FALSE(page->property(engine::kLayoutPendingProperty).isValid()) << "nothing set on others";

  frame(1004);
  QCoreApplication::processEvents();
  EXPECT_TRUE(pending(spinner)) << "a picture of no layer yet";
  send(engine::kNativeLayerChannel,
       engine::encodeNativeLayer({NativeLayer{8, 1004, 60, 10, 16, 16, {}, 200, 100}, false}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(pending(spinner));
}

}  // namespace
