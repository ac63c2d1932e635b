// The manage page's member sections and their look-up in the host's user
// directory, against the scripted host.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app/devices/link/tests/device_link_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/smart_device_member_manage_view_model.h"
#include "app/services/host_api/host_api_codec.h"

namespace {

using namespace link_testing;
using device_link::ConferenceMember;
using device_link::ConfMembersState;
using device_link::CurConfInfoModel;
using device_link::SmartDeviceMemberManageViewModel;

constexpr double kPhoneA = 4110000001;
constexpr double kPhoneB = 4110000002;

ConferenceMember member(double imid, int64_t inCallState, int64_t state = 0) {
  ConferenceMember m(imid);
  m.inCallState = inCallState;
  m.state = state;
  return m;
}

class MemberManageTest : public DeviceLinkTest {
 protected:
  MemberManageTest() { model()._resetState(); }
  ~MemberManageTest() override { model()._resetState(); }
  static CurConfInfoModel& model() { return CurConfInfoModel::instance(); }
  void setMembers(std::vector<ConferenceMember> members) {
    model().confMembersState = device_link::hold<ConfMembersState>(std::move(members));
  }
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("event_get_user_infos")) out.push_back(*m.params);
    return out;
  }
  static std::vector<double> ids(const std::vector<ConferenceMember>& members) {
    std::vector<double> out;
    for (const auto& m : members) out.push_back(m.imid);
    return out;
  }

  SmartDeviceMemberManageViewModel members;
};

TEST_F(MemberManageTest, TheCallComesFirstInOrderThenTheOthersByUrgency) {
  model().adminState = device_link::hold<device_link::AdminState>(2002.0);
  model().showDingState = device_link::hold<device_link::ShowDingState>(2001.0);
  setMembers({member(3006, 6), member(2002, 4), member(3100, 100), member(3014, 1, 4),
              member(3000, 0), member(3010, 1, 0), member(2001, 4), member(3003, 3),
              member(3101, 101), member(3012, 1, 2), member(3999, 10001)});
  int notified = 0;
  members.addListener([&] { ++notified; });
  members.updateData(&model());

  EXPECT_EQ(ids(members.sections[0]->members), (std::vector<double>{2002, 2001}));
  // Ringing, then waiting (0 and 101), then offline and unreachable, then the ended calls.
  EXPECT_EQ(ids(members.sections[1]->members),
            (std::vector<double>{3010, 3000, 3101, 3100, 3014, 3012, 3999, 3006, 3003}));
  EXPECT_TRUE(members.sections[0]->members[0].admin);
  EXPECT_FALSE(members.sections[0]->members[0].ding.value_or(false));
  EXPECT_TRUE(members.sections[0]->members[1].ding.value_or(false));
  EXPECT_FALSE(members.sections[0]->members[1].admin);
  EXPECT_GE(notified, 1);
  EXPECT_TRUE(logged("i [from_front:SmartDeviceMemberManageViewModel] 会议成员 入会:2 未入会:9"));

  // Nobody in the meeting any more: both sections empty, the records kept.
  setMembers({});
  members.updateData(&model());
  EXPECT_TRUE(members.sections[0]->members.empty());
  EXPECT_TRUE(members.sections[1]->members.empty());
  EXPECT_EQ(members.membersByKey.size(), 11u);
  members.updateData(nullptr);
  EXPECT_EQ(members.membersByKey.size(), 11u);
}

TEST_F(MemberManageTest, EveryUpdateAsksForTheMembersWithoutAPictureEvenWithNone) {
  QTemporaryDir dir;
  const std::string head = dir.filePath("head.png").toStdString();
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(head)));
  int answers = 0;
  host.answerHostEvent("event_get_user_infos", [&](const Front2NAMessage&) {
    // The two questions without members get nobody.
    if (answers++ < 2) return Value(channels::EncodableList{});
    User chen, phone, gone;
    chen.imid = 2001;
    chen.displayName = "陈思远";
    chen.head = head;
    // The phone participant, by the number it was asked about.
    phone.imid = 13800001234;
    phone.displayName = "13800001234";
    gone.imid = 2002;
    gone.head = dir.filePath("missing.png").toStdString();
    return Value(
        channels::EncodableList{host_api::wrap(chen), host_api::wrap(phone), host_api::wrap(gone)});
  });

  // No members: the question still goes out, empty.
  members.updateData(&model());
  setMembers({});
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 2; }));
  EXPECT_EQ(asked(), (std::vector<std::string>{"[]", "[]"}));

  ConferenceMember room = member(5000, 4);
  room.roomIdXp = "r-88";
  ConferenceMember phoneA = member(kPhoneA, 4), phoneB = member(kPhoneB, 1);
  phoneA.phoneNumber = "13800001234";
  phoneB.phoneNumber = "13900005678";
  phoneB.displayName = "Visitor";
  ConferenceMember wei = member(2003, 3);
  wei.displayName = "Lin Wei";
  setMembers({member(2001, 4), member(2002, 4), room, phoneA, phoneB, wei});
  // Two changes before any answer: two questions, one per change.
  members.updateData(&model());
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 4 && members.usersByKey.size() == 3; }));
  // In the order the members were first seen.
  const std::string everybody = R"(["2001","2002","13800001234","13900005678","2003"])";
  EXPECT_EQ(asked()[2], everybody);
  EXPECT_EQ(asked()[3], everybody);
  // The phone participants are kept apart under their numbers.
  EXPECT_EQ(members.membersByKey.count("13800001234"), 1u);
  EXPECT_EQ(members.membersByKey.count("13900005678"), 1u);
  EXPECT_EQ(members.membersByKey.count("5000"), 1u);

  EXPECT_EQ(members.getMemberHeadPath(member(2001, 4)), head);
  EXPECT_EQ(members.getMemberDisplayName(member(2001, 4)), "陈思远");
  // A picture whose file is gone is no picture.
  EXPECT_EQ(members.getMemberHeadPath(member(2002, 4)), std::nullopt);
  EXPECT_EQ(members.getMemberDisplayName(phoneA), "13800001234");
  // Unknown to the host: the member's own name.
  EXPECT_EQ(members.getMemberHeadPath(wei), std::nullopt);
  EXPECT_EQ(members.getMemberDisplayName(wei), "Lin Wei");
  EXPECT_EQ(members.getMemberDisplayName(phoneB), "Visitor");

  // Only the one with a picture is left out; those who left stay asked about.
  setMembers({member(2001, 4), member(2004, 1)});
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 5; }));
  EXPECT_EQ(asked()[4], R"(["2002","13800001234","13900005678","2003","2004"])");

  // Its file gone, the picture is asked for again.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(head)));
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 6; }));
  EXPECT_EQ(asked()[5], R"(["2001","2002","13800001234","13900005678","2003","2004"])");
}

TEST_F(MemberManageTest, EveryKeyIsAskedAndTheHostMayKnowNobody) {
  host.answerHostEvent("event_get_user_infos", [&](const Front2NAMessage&) {
    User chen;
    chen.imid = 2001;
    chen.displayName = "陈思远";
    return Value(channels::EncodableList{Value(), host_api::wrap(chen), Value()});
  });
  // A phone participant without a number, and one whose number is no plain digits.
  ConferenceMember noPhone = member(kPhoneA, 1), foreign = member(kPhoneB, 1);
  foreign.phoneNumber = "+86 139-0000";
  setMembers({member(0, 4), noPhone, member(2001, 4), foreign});
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return members.usersByKey.size() == 2; }));
  EXPECT_EQ(asked(), (std::vector<std::string>{R"(["0","null","2001","+86 139-0000"])"}));
  EXPECT_EQ(members.getMemberDisplayName(member(2001, 4)), "陈思远");
  ASSERT_EQ(members.usersByKey.count("null"), 1u);
  EXPECT_FALSE(members.usersByKey.at("null").has_value());
}

TEST_F(MemberManageTest, AQuestionNeverAnsweredIsAskedAgainOnTheNextUpdate) {
  host.ignoreHostEvent("event_get_user_infos");
  setMembers({member(2001, 4)});
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 1; }));
  settle([] { return false; }, 20);
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 2; }));
  EXPECT_EQ(asked()[1], R"(["2001"])");
}

TEST_F(MemberManageTest, AFailedLookUpIsAskedAgainAndALateAnswerAfterTheModelIsGone) {
  host.failHostEvent("event_get_user_infos", "500", "directory down");
  setMembers({member(2001, 4)});
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 1; }));
  settle([] { return false; }, 20);
  EXPECT_TRUE(members.usersByKey.empty());
  // The failure reaches the engine's report.
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("directory down"), std::string::npos) << uncaught[0];
  uncaught.clear();
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return asked().size() == 2; }));
  settle([] { return false; }, 20);
  EXPECT_EQ(uncaught.size(), 1u);
  uncaught.clear();

  // The page closes while the host still thinks.
  host.ignoreHostEvent("event_get_user_infos");
  {
    SmartDeviceMemberManageViewModel brief;
    brief.updateData(&model());
  }
  settle([] { return false; }, 20);
  EXPECT_EQ(asked().size(), 3u);
  // The host's empty reply fails that request too: nothing is stored for the
  // gone page, and the engine's report still hears of it.
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("channel-error"), std::string::npos) << uncaught[0];
  uncaught.clear();
}

TEST_F(MemberManageTest, ARecordInThePhoneRangeBelongsToTheMemberFiledUnderItsText) {
  // As the host does: each record's id is the text it was asked about.
  host.answerHostEvent("event_get_user_infos", [&](const Front2NAMessage& m) {
    channels::EncodableList users;
    for (const QJsonValue& key :
         QJsonDocument::fromJson(QByteArray::fromStdString(*m.params)).array()) {
      User user;
      user.imid = key.toString().toLongLong();
      user.displayName = "联系人 " + key.toString().toStdString();
      users.push_back(host_api::wrap(user));
    }
    return Value(std::move(users));
  });
  // A's number lies in the phone range and is B's id; B's record is its own.
  ConferenceMember a = member(kPhoneA, 4), b = member(kPhoneB, 4);
  a.phoneNumber = "4110000002";
  b.phoneNumber = "13900005678";
  b.displayName = "Visitor";
  setMembers({a, b});
  members.updateData(&model());
  ASSERT_TRUE(settle([&] { return members.usersByKey.size() == 2; }));
  EXPECT_EQ(asked(), (std::vector<std::string>{R"(["4110000002","13900005678"])"}));
  EXPECT_EQ(members.getMemberDisplayName(a), "联系人 4110000002");
  EXPECT_EQ(members.getMemberDisplayName(b), "联系人 13900005678");

  // A record in the phone range that nobody is filed under keeps its id.
  User stray;
  stray.imid = 4110000009;
  EXPECT_EQ(members._imidStrWith(stray), "4110000009");
}

}  // namespace
