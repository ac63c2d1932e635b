// The separate AI-minutes window opened straight from the command line
// (--page ConfAigcWindow): the host stands in for the main meeting engine
// that would have opened it and answers its "window_ready" with the
// minutes of a running meeting, in the window's language.
#include "platform/host/aigc_scenarios.h"

#include <nlohmann/json.hpp>

#include "platform/host/called_reply_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/scenario_values.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
constexpr char kPage[] = "ConfAigcWindow";
constexpr int64_t kBegin = 1766916000000;

Json entry(const char* type, const char* seg, int minute, const std::string& content,
           bool latest = false, Json extra = Json::object()) {
  Json map{{"type", type},   {"segId", seg},        {"content", content},
           {"sortTime", kBegin + minute * 60000},   {"isLatest", latest},
           {"deleted", false}};
  for (auto& [key, value] : extra.items()) map[key] = value;
  return map;
}

Json minutes(bool en) {
  auto t = [en](const char* english, const char* chinese) { return std::string(en ? english : chinese); };
  Json summary{{"type", "summary"}, {"content", t("Spend stays flat", "投入保持不变")},
               {"deleted", false}};
  return Json::array({
      entry("topic", "s1", 3, t("Q3 budget review", "第三季度预算评审"), false,
            Json{{"summary", summary}}),
      entry("point", "s1", 5, t("Cut travel costs by 10%", "差旅费用削减10%"), false,
            Json{{"uid", 11}, {"uname", t("Alice Zhang", "张爱丽")}, {"is_boss", true}}),
      entry("todo", "s1", 7, t("Send the revised plan by Friday", "周五前发出修订计划")),
      entry("flag", "s2", 12, t("Launch date", "发布日期")),
      entry("qa", "s2", 14, t("Who signs the vendor contract?", "供应商合同由谁签署？"), false,
            Json{{"question", t("Who signs the vendor contract?", "供应商合同由谁签署？")},
                 {"answerer", t("Bo Li, after legal review", "法务审核后由李波签署")}}),
      entry("screenShot", "s3", 20, t("Roadmap slide", "路线图"), false,
            Json{{"summary", t("Three milestones", "三个里程碑")}}),
      entry("upvote", "s3", 21, t("Ship the beta in May", "五月发布测试版")),
      entry("topic", "s4", 26, t("Launch timeline and owners", "发布时间表与负责人"), true),
  });
}

void addWindow(HostScenarios& scenarios, const char* name, int width) {
  scenarios.add(
      {name,
       "AI-minutes window (--page ConfAigcWindow) with a meeting's minutes, " +
           std::to_string(width) + " wide",
       [width](ScenarioContext& c) {
         MultiWindowService* windows = c.multiWindows;
         if (!windows) return;
         DevHost* host = &c.host;
         windows->setParentStandIn([windows, host](EngineId caller, const std::string& method,
                                                   const channels::EncodableValue&) {
           if (method != "window_ready") return;
           EngineLink* link = host->engine(caller);
           const bool en = link && link->info().lang == "en";
           windows->callFromParent(
               caller, "sync_message",
               encodableOf(Json{{"conf_begin_time", kBegin}, {"list", minutes(en)}}));
         });
         playSideWindow(c, kPage, WindowFrame{100, 900, static_cast<double>(width), 40});
       }});
}

}  // namespace

void addAigcScenarios(HostScenarios& scenarios) {
  addWindow(scenarios, "aigc-window", 1028);
  addWindow(scenarios, "aigc-window-700", 700);
  addWindow(scenarios, "aigc-window-400", 400);
}

}  // namespace devhost
