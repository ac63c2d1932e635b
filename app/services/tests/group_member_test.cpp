/*
 * Checks how host JSON becomes group members: reading one member, reading a list, and the order
 * the list ends up in. Each case starts from a complete JSON member and changes only the fields it
 * is about. Sorting is checked both through the list reader, which returns its members already
 * sorted, and directly on a vector sorted in place. Malformed input has to raise
 * HostMessageFormatError.
 */
#include "app/services/group_member.h"

#include <gtest/gtest.h>

#include "app/services/json_params.h"

namespace {

using Json = nlohmann::ordered_json;

// A member as the host lists it, every field it sends filled in.
Json hostMember(int64_t imid) {
  // This base has to parse as it stands, so that a case with one field changed fails because of
  // that field alone.
  return Json{{"group_id", 501},
              {"imid", imid},
              {"tarvo_id", "t" + std::to_string(imid)},
              {"head", "/heads/a.png"},
              {"md5", "9e107d9d372bb6826bd81d3542a419d6"},
              {"honor_photo_frame_path", ""},
              {"honor_photo_frame_md5", ""},
              {"remark", "同组"},
              {"monicker_name", "Lei"},
              {"corp_name", "Corp"},
              {"nick_name", "李雷"},
              {"identity_type", 0},
              {"order", 0},
              {"is_new_robot", 0}};
}

TEST(GroupMemberTest, MembersSortByIdentityTypeThenOrder) {
  Json list = Json::array();
  for (const auto& [imid, identity, order] :
       std::vector<std::tuple<int, int, int>>{{1, 1, 5}, {2, 3, 2}, {3, 3, 1}}) {
    Json m = hostMember(imid);
    m["identity_type"] = identity;
    m["order"] = order;
    list.push_back(m);
  }
  // Neither identity type nor order: both 0, after every greater identity type.
  list.push_back(Json{{"group_id", 501}, {"imid", 4}});
  const auto members = GroupMember::changeDataList(list);
  std::vector<std::string> texts;
  for (const auto& m : members) texts.push_back(m.toString());
  // Greater identity types come first, and a tie goes to the smaller order: 3 (type 3, order 1)
  // precedes 2 (type 3, order 2), though the input had them the other way round.
  EXPECT_EQ(texts, (std::vector<std::string>{"imid:3,identityType:3", "imid:2,identityType:3",
                                             "imid:1,identityType:1", "imid:4,identityType:0"}));
  // The texts above leave order out, so the default of 0 is checked on the field itself.
  EXPECT_EQ(members[3].order, 0);

  // Values are imid, identityType, order. Member 9 leads by type 2 despite its order of 9; 8 and 7
  // tie at type 0, so order 1 goes before 2.
  std::vector<GroupMember> inPlace{{7, 0, 2}, {8, 0, 1}, {9, 2, 9}};
  GroupMember::sortMemberList(inPlace);
  EXPECT_EQ(inPlace[0].imid, 9);
  EXPECT_EQ(inPlace[1].imid, 8);
  EXPECT_EQ(inPlace[2].imid, 7);
  EXPECT_TRUE(GroupMember::changeDataList(Json::array()).empty());
}

TEST(GroupMemberTest, AMemberTheAnswerDoesNotDefineIsAnError) {
  auto without = [](const char* key) {
    Json m = hostMember(1);
    m.erase(key);
    return m;
  };
  auto with = [](const char* key, Json value) {
    Json m = hostMember(1);
    m[key] = std::move(value);
    return m;
  };
  // Each row: the member and the words its error names.
  const std::vector<std::pair<Json, std::string>> cases = {
      {without("imid"), "\"imid\""},
      {without("group_id"), "\"group_id\""},
      {with("imid", "1"), "imid"},
      {with("group_id", 5.5), "group_id"},
      {with("identity_type", "3"), "identity_type"},
      {with("order", true), "order"},
      {with("nick_name", 3), "nick_name"},
      {with("head", Json::array()), "head"},
      {with("is_new_robot", "1"), "is_new_robot"},
      {Json("imid"), "not an object"},
  };
  for (const auto& [member, words] : cases) {
    try {
      GroupMember::fromMap(member);
      // Reached only when the bad member was accepted without a throw.
      ADD_FAILURE() << member.dump();
    } catch (const HostMessageFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
  }
  // Texts the host leaves out or sends as null read as absent.
  EXPECT_EQ(GroupMember::fromMap(with("remark", nullptr)).imid, 1);
  // One bad element fails the whole list, even after a valid one; it is not skipped.
  EXPECT_THROW(GroupMember::changeDataList(Json::array({hostMember(1), 2})),
               HostMessageFormatError);
  EXPECT_THROW(GroupMember::changeDataList(Json::object()), HostMessageFormatError);
}

}  // namespace
