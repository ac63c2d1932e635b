/*
 * Exercises the user and phone contact caches against a scripted host: lookups answer from the
 * cache first and ask the host for the rest, and JSON updates from the host change the cache and
 * call listeners. The current user is a special case, since merely reading its id while it is
 * unknown sends a request and returns 0 for the moment. The managers are singletons shared between
 * tests, so the fixture empties them before each one. Requests go out at once or soon after, but
 * answers take effect only when the clock is flushed.
 */
#include "app/services/user_manager.h"

#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/tests/services_fixture.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;

// Records the order of calls. A user without an imid shows up as -1, and of a batch only its size
// is kept.
struct Heard : UserInfoListener, UserInfoBatchUpdateListener {
  std::vector<int64_t> changed;
  std::vector<size_t> batches;
  void onUserInfoDidChanged(const User& user) override { changed.push_back(user.imid.value_or(-1)); }
  void onUserInfoBatchChanged(const std::vector<User>& users) override { batches.push_back(users.size()); }
};

// The defaults make a record that a lookup accepts from the cache: it has an avatar and is not
// anonymous.
User user(int64_t imid, std::optional<std::string> head = "h.png", bool anonymous = false) {
  return User{.imid = imid, .head = head, .isAnonymous = anonymous};
}

class UserManagerTest : public ServicesTest {
 protected:
  UserManagerTest() {
    host.answerHostEvent("event_get_cur_user", host_api::wrap(user(1)));
    auto& m = UserManager::instance();
    // The flush has to come before the reset, or the answer to a request already under way would
    // fill in the current user again afterwards. The sent messages are cleared last so that counts
    // start at zero.
    clock.flush();
    m.current.reset();
    m.users.clear();
    PhoneContactManager::instance().contacts.clear();
    host.clearSent();
  }
  UserManager& m = UserManager::instance();
};

TEST_F(UserManagerTest, CurrentUserIsAskedWhileUnknown) {
  EXPECT_EQ(m.currentUid(), 0);
  EXPECT_EQ(UserManager::currentUidStr(), "0");
  EXPECT_EQ(logLines().back(), "[UserManager]--当前用户不存在");
  clock.flush();
  // Two requests, because currentUid() and currentUidStr() each asked while the user was unknown.
  // The values they returned did not wait for the answer.
  EXPECT_EQ(host.sentMessages("event_get_cur_user").size(), 2u);
  EXPECT_EQ(m.currentUid(), 1);
  EXPECT_EQ(m.users.count(1), 1u);
  // With the user known, this completes without the clock and without a third request.
  auto again = engine::toFuture(UserManager::initRealCurrentUser());
  EXPECT_TRUE(again.isCompleted());
  EXPECT_EQ(host.sentMessages("event_get_cur_user").size(), 2u);
}

// Nobody waits for the asks of the current user: a host that fails them reaches the engine's
// report of uncaught errors, and the user stays unknown.
TEST_F(UserManagerTest, AFailedAskForTheCurrentUserIsTheEnginesUncaughtError) {
  host.failHostEvent("event_get_cur_user", "E", "no session");
  EXPECT_EQ(m.currentUid(), 0);
  clock.flush();
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: no session"});
  // Constructing a manager asks for the current user by itself, which gives the second uncaught
  // error.
  UserManager fresh;
  clock.flush();
  EXPECT_EQ(uncaught.size(), 2u);
  EXPECT_FALSE(m.current);
}

TEST_F(UserManagerTest, LooksUpCachedUsersFirstAndAsksForTheRest) {
  auto heard = std::make_shared<Heard>();
  UserManager::registerListener(heard);
  m.users[10] = user(10);
  m.users[11] = user(11, "");          // no avatar: asked again
  m.users[12] = user(12, "x", true);   // anonymous: asked again
  host.answerHostEvent("event_get_user_infos", [](const Front2NAMessage&) {
    return Value(EncodableList{host_api::wrap(user(11, "new")), host_api::wrap(user(12, "y"))});
  });
  auto found = engine::toFuture(UserManager::userWithUidList({11, 10, 12, 13}));
  clock.flush();
  std::vector<int64_t> ids;
  for (const auto& u : found.get()) ids.push_back(*u.imid);
  // Cached users come first and the host's follow, so 10 moves ahead of 11 although it was asked
  // for second. 13 is absent because the host did not return it.
  EXPECT_EQ(ids, (std::vector<int64_t>{10, 11, 12}));
  // The ids go as decimal texts.
  EXPECT_EQ(*host.sentMessages("event_get_user_infos")[0].params, R"(["11","12","13"])");
  // Listeners hear only of the users that came from the host, not of 10, which was served from the
  // cache.
  EXPECT_EQ(heard->changed, (std::vector<int64_t>{11, 12}));
  EXPECT_EQ(m.users[11].head, "new");
  const auto lines = logLines();
  EXPECT_EQ(lines[lines.size() - 2], "[UserManager]--_getUserFromNative imids: [11, 12, 13]");
  EXPECT_EQ(lines.back(), "[UserManager]--_getUserFromNative result resultImids: [11, 12]");

  auto one = engine::toFuture(UserManager::userWithUid(10));
  // No id gives no user and an empty list gives an empty result, neither being an error.
  auto none = engine::toFuture(UserManager::userWithUid(std::nullopt));
  auto empty = engine::toFuture(UserManager::userWithUidList({}));
  clock.flush();
  EXPECT_EQ(one.get()->imid, 10);
  EXPECT_FALSE(none.get());
  EXPECT_TRUE(empty.get().empty());
}

TEST_F(UserManagerTest, AUserTheHostCannotResolveIsMissingFromTheResult) {
  // The host answers null in the place of an imid it does not know.
  host.answerHostEvent("event_get_user_infos", [](const Front2NAMessage&) {
    return Value(EncodableList{Value(), host_api::wrap(user(22))});
  });
  // The null in the place of 21 is skipped: it is missing from the result, the cache and the
  // logged ids, while 22 still gets through.
  auto found = engine::toFuture(UserManager::userWithUidList({21, 22}));
  clock.flush();
  ASSERT_TRUE(found.isCompleted());
  ASSERT_EQ(found.get().size(), 1u);
  EXPECT_EQ(found.get()[0].imid, 22);
  EXPECT_EQ(m.users.count(21), 0u);
  EXPECT_EQ(logLines().back(), "[UserManager]--_getUserFromNative result resultImids: [22]");
}

TEST_F(UserManagerTest, UpdatesFromJson) {
  auto heard = std::make_shared<Heard>();
  UserManager::registerListener(heard);
  m.registerUserInfoBatchChangedListener(heard);
  m.current = user(1);
  m.users[1] = user(1);
  m.users[5] = user(5);
  // The id may come as "uid" as well as "imid". The text in isAnonymous is not an error but reads
  // as false.
  UserManager::updateUser(R"({"uid":42,"nickName":"n","corpId":3,"allowPstn":true,"isAnonymous":"no"})");
  ASSERT_TRUE(UserManager::cacheUserWithUid(42));
  const User u = *UserManager::cacheUserWithUid(42);
  EXPECT_EQ(u.nickName, "n");
  EXPECT_EQ(u.corpId, 3);
  EXPECT_EQ(u.allowPstn, true);
  EXPECT_FALSE(u.isAnonymous);
  EXPECT_EQ(heard->changed.back(), 42);

  // Other fields are strict: a wrong type in imid, head or corpId throws.
  for (const char* bad : {R"({"imid":"7"})", R"({"imid":7,"head":3})", R"({"imid":7,"corpId":"x"})"}) {
    EXPECT_THROW(UserManager::updateUser(std::string(bad)), UserRecordTypeError) << bad;
  }
  EXPECT_THROW(UserManager::updateUser(std::string("{nope")), nlohmann::json::parse_error);
  // A record without an id and a missing text are both passed over without an exception.
  UserManager::updateUser(std::string(R"({"name":"no id"})"));
  UserManager::updateUser(std::nullopt);

  // The user's own record: the others are learnt again.
  UserManager::updateCurrentUser(R"({"imid":1,"displayName":"Me","roomId":"r"})");
  // The name is taken over, but the roomId in the same text is not. Of the three cached users 1, 5
  // and 42, one remains.
  EXPECT_EQ(m.current->displayName, "Me");
  EXPECT_FALSE(m.current->roomId);
  EXPECT_EQ(m.users.size(), 1u);
  // Unlike updateUser(), which lets the parse error out, this path catches it and writes exactly
  // one log line.
  for (const char* bad : {"{bad", ""}) {
    const size_t before = logLines().size();
    UserManager::updateCurrentUser(std::string(bad));
    ASSERT_EQ(logLines().size(), before + 1) << bad;
    EXPECT_EQ(logLines().back().rfind("[UserManager]--init current user info error, ", 0), 0u);
  }

  UserManager::updateUsers(std::string("[]"));
  UserManager::updateUsers(R"([{"imid":8},{"imid":9},{}])");
  // An empty batch is still announced, with size 0. In the second batch the record without an id
  // is dropped, leaving 2 of 3.
  EXPECT_EQ(heard->batches, (std::vector<size_t>{0, 2}));
  m.unregisterUserInfoBatchChangedListener(heard);
  UserManager::updateUsers(std::string("[]"));
  EXPECT_EQ(heard->batches.size(), 2u);
}

TEST_F(UserManagerTest, HostEventsReachTheManager) {
  AppRuntime::instance().init();
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  // Hands the event to the front implementation as the host would, so the route from event name to
  // cache is covered and not only the manager's own methods.
  AppRuntime::api2FrontImpl().toFrontMessageProc(
      NA2FrontMessage{"user_info_update", R"({"imid":77,"head":"a"})"});
  EXPECT_EQ(UserManager::cacheUserWithUid(77)->head, "a");
}

// Telling whether an update is the current user's own reads the current user, which while
// unknown is asked of the host again.
TEST_F(UserManagerTest, AnUpdateWhileTheCurrentUserIsUnknownAsksTheHostForIt) {
  AppRuntime::instance().init();
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  auto heard = std::make_shared<Heard>();
  UserManager::registerListener(heard);
  m.current.reset();
  host.clearSent();
  AppRuntime::api2FrontImpl().toFrontMessageProc(
      NA2FrontMessage{"user_info_update", R"({"uid":42,"head":"a"})"});
  // The change is announced within the call, before the host has said who the current user is.
  EXPECT_EQ(heard->changed, std::vector<int64_t>{42});
  ASSERT_FALSE(logLines().empty());
  EXPECT_EQ(logLines().back(), "[UserManager]--当前用户不存在");
  clock.flush();
  EXPECT_EQ(host.sentMessages("event_get_cur_user").size(), 1u);
  EXPECT_EQ(m.currentUid(), 1);
  EXPECT_EQ(UserManager::cacheUserWithUid(42)->head, "a");

  host.clearSent();
  AppRuntime::api2FrontImpl().toFrontMessageProc(
      NA2FrontMessage{"user_info_update", R"({"imid":43})"});
  clock.flush();
  // The earlier flush made the current user known, so this update needs no request.
  EXPECT_TRUE(host.sentMessages("event_get_cur_user").empty());
  EXPECT_EQ(heard->changed, (std::vector<int64_t>{42, 43}));
}

TEST(UserExtensionTest, LandlinePermission) {
  struct Case {
    std::optional<bool> top, pstn, landline;
    bool allowed;
  };
  // Being a top manager refuses even with both other flags set. Otherwise either flag is enough,
  // and an unset one counts as false.
  const Case cases[] = {{true, true, true, false},   {false, true, false, true},
                        {std::nullopt, false, true, true}, {false, false, false, false},
                        {std::nullopt, std::nullopt, std::nullopt, false}};
  for (const auto& c : cases) {
    User u{.hasLandline = c.landline, .staffTopMgr = c.top, .allowPstn = c.pstn};
    EXPECT_EQ(UserExtension::hasLandlinePermission(u), c.allowed);
  }
}

TEST_F(UserManagerTest, PhoneContactsFromCacheThenHost) {
  PhoneContactManager::instance().contacts["100"] = PhoneContact{{}, "100", "Cached"};
  host.answerHostEvent("event_get_phone_contact_infos", [](const Front2NAMessage&) {
    // The first contact has an empty name and will show its phone instead, the second has no phone
    // and is dropped, and the third is complete.
    return Value(EncodableList{
        Value(EncodableMap{{Value("phone"), Value("200")}, {Value("name"), Value("")}}),
        Value(EncodableMap{{Value("name"), Value("no phone")}}),
        Value(EncodableMap{{Value("phone"), Value("300")}, {Value("name"), Value("Ann")}})});
  });
  auto found = engine::toFuture(PhoneContactManager::phoneContactWithPhoneList({"200", "100", "300"}));
  clock.flush();
  std::vector<std::string> names;
  for (const auto& c : found.get()) names.push_back(c.contactDisplayName());
  // As with users, the cached entry comes first whatever its place in the request, and only the
  // other two phones are asked of the host.
  EXPECT_EQ(names, (std::vector<std::string>{"Cached", "200", "Ann"}));
  EXPECT_EQ(*host.sentMessages("event_get_phone_contact_infos")[0].params, R"(["200","300"])");
  EXPECT_EQ(PhoneContactManager::cachePhoneContact("300")->name, "Ann");
  // The fallback from name to phone carries over to the converted user.
  EXPECT_EQ(found.get()[1].toUser().displayName, "200");
  EXPECT_FALSE(PhoneContactManager::cachePhoneContact(std::nullopt));
}

}  // namespace
