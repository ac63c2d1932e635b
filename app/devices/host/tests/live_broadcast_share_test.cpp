// Posting a live link to chats through the live-show service on loopback:
// the signed body as the service receives it, and what the user is told
// for each kind of answer.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "app/devices/link/tests/device_link_fixture.h"
#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/zelk_live_broadcast_share_service.h"
#include "app/services/dynamics_manager.h"

namespace {

using namespace link_testing;

// Gives each test a current user and a host that answers the two signing keys, so that the body
// and its signature can be worked out in advance.
class LiveBroadcastShareTest : public DeviceLinkTest {
 protected:
  LiveBroadcastShareTest() {
    // Emptied here and again in the destructor, so that keys cached by one test are not used in
    // another.
    dynamics_manager::cleanCache();
    host.answerHostEvent("front_call_native_qecore_dynaConfig", [](const Front2NAMessage& m) {
      const std::string key = Json::parse(*m.params)["qecoreKey"];
      if (key == "live_lss_api_auth_code/ak") return Value(std::string("AK1"));
      if (key == "live_lss_api_auth_code/sk") return Value(std::string("SK1"));
      // Any other configuration key gets an empty value.
      return Value();
    });
    User me;
    me.imid = 10001;
    me.displayName = "张三";
    me.staffEmail = "z@corp";
    me.corpId = 23;
    users.current_ = me;
    // The directory is a member of this fixture and only its address is handed over, so the
    // destructor has to take it back before the member is gone.
    MeetingUserDirectory::setCurrent(&users);
  }
  ~LiveBroadcastShareTest() override {
    MeetingUserDirectory::setCurrent(nullptr);
    dynamics_manager::cleanCache();
  }

  // Collects the message texts of the toasts sent to the host since its record was last cleared.
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params)["message"]);
    return out;
  }

  InMemoryUserDirectory users;
};

TEST_F(LiveBroadcastShareTest, TheSignedBodyIsTheOneSent) {
  server.route("/voip/live/api/shows",
               [](auto ex) { ex->respondJson(200, R"({"code":200,"data":{"status":1}})"); });
  auto service = std::make_shared<ZelkLiveBroadCastShareService>();
  // The empty list at the end is what must come out as "sharedUser": [] in the body.
  LiveBroadCastShareEvent event{"l1", "https://live/l1", "发布会", "1", {}};
  auto share = start(service->p_liveBroadCastLinkShareToChat(event));
  ASSERT_TRUE(settle([&] { return share.isCompleted(); }));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests()[0];
  EXPECT_EQ(request.query, "op=share_live");
  const Json body = Json::parse(request.body);
  // Compared as text, so the order of the keys counts, and so do the kinds: the imid 10001 is sent
  // as the text "10001", while phone and corp_id stay numbers.
  EXPECT_EQ(body["user"].dump(),
            R"({"uid":"10001","name":"张三","email":"z@corp","phone":0,"corp_id":23})");
  EXPECT_EQ(body["sharedUser"], Json::array());
  EXPECT_EQ(body["corpOnly"], 0);
  // "v1/" ak "/" time "/" md5(ak + sk + time + the body text as sent).
  const std::string head = request.header("Authorization").value_or("");
  // rfind from position 0 tests for a prefix. "v1/AK1/" has seven characters, so the cut below
  // leaves the time, a slash and the digest.
  ASSERT_EQ(head.rfind("v1/AK1/", 0), 0u) << head;
  const std::string rest = head.substr(7);
  const std::string time = rest.substr(0, rest.find('/'));
  const std::string digest =
      QCryptographicHash::hash(QByteArray::fromStdString("AK1SK1" + time + request.body),
                               QCryptographicHash::Md5)
          .toHex()
          .toStdString();
  EXPECT_EQ(rest, time + "/" + digest);
}

// In the table isAutoShare "0" is a share the user asked for and "1" an automatic one. An empty
// toast means none may appear, and an empty result means the share must yield nothing. A refusal
// by code inside an HTTP 200 gives neither, while an HTTP refusal shows the service's msg or,
// without one, the general failure text.
TEST_F(LiveBroadcastShareTest, OnlyARequestedShareIsToldAndOnlyForSuccessOrAnHttpRefusal) {
  const struct {
    const char* name;
    const char* isAutoShare;
    int status;
    const char* body;
    std::optional<std::string> toast;
    std::optional<int64_t> result;
  } cases[] = {
      {"success", "0", 200, R"({"code":200,"data":{"status":3}})", S().link_share_success(), 3},
      {"automatic success", "1", 200, R"({"code":200,"data":{"status":3}})", std::nullopt, 3},
      {"refused by code", "0", 200, R"({"code":500,"data":{"status":3}})", std::nullopt,
       std::nullopt},
      {"http refusal with msg", "0", 403, R"({"code":403,"msg":"无权分享"})", "无权分享",
       std::nullopt},
      {"http refusal without body", "0", 502, "Bad Gateway", S().link_share_failed(),
       std::nullopt},
      {"automatic http refusal", "1", 500, R"({"msg":"x"})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Without this the toasts of earlier cases would be counted in this one.
    host.clearSent();
    // Copies for the route handler, which captures them by value and so depends on nothing in this
    // loop.
    const int status = c.status;
    const std::string answer = c.body;
    server.route("/voip/live/api/shows",
                 [status, answer](auto ex) { ex->respondJson(status, answer); });
    auto service = std::make_shared<ZelkLiveBroadCastShareService>();
    LiveBroadCastShareEvent event{"l1", "https://live/l1", "s", c.isAutoShare, {{9, 2, "组"}}};
    auto share = start(service->p_liveBroadCastLinkShareToChat(event));
    ASSERT_TRUE(settle([&] { return share.isCompleted(); })) << c.name;
    // The condition never holds, so this only gives a late toast time to arrive; otherwise a case
    // that expects none could pass too early.
    settle([] { return false; }, 20);
    const auto result = share.get();
    EXPECT_EQ(result ? result->status : std::nullopt, c.result) << c.name;
    // The check above treats a missing result and a result without a status alike; this one tells
    // them apart.
    EXPECT_EQ(result.has_value(), c.result.has_value()) << c.name;
    EXPECT_EQ(toasts(), c.toast ? std::vector<std::string>{*c.toast} : std::vector<std::string>{})
        << c.name;
  }
}

}  // namespace
