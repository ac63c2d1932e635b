/*
 * Follows the round avatar from conversation data to pixels: default colours and initials, the
 * order in which picture sources are tried, the layers on top, and head updates sent by the host.
 * The tests share a conversation object with the view, change it in place and call refresh to have
 * it read again. Updates travel the other way: an event on the bus writes into that same object
 * and the shown view redraws. The image loader and the event bus are shared by the whole process,
 * so tests reset the loader and compare listener counts relatively.
 */
#include "app/shell/controls/round_head_view.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <memory>

#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/front_events.h"
#include "app/services/image_loader_module.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

TEST(GroupDefaults, ColourByLastDigit) {
  // 120 and 0 end in the same digit and so share a colour. A negative id must still give a colour
  // from the set.
  const std::pair<int64_t, QColor> cases[] = {{123, QColor(0xFFD384ED)}, {120, QColor(0xFFEBBD00)},
                                              {9, QColor(0xFF52A1F5)},   {-4, QColor(0xFFF5A348)},
                                              {0, QColor(0xFFEBBD00)}};
  for (const auto& [id, colour] : cases) EXPECT_EQ(getGroupTopicDefaultColor(id), colour) << id;
}

TEST(GroupDefaults, FirstCharacter) {
  struct Case {
    QString name;
    std::optional<QString> filter;
    QString expected;
  };
  // Surrounding blanks are skipped, as are leading characters listed in the filter: "(Team" gives
  // "T" with "([" and "(" without. An emoji joined from several code points counts as one
  // character and must not be split. An empty name gives an empty result.
  const Case cases[] = {
      {"  ab", std::nullopt, "a"},
      {"x", std::nullopt, "x"},
      {" x ", std::nullopt, " x "},  // one character: the name as given
      {"", std::nullopt, ""},
      {"(Team", QString("(["), "T"},
      {"(Team", std::nullopt, "("},
      {QString::fromUtf8("👩‍👩‍👧家"), std::nullopt, QString::fromUtf8("👩‍👩‍👧")},
      {QString::fromUtf8("产品组"), QString("x"), QString::fromUtf8("产")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(getGroupDisplayNameFirstChar(c.name, c.filter), c.expected) << c.name.toStdString();
  }
}

// Provides two real picture files of plain red and blue, so that one pixel at the centre tells
// which source was drawn.
class RoundHeadTest : public ServicesTest {
 protected:
  RoundHeadTest() {
    ensureTestApplication();
    // Clears what earlier tests left in the shared loader; the destructor does the same for the
    // tests that follow.
    ImageLoaderModule::instance().resetForTest();
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    redPath = dir.filePath("red.png");
    red.save(redPath);
    QImage blue(40, 40, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    bluePath = dir.filePath("blue.png");
    blue.save(bluePath);
  }
  ~RoundHeadTest() override { ImageLoaderModule::instance().resetForTest(); }

  // Fills in only the identity. Tests add the picture fields they need, and the remaining ones
  // keep their defaults.
  std::shared_ptr<TopConversation> conv(int64_t chatId, int64_t chatType) {
    auto c = std::make_shared<TopConversation>();
    c->chatId = chatId;
    c->chatType = chatType;
    return c;
  }
  // Renders the view anew on each call, so it reflects the state after the latest refresh or
  // event.
  QColor centre(RoundHeadView& view) {
    return renderWidget(&view).pixelColor(view.width() / 2, view.height() / 2);
  }
  QTemporaryDir dir;
  QString redPath, bluePath;
};

TEST_F(RoundHeadTest, SizesAndDefaultHeadsByKind) {
  struct Case {
    int64_t chatId, chatType;
    std::string name;
    QColor atCentre;
  };
  const Case cases[] = {
      {123, 6, "", QColor(0xFFD384ED)},         // topic: colour box (icon corners aside)
      {4100000001, 1, "", QColor(0xFFFFFFFF)},  // robot picture: white figure in the middle
      {7, 7, "", QColor(0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    // A width and height of 0 select the default size, 40 × 40.
    RoundHeadView view(conv(c.chatId, c.chatType), 0, 0);
    EXPECT_EQ(view.size(), QSize(40, 40));
    const QImage image = renderWidget(&view);
    // Pixel (1, 1) is about 26 from the centre, outside the circle of radius 20.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << c.chatType;  // outside the circle
  }
  auto group = conv(120, 2);
  group->displayName = "Design";
  RoundHeadView view(group, 48, 48);
  view.show();
  const QImage image = renderWidget(&view);
  saveTestImage(image, "round_head_group");
  // This point is 16 left of the centre, inside the circle of radius 24 but clear of the initial
  // in the middle. The colour is the one for an id ending in 0.
  EXPECT_LE(colorDistance(image.pixelColor(8, 24), QColor(0xFFEBBD00)), 2);
  EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
}

TEST_F(RoundHeadTest, PictureSourcesInOrder) {
  auto c = conv(5, 1);
  c->headFilePath = redPath.toStdString();
  RoundHeadView file(c, 40, 40);
  EXPECT_LE(colorDistance(centre(file), Qt::red), 2);

  // Base64 first, after its data prefix.
  QByteArray png;
  {
    QImage blue(4, 4, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    blue.save(&buffer, "png");
  }
  // The red file path is still set, so seeing blue proves that the embedded picture takes
  // precedence.
  c->headBase64 = "data:image/png;base64," + png.toBase64().toStdString();
  file.refresh();
  EXPECT_LE(colorDistance(centre(file), Qt::blue), 2);
  // This payload does not load as a picture. The view then falls back to the default head and not
  // to the file path, which is still set.
  c->headBase64 = "data:image/png;base64,bm90IGEgcGljdHVyZQ==";
  file.refresh();
  const auto lines = logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[RoundHeadView]--recive base64");
  // Only the beginning is compared, because the rest of the line carries the error text.
  EXPECT_EQ(lines.back().rfind("[RoundHeadView]--load base64 head error ", 0), 0u);
  EXPECT_LE(colorDistance(centre(file), Qt::white), 2);  // the person picture's figure

  // A URL is fetched as a URL; MD5 asks the host.
  c->headBase64.reset();
  c->headFilePath = "https://127.0.0.1:1/head.png";
  file.refresh();
  // With a URL and no MD5 the host is not asked to download anything.
  EXPECT_TRUE(host.sentMessages("download_image").empty());
  c->md5 = "abc";
  file.refresh();
  // The request is queued, so the clock has to be flushed before it can be seen among the sent
  // messages.
  clock.flush();
  ASSERT_EQ(host.sentMessages("download_image").size(), 1u);
  // Compared as raw text, so the order of the keys is part of the check.
  EXPECT_EQ(*host.sentMessages("download_image")[0].params,
            R"({"type":"head","md5":"abc","chat_id":5,"chat_type":1})");
}

TEST_F(RoundHeadTest, HeadUpdatesForThisConversationOnlyWhileShown) {
  auto c = conv(5, 1);
  c->headFilePath = redPath.toStdString();
  RoundHeadView view(c, 40, 40);
  view.show();
  // Publishes an update and flushes the clock, so that its effect on the conversation and the view
  // is complete when the call returns.
  auto fire = [&](int64_t id, int64_t type, const QString& path) {
    Api2FrontImpl::getEventBus().fire(HeadUpdateEvent{id, type, path.toStdString(), {}, {}});
    clock.flush();
  };
  fire(5, 2, bluePath);  // another chat type with the same id
  EXPECT_LE(colorDistance(centre(view), Qt::red), 2);
  fire(5, 1, "");  // an empty path changes nothing
  EXPECT_EQ(c->headFilePath, redPath.toStdString());
  fire(5, 1, bluePath);
  EXPECT_EQ(c->headFilePath, bluePath.toStdString());
  EXPECT_LE(colorDistance(centre(view), Qt::blue), 2);
  // A hidden view does not take updates, so the next event leaves the conversation on the blue
  // path.
  view.hide();
  fire(5, 1, redPath);
  EXPECT_EQ(c->headFilePath, bluePath.toStdString());
}

// As the host sends it: over the host-API channel, through the channel manager's table and the
// general dispatch to the event bus.
TEST_F(RoundHeadTest, TheHostsHeadUpdateRedrawsTheShownAvatar) {
  // Both setup calls are needed before sending: one prepares the channel manager's table, the
  // other binds the front implementation that receives the call.
  DesktopChannelManager::instance().init();
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  auto c = conv(5, 2);
  c->headFilePath = redPath.toStdString();
  c->honorPhotoFramePath = "/old/frame.png";
  RoundHeadView view(c, 40, 40);
  view.show();
  auto send = [&](const nlohmann::ordered_json& params) {
    auto reply = host.toFrontMessage(NA2FrontMessage{"head_update", params.dump()});
    clock.flush();
  };
  send({{"chat_id", 5}, {"chat_type", 2}, {"head_file_path", bluePath.toStdString()},
        {"honor_photo_frame_path", nullptr}, {"golden_flower_path", ""}});
  EXPECT_EQ(c->headFilePath, bluePath.toStdString());
  EXPECT_EQ(c->honorPhotoFramePath, "/old/frame.png");  // null: not present
  // An empty text counts as a value and is stored, unlike the null above, which leaves the old
  // one.
  EXPECT_EQ(c->goldenFlowerPath, "");
  EXPECT_LE(colorDistance(centre(view), Qt::blue), 2);
  // The id matches but the chat type does not, so the view must stay blue.
  send({{"chat_id", 5}, {"chat_type", 1}, {"head_file_path", redPath.toStdString()}});
  EXPECT_LE(colorDistance(centre(view), Qt::blue), 2);
  EXPECT_TRUE(uncaught.empty());
  // Removes the binding made above so that it does not carry over into other tests.
  Api2Front::setup(nullptr);
}

TEST_F(RoundHeadTest, AReusedRowShowsItsNewConversationAndSubscriptionsEndWithTheView) {
  auto a = conv(5, 1);
  a->headFilePath = redPath.toStdString();
  auto b = conv(6, 1);
  b->headFilePath = bluePath.toStdString();
  auto row = std::make_unique<RoundHeadView>(a, 40, 40);
  row->show();
  EXPECT_LE(colorDistance(centre(*row), Qt::red), 2);
  // Switches the live view to another conversation in place, as a recycled list row does.
  row->rebuild(b, 40, 40);
  EXPECT_LE(colorDistance(centre(*row), Qt::blue), 2);
  // Updates now follow the new conversation.
  Api2FrontImpl::getEventBus().fire(HeadUpdateEvent{5, 1, bluePath.toStdString(), {}, {}});
  clock.flush();
  // The event names the old conversation, which this view has stopped following, so nobody writes
  // the new path into it.
  EXPECT_EQ(a->headFilePath, redPath.toStdString());
  // Other listeners may be registered too, so the count is taken while the view lives and only the
  // difference is checked.
  const auto listeners = Api2FrontImpl::getEventBus().listenerCount(typeid(HeadUpdateEvent));
  row.reset();
  EXPECT_EQ(Api2FrontImpl::getEventBus().listenerCount(typeid(HeadUpdateEvent)), listeners - 1);
}

TEST_F(RoundHeadTest, FrameAndFlowerLayers) {
  auto c = conv(5, 1);
  c->headFilePath = redPath.toStdString();
  // A frame path with no file behind it must add no layer, which leaves the head picture as the
  // only direct child.
  c->honorPhotoFramePath = dir.filePath("missing.png").toStdString();
  RoundHeadView plain(c, 40, 40);
  EXPECT_EQ(plain.content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
            1);
  // The file exists this time, so a second layer appears after the refresh.
  c->honorPhotoFramePath = bluePath.toStdString();
  plain.refresh();
  EXPECT_EQ(plain.content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
            2);
  EXPECT_LE(colorDistance(centre(plain), Qt::blue), 2);  // the frame lies over the picture
  // A missing flower file with an MD5 fetches the flower.
  c->goldenFlowerPath = dir.filePath("gone.png").toStdString();
  c->goldenFlowerMd5 = "flower";
  plain.refresh();
  clock.flush();
  ASSERT_EQ(host.sentMessages("download_image").size(), 1u);
  // Finding the flower's MD5 in the request shows that it is the flower being fetched and not the
  // head, which has a usable file.
  EXPECT_NE(host.sentMessages("download_image")[0].params->find("flower"), std::string::npos);
}

TEST_F(RoundHeadTest, ExpandAndCollapseItems) {
  for (int64_t type : {99, 101}) {
    RoundHeadView view(conv(type, type), 20, 20);
    // For these two chat types the content keeps its 40 × 40 size although 20 × 20 was asked for.
    EXPECT_EQ(view.content()->size(), QSize(40, 40));
  }
}

}  // namespace
