/*
 * Checks how the configuration is put together from the host's answers: defaults where a key is
 * missing, the host's values where they read, and an error for the whole load where one does not.
 * A test first sets the answers by key, then runs the load on the virtual clock, and looks at the
 * result or at the log lines sent to the host. The answers must be set before the load, since
 * setting them also empties the cache of dynamic values.
 */
#include "app/workstatus/work_status_dynamic_config.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "app/workstatus/tests/work_status_world_fixture.h"
#include "app/workstatus/work_status_data_error.h"
#include "platform/engine/testing/await_task.h"

namespace {

using ws_testing::Json;
using Value = channels::EncodableValue;

class WorkStatusDynamicConfigTest : public ws_testing::WorkStatusWorldTest {
 protected:
  // The host answers the listed keys, and nothing (null) for the others.
  void answer(std::map<std::string, Value> values) {
    // The handler takes its own copy of the values, because it is called later, when the argument
    // of answer() is gone.
    host.answerHostEvent("front_call_native_qecore_dynaConfig",
                         [values](const Front2NAMessage& m) -> Value {
                           // The key asked for is in the JSON parameters under "qecoreKey";
                           // parameters without it look up the empty key.
                           const Json ask = Json::parse(m.params.value_or("{}"));
                           auto it = values.find(ask.value("qecoreKey", ""));
                           return it == values.end() ? Value() : it->second;
                         });
    // Lets a second answer() within one test take effect instead of values kept from the first.
    dynamics_manager::cleanCache();
  }
  std::shared_ptr<WorkStatusDynamicConfig> load() {
    // Each load starts from a fresh set of defaults. An error inside the task comes out of this
    // call as an exception, which the test of bad values relies on.
    return engine::testing::awaitTask(clock,
                                      WorkStatusDynamicConfig::defaults()->updateDynamicConfig());
  }
  // Keeps the list's order, so the comparisons check the sequence as well as the ids.
  static std::vector<std::string> durationIds(const WorkStatusDynamicConfig& config) {
    std::vector<std::string> out;
    for (const auto& d : config.durationList) out.push_back(d->id);
    return out;
  }
};

TEST_F(WorkStatusDynamicConfigTest, WithoutHostValuesTheDefaultsAndOnlyTheTimeTip) {
  answer({});
  const auto config = load();
  EXPECT_EQ(durationIds(*config), (std::vector<std::string>{"1", "2", "3", "4", "5", "100"}));
  EXPECT_EQ(config->statusLimit, 20);
  ASSERT_EQ(config->tipsList.size(), 1u);
  EXPECT_EQ(config->tipsList[0].type, WorkStatusTipsType::autoTimeTip);
  EXPECT_EQ(config->tipsList[0].textCn, "系统状态同步中，不支持修改时间");
  EXPECT_EQ(config->settingMap.size(), 2u);
  EXPECT_EQ(config->sysClickTipMap.count("3"), 1u);
  // The load succeeds, yet with nothing from the host the configuration does not count as loaded.
  EXPECT_FALSE(config->isLoaded);
}

TEST_F(WorkStatusDynamicConfigTest, ReadsEachKeyAndFallsBackPerPart) {
  // The third duration has no texts, the second system setting has an empty corp_id, and sys_edit
  // is an empty list, so each part shows a different way of filling gaps.
  answer(
      {{"work_status/duration_config",
        Value(R"([{"id":"3","order":"3","text_cn":"2小时","text_en":"2h"},)"
              R"({"id":"1","order":"1","text_cn":"30分钟","text_en":"30min"},)"
              R"({"id":"2","order":"2"}])")},
       {"work_status/tip_config",
        Value(R"({"auto_time_tip_cn":"不可改","auto_time_tip_en":"Fixed"})")},
       {"work_status_switch_auto_tip_cn/0", Value("会被替换")},
       {"work_status/sys_switch_config",
        Value(
            R"([{"corp_id":"1,23","defaultSeq":"7","title_cn":"七"},{"corp_id":"","defaultSeq":"8"}])")},
       {"work_status/sys_edit", Value("[]")},
       {"work_status/limit_config", Value("5")}});
  const auto config = load();
  // The host's order, not sorted.
  EXPECT_EQ(durationIds(*config), (std::vector<std::string>{"3", "1", "2"}));
  // An absent text reads as empty; it is not an error, unlike a null one.
  EXPECT_EQ(config->durationDic.at("2")->textEn, "");
  ASSERT_EQ(config->tipsList.size(), 2u);
  EXPECT_EQ(config->tipOf(WorkStatusTipsType::autoTimeTip)->textEn, "Fixed");
  const auto* replaced = config->tipOf(WorkStatusTipsType::switchAutoStatusTip);
  ASSERT_TRUE(replaced);
  // The end of the key becomes the tip's defaultSeq: ".../0" gives "0".
  EXPECT_EQ(replaced->defaultSeq, "0");
  EXPECT_EQ(replaced->textEn, "会被替换");  // no English text: the Chinese one
  // corp_id is split at the commas, so "1,23" gives the two ids "1" and "23".
  EXPECT_EQ(config->settingMap.at("7")->corpIdList, (std::vector<std::string>{"1", "23"}));
  EXPECT_TRUE(config->settingMap.at("8")->corpIdList.empty());
  // An empty list of ids matches nobody; it does not mean everybody.
  EXPECT_FALSE(config->settingMap.at("8")->hitCorpId());
  EXPECT_EQ(config->sysClickTipMap.count("3"), 1u);  // an empty list gives the default
  EXPECT_EQ(config->statusLimit, 5);

  // An English text that is there, even empty, is the English text.
  answer({{"work_status_switch_auto_tip_cn/0", Value("会被替换")},
          {"work_status_switch_auto_tip_en/0", Value("")}});
  const auto withEmpty = load();
  const auto* empty = withEmpty->tipOf(WorkStatusTipsType::switchAutoStatusTip);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->textEn, "");
}

TEST_F(WorkStatusDynamicConfigTest, ABadValueFailsTheWholeLoadAndTheModuleKeepsItsDefaults) {
  // Each value breaks one step: text that is no JSON, elements or fields of the wrong type, a
  // number where a text is due, a limit that is no integer. A tip_config with only the Chinese
  // text fails too, whereas the switch tip falls back to its Chinese text.
  struct Case {
    const char* key;
    Value value;
  } cases[] = {
      {"work_status/duration_config", Value("{not json")},
      {"work_status/duration_config", Value("[1]")},
      {"work_status/duration_config", Value(R"([{"id":3}])")},
      // null is present and no text.
      {"work_status/duration_config", Value(R"([{"id":"3","text_cn":null}])")},
      {"work_status/sys_switch_config", Value(R"([{"defaultSeq":"3","corp_id":null}])")},
      {"work_status/tip_config", Value(R"({"auto_time_tip_cn":"only one"})")},
      {"work_status/sys_switch_config", Value(int64_t{7})},
      {"work_status/sys_edit", Value(R"([{"defaultSeq":["3"]}])")},
      {"work_status/limit_config", Value("twenty")},
  };
  // Each value is tried twice: directly, where the load throws, and through the module, which
  // opens all the same.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    answer({{c.key, c.value}});
    EXPECT_THROW(load(), WorkStatusDataError);
    // The count below must cover only the module's own load.
    uncaught.clear();
    auto module = openModule();
    EXPECT_FALSE(module->workStatusDynamicConfig->isLoaded);
    EXPECT_EQ(module->workStatusDynamicConfig->statusLimit, 20);
    EXPECT_EQ(durationIds(*module->workStatusDynamicConfig),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "100"}));
    // The module goes on with the defaults, but the error is reported exactly once, not swallowed.
    EXPECT_EQ(uncaught.size(), 1u);
  }
}

// Each loading step writes one line with the value it read and what it built.
TEST_F(WorkStatusDynamicConfigTest, EachStepLogsTheValueItReadAndWhatItBuilt) {
  answer({{"work_status/duration_config",
           Value(R"([{"id":"3","order":"3","text_cn":"2小时","text_en":"2h"}])")},
          {"work_status_switch_auto_tip_cn/0", Value("会被替换")},
          {"work_status/sys_switch_config",
           Value(R"([{"corp_id":"1,23","defaultSeq":"7","title_cn":"七","detail_title_en":"Seven"}])")},
          {"work_status/sys_edit", Value(R"([{"defaultSeq":"9","is_can_select":"0"}])")},
          {"work_status/limit_config", Value("5")}});
  // Drops what was sent before, so that only the lines of this load are counted.
  host.clearSent();
  load();
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string msg = Json::parse(*m.params).at("msg").get<std::string>();
    // rfind with position 0 can match only at the start of the text, so this keeps the lines that
    // begin with the prefix.
    if (msg.rfind("[work_status_dynamic_config]--", 0) == 0) lines.push_back(msg);
  }
  // Stops here on a wrong count, since the checks below index up to lines[4]. The lines follow the
  // loading steps: durations, tips, system settings, edit items, limit.
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  auto has = [](const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
  };
  EXPECT_TRUE(has(lines[0], R"("text_en":"2h")")) << lines[0];
  EXPECT_TRUE(has(lines[0], "WorkStatusDurationItem{id: 3, order: 3, textCn: 2小时, textEn: 2h}"))
      << lines[0];
  EXPECT_TRUE(has(lines[1], "会被替换")) << lines[1];
  EXPECT_TRUE(has(lines[1], "WorkStatusTipsItem{defaultSeq: 0, type: switchAutoStatusTip, "
                            "textCn: 会被替换, textEn: 会被替换}"))
      << lines[1];
  // One step builds both tips, so the default time tip stands on the same line as the one from the
  // host.
  EXPECT_TRUE(has(lines[1], "type: autoTimeTip, textCn: 系统状态同步中，不支持修改时间")) << lines[1];
  EXPECT_TRUE(has(lines[2], R"("corp_id":"1,23")")) << lines[2];
  EXPECT_TRUE(has(lines[2], "WorkStatusSystemSettingItem{defaultSeq: 7, titleCn: 七, titleEn: , "
                            "detailTitleCn: , detailTitleEn: Seven, corpIdList: [1,23]"))
      << lines[2];
  EXPECT_TRUE(has(lines[3], R"("is_can_select":"0")")) << lines[3];
  // Fields the host left out are printed as empty, here both tips and hideDuration.
  EXPECT_TRUE(has(lines[3], "sysStatusEditItem{defaultSeq: 9, tipCn: , tipEn: , isCanSelect: 0, "
                            "hideDuration: }"))
      << lines[3];
  EXPECT_TRUE(has(lines[4], "work_status/limit_config")) << lines[4];
  EXPECT_TRUE(has(lines[4], "statusLimit: 5")) << lines[4];
}

// The durations given to a configuration are sorted by their order read as
// an integer; one that is no integer fails.
TEST_F(WorkStatusDynamicConfigTest, DurationsSortByTheirOrderAsAnInteger) {
  auto item = [](const char* id, const char* order) {
    return std::make_shared<WorkStatusDurationItem>(WorkStatusDurationItem{id, order, "", ""});
  };
  // Compared as text, "10" would come before "9". As integers the orders are -1, 9 and 10, which
  // gives c, b, a.
  const WorkStatusDynamicConfig sorted({}, {item("a", "10"), item("b", "9"), item("c", "-1")}, {},
                                       {}, {});
  EXPECT_EQ(durationIds(sorted), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_THROW(WorkStatusDynamicConfig({}, {item("a", "10"), item("b", "x")}, {}, {}, {}),
               WorkStatusDataError);
}

}  // namespace
