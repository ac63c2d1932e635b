/*
 * Builds the work-status configuration from the built-in defaults and the host's values.
 * updateDynamicConfig makes a fresh default object and passes it through five steps, one after the
 * other; a step reads its own key, checks the form of the value strictly and replaces its own part
 * of the object. For the list and map parts, an empty value leads back to the built-in entries,
 * while a value of the wrong form throws WorkStatusDataError and ends the load before anything is
 * returned. The lookups by duration id or defaultSeq that other classes make rest on the maps
 * filled here.
 */
#include "app/workstatus/work_status_dynamic_config.h"

#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/services/dynamics_manager.h"
#include "app/services/log_util.h"
#include "app/workstatus/work_status_data_error.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kTag[] = "work_status_dynamic_config";
constexpr char kAutoTimeTipCn[] = "系统状态同步中，不支持更改时间";
// The loaded configuration's own wording when the service gives no tip.
constexpr char kLoadedAutoTimeTipCn[] = "系统状态同步中，不支持修改时间";
constexpr char kSwitchAutoTipCn[] = "系统状态同步中，更改将替换为最新状态";

// The braces fill WorkStatusDurationItem by position, so the argument order id, order, Chinese
// text, English text must follow the order of its fields. Each call makes a new object, which
// matters because operator== compares items by pointer.
WorkStatusDurationPtr duration(std::string id, std::string order, std::string cn, std::string en) {
  return std::make_shared<WorkStatusDurationItem>(
      WorkStatusDurationItem{std::move(id), std::move(order), std::move(cn), std::move(en)});
}

// An order that is no integer fails the sort, and with it the configuration.
int64_t orderOf(const WorkStatusDurationPtr& item) {
  // The text is read as a number so that "10" sorts after "2"; compared as text it would come
  // first.
  const auto order = decimalInteger(item->order);
  if (!order) throw WorkStatusDataError("duration order \"" + item->order + "\" is not an integer");
  return *order;
}

// The host's answer as a text; none when it has no value.
std::optional<std::string> answerText(const channels::EncodableValue& answer,
                                      const std::string& key) {
  // Null and a wrong type are kept apart: null means the host has no value and the caller may fall
  // back, while a number or an object in place of a text ends the load.
  if (answer.isNull()) return std::nullopt;
  const auto* text = answer.getIf<std::string>();
  if (!text) throw WorkStatusDataError("configuration " + key + " is not a text");
  return *text;
}

// Key and type are taken by value because the coroutine still needs the key after the co_await,
// when a caller's temporary could be gone.
QCoro::Task<std::optional<std::string>> configValue(std::string key, std::string type) {
  const auto answer = co_await dynamics_manager::getQecoreDynaConfig(key, type);
  co_return answerText(answer, key);
}

// The read part of a step's log line: the host's text, its secrets masked.
std::string readText(const std::string& key, const std::string& raw, bool json) {
  return key + " 读取: " + (json ? redactedJson(raw) : redactedExcerpt(raw));
}

// A step's one log line: what it read and what it built from that.
void logStep(const std::string& read, const std::string& built) {
  LogUtil::info(kTag, read + " 生成: " + redactedExcerpt(built, 8192));
}

template <typename Items, typename Show>
std::string listText(const Items& items, Show show) {
  // The separator is written once something follows the opening bracket: two items "a" and "b"
  // give "[a, b]", and no items give "[]".
  std::string out = "[";
  for (const auto& item : items) out += (out.size() > 1 ? ", " : "") + show(item);
  return out + "]";
}

// A missing answer counts as "".
QCoro::Task<std::string> configText(std::string key, std::string type) {
  // This drops the difference between a missing value and an empty one. A step that needs it calls
  // configValue itself, as updateTipsList does for the English tip.
  co_return (co_await configValue(std::move(key), std::move(type))).value_or("");
}

Json parsedJson(const std::string& text, const std::string& key) {
  try {
    // The parser's parse_error is turned into WorkStatusDataError with the key in its message, so
    // that the log tells which value was broken. Other exceptions pass through as they are.
    return bounded_json::parseOrThrow<Json>(text);
  } catch (const Json::parse_error& e) {
    throw WorkStatusDataError("configuration " + key + " is not JSON: " + e.what());
  }
}

// A listed key of a configured entry: "" when missing, a text otherwise; a
// present value that is no text (null too) fails the load.
std::string entryText(const Json& entry, const char* key, const std::string& configKey) {
  auto it = entry.find(key);
  if (it == entry.end()) return "";
  if (!it->is_string())
    throw WorkStatusDataError("configuration " + configKey + ": \"" + key + "\" is not a text");
  return it->get<std::string>();
}

// The objects of a configured array; none when the value is empty or no array.
std::vector<Json> configEntries(const std::string& text, const std::string& key) {
  // An empty text, or valid JSON that is no array such as {}, gives no entries, and the caller
  // then takes its defaults. An array with a wrong element, such as [1], throws instead of
  // skipping that element.
  std::vector<Json> entries;
  if (text.empty()) return entries;
  const Json value = parsedJson(text, key);
  if (!value.is_array()) return entries;
  for (const Json& entry : value) {
    if (!entry.is_object())
      throw WorkStatusDataError("configuration " + key + " holds an entry that is not an object");
    // The entry is copied because the parsed value it belongs to ends with this function.
    entries.push_back(entry);
  }
  return entries;
}

// Splits at commas without trimming and keeps empty parts: "1,2" gives "1" and "2", "1," gives "1"
// and "", and an empty text gives an empty list rather than one empty part.
std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // For the last part `comma` is npos, so the count is far too large and substr cuts it at the
    // end of the text. With "1,2" the second round starts at 2 and yields "2".
    out.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Makes one built-in sync setting. The parameters are two title texts and then two detail texts,
// Chinese before English in both pairs; all are strings, so a swapped pair would still compile.
WorkStatusSettingPtr setting(std::string seq, std::string titleCn, std::string titleEn,
                             std::string detailCn, std::string detailEn) {
  auto item = std::make_shared<WorkStatusSystemSettingItem>();
  item->defaultSeq = std::move(seq);
  item->titleCn = std::move(titleCn);
  item->titleEn = std::move(titleEn);
  item->detailTitleCn = std::move(detailCn);
  item->detailTitleEn = std::move(detailEn);
  item->corpIdList = {"1"};
  return item;
}

}  // namespace

WorkStatusDynamicConfig::WorkStatusDynamicConfig(
    std::map<std::string, WorkStatusDurationPtr> durationDic_,
    std::vector<WorkStatusDurationPtr> durationList_,
    std::map<std::string, WorkStatusSettingPtr> settingMap_,
    std::map<std::string, sysStatusEditItem> sysClickTipMap_,
    std::vector<WorkStatusTipsItem> tipsList_)
    : durationList(std::move(durationList_)),
      durationDic(std::move(durationDic_)),
      tipsList(std::move(tipsList_)),
      settingMap(std::move(settingMap_)),
      sysClickTipMap(std::move(sysClickTipMap_)) {
  // The sort is stable, so durations with the same order number keep the sequence they were given
  // in. orderOf throws from inside the comparison, which makes the constructor fail.
  std::stable_sort(durationList.begin(), durationList.end(),
                   [](const auto& a, const auto& b) { return orderOf(a) < orderOf(b); });
}

// The dictionary and the list come from separate calls, so they hold equal texts in different
// objects. Match a duration by its id, not by its pointer. For the same reason two results of
// defaults() do not compare equal.
std::shared_ptr<WorkStatusDynamicConfig> WorkStatusDynamicConfig::defaults() {
  return std::make_shared<WorkStatusDynamicConfig>(
      getDefaultDurationDic(), getDefaultDurationList(), getDefaultSettingMap(),
      getDefaultSysClickTipMap(), getDefaultTipsList());
}

// Id and order are separate things: the custom entry has id "100", the value selectedTimeFlag
// gives for a chosen custom time, but order "6", which puts it last after the five presets.
std::vector<WorkStatusDurationPtr> WorkStatusDynamicConfig::getDefaultDurationList() {
  return {duration("1", "1", "30分钟", "30min"), duration("2", "2", "1小时", "1h"),
          duration("3", "3", "2小时", "2h"),     duration("4", "4", "4小时", "4h"),
          duration("5", "5", "今天", "Today"),   duration("100", "6", "自定义", "Custom")};
}

std::map<std::string, WorkStatusDurationPtr> WorkStatusDynamicConfig::getDefaultDurationDic() {
  std::map<std::string, WorkStatusDurationPtr> dic;
  for (auto& item : getDefaultDurationList()) dic[item->id] = item;
  return dic;
}

// The English texts are taken from S() at the moment the list is built, while the Chinese ones are
// fixed here.
std::vector<WorkStatusTipsItem> WorkStatusDynamicConfig::getDefaultTipsList() {
  return {
      {"", WorkStatusTipsType::switchAutoStatusTip, kSwitchAutoTipCn, S().work_status_syncing()},
      {"", WorkStatusTipsType::autoTimeTip, kAutoTimeTipCn,
       S().System_Work_Status_Synchronization()}};
}

// The map key repeats the item's defaultSeq, because the edit module looks a setting up by the
// defaultSeq of its status. A new entry needs the same text in both places.
std::map<std::string, WorkStatusSettingPtr> WorkStatusDynamicConfig::getDefaultSettingMap() {
  return {
      {"1", setting("1", "在Korvix系统连续编码期间自动同步",
                    "Synchronize status during consecutive coding sessions in the Korvix system",
                    "专注编码时自动开启，并在结束后清除该状态",
                    "The status will automatically switch from the start time to 'Busy'")},
      {"3", setting("3", "系统请假审批通过后自动同步", "Synchronize status after leave approval",
                    "添加一个“休假中”状态，状态将从开始时间自动切换为“休假中”",
                    "Add a 'On leave' status, which will automatically switch from the start "
                    "time to 'On leave'")},
  };
}

// The last two texts are the selectable flag "0" and the hide-duration flag "1", in the order
// updateSysClickTipList reads them. With this entry isHideDuration is true for a status whose
// defaultSeq is "3", and the edit page leaves out its duration part.
std::map<std::string, sysStatusEditItem> WorkStatusDynamicConfig::getDefaultSysClickTipMap() {
  return {{"3",
           {"3", "系统请假审批通过后自动同步，暂不支持手动设置",
            "Synchronize status after leave approval Manual configuration is not currently "
            "supported",
            "0", "1"}}};
}

QCoro::Task<std::shared_ptr<WorkStatusDynamicConfig>> WorkStatusDynamicConfig::updateDynamicConfig()
    const {
  // The steps take the configuration by reference across their suspensions; this shared pointer in
  // the coroutine's frame keeps it alive until they are done. If a step throws, the half-filled
  // object goes with the frame and the caller keeps what it had.
  auto config = defaults();
  co_await updateDurationList(*config);
  co_await updateTipsList(*config);
  co_await updateSettingMap(*config);
  co_await updateSysClickTipList(*config);
  co_await updateStatusLimit(*config);
  co_return config;
}

QCoro::Task<void> WorkStatusDynamicConfig::updateDurationList(WorkStatusDynamicConfig& config) {
  const std::string key = "work_status/duration_config";
  const std::string text = co_await configText(key, "configJson");
  std::vector<WorkStatusDurationPtr> list;
  std::map<std::string, WorkStatusDurationPtr> dic;
  for (const Json& entry : configEntries(text, key)) {
    auto item = duration(entryText(entry, "id", key), entryText(entry, "order", key),
                         entryText(entry, "text_cn", key), entryText(entry, "text_en", key));
    // List and dictionary share the same item object here. When two entries have the same id, both
    // stay in the list and the dictionary keeps the later one.
    list.push_back(item);
    dic[item->id] = item;
  }
  // Every entry goes into both containers, so they are empty together and the list and the
  // dictionary fall back to the defaults as a pair.
  config.durationList = list.empty() ? getDefaultDurationList() : std::move(list);
  config.durationDic = dic.empty() ? getDefaultDurationDic() : std::move(dic);
  logStep(readText(key, text, true),
          "durationList: " + listText(config.durationList,
                                      [](const auto& item) { return item->toString(); }));
}

QCoro::Task<void> WorkStatusDynamicConfig::updateTipsList(WorkStatusDynamicConfig& config) {
  const std::string key = "work_status/tip_config";
  const std::string text = co_await configText(key, "configJson");
  std::vector<WorkStatusTipsItem> tips;
  // An empty value is treated like {}, and an object without members or another JSON type takes
  // the built-in tip below. An object with members must hold both texts: {"auto_time_tip_cn": "x"}
  // alone throws.
  const Json tip = text.empty() ? Json::object() : parsedJson(text, key);
  if (tip.is_object() && !tip.empty()) {
    auto cn = tip.find("auto_time_tip_cn");
    auto en = tip.find("auto_time_tip_en");
    if (cn == tip.end() || !cn->is_string() || en == tip.end() || !en->is_string())
      throw WorkStatusDataError("configuration " + key + " lacks its two tip texts");
    tips.push_back(
        {"", WorkStatusTipsType::autoTimeTip, cn->get<std::string>(), en->get<std::string>()});
  } else {
    tips.push_back({"", WorkStatusTipsType::autoTimeTip, kLoadedAutoTimeTipCn,
                    S().System_Work_Status_Synchronization()});
  }
  const std::string cnKey = "work_status_switch_auto_tip_cn/0";
  const std::string enKey = "work_status_switch_auto_tip_en/0";
  const std::string cn = co_await configText(cnKey, "configString");
  // Read with configValue so that a missing English text can fall back to the Chinese one; an
  // English text that is present but empty stays empty. The Chinese text decides whether the tip
  // exists: when it is empty no switch tip is added, and tipOf finds none for that type.
  const auto en = co_await configValue(enKey, "configString");
  if (!cn.empty())
    tips.push_back({"0", WorkStatusTipsType::switchAutoStatusTip, cn, en.value_or(cn)});
  config.tipsList = std::move(tips);
  logStep(readText(key, text, true) + ", " + readText(cnKey, cn, false) + ", " +
              readText(enKey, en.value_or(""), false),
          "tipsList: " +
              listText(config.tipsList, [](const auto& item) { return item.toString(); }));
}

QCoro::Task<void> WorkStatusDynamicConfig::updateSettingMap(WorkStatusDynamicConfig& config) {
  const std::string key = "work_status/sys_switch_config";
  const std::string text = co_await configText(key, "configJson");
  std::map<std::string, WorkStatusSettingPtr> map;
  for (const Json& entry : configEntries(text, key)) {
    auto item = std::make_shared<WorkStatusSystemSettingItem>();
    // The organisations come as one comma-separated text, not as a JSON array; an array here would
    // fail in entryText.
    item->corpIdList = commaList(entryText(entry, "corp_id", key));
    item->defaultSeq = entryText(entry, "defaultSeq", key);
    item->titleCn = entryText(entry, "title_cn", key);
    item->titleEn = entryText(entry, "title_en", key);
    item->detailTitleCn = entryText(entry, "detail_title_cn", key);
    item->detailTitleEn = entryText(entry, "detail_title_en", key);
    // A later entry with the same defaultSeq replaces the earlier one, and an entry without that
    // key is filed under "".
    map[item->defaultSeq] = item;
  }
  config.settingMap = map.empty() ? getDefaultSettingMap() : std::move(map);
  logStep(readText(key, text, true),
          "settingMap: " + listText(config.settingMap, [](const auto& entry) {
            return entry.first + ": " + entry.second->toString();
          }));
}

QCoro::Task<void> WorkStatusDynamicConfig::updateSysClickTipList(WorkStatusDynamicConfig& config) {
  const std::string key = "work_status/sys_edit";
  const std::string text = co_await configText(key, "configJson");
  std::map<std::string, sysStatusEditItem> map;
  for (const Json& entry : configEntries(text, key)) {
    // The flags are texts too: "hide_duration": "1" is read, while the bare number 1 fails the
    // load. The braces fill the item by position.
    sysStatusEditItem item{entryText(entry, "defaultSeq", key), entryText(entry, "tip_cn", key),
                           entryText(entry, "tip_en", key), entryText(entry, "is_can_select", key),
                           entryText(entry, "hide_duration", key)};
    // std::move is just a cast at this point, so the key is still intact when the map looks it up;
    // the item is emptied by the assignment that follows.
    map[item.defaultSeq] = std::move(item);
  }
  config.sysClickTipMap = map.empty() ? getDefaultSysClickTipMap() : std::move(map);
  logStep(readText(key, text, true),
          "sysClickTipMap: " + listText(config.sysClickTipMap, [](const auto& entry) {
            return entry.first + ": " + entry.second.toString();
          }));
}

QCoro::Task<void> WorkStatusDynamicConfig::updateStatusLimit(WorkStatusDynamicConfig& config) {
  const std::string key = "work_status/limit_config";
  const std::string text =
      co_await dynamics_manager::getStringConfig(key, std::to_string(kDefaultStatusLimit));
  // The default goes to the host as the text "20", so a fallback answer passes through the same
  // conversion as a configured one. Text that is not an integer throws, and the default set by
  // defaults() is not used in its place.
  const auto limit = decimalInteger(text);
  if (!limit)
    throw WorkStatusDataError(key + " is not a decimal integer: " + redactedExcerpt(text));
  config.statusLimit = *limit;
  logStep(readText(key, text, false), "statusLimit: " + std::to_string(config.statusLimit));
}

// The loop runs to the end on purpose, so a later tip of the same type wins. The pointer refers
// into tipsList and is valid until that list changes; callers must expect null.
const WorkStatusTipsItem* WorkStatusDynamicConfig::tipOf(WorkStatusTipsType type) const {
  const WorkStatusTipsItem* found = nullptr;
  for (const auto& tip : tipsList) {
    if (tip.type == type) found = &tip;
  }
  return found;
}

// The vectors compare shared pointers, so equal texts in newly built items count as different.
// Tips, settings and click behaviour take no part: configurations that differ in those alone are
// equal.
bool WorkStatusDynamicConfig::operator==(const WorkStatusDynamicConfig& other) const {
  return statusLimit == other.statusLimit && isLoaded == other.isLoaded &&
         durationList == other.durationList;
}

size_t std::hash<WorkStatusDynamicConfig>::operator()(
    const WorkStatusDynamicConfig& config) const noexcept {
  // The hash uses the same three things as operator==, with the items by address, so equal
  // configurations hash alike. A field added to one of the two must be considered in the other.
  // Multiplying by 31 at each step makes the order of the items count, and unsigned overflow
  // simply wraps.
  size_t h = std::hash<int64_t>{}(config.statusLimit) * 31 + (config.isLoaded ? 1 : 0);
  for (const auto& item : config.durationList) h = h * 31 + std::hash<const void*>{}(item.get());
  return h;
}
