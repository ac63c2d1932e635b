// The real dev host and App playing meetings in the main meeting window: a
// meeting of ten keeps its host link while some fifteen animations and the
// members' video run, and gallery view chosen in the title bar's menu
// reaches the window, which lays out the members' video in it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "platform/host/tests/host_process_support.h"

namespace {

const QByteArray kWritten = "velacord-host: wrote ";
const QByteArray kNotWritten = "the window's picture was not written";

QByteArray playMeeting(const char* scenario) {
  QTemporaryDir dir;
  return devhost::testing::runHostUntil(
      VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
      {"--page", "/ConfMainWindow", "--scenario", scenario, "--screenshot",
       dir.filePath("window.png"), "--lang", "en"},
      {kWritten, kNotWritten}, 120000);
}

TEST(MeetingWindowHostLaunchTest, AMeetingOfTenKeepsItsLink) {
  const QByteArray out = playMeeting("meeting-10");
  EXPECT_TRUE(out.contains(kWritten)) << out.toStdString();
  EXPECT_FALSE(out.contains("peer is not reading"));
  // The members' test pattern reaches the window's views.
  EXPECT_TRUE(out.contains("\"userName\":\"10002\"")) << "no member's video laid out";
}

// "Every camera on" holds for the user's own too: a member joins with it
// off, and the scenario turns it on as the bars' camera buttons do.
TEST(MeetingWindowHostLaunchTest, TheUsersOwnCameraIsOnWithEveryCameraOn) {
  const QByteArray out = playMeeting("meeting-3");
  ASSERT_TRUE(out.contains(kWritten)) << out.toStdString();
  EXPECT_TRUE(out.contains("cameraAction 成员操作摄像头开启")) << "the user's camera stayed off";
  EXPECT_TRUE(out.contains("执行完成：startLocalPreview result:0")) << "no local preview";
}

// The sharing window's member panel opens on the video list for a member
// who is not the host; the scenario's picture is of the member list.
TEST(MeetingWindowHostLaunchTest, TheSharingWindowsMemberListIsChosenInItsPanel) {
  const QByteArray out = playMeeting("meeting-small-members");
  ASSERT_TRUE(out.contains(kWritten)) << out.toStdString();
  EXPECT_FALSE(out.contains("state never came")) << out.toStdString();
  const QByteArray shown = "[MemberPanelSel] is ConfMemberPanelSel.";
  const qsizetype last = out.lastIndexOf(shown);
  ASSERT_GE(last, 0) << "no member panel";
  EXPECT_EQ(out.mid(last + shown.size(), 10), "memberList");
}

TEST(MeetingWindowHostLaunchTest, GalleryChosenInTheTitleBarReachesTheWindow) {
  for (const char* scenario : {"meeting-4-gallery", "meeting-10-gallery"}) {
    SCOPED_TRACE(scenario);
    const QByteArray out = playMeeting(scenario);
    ASSERT_TRUE(out.contains(kWritten)) << out.toStdString();
    EXPECT_FALSE(out.contains("gallery view not chosen")) << out.toStdString();
    // The engine is told of the gallery layout with the first page's members.
    const qsizetype gallery = out.indexOf("mode:ZelkVideoDisplayMode.gallery,{");
    ASSERT_GE(gallery, 0) << "no gallery layout with video";
    const QByteArray line = out.mid(gallery, out.indexOf('\n', gallery) - gallery);
    for (const char* member : {"\"userName\":\"10002\"", "\"userName\":\"10003\""})
      EXPECT_TRUE(line.contains(member)) << line.toStdString();
  }
}

}  // namespace
