// The dev host takes the reject window's reply with success (the window
// confirms only then) and keeps it for tests, within its bounds; the
// window's two named states are registered.
#include "platform/host/called_reply_events.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

std::string routeWith(const std::string& json, const std::string& before = "") {
  const QByteArray b64 = QByteArray::fromStdString(json).toBase64();
  return "ConfCalledReplyWindow?" + before +
         "data=" + QUrl::toPercentEncoding(QString::fromLatin1(b64)).toStdString();
}

std::string dataOf(const std::string& route) {
  const size_t at = route.find("data=");
  if (at == std::string::npos) return "";
  return QByteArray::fromBase64(
             QByteArray::fromPercentEncoding(QByteArray::fromStdString(route.substr(at + 5))))
      .toStdString();
}

// A window given only its caller's uid gets the caller's name as the world
// names them in its language; a name given, a caller the world does not
// know, another page or no world leave the route as it is.
TEST(DevHostCalledReplyEventsTest, TheCallerIsNamedAsTheWorldNamesThem) {
  auto world = service::ScenarioWorld::withDefaultScenario();
  const struct {
    const char* lang;
    std::string route;
    std::string data;  // empty: the route is left as it is
  } cases[] = {
      {"zh", routeWith(R"({"inviterUid":10005})"), R"({"inviterUid":10005,"inviterName":"林乔"})"},
      {"en", routeWith(R"({"inviterUid":10005})"),
       R"({"inviterUid":10005,"inviterName":"Qiao Lin"})"},
      {"en", routeWith(R"({"inviterUid":10003})", "x=1&"),
       R"({"inviterUid":10003,"inviterName":"Hua Li"})"},
      {"en", routeWith(R"({"inviterName":"林乔","inviterUid":10005})"), ""},
      {"en", routeWith(R"({"inviterUid":2001})"), ""},
      {"en", routeWith(R"({"inviterUid":"10005"})"), ""},
      {"en", routeWith(R"([10005])"), ""},
      {"en", "ConfCalledReplyWindow", ""},
      {"en", "ConfMemberList?data=" + routeWith(R"({"inviterUid":10005})").substr(27), ""},
  };
  for (const auto& c : cases) {
    world->setLanguage(c.lang);
    const std::string route = CalledReplyEvents::launchRoute(c.route, world.get());
    if (c.data.empty()) {
      EXPECT_EQ(route, c.route);
      continue;
    }
    EXPECT_EQ(dataOf(route), c.data) << c.route;
    EXPECT_EQ(route.rfind("ConfCalledReplyWindow?", 0), 0u) << route;
    if (c.route.find("x=1&") != std::string::npos)
      EXPECT_NE(route.find("?x=1&data="), std::string::npos) << route;
  }
  EXPECT_EQ(CalledReplyEvents::launchRoute(routeWith(R"({"inviterUid":10005})"), nullptr),
            routeWith(R"({"inviterUid":10005})"));
}

TEST(DevHostCalledReplyEventsTest, TheReplyIsAnsweredWithSuccessAndKept) {
  qtApp();
  QTemporaryDir data;
  HostSettings settings;
  settings.dataDir = data.path().toStdString();
  DevHost host(settings);
  HostApiService api(host);
  CalledReplyEvents events(api);
  auto ask = [&](std::optional<std::string> params) {
    auto out = std::make_shared<std::optional<std::string>>();
    api.toHostMessage(4, Front2NAMessage{"front_msg_type_normal", "declined_reply_send_message", params},
                      [out](EncodableValue, std::optional<HostApiError> error) {
                        *out = error ? error->code : "";
                      });
    EXPECT_TRUE(waitUntil([&] { return out->has_value(); }));
    return out->value_or("no answer");
  };
  const std::string reply = R"({"text":"稍等，马上到。","inviterUid":1002})";
  EXPECT_EQ(ask(reply), "");
  EXPECT_EQ(ask(std::string(CalledReplyEvents::kMaxParamsBytes + 1, 'x')), "");
  EXPECT_EQ(events.replies(),
            (std::vector<KeptEvent>{{4, "declined_reply_send_message", reply}}));

  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  EXPECT_NE(scenarios.find("called-reply"), nullptr);
  EXPECT_NE(scenarios.find("called-reply-sent"), nullptr);
  EXPECT_NE(scenarios.find("member-list-window"), nullptr);
  EXPECT_NE(scenarios.find("prepare-window"), nullptr);
}

}  // namespace
}  // namespace devhost
