/*
 * Supplies the work-status page with its configuration, its data and the answers to two of its
 * events. Construction fills the dynamic configuration, seeds default statuses where the scenario
 * world has none and registers the handlers, which the destructor resets. statusData joins the
 * world's statuses with the emoji catalogue; pageWithData appends the result to a page address and
 * updateMessage wraps it in a message. Both carry it as JSON in base64, so a change to its shape
 * affects both.
 */
#include "platform/host/work_status_events.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <cmath>

#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/service/dynamic_config.h"
#include "platform/service/scenario_world.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using channels::EncodableValue;
using Json = nlohmann::ordered_json;

constexpr char kEmojiBase[] = "images/work_status/emoji/";
constexpr int64_t kHalfHour = 30 * 60;

struct Emoji {
  const char* id;
  const char* name;
};

// The pictures of app/assets/images/work_status/emoji, drawn for this client.
constexpr Emoji kRecommended[] = {{"ws01", "工作中"}, {"ws02", "忙碌"}, {"ws03", "会议中"},
                                  {"ws04", "休假中"}, {"ws05", "出差"}, {"ws06", "远程办公"},
                                  {"ws07", "专注"},   {"ws08", "午休"}, {"ws09", "生病"},
                                  {"ws10", "通勤中"}};
constexpr Emoji kDefault[] = {
    {"ws11", "微笑"}, {"ws12", "大笑"}, {"ws13", "眨眼"}, {"ws14", "思考"}, {"ws15", "酷"},
    {"ws16", "惊讶"}, {"ws17", "困"},   {"ws18", "开心"}, {"ws19", "哭"},   {"ws20", "生气"},
    {"ws21", "爱心"}, {"ws22", "点赞"}, {"ws23", "鼓掌"}, {"ws24", "加油"}, {"ws25", "星星"},
    {"ws26", "太阳"}, {"ws27", "下雨"}, {"ws28", "咖啡"}, {"ws29", "书本"}, {"ws30", "音乐"}};
constexpr Emoji kWithdrawn[] = {{"ws31", "旧图标"}};

// Takes the array by reference so that N follows from the table. The sort number is the place in
// the table, counted from 1 in each group and written as text: ws01 gets "1" and ws11, first of
// its own table, gets "1" too. Reordering a table therefore changes the sort values.
template <size_t N>
Json group(const Emoji (&emoji)[N]) {
  Json list = Json::array();
  int sort = 1;
  for (const Emoji& e : emoji)
    list.push_back({{"id", e.id},
                    {"fileName", std::string(e.id) + ".svg"},
                    {"sort", std::to_string(sort++)},
                    {"name", e.name}});
  return Json{{"baseLocalPath", kEmojiBase}, {"list", std::move(list)}};
}

// Parses without exceptions. Absent, malformed or non-object params all become an empty object, so
// callers can use value(), which throws on any other JSON type.
Json params(const Front2NAMessage& message) {
  Json json = Json::parse(message.params.value_or("{}"), nullptr, false);
  return json.is_object() ? json : Json::object();
}

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

}  // namespace

// The four groups share one shape. The last is written out by hand because group() needs a table,
// and C++ has no arrays of length zero.
Json WorkStatusEvents::emojiCatalogue() {
  return Json{{"recommend", group(kRecommended)},
              {"default_emotion", group(kDefault)},
              {"deleted_emotion", group(kWithdrawn)},
              {"deleted_recommend", Json{{"baseLocalPath", kEmojiBase}, {"list", Json::array()}}}};
}

void WorkStatusEvents::addConfiguration(service::DynamicConfig& config) {
  Json durations = Json::array();
  // Columns are id, order, Chinese text and English text. Id and order are separate: the custom
  // entry has id 100 but order 6, which follows the 5 of the entry before it.
  const char* table[][4] = {{"1", "1", "30分钟", "30min"}, {"2", "2", "1小时", "1h"},
                            {"3", "3", "2小时", "2h"},     {"4", "4", "4小时", "4h"},
                            {"5", "5", "今天", "Today"},   {"100", "6", "自定义", "Custom"}};
  for (const auto& d : table)
    durations.push_back({{"id", d[0]}, {"order", d[1]}, {"text_cn", d[2]}, {"text_en", d[3]}});
  config.setValue("work_status/duration_config", durations);
  config.setValue("work_status/tip_config",
                  Json{{"auto_time_tip_cn", "系统状态同步中，不支持更改时间"},
                       {"auto_time_tip_en",
                        "System Work Status Synchronization in Progress, Time Modification Not "
                        "Supported"}});
  config.setValue("work_status_switch_auto_tip_cn/0", "系统状态同步中，更改将替换为最新状态");
  config.setValue(
      "work_status_switch_auto_tip_en/0",
      "System work status syncing, changes will be replaced with the latest work status.");
  config.setValue(
      "work_status/sys_switch_config",
      Json::array(
          {Json{{"corp_id", "1"},
                {"defaultSeq", "1"},
                {"title_cn", "在Korvix系统连续编码期间自动同步"},
                {"title_en",
                 "Synchronize status during consecutive coding sessions in the Korvix system"},
                {"detail_title_cn", "专注编码时自动开启，并在结束后清除该状态"},
                {"detail_title_en",
                 "The status will automatically switch from the start time to 'Busy'"}},
           Json{{"corp_id", "1"},
                {"defaultSeq", "3"},
                {"title_cn", "系统请假审批通过后自动同步"},
                {"title_en", "Synchronize status after leave approval"},
                {"detail_title_cn", "添加一个“休假中”状态，状态将从开始时间自动切换为“休假中”"},
                {"detail_title_en",
                 "Add an 'On leave' status, which will automatically switch from the start time "
                 "to 'On leave'"}}}));
  // The "3" is the defaultSeq of the leave entry in sys_switch_config above; keep the two in step.
  config.setValue("work_status/sys_edit",
                  Json::array({Json{{"defaultSeq", "3"},
                                    {"tip_cn", "系统请假审批通过后自动同步，暂不支持手动设置"},
                                    {"tip_en",
                                     "Synchronize status after leave approval. Manual "
                                     "configuration is not currently supported"},
                                    {"is_can_select", "0"},
                                    {"hide_duration", "1"}}}));
  config.setValue("work_status/limit_config", "20");
}

// world_ is null when the backend is not a ScenarioWorld, so each use has to allow for that.
WorkStatusEvents::WorkStatusEvents(DevHost& host, HostApiService& api,
                                   service::DynamicConfig& config)
    : host_(host), api_(api), world_(dynamic_cast<service::ScenarioWorld*>(&host.backend())) {
  addConfiguration(config);
  // Seeds only an empty list, so statuses already in the world are kept and a second construction
  // adds no duplicates.
  if (world_ && world_->workStatus().statuses().empty()) world_->workStatus().seedDefaults();
  api_.setEventHandler("show_time_selector", [](EngineId engine, const Front2NAMessage& message,
                                                HostApiService::Completion done) {
    const Json data = params(message).value("data", Json::object());
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    // The "data" value can be of any JSON type, and value() throws on a non-object, hence the test
    // first.
    const Json selected = data.is_object() ? data.value("selected_time", Json()) : Json();
    // A missing time, or one sent as text or as a fraction, counts as 0 and so falls into the
    // branch for past times below.
    int64_t pick = selected.is_number_integer() ? selected.get<int64_t>() : 0;
    // No selector here: the time offered, or an hour on, at the next half hour.
    if (pick <= now) pick = (now + 3600 + kHalfHour - 1) / kHalfHour * kHalfHour;
    qCInfo(lcHost) << "engine" << engine << "time selector answers" << pick;
    done(EncodableValue(Json{{"date_time", pick}}.dump()), std::nullopt);
  });
  // The event is only logged, but done is still called so that the request gets its (null) answer.
  api_.setEventHandler("did_set_work_status", [](EngineId engine, const Front2NAMessage&,
                                                 HostApiService::Completion done) {
    qCInfo(lcHost) << "engine" << engine << "set its work status";
    done({}, std::nullopt);
  });
}

// These names must match the ones registered in the constructor; an event added there belongs here
// too.
WorkStatusEvents::~WorkStatusEvents() {
  for (const char* event : {"show_time_selector", "did_set_work_status"})
    api_.setEventHandler(event, nullptr);
}

// Without a world the page still gets each key it would find here, with empty items and no chosen
// one. The icons are added in both cases, replacing any "statusIcons" the world's data holds.
Json WorkStatusEvents::statusData(const service::ScenarioWorld* world) {
  Json data = world ? world->workStatus().statusData()
                    : Json{{"source", 0},
                           {"onlineStatus", "1"},
                           {"items", Json::array()},
                           {"choicedItem", Json::object()}};
  data["statusIcons"] = emojiCatalogue();
  return data;
}

// Another page, or one that already has a "data" item, comes back unchanged. Otherwise the data
// joins with "?" or, after an existing query, with "&": kPagePath + "?a=1" becomes kPagePath +
// "?a=1&data=...".
std::string WorkStatusEvents::pageWithData(const std::string& page) const {
  const auto question = page.find('?');
  // Without a "?" question is npos, and substr then gives the whole page, so one comparison serves
  // both forms.
  if (page.substr(0, question) != kPagePath) return page;
  const QUrlQuery query(
      QString::fromStdString(question == std::string::npos ? "" : page.substr(question + 1)));
  if (query.hasQueryItem(QStringLiteral("data"))) return page;
  // Plus signs stay as they are: the window reads the blanks they become.
  return page + (question == std::string::npos ? "?" : "&") +
         "data=" + base64(statusData(world_).dump());
}

NA2FrontMessage WorkStatusEvents::updateMessage(const service::ScenarioWorld* world) {
  // The status JSON is encoded first and then set as a string inside a second JSON object, so a
  // reader has to parse, decode base64 and parse again.
  return NA2FrontMessage{"update_work_status",
                         Json{{"data", base64(statusData(world).dump())}}.dump()};
}

}  // namespace devhost
