#include "platform/host/aigc_scenarios.h"

#include <gtest/gtest.h>

#include <QString>

namespace devhost {
namespace {

// The meeting-room AI window shows a meeting's and a room's name whole up to
// 13 characters and cuts a longer one to 13 and "...": the scenarios' names
// are whole in both languages, and English in the English window.
TEST(AigcScenariosTest, RoomMeetingNamesReadWholeInTheirLanguage) {
  for (const bool en : {true, false}) {
    SCOPED_TRACE(en ? "en" : "zh");
    const RoomMeeting meeting = roomMeeting(en);
    for (const std::string& name : {meeting.confName, meeting.roomName}) {
      const QString text = QString::fromStdString(name);
      EXPECT_FALSE(text.isEmpty());
      EXPECT_LE(text.size(), 13) << name;
      bool latin = true;
      for (QChar ch : text) latin = latin && ch.unicode() < 0x80;
      EXPECT_EQ(latin, en) << name;
    }
  }
}

}  // namespace
}  // namespace devhost
