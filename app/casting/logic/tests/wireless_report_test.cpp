// The casting pages' reports as the host receives them.
#include "app/casting/logic/wireless_report.h"

#include "app/services/tests/services_fixture.h"
#include "app/services/user_manager.h"

namespace {

using Json = nlohmann::ordered_json;

// Only the status and the code are filled in; the two leading fields stay unset, as the reports
// checked here need neither.
ScreenStateEntity state(int64_t status, std::string code = "888888") {
  return ScreenStateEntity{std::nullopt, std::nullopt, status, std::move(code)};
}

// The clock and the host come from the services fixture. The reset in the constructor keeps a
// start time or other static state of one test from leaking into the next test's durations.
class WirelessReportTest : public ServicesTest {
 protected:
  WirelessReportTest() { WirelessReport::resetForTest(); }
  // "id params" of each local report sent since the last call.
  std::vector<std::string> reports() {
    // Queued work runs first, so that a report still on its way to the host is counted in this
    // call and not in the next.
    clock.flush();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json r = Json::parse(*m.params);
      EXPECT_EQ(r["rep_type"], "click");
      // Null parameters add nothing, so such a report reads as its bare id. The ordered JSON type
      // keeps the keys as sent, which makes the comparisons below depend on key order too.
      out.push_back(r["rep_id"].get<std::string>() + (r["rep_params"].is_null() ? "" : " " + r["rep_params"].dump()));
    }
    // Forgetting what was read makes each call return only newer reports; a bare call to this
    // helper therefore serves to discard what the set-up sent.
    host.clearSent();
    return out;
  }
};

TEST_F(WirelessReportTest, ClicksAndStartsCarryTheirEventIdsAndParameters) {
  WirelessReport::onWirelessMainPageInit();
  WirelessReport::clickAppendScreenBtn(true);
  WirelessReport::clickAppendScreenBtn(false);
  WirelessReport::secondWirelessWithoutInputCode(2);
  // Four calls lead to five reports, and the vector comparison fixes their order as well as their
  // content.
  EXPECT_EQ(reports(), (std::vector<std::string>{R"(20009.1.3 {"type":"1"})", "20009.1.28", "20009.2.3",
                                                 "20009.1.8", R"(20009.1.32 {"id":"0","type":"2"})"}));
  // With an input code scene the source is 1 or 2, depending on whether the meeting's cast devices
  // are empty, and there is no type. Without one it is 3 or 4, depending on whether suggestions
  // are empty, and the type is 3 for no suggestions, 1 for a ticked one, 2 for none ticked.
  // Include is 1 just in the row with an added device; num is the selected count as text.
  struct Case {
    StartMainScreenFacts facts;
    const char* params;
  } cases[] = {
      {{.inputCodeScene = true, .castDevicesInMeetingEmpty = true, .sugDevicesEmpty = false, .selectedDevices = 1},
       R"({"source":"1","num":"1","include":"2"})"},
      {{.inputCodeScene = true, .castDevicesInMeetingEmpty = false, .selectedDevices = 2, .selectedAppendDevices = 1},
       R"({"source":"2","num":"2","include":"1"})"},
      {{.inputCodeScene = false, .sugDevicesEmpty = true}, R"({"source":"3","type":"3","num":"0","include":"2"})"},
      {{.inputCodeScene = false, .sugDevicesEmpty = false, .anySuggestionTicked = true, .selectedDevices = 3},
       R"({"source":"4","type":"1","num":"3","include":"2"})"},
      {{.inputCodeScene = false, .sugDevicesEmpty = false}, R"({"source":"4","type":"2","num":"0","include":"2"})"},
  };
  for (const auto& c : cases) {
    WirelessReport::startMainScreen(c.facts);
    // Each start also files a second report without parameters, after the one with the facts.
    EXPECT_EQ(reports(), (std::vector<std::string>{std::string("20009.1.6 ") + c.params, "20009.2.21"}));
  }
}

TEST_F(WirelessReportTest, StatesReportHowCastsEndAndMeasureFromTheirStart) {
  WirelessReport::onWirelessMainPageInit();
  reports();
  // 12,500 ms count as 12: the duration is cut to whole seconds, not rounded. This report carries
  // it as a number, while the one at a cast's end carries text.
  clock.advance(12'500);
  WirelessReport::getCurrState(state(200000));
  EXPECT_EQ(reports(), (std::vector<std::string>{R"(20009.1.12 {"duration":12})"}));
  clock.advance(30'000);
  WirelessReport::getCurrState(state(200000));  // a later success restarts the measure
  reports();
  clock.advance(61'000);
  WirelessReport::getCurrState(state(200001));
  // 61 s run from the second success; measured from the first, it would be 91.
  EXPECT_EQ(reports(), (std::vector<std::string>{R"(20009.2.6 {"duration":"61"})"}));

  // Every row follows a new success with no time passing, hence the duration "0". The first two
  // statuses end the cast and add an event of their own, the third files its event without a
  // duration, and the last files nothing.
  const std::pair<int64_t, std::vector<std::string>> mains[] = {
      {211030, {R"(20009.2.6 {"duration":"0"})", "20009.2.23"}},
      {210012, {R"(20009.2.6 {"duration":"0"})", "20009.2.24"}},
      {211027, {"20009.1.10"}},
      {4046, {}},
  };
  for (const auto& [status, expected] : mains) {
    WirelessReport::getCurrState(state(200000));
    reports();
    WirelessReport::getCurrState(state(status));
    EXPECT_EQ(reports(), expected) << status;
  }
  WirelessReport::getCurrState(std::nullopt);
  EXPECT_TRUE(reports().empty());

  // Two different failures, 500 and 100002, share one event, and statuses without an event must
  // stay silent.
  const std::pair<int64_t, std::vector<std::string>> children[] = {
      {112, {"20009.2.20"}}, {500, {"20009.2.19"}}, {100002, {"20009.2.19"}}, {200, {}}, {110, {}}};
  for (const auto& [status, expected] : children) {
    WirelessReport::getChildCurrState(state(status));
    EXPECT_EQ(reports(), expected) << status;
  }
}

TEST_F(WirelessReportTest, TheSecondPageFilesOneBusinessReportPerState) {
  // The user must be set before the first state, since the report's wp_id is taken from it: the
  // number 7 here arrives as the text "7".
  UserManager::updateCurrentUser(R"({"imid":7})");
  auto business = [&] {
    clock.flush();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("business_report")) out.push_back(*m.params);
    host.clearSent();
    return out;
  };
  WirelessFeReport::getCurrState(state(200000));
  EXPECT_EQ(business(), (std::vector<std::string>{
                            R"({"report_key":"wireless_projection","param":{"wp_id":"7","opt":2,"wp_code":"888888",)"
                            R"("wp_param":"888888","entry":1,"start_type":0}})"}));
  // An empty second value means that no report is expected. A state without a status is filed with
  // opt 1, just as 4046 is.
  const std::pair<std::optional<int64_t>, std::optional<int64_t>> mains[] = {
      {211030, 5}, {4046, 1}, {std::nullopt, 1}, {199999, std::nullopt}, {4009, std::nullopt}};
  for (const auto& [status, opt] : mains) {
    WirelessFeReport::getCurrState(ScreenStateEntity{std::nullopt, std::nullopt, status, "888888"});
    const auto sent = business();
    // This has to be an assertion that stops the test, because the next line reads the first
    // element.
    ASSERT_EQ(sent.size(), opt ? 1u : 0u) << status.value_or(-1);
    if (opt) EXPECT_EQ(Json::parse(sent[0])["param"]["opt"], *opt);
  }
  // The same status can count for one kind of box and not the other, so added boxes have their own
  // table; their reports must name the added box's code.
  const std::pair<int64_t, std::optional<int64_t>> children[] = {
      {112, 6}, {4108, 8}, {200, std::nullopt}, {501, std::nullopt}, {4009, std::nullopt}};
  for (const auto& [status, opt] : children) {
    WirelessFeReport::getChildCurrState(state(status, "777777"));
    const auto sent = business();
    ASSERT_EQ(sent.size(), opt ? 1u : 0u) << status;
    if (opt) {
      EXPECT_EQ(Json::parse(sent[0])["param"]["opt"], *opt);
      EXPECT_EQ(Json::parse(sent[0])["param"]["wp_code"], "777777");
    }
  }
}

}  // namespace
