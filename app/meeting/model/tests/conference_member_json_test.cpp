/*
 * Checks how a ConferenceMember is read from XML elements and from JSON maps, and how it is
 * written back with toJson. The XML tests parse one fixture of eight elements through
 * parseElements and look at members by their position in it. The JSON tests feed maps to fromMap
 * or updateWithInfo and pin the fallbacks, the order in which keys are read and the errors for
 * wrong types. The round trip joins both sides, as a member parsed from XML is written to JSON and
 * read into a second member. Log lines and the self uid come from the shared MeetingModelTest
 * base.
 */
#include <algorithm>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/xml_element.h"
#include "app/meeting/model/tests/model_test_support.h"

namespace {
// Each parseElements call reads the fixture again and builds new members, so a test may change
// what it gets without affecting another. Positions matter: tests pick members by index, from 0 to
// 7, so a new element belongs at the end of the fixture.
class MemberJsonTest : public MeetingModelTest {
 protected:
  std::vector<MemberPtr> parseElements() {
    XmlElement set = XmlElement::parse(fixture("member_elements.xml"));
    std::vector<MemberPtr> out;
    for (const auto& e : set.children) out.push_back(ConferenceMember::fromXmlElement(e));
    return out;
  }
};

// The hash differs between two members with equal content, so it has to go before a dump can be
// compared with a stored fixture. The argument is taken by value, which leaves the caller's Json
// whole.
Json withoutHash(Json j) {
  j.erase("hashCode");
  return j;
}
}  // namespace

TEST_F(MemberJsonTest, xmlElementFields) {
  auto members = parseElements();
  // An ASSERT rather than an EXPECT, because the lines below index into the vector and would read
  // past its end if elements were lost.
  ASSERT_EQ(members.size(), 8u);
  const auto& bo = *members[0];
  EXPECT_EQ(bo.uid, 2001);
  EXPECT_EQ(bo.account, "bo@corp");
  EXPECT_EQ(bo.plat, "iphone");
  EXPECT_EQ(bo.status(), ConfMemberStatus::inCall);
  EXPECT_FALSE(bo.offline);
  EXPECT_EQ(bo.name, "Bo");
  EXPECT_TRUE(bo.isCreator);
  EXPECT_FALSE(bo.isHost);
  EXPECT_EQ(bo.flag, 3);
  EXPECT_EQ(bo.responseType, MemberResponseType::rejection);
  EXPECT_EQ(bo.phoneType, MediaPhoneType::mobile);
  EXPECT_EQ(bo.callType, MediaCallPhoneType::mobile);
  EXPECT_EQ(bo.mediaState, ConfMemberMediaState::inVOIP);
  EXPECT_EQ(bo.micState, DeviceState::closeBySelf);
  EXPECT_EQ(bo.camState, DeviceState::open);
  EXPECT_EQ(bo.scene, MultimediaScene::live);
  EXPECT_TRUE(bo.canForwardPstn);
  EXPECT_EQ(bo.masterType, MediaMasterType::content);
  EXPECT_TRUE(bo.isCohost);
  EXPECT_EQ(bo.shareMode, MediaMemberShareStatus::sharing);
  EXPECT_TRUE(bo.sharing);
  EXPECT_EQ(bo.shareType, ZelkMeetingShareType::rezizOdivi);
  EXPECT_EQ(bo.shareData, "opaque");
  EXPECT_EQ(bo.statusSeq, 17);
  EXPECT_EQ(bo.joinOrder, 4);
  EXPECT_EQ(bo.personType, MeetingPersonType::intern);
  EXPECT_TRUE(bo.isTempLeave);
  EXPECT_EQ(bo.customName, "张三");
  EXPECT_EQ(bo.liveRole, LiveRole::live_admin);
  EXPECT_EQ(bo.backgroundStatus, 1);
  EXPECT_EQ(bo.backgroundTime, 1234);
  EXPECT_FALSE(bo.roomId);
  EXPECT_EQ(bo.networkQuality->status, MemberNetworkStatus::bad);

  // This member pins the defaults. Note that statusSeq falls back to -1 while flag falls back to
  // 0, and that name becomes an empty string while customName stays unset.
  const auto& bare = *members[1];
  EXPECT_EQ(bare.status(), ConfMemberStatus::waiting);
  EXPECT_EQ(bare.flag, 0);
  EXPECT_EQ(bare.statusSeq, -1);
  EXPECT_EQ(bare.liveRole, LiveRole::guest);
  EXPECT_EQ(bare.responseType, MemberResponseType::notResponse);
  EXPECT_EQ(bare.name, "");
  EXPECT_FALSE(bare.customName);

  const auto& paused = *members[2];
  EXPECT_EQ(paused.status(), ConfMemberStatus::waitingJoin);
  EXPECT_EQ(paused.shareMode, MediaMemberShareStatus::paused);
  // Here shareMode is paused and sharing is false, while the first member has mode sharing and
  // true. A share mode being present is therefore not enough to count as sharing.
  EXPECT_FALSE(paused.sharing);
  EXPECT_EQ(paused.micState, DeviceState::open);
  EXPECT_EQ(paused.phoneType, MediaPhoneType::voip);
}

TEST_F(MemberJsonTest, xmlRoomMembers) {
  auto members = parseElements();
  const auto& cisco = *members[3];
  EXPECT_EQ(cisco.status(), ConfMemberStatus::waiting);
  EXPECT_EQ(cisco.name, "Lake Room");
  ASSERT_TRUE(cisco.roomInfo);
  EXPECT_EQ(cisco.roomInfo->roomId, "r-5");
  EXPECT_EQ(cisco.roomInfo->name, "Lake Room");
  EXPECT_EQ(cisco.roomInfo->location, "");
  EXPECT_EQ(cisco.roomInfo->ciscoNum, "900");
  // parseElements reads all eight elements, so a count of one also shows that no other element in
  // the fixture logs a member warning.
  auto warnings = std::count_if(lines.begin(), lines.end(), [](const LoggedLine& l) {
    return l.level == 'w' && l.tag == "member";
  });
  EXPECT_EQ(warnings, 1);
  auto w =
      std::find_if(lines.begin(), lines.end(), [](const LoggedLine& l) { return l.level == 'w'; });
  // The text gives the chosen name first and the rejected one second: "Lake Room" wins over
  // "Lake", which is why both cisco.name and roomInfo->name are "Lake Room" above.
  EXPECT_EQ(w->text,
            "[VideoConf][normal]uid=2004 Meeting room error: diplay name != name, use "
            "displayName: Lake Room != Lake");

  const auto& sea = *members[4];
  EXPECT_EQ(sea.name, "Sea");
  ASSERT_TRUE(sea.roomInfo);
  // A room record can exist without a Cisco number. The field is then unset, not an empty string
  // as location is for the room above.
  EXPECT_FALSE(sea.roomInfo->ciscoNum);

  const auto& plain = *members[5];
  EXPECT_FALSE(plain.roomId);
  EXPECT_FALSE(plain.roomInfo);
}

TEST_F(MemberJsonTest, xmlCurrentUser) {
  auto members = parseElements();
  const auto& self = *members[6];
  // The status text is kept just as received, while the parsed quality record has no status of its
  // own for this member.
  EXPECT_EQ(self.mediaStatus, "1,0.05,0.02,120");
  EXPECT_FALSE(self.networkQuality->status);
  EXPECT_EQ(self.camState, DeviceState::open);  // no "video_mute": open, not closeBySelf
  EXPECT_EQ(members[7]->camState, DeviceState::closeByAdmin);
}

TEST_F(MemberJsonTest, xmlFormatErrors) {
  // One bad attribute is enough to reject the whole element: a non-boolean word, a non-numeric id,
  // a fraction where an integer is needed, text that is not base64, and base64 whose bytes are not
  // UTF-8. The byte 0xFF can never occur in valid UTF-8.
  const char* bad[] = {
      R"(<member imid="5" offline="yes"/>)", R"(<member imid="x"/>)",
      R"(<member imid="5" flag="1.5"/>)",    R"(<member imid="5" cname="@@@"/>)",
      R"(<member imid="5" cname="/w=="/>)",  // decodes to a lone 0xFF byte
  };
  for (const char* xml : bad) {
    EXPECT_THROW(ConferenceMember::fromXmlElement(XmlElement::parse(xml)), MeetingFormatError)
        << xml;
  }
  EXPECT_THROW(XmlElement::parse("<member imid='1'"), MeetingFormatError);
  std::string deep;
  // Seventy nested elements are well formed, so the throw comes from a limit on depth. The test
  // doesn't pin the exact limit, only that it lies below 70.
  for (int i = 0; i < 70; ++i) deep += "<a>";
  for (int i = 0; i < 70; ++i) deep += "</a>";
  EXPECT_THROW(XmlElement::parse(deep), MeetingFormatError);
}

// The signalling's size is the host connection's business: a long element
// reads like a short one.
TEST_F(MemberJsonTest, xmlOfAnySizeReads) {
  // The name is 9 * 1024 * 1024 = 9437184 bytes. Comparing sizes instead of the strings keeps a
  // failure message from printing all of it.
  const std::string name(9 * 1024 * 1024, 'n');
  auto m = ConferenceMember::fromXmlElement(
      XmlElement::parse("<member imid=\"5\" name=\"" + name + "\"/>"));
  EXPECT_EQ(m->uid, 5);
  EXPECT_EQ(m->name.size(), name.size());
}

TEST_F(MemberJsonTest, toJsonWritesTheMapInOrder) {
  auto bo = parseElements()[0];
  // Comparing dumps makes key order part of the check, so reordering the writes in toJson fails
  // here even when every value is right.
  EXPECT_EQ(withoutHash(bo->toJson()).dump(), jsonFixture("member_map_out.json").dump());
  auto keys = std::vector<std::string>();
  const Json written = bo->toJson();
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  // That is 27 data keys plus the hash, which must come last. A new key in toJson changes this
  // count and the fixture together.
  EXPECT_EQ(keys.size(), 28u);
  EXPECT_EQ(keys.back(), "hashCode");
  EXPECT_TRUE(written["hashCode"].is_number_integer());
  EXPECT_EQ(bo->toJson()["hashCode"], written["hashCode"]);
  // Writing the same object twice repeats its hash, but parsing the same element again gives
  // another one. The hash follows the object, not its content, so it can't be used to match
  // members across engines.
  EXPECT_NE(parseElements()[0]->toJson()["hashCode"], written["hashCode"]);
}

TEST_F(MemberJsonTest, updateWithInfoReadsEveryKey) {
  auto m = ConferenceMember::fromMap(jsonFixture("member_map_in.json"));
  EXPECT_EQ(m->uid, 3001);
  EXPECT_EQ(m->displayName, "Cy");
  EXPECT_EQ(m->nickName, "cy");
  EXPECT_FALSE(m->customName);
  EXPECT_EQ(m->head, "cy.png");
  EXPECT_EQ(m->plat, "android");
  EXPECT_EQ(m->phone, "321");
  EXPECT_EQ(m->phoneContactName, "Cy Phone");
  EXPECT_EQ(m->joinTimestamp, 1700000000123);
  EXPECT_EQ(m->personType, MeetingPersonType::staff);
  EXPECT_EQ(m->liveRole, LiveRole::participant);
  EXPECT_EQ(m->roomId, "r-9");
  ASSERT_TRUE(m->roomInfo);
  EXPECT_EQ(m->roomInfo->name, "Hill");
  EXPECT_EQ(m->status(), ConfMemberStatus::offline);
  EXPECT_EQ(m->micState, DeviceState::closeByAdmin);
  EXPECT_EQ(m->camState, DeviceState::open);
  EXPECT_TRUE(m->vipTop);
  EXPECT_EQ(m->localForceMasterType, ZelkMeetingForceMasterType::lumShare);
  EXPECT_TRUE(m->isCohost);
  // Speaking state and the stream ids sit in holders, so they are read with value(). A holder can
  // itself contain nothing, as shareStreamId does below.
  EXPECT_TRUE(m->isSpeaking.value());
  EXPECT_EQ(m->networkQuality->status, MemberNetworkStatus::bad);  // four nulls keep the record
  EXPECT_EQ(m->orderTag, 3);
  EXPECT_EQ(m->mediaStatus, "0,0,0,10");
  EXPECT_TRUE(m->selfInviter);
  EXPECT_EQ(m->corpId, 42);
  EXPECT_EQ(m->masterStreamId.value(), 11);
  EXPECT_FALSE(m->shareStreamId.value());
  EXPECT_EQ(m->smallStreamId.value(), 13);
}

// Shows what a member keeps when its toJson map is read by fromMap. Fields are set on the source
// to values other than the defaults, so a key that is dropped on either side shows up in the copy.
TEST_F(MemberJsonTest, roundTripBetweenEngines) {
  auto source = parseElements()[3];  // the Cisco room member
  source->isHost = true;
  source->vipTop = true;
  source->micState = DeviceState::closeByAdmin;
  source->localForceMasterType = ZelkMeetingForceMasterType::all;
  source->isAnonymous = true;
  auto copy = ConferenceMember::fromMap(source->toJson());
  EXPECT_EQ(copy->uid, source->uid);
  // The writer stores the resolved show name as the display name. The copy therefore shows the
  // same text even though the fields it was resolved from may not travel.
  EXPECT_EQ(copy->displayName, source->_getShowName());
  // "room_id" carries the room record's id, not the member's own field.
  EXPECT_EQ(copy->roomId, "r-5");
  ASSERT_TRUE(copy->roomInfo);
  EXPECT_EQ(copy->roomInfo->roomId, "r-5");
  EXPECT_EQ(copy->roomInfo->ciscoNum, "900");
  EXPECT_EQ(copy->status(), source->status());
  EXPECT_EQ(copy->micState, DeviceState::closeByAdmin);
  EXPECT_TRUE(copy->isHost);
  EXPECT_TRUE(copy->vipTop);
  EXPECT_TRUE(copy->isAnonymous);
  // The copy's phone is the room's Cisco number, the same 900 as in roomInfo->ciscoNum.
  EXPECT_EQ(copy->phone, "900");
  // Written but not read back.
  EXPECT_FALSE(copy->isCreator);
  EXPECT_EQ(copy->flag, std::nullopt);
  EXPECT_EQ(copy->localForceMasterType, ZelkMeetingForceMasterType::none);
  auto sharer = parseElements()[0];
  auto sharerCopy = ConferenceMember::fromMap(sharer->toJson());
  EXPECT_TRUE(sharerCopy->sharing);
  // The source has shareType rezizOdivi, but the copy falls back to none although its sharing flag
  // survives.
  EXPECT_EQ(sharerCopy->shareType, ZelkMeetingShareType::none);
  EXPECT_EQ(sharerCopy->networkQuality->toString(), "2,0.4,0.1,300");
}

TEST_F(MemberJsonTest, uidAndStateRules) {
  struct Case {
    Json map;
    int64_t uid;
    ConfMemberStatus status;
  };
  // "uid" wins over "imid", which is used when uid is null. A map without "state" leaves the
  // initial disabled status, whereas a null state or an unknown number such as 9 gives waiting.
  const Case cases[] = {
      {{{"uid", 5}, {"imid", 6}}, 5, ConfMemberStatus::disabled},
      {{{"uid", nullptr}, {"imid", 6}}, 6, ConfMemberStatus::disabled},
      {{{"uid", kSelf}, {"state", 6}}, kSelf, ConfMemberStatus::inCall},
      {{{"uid", 7}, {"state", nullptr}}, 7, ConfMemberStatus::waiting},
      {{{"uid", 7}, {"state", 9}}, 7, ConfMemberStatus::waiting},
      {{{"uid", 7}, {"state", 1001}}, 7, ConfMemberStatus::waitingJoin},
      {{{"uid", 7}, {"state", 3}}, 7, ConfMemberStatus::reject},
  };
  for (const auto& c : cases) {
    auto m = ConferenceMember::fromMap(c.map);
    EXPECT_EQ(m->uid, c.uid) << c.map.dump();
    EXPECT_EQ(m->status(), c.status) << c.map.dump();
  }
  auto self = ConferenceMember::fromMap({{"uid", kSelf}, {"cam_state", 0}});
  EXPECT_EQ(self->camState, DeviceState::closeBySelf);
  // Numbers outside the known range don't throw: 7 reads as closeBySelf and role 9 as guest. Only
  // a value of the wrong type is an error.
  auto seven = ConferenceMember::fromMap({{"uid", 7}, {"mic_state", 7}, {"live_role", 9}});
  EXPECT_EQ(seven->micState, DeviceState::closeBySelf);
  EXPECT_EQ(seven->liveRole, LiveRole::guest);
  // The phone itself is a show-name fall-back, so only an empty phone leaves
  // the show name empty.
  auto shown = ConferenceMember::fromMap({{"uid", 7}, {"phone", "444"}});
  EXPECT_EQ(shown->displayName, "");
  EXPECT_EQ(shown->_getShowName(), "444");
  // This member has its own roomId but no room record. As the writer takes the id from the record,
  // "r-own" is lost and the copy gets an empty string.
  auto ownRoom = ConferenceMember::create(8, std::nullopt, "R");
  ownRoom->roomId = "r-own";
  EXPECT_EQ(ConferenceMember::fromMap(ownRoom->toJson())->roomId, "");
}

TEST_F(MemberJsonTest, typeErrorsStopAtTheirKey) {
  struct Case {
    const char* badKey;
    Json badValue;
  };
  // Null is a type error for mic_state, vip_top and order_tag, although uid and state accept it in
  // the test above.
  const Case cases[] = {{"mic_state", nullptr}, {"vip_top", nullptr}, {"is_host", "true"},
                        {"order_tag", nullptr}, {"display_name", 5},  {"room_info", "r"},
                        {"uid", "5"},           {"networkQuality", 3}};
  for (const auto& c : cases) {
    auto m = ConferenceMember::create(9, std::nullopt, "before");
    // The bad key sits between a key that is read early and one that is read late. corpId must
    // stay unset in every case, which shows that reading stops at the error and isn't resumed.
    Json map = {{"nick_name", "applied"}, {c.badKey, c.badValue}, {"corp_id", 77}};
    EXPECT_THROW(m->updateWithInfo(map), MeetingTypeError) << c.badKey;
    EXPECT_FALSE(m->corpId) << c.badKey;
    // "uid" and "display_name" are read before "nick_name".
    bool nickApplied = std::string(c.badKey) != "uid" && std::string(c.badKey) != "display_name";
    EXPECT_EQ(m->nickName.has_value(), nickApplied) << c.badKey;
  }
  // Partial application in the reader's order, not the map's.
  auto m = ConferenceMember::create(9, std::nullopt, "");
  EXPECT_THROW(m->updateWithInfo(Json{
                   {"is_host", true}, {"state", 4}, {"mic_state", nullptr}, {"is_cohost", true}}),
               MeetingTypeError);
  // The status was applied before the throw and isn't rolled back. is_host comes first in the map
  // but is read after mic_state, so it was never reached.
  EXPECT_EQ(m->status(), ConfMemberStatus::inCall);
  EXPECT_FALSE(m->isHost);
  EXPECT_FALSE(m->isCohost);
  // A null map is accepted and changes nothing.
  m->updateWithInfo(nullptr);
  EXPECT_EQ(m->status(), ConfMemberStatus::inCall);
}

TEST_F(MemberJsonTest, speakingHolderNotifiesOnChange) {
  auto m = ConferenceMember::create(9, std::nullopt, "");
  int heard = 0;
  m->isSpeaking.addListener([&](const bool&) { ++heard; });
  m->updateWithInfo(Json{{"is_speaking", true}});
  m->updateWithInfo(Json{{"is_speaking", true}});
  m->updateWithInfo(Json{{"is_speaking", false}});
  // Three updates but two changes: the second true equals the stored value and stays silent.
  EXPECT_EQ(heard, 2);
}
