/*
 * Drives the preview wrapper and the media security manager against the scripted host on the
 * virtual clock. The preview tests cover the making of the one test view, the codes of an early
 * and of a repeated start, and the five second limit. The security test answers one host event by
 * its method name and checks how a right, an empty and a wrongly typed answer come out, and that
 * cached values belong to one conference.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_media_security_manager.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_preview_wrapper.h"
#include "app/services/api2_host.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/key_value_preferences.h"

namespace {

using namespace rtc_testing;

class PreviewTest : public RtcTest {
 protected:
  PreviewTest() {
    // The base constructor has already set up clock and host, so the wrapper made on the next
    // instance() call works with them.
    ZelkTeklSdkPreviewWrapper::resetInstance();
    rtcAnswers["videoGetCurrentCameraDevId"] = Value("cam");
    // No camera was ever chosen.
    host.answerMethods(kKeyValueChannel,
                       [](const channels::MethodCall&) { return Reply::success(Value()); });
  }
  ~PreviewTest() override {
    // Lets pending tasks finish while the wrapper they use still exists.
    clock.runUntilIdle();
    ZelkTeklSdkPreviewWrapper::resetInstance();
  }
};

TEST_F(PreviewTest, OneTestViewAndARetryCodeWhileItIsMade) {
  // With answers 10 ms late the texture is still being made when the start arrives, which
  // therefore gets -3.
  host.setReplyDelay(10);
  auto& preview = ZelkTeklSdkPreviewWrapper::instance();
  // A second look at the instance must not make a second view; the first texture id of the
  // fixture's counter is 101.
  ZelkTeklSdkPreviewWrapper::instance();
  EXPECT_TRUE(preview.creatingTestView);
  auto early = engine::toFuture(preview.startTestPreview());
  clock.runUntilIdle();
  EXPECT_EQ(early.get(), -3);
  EXPECT_EQ(preview.renderViews.size(), 1u);
  EXPECT_EQ(preview.testTextureId, 101);
  host.setReplyDelay(0);
  rtcCalls();

  preview.changeLocalPreviewMirror(true);
  EXPECT_EQ(run(preview.startTestPreview()), 0);
  auto calls = rtcCalls();
  // Log lines travel on the same channel and would otherwise be mixed into the first and last
  // call.
  std::erase_if(calls, [](const std::string& c) { return c.rfind("writeLogToSdk", 0) == 0; });
  EXPECT_EQ(calls.front(), "videoStopDeviceTest");
  EXPECT_EQ(calls.back(), R"(videoStartDeviceTest {"devIndex":0,"textureId":101,"isPlatFormView":false})");
  EXPECT_EQ(FrontCommSdkTexture::instance().getMirror(101), 1);
  // While the preview runs, a start answers 0 and sends nothing, not even a log line.
  EXPECT_EQ(run(preview.startTestPreview()), 0);
  calls = rtcCalls();
  EXPECT_TRUE(calls.empty());
}

TEST_F(PreviewTest, OperationsFailWithTheTimeoutCodeAfterFiveSeconds) {
  auto& preview = ZelkTeklSdkPreviewWrapper::instance();
  clock.runUntilIdle();
  // A text where a number is expected becomes an empty result, not an exception.
  rtcAnswers["videoStopDeviceTest"] = Value("done");
  EXPECT_EQ(run(preview.stopTestPreview()), std::nullopt);
  // The answer comes after 6000 ms, so the limit at 5000 ms is reached first.
  host.setReplyDelay(6000);
  auto late = engine::toFuture(preview.closeFaceDetect());
  clock.advance(5000);
  // Makes sure that get() throws; otherwise the try block would pass without checking the code.
  ASSERT_TRUE(late.hasError());
  try {
    late.get();
  } catch (const RtcPreviewTimeout& e) {
    EXPECT_EQ(e.code, -1001);
  }
}

TEST_F(RtcTest, SecurityManagerAsksTheHostAndKeepsKeysPerConference) {
  std::vector<std::string> asked;
  host.answerHostEvent("meeting_encrypt_manager", [&](const Front2NAMessage& m) {
    asked.push_back(*m.params);
    const auto method = Json::parse(*m.params).at("method").get<std::string>();
    if (method == "generateConfKey") return Value("a2V5");
    if (method == "getPublicCert") return Value(int64_t{5});
    return Value();
  });
  auto& security = ZelkMediaSecurityManager::instance();
  const auto counted = ChannelHostApiMonitor::instance().frontToNACallTimes.size();
  EXPECT_EQ(run(security.generateConfKey()), "a2V5");
  // The key requests bypass the channel monitor.
  EXPECT_EQ(ChannelHostApiMonitor::instance().frontToNACallTimes.size(), counted);
  EXPECT_FALSE(run(security.exportPublicCert()));
  EXPECT_FALSE(run(security.verifyPublicCert("cert")));
  EXPECT_EQ(run(security.encryptConfKey("k", "c")), std::nullopt);
  // The scripted integer 5 is no text, so this throws, while the empty answers above became false
  // or no value.
  EXPECT_THROW(run(security.getPublicCert()), HostAnswerTypeError);
  // The fourth request, counted from zero in call order. The text is compared literally, so the
  // order of the keys counts.
  EXPECT_EQ(asked[3], R"({"method":"encryptConfKey","confKey":"k","publicCert":"c"})");
  EXPECT_EQ(security.getConfKey(9), std::nullopt);
  security.cacheConfKey("k9", 9);
  security.cacheSyncId("s1", 9);
  EXPECT_EQ(security.getConfKey(9), "k9");
  EXPECT_EQ(security.getSyncId(10), std::nullopt);
}

}  // namespace
