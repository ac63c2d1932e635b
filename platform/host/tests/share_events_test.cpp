/*
 * Drives ShareEvents through the host's channel handlers: a command and its parameters are
 * encoded, the handler registered for the channel is called directly, and its reply is decoded,
 * with no engine or socket in between. The fixture owns the host, its API service and the window
 * events. Each test builds its own ShareEvents on top of them, so that a test can also end its
 * life early. Answers are read from the reply, and what was kept is read from the ShareEvents
 * object.
 */
#include "platform/host/share_events.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;

class DevHostShareEventsTest : public ::testing::Test {
 protected:
  DevHostShareEventsTest() {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    windows_ = std::make_unique<WindowEvents>(*host_, *api_);
  }

  // The host's reply envelope to a meeting call on `channel`.
  EncodableList call(const char* channel, const std::string& command, EncodableValue params,
                     EngineId engine = 2) {
    const HostChannelHandler* handler = host_->channels().find(channel);
    EXPECT_NE(handler, nullptr);
    const auto bytes = host_api::codec().encode(
        EncodableValue(EncodableList{EncodableValue(command), std::move(params)}));
    // The handler has to reply before it returns, because the lambda fills this local by reference
    // and the list is returned right after the call. Without a reply the list stays empty.
    EncodableList envelope;
    (*handler)(engine, bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
      envelope = host_api::codec().decode(data, size).as<EncodableList>();
    });
    return envelope;
  }
  EncodableValue screenShot(EncodableValue params) {
    const auto envelope = call(kMeetingToHostWithResponseChannel, "get_screen_shot", params);
    EXPECT_EQ(envelope.size(), 1u);
    // The size check above lets the test go on, so an empty envelope must not be indexed here.
    return envelope.empty() ? EncodableValue() : envelope[0];
  }

  // Members are destroyed in reverse order: the window events go before the service and host they
  // were built on, and the folder goes last.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<WindowEvents> windows_;
};

EncodableValue typeMap(const std::string& type) {
  return EncodableValue(EncodableMap{{EncodableValue("type"), EncodableValue(type)}});
}

TEST_F(DevHostShareEventsTest, ScreenShotAnswersTheTestPictureInBase64) {
  ShareEvents events(*windows_);
  for (const char* type : {"share_screen", "white_board", "lum_share", ""}) {
    const EncodableValue answer = screenShot(typeMap(type));
    const auto* map = answer.getIf<EncodableMap>();
    ASSERT_NE(map, nullptr) << type;
    const EncodableValue* image = map->find(EncodableValue("image"));
    ASSERT_TRUE(image && image->is<std::string>());
    // With this option a stray character gives an empty array instead of being skipped, so
    // malformed base64 cannot pass the comparison below.
    const QByteArray bytes =
        QByteArray::fromBase64(QByteArray::fromStdString(image->as<std::string>()),
                               QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_EQ(bytes, ShareEvents::testPicture());
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(bytes, "JPEG"));
    EXPECT_EQ(picture.size(), QSize(64, 36));
  }
  EXPECT_EQ(events.screenShotTypes(),
            (std::vector<std::string>{"share_screen", "white_board", "lum_share", ""}));
}

TEST_F(DevHostShareEventsTest, ScreenShotWithoutATypeTextHasNoAnswer) {
  ShareEvents events(*windows_);
  // In turn: no parameters, a map without a type, a number instead of a map, a type that is a
  // number, and a text of 65 characters, which is too long. Each still gets a reply of one
  // element, which screenShot checks, but that element is null and no type is kept.
  for (const EncodableValue& params :
       {EncodableValue(), EncodableValue(EncodableMap{}), EncodableValue(int64_t{3}),
        EncodableValue(EncodableMap{{EncodableValue("type"), EncodableValue(int64_t{1})}}),
        typeMap(std::string(65, 'x'))}) {
    EXPECT_TRUE(screenShot(params).isNull());
  }
  EXPECT_TRUE(events.screenShotTypes().empty());
}

TEST_F(DevHostShareEventsTest, ShareCommandsAreKeptBoundedAndOthersIgnored) {
  ShareEvents events(*windows_);
  const EncodableValue notice(EncodableMap{{EncodableValue("left"), EncodableValue(int64_t{13})},
                                           {EncodableValue("top"), EncodableValue(int64_t{40})}});
  // Sent as engine 5 instead of the default 2, so the check below shows that the kept engine is
  // the caller's.
  call(kMeetingToHostCommandChannel, "openAuthNoticeDetail", notice, 5);
  call(kMeetingToHostCommandChannel, "some_other_command", EncodableValue());
  ASSERT_EQ(events.commands().size(), 1u);
  EXPECT_EQ(events.commands()[0].engine, 5);
  EXPECT_EQ(events.commands()[0].command, "openAuthNoticeDetail");
  EXPECT_EQ(events.commands()[0].params, notice);
  // With the notice kept above this makes kMaxKept + 4 share commands, so four of them must be
  // gone by the end.
  for (size_t i = 0; i < ShareEvents::kMaxKept + 3; ++i) {
    call(kMeetingToHostCommandChannel, "lumShareAction",
         EncodableValue(
             EncodableMap{{EncodableValue("lum_share_action"), EncodableValue(int64_t(i % 3))}}));
  }
  EXPECT_EQ(events.commands().size(), ShareEvents::kMaxKept);
  EXPECT_EQ(events.commands().back().command, "lumShareAction");
}

TEST_F(DevHostShareEventsTest, HandlersOutlivingTheEventsDoNothing) {
  { ShareEvents events(*windows_); }
  // The handlers stay registered after their ShareEvents is destroyed. The picture is still
  // answered, and the command must not reach for the object that is gone.
  EXPECT_FALSE(screenShot(typeMap("share_screen")).isNull());
  call(kMeetingToHostCommandChannel, "lumShareAction", EncodableValue());
}

}  // namespace
}  // namespace devhost
