/*
 * Checks the text of generated ids, page/time_counter@user@nickname, and the functions that take
 * user and nickname out of it again. User and nickname come from the shared room object, which the
 * fixture fills before a generator is made. Nicknames are stored with entities escaped and are
 * unescaped by the readers.
 */
#include "rezizodivi/model/id_generator.h"

#include <gtest/gtest.h>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/view/text_util.h"

namespace {

class IdGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* room = Singleton<RezizodiviRoom>::instance();
    // The room is one object for the whole process, so it is copied here and put back in TearDown.
    // Otherwise the test user would leak into later tests.
    saved_ = *room;
    room->userId = "u1";
    room->userNickname = "Tom&amp;Jo";
  }
  void TearDown() override { *Singleton<RezizodiviRoom>::instance() = saved_; }
  RezizodiviRoom saved_;
};

TEST_F(IdGeneratorTest, IdsCarryPageTimeCounterUserAndNickname) {
  int64_t before = util::unix_time_s();
  // The clock is read just before and just after construction, and the ids are made later. They
  // must therefore carry the time of construction, which can be any second in that range if the
  // clock ticks over.
  IdGenerator gen;
  int64_t after = util::unix_time_s();
  std::string first = gen.nextId(SkString("/0"));
  std::string second = gen.nextId(SkString("/0"));
  bool matches = false;
  for (int64_t t = before; t <= after; ++t) {
    std::string stamp = std::to_string(t);
    // Both ids must match the same second. The counter starts at 1 and distinguishes ids made by
    // one generator.
    matches = matches || (first == "/0/" + stamp + "_1@u1@Tom&amp;Jo" && second == "/0/" + stamp + "_2@u1@Tom&amp;Jo");
  }
  EXPECT_TRUE(matches) << first << " " << second;
  EXPECT_EQ(gen.modifier(), "u1@Tom&amp;Jo");
  EXPECT_STREQ(IdGenerator::getUserId(first.c_str()).c_str(), "u1");
  EXPECT_STREQ(IdGenerator::getUserNickname(first.c_str()).c_str(), "Tom&Jo");
  EXPECT_STREQ(IdGenerator::getUserNicknameFromModifier(gen.modifier().c_str()).c_str(), "Tom&Jo");
}

// The counter runs on to 2 across the change instead of starting again.
TEST_F(IdGeneratorTest, ChangedNicknameAppliesToLaterIdsAndTheModifier) {
  IdGenerator gen;
  std::string before = gen.nextId(SkString("/3"));
  gen.changeNickname("Ann");
  std::string after = gen.nextId(SkString("/3"));
  EXPECT_TRUE(before.ends_with("_1@u1@Tom&amp;Jo")) << before;
  EXPECT_TRUE(after.ends_with("_2@u1@Ann")) << after;
  EXPECT_EQ(gen.modifier(), "u1@Ann");
}

// The id readers need two "@": the user lies between them and the nickname is everything after the
// second, so "b@c" stays whole. The modifier reader cuts at the first "@", so a full id given to
// it yields user and nickname together. Null gives empty text.
TEST_F(IdGeneratorTest, ReadingUserPartsOfOddTexts) {
  struct Case {
    const char* text;
    const char* user;
    const char* nickname;
    const char* fromModifier;
  } cases[] = {
      {nullptr, "", "", ""},
      {"/0/1_2", "", "", ""},
      {"/0/1_2@u1", "", "", "u1"},
      {"/0/1_2@u1@", "u1", "", "u1@"},
      {"/0/1_2@a@b@c", "a", "b@c", "a@b@c"},  // a user name with "@" cannot be read back
      {"u9@A&lt;B", "", "", "A<B"},
  };
  for (const auto& c : cases) {
    const char* label = c.text ? c.text : "null";
    EXPECT_STREQ(IdGenerator::getUserId(c.text).c_str(), c.user) << label;
    EXPECT_STREQ(IdGenerator::getUserNickname(c.text).c_str(), c.nickname) << label;
    EXPECT_STREQ(IdGenerator::getUserNicknameFromModifier(c.text).c_str(), c.fromModifier) << label;
  }
}

}  // namespace
