// The card engine's own HTTP calls against a server on loopback.
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/search_option.h"
#include "app/services/http.h"
#include "app/services/tests/http_fixture.h"
#include "platform/service/card_file_store.h"

namespace {

using json = nlohmann::ordered_json;

class CardHttpTest : public HttpServicesTest {
 protected:
  CardHttpTest() {
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    Http::instance().client().setProxy(std::nullopt);
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      const auto params = json::parse(*m.params);
      return Value(server.baseUrl() + params["path"].get<std::string>());
    });
  }
  ~CardHttpTest() override { DynamicEngineLogic::resetForTesting(); }

  // Members are set before the constructor's body runs: reset here, not there, so that
  // `logic` names the fresh engine and not the one the reset destroyed.
  static DynamicEngineLogic& freshLogic() {
    DynamicEngineLogic::resetForTesting();
    return DynamicEngineLogic::getInstance();
  }
  DynamicEngineLogic& logic = freshLogic();
};

TEST_F(CardHttpTest, RelatedSearchPostsTheQueryAndReadsOptions) {
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  server.route("/flow-engine/api/gc/card-search", [](auto ex) {
    ex->respondJson(200, R"({"code":200,"data":[{"id":"1","name":"One","desc":"d"},)"
                         R"({"id":"2","name":"Two","isSelected":true}]})");
  });
  // Each row: the expand parameters, and the body posted: the map itself
  // under "expand", and no "expand" for an empty map.
  const struct {
    json expand;
    std::string body;
  } cases[] = {
      {json{{"dept", "eng"}}, R"({"query":"on","type":"user","expand":{"dept":"eng"}})"},
      {json{{"ids", {"1", "2"}}, {"form", {{"a", 1}}}},
       R"({"query":"on","type":"user","expand":{"ids":["1","2"],"form":{"a":1}}})"},
      {json::object(), R"({"query":"on","type":"user"})"},
  };
  for (const auto& c : cases) {
    server.clearRequests();
    auto search = start(logic.searchRelated("on", "user", c.expand));
    ASSERT_TRUE(settle(search)) << c.body;
    const auto options = search.get();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].name, "One");
    EXPECT_TRUE(options[1].isSelected);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].body, c.body);
  }
  const auto askedUrl = json::parse(*host.sentMessages("event_get_server_url")[0].params);
  EXPECT_EQ(askedUrl["path"], "/flow-engine/api/gc/card-search");
  EXPECT_EQ(askedUrl["configKey"], "");
}

TEST_F(CardHttpTest, RelatedSearchFailuresGiveAnEmptyList) {
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  // Each row: the server's status, body, and whether the request failed (and is logged).
  const struct {
    int status;
    std::string body;
    bool failed;
  } answers[] = {
      {200, R"({"code":500,"data":[{"id":"1"}]})", false},
      {200, R"({"data":[{"id":"1"}]})", false},
      {200, R"([1,2])", true},
      {500, R"({"code":200,"data":[{"id":"1"}]})", true},
  };
  for (const auto& a : answers) {
    server.route("/flow-engine/api/gc/card-search",
                 [status = a.status, body = a.body](auto ex) { ex->respondJson(status, body); });
    host.clearSent();
    auto result = start(logic.searchRelated("q", "t", json::object()));
    ASSERT_TRUE(settle(result)) << a.body;
    EXPECT_TRUE(result.get().empty()) << a.status << " " << a.body;
    const auto lines = logLines();
    const bool logged =
        !lines.empty() &&
        lines.back().rfind("[DynamicEngineLogic]--searchRelated request failure! ", 0) == 0;
    EXPECT_EQ(logged, a.failed) << a.status << " " << a.body;
  }
}

// A code-200 answer that lists no options (no list, or an element that is
// no search option) is a failed search too: it gives no options, logged.
TEST_F(CardHttpTest, RelatedSearchThatListsNoOptionsGivesAnEmptyList) {
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  for (const char* body :
       {R"({"code":200})", R"({"code":200,"data":"none"})", R"({"code":200,"data":null})",
        R"({"code":200,"data":[{"id":"1"},2]})", R"({"code":200,"data":[{"id":"1"},{"id":2}]})"}) {
    server.route("/flow-engine/api/gc/card-search",
                 [body = std::string(body)](auto ex) { ex->respondJson(200, body); });
    auto result = start(logic.searchRelated("q", "t", json::object()));
    ASSERT_TRUE(settle(result)) << body;
    EXPECT_TRUE(result.get().empty()) << body;
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty()) << body;
    EXPECT_EQ(lines.back().rfind("[DynamicEngineLogic]--searchRelated answer unreadable! ", 0), 0u)
        << lines.back();
  }
}

TEST_F(CardHttpTest, PostForALocalEventCarriesTheHostHeadsAndNeedsAnObject) {
  host.answerHostEvent("event_get_http_head",
                       Value(channels::EncodableMap{{Value("Cookie"), Value("sid=9")},
                                                    {Value("X-None"), Value(int64_t{1})}}));
  server.route("/post", [](auto ex) { ex->respondJson(200, R"({"ok":1})"); });
  server.route("/list", [](auto ex) { ex->respondJson(200, R"([1])"); });
  auto ok = start(logic.sendHttpPost(server.baseUrl() + "/post", json{{"a", 1}}));
  ASSERT_TRUE(settle(ok));
  EXPECT_EQ(ok.get(), json::parse(R"({"ok":1})"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("Cookie").value_or(""), "sid=9");
  EXPECT_FALSE(server.requests()[0].header("X-None").has_value());
  EXPECT_EQ(server.requests()[0].body, R"({"a":1})");
  auto list = start(logic.sendHttpPost(server.baseUrl() + "/list", json::object()));
  ASSERT_TRUE(settle(list));
  EXPECT_THROW(list.get(), CardContentError);
}

// The post asks the host for the heads of its address, whatever its scheme,
// before the client asks again for the request it sends.
TEST_F(CardHttpTest, PostForALocalEventAsksTheHostForTheHeadsOfItsAddress) {
  host.answerHostEvent("event_get_http_head",
                       Value(channels::EncodableMap{{Value("Cookie"), Value("sid=9")}}));
  server.route("/post", [](auto ex) { ex->respondJson(200, R"({"ok":1})"); });
  const std::string url = server.baseUrl() + "/post";
  ASSERT_EQ(url.rfind("http://", 0), 0u);
  auto ok = start(logic.sendHttpPost(url, json{{"a", 1}}));
  ASSERT_TRUE(settle(ok));
  EXPECT_EQ(ok.get(), json::parse(R"({"ok":1})"));
  const auto asks = host.sentMessages("event_get_http_head");
  ASSERT_EQ(asks.size(), 2u) << "the post's own ask and the client's";
  for (const auto& a : asks) EXPECT_EQ(a.params.value_or(""), url);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("Cookie").value_or(""), "sid=9");
}

}  // namespace

namespace {

TEST_F(CardHttpTest, RobotMenuClickOfAQuickButtonOnTheScriptedService) {
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  service::CardFileStore store(server);
  const std::string url = server.baseUrl() + service::CardFileStore::kRobotMenuClickPath;
  auto ok = start(logic.sendHttpPost(
      url, json{{"event_key", "k1"}, {"group_id", 777}, {"chat_type", 2}, {"robot_imid", 41}}));
  ASSERT_TRUE(settle(ok));
  EXPECT_EQ(ok.get(), (json{{"code", 200}, {"data", json{{"event_key", "k1"}}}}));
  auto bad = start(logic.sendHttpPost(url, json{{"group_id", 777}}));
  ASSERT_TRUE(settle(bad));
  EXPECT_ANY_THROW(bad.get());
}

// The scripted service's own search answer read into options: each keeps
// its id, name and description, gets an empty expand map and is not chosen;
// its map form holds all five keys and reads back to an equal option.
TEST_F(CardHttpTest, OptionsOfTheScriptedServicesSearchAnswer) {
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  service::CardFileStore store(server);
  auto search = start(logic.searchRelated("Li", "user", json::object()));
  ASSERT_TRUE(settle(search));
  const auto options = search.get();
  ASSERT_EQ(options.size(), 3u);
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    SCOPED_TRACE(n);
    const SearchOption& o = options[i];
    EXPECT_EQ(o.toMap().dump(), R"({"id":")" + n + R"(","name":"Li )" + n +
                                    R"(","desc":"user","expand":{},"isSelected":false})");
    EXPECT_EQ(o.toString(), "SearchOption{id: " + n + ", name: Li " + n + ", isSelected: false}");
    const SearchOption back = SearchOption::fromMap(o.toMap());
    EXPECT_EQ(back, o);
    EXPECT_EQ(back.toMap(), o.toMap());
  }
  SearchOption renamed = options[0];
  renamed.name = "other";
  EXPECT_EQ(renamed, options[0]) << "equal by id alone";
  EXPECT_FALSE(options[0] == options[1]);
}

// What the records read, and what fails the reading: a value of another
// type than its field's.
TEST(OptionRecordsTest, ReadWriteAndDefaults) {
  const SearchOption chosen = SearchOption::fromMap(
      json{{"id", "7"}, {"isSelected", true}, {"expand", {{"dept", "eng"}}}});
  EXPECT_EQ(chosen.toMap().dump(),
            R"({"id":"7","name":"","desc":"","expand":{"dept":"eng"},"isSelected":true})");
  EXPECT_EQ(chosen.toString(), "SearchOption{id: 7, name: , isSelected: true}");
  for (const json& wrong : {json{{"id", 7}}, json{{"name", true}}, json{{"desc", json::array()}},
                            json{{"expand", "x"}}, json{{"isSelected", "true"}}})
    EXPECT_THROW(SearchOption::fromMap(wrong), CardContentError) << wrong;

  // The colour is held as a colour value, not as its text.
  const json shown{{"disPlayName", "Li Lei"}, {"color", 0xFF3377FFu}, {"userType", 3}};
  const AtValue at = AtValue::fromMap(shown);
  EXPECT_EQ(at.disPlayName, "Li Lei");
  EXPECT_EQ(at.color, 0xFF3377FFu);
  EXPECT_EQ(at.userType, 3);
  EXPECT_EQ(at.toMap(), shown);
  EXPECT_EQ(AtValue::fromMap(json::object()).toMap().dump(),
            R"({"disPlayName":null,"color":null,"userType":null})");
  for (const json& wrong : {json{{"disPlayName", 1}}, json{{"color", "#3377FF"}},
                            json{{"userType", "3"}}})
    EXPECT_THROW(AtValue::fromMap(wrong), CardContentError) << wrong;

  const OptionEntity option{"Yes"};
  EXPECT_EQ(option.text, "Yes");
  EXPECT_TRUE(option.enabled);
  EXPECT_FALSE((OptionEntity{"No", false}).enabled);
  const OptionItem item{"sh", "Shanghai", 0, 1};
  EXPECT_EQ(item.itemId, "sh");
  EXPECT_EQ(item.itemText, "Shanghai");
  EXPECT_EQ(item.enabled, 0);
  EXPECT_EQ(item.selected, 1);
}

}  // namespace
