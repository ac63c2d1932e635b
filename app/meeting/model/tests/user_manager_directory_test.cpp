// The running client's directory over the user manager: the signed-in user
// the host gives is the one the meeting records see.
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/tests/services_fixture.h"
#include "app/services/user_manager.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;

// Gives each test an empty user manager and contact list with the running client's directory
// installed as the current one. The destructor uninstalls it, because the current directory is
// global and would otherwise stay set for later tests.
class UserManagerDirectoryTest : public ServicesTest {
 protected:
  UserManagerDirectoryTest() {
    auto& users = UserManager::instance();
    // Pending work runs before the clears below; if it ran after them, a late callback could put
    // users or contacts back.
    clock.flush();
    users.current.reset();
    users.users.clear();
    PhoneContactManager::instance().contacts.clear();
    MeetingUserDirectory::setCurrent(&UserManagerDirectory::shared());
    // Emptied last, so a test counts just the host messages that it causes itself.
    host.clearSent();
  }
  ~UserManagerDirectoryTest() override { MeetingUserDirectory::setCurrent(nullptr); }
};

TEST_F(UserManagerDirectoryTest, TheSignedInUserIsTheMeetingsCurrentUser) {
  // The switch is a static shared with other tests, so its value is kept and put back on the last
  // line. The checks in between are EXPECT, which do not leave the test early.
  const bool videoSwitch = VoipAigcConfig::videoSwitch;
  VoipAigcConfig::videoSwitch = true;
  Conference conference;
  conference.mediaType = MediaType::video;
  auto& directory = MeetingUserDirectory::current();

  // Nobody signed in yet: no user, so no AI entry.
  EXPECT_EQ(directory.currentUid(), 0);
  EXPECT_FALSE(directory.currentUser().isAnonymous.has_value());
  EXPECT_FALSE(conference.canShowAIGCEntry());

  struct Case {
    const char* json;
    int64_t uid;
    std::optional<bool> anonymous;
    bool entry;
  };
  // The entry needs an explicit false: user 10003 has no isAnonymous at all and is refused just
  // like the anonymous 10002.
  const Case cases[] = {
      {R"({"imid":10001,"displayName":"tarvo","isAnonymous":false})", 10001, false, true},
      {R"({"imid":10002,"isAnonymous":true})", 10002, true, false},
      {R"({"imid":10003})", 10003, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // The directory reference and the conference are kept across the cases, so both have to follow
    // the user manager rather than a copy taken earlier.
    UserManager::updateCurrentUser(std::string(c.json));
    EXPECT_EQ(directory.currentUid(), c.uid) << c.json;
    EXPECT_EQ(directory.currentUser().isAnonymous, c.anonymous) << c.json;
    EXPECT_EQ(conference.canShowAIGCEntry(), c.entry) << c.json;
  }
  // Reading the current user does not ask the host again: only the first
  // update asked, whose id was compared with a current user not yet known.
  EXPECT_EQ(host.sentMessages("event_get_cur_user").size(), 1u);
  VoipAigcConfig::videoSwitch = videoSwitch;
}

TEST_F(UserManagerDirectoryTest, OtherUsersAndContactsComeFromTheManagers) {
  auto& directory = MeetingUserDirectory::current();
  // User 10 is known beforehand and user 11 only to the host, so the list lookup below has to join
  // both sources.
  UserManager::instance().users[10] = User{.imid = 10, .head = "h.png"};
  host.answerHostEvent("event_get_user_infos", [](const Front2NAMessage&) {
    return Value(EncodableList{host_api::wrap(User{.imid = 11, .head = "n.png"})});
  });
  host.answerHostEvent("event_get_phone_contact_infos", [](const Front2NAMessage&) {
    return Value(EncodableList{
        Value(EncodableMap{{Value("phone"), Value("200")}, {Value("name"), Value("Ann")}})});
  });

  EXPECT_EQ(directory.cacheUserWithUid(10)->head, "h.png");
  // The cache lookup answers from what is held now: 11 is missing although the host has an answer
  // ready for it.
  EXPECT_FALSE(directory.cacheUserWithUid(11));

  std::vector<int64_t> found;
  bool usersDone = false;
  directory.userWithUidList({10, 11}, [&](std::vector<User> users) {
    for (const auto& u : users) found.push_back(u.imid.value_or(0));
    usersDone = true;
  });
  std::vector<std::string> names;
  directory.phoneContactWithPhoneList({"200"}, [&](std::vector<PhoneContact> contacts) {
    for (const auto& c : contacts) names.push_back(c.contactDisplayName());
  });
  // Both callbacks write to locals by reference, so they must have run before the lists are read.
  clock.flush();
  ASSERT_TRUE(usersDone);
  EXPECT_EQ(found, (std::vector<int64_t>{10, 11}));
  EXPECT_EQ(names, (std::vector<std::string>{"Ann"}));
  // What the host answered is cached for the next lookup.
  EXPECT_EQ(directory.cacheUserWithUid(11)->head, "n.png");
  EXPECT_EQ(directory.cachePhoneContact(std::string("200"))->name, "Ann");
  // Without a phone number there is nothing to look up, and the result is empty even though a
  // contact is cached.
  EXPECT_FALSE(directory.cachePhoneContact(std::nullopt));
}

}  // namespace
