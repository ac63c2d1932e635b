#include "app/im/cards/dynamic_card_data_adapter.h"
#include "app/im/cards/dc_workflow_card_item.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/card_xml.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/services/xml_builder.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DC::DynamicCardDataAdapter";
constexpr int64_t kRobotFirst = 4100000000;
constexpr int64_t kRobotLast = 4109999999;

[[noreturn]] void fail(const std::string& what) {
  throw CardContentError("business data: " + what);
}

const json* member(const json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() || it->is_null() ? nullptr : &*it;
}

std::string requiredText(const json& map, const char* key) {
  const json* value = member(map, key);
  if (!value || !value->is_string()) fail(std::string(key) + " is no text");
  return value->get<std::string>();
}

std::string textOr(const json& map, const char* key, const std::string& fallback = "") {
  const json* value = member(map, key);
  return value && value->is_string() ? value->get<std::string>() : fallback;
}

int64_t integerOr(const json& map, const char* key, int64_t fallback) {
  const json* value = member(map, key);
  if (!value) return fallback;
  if (!value->is_number_integer() && !value->is_number_unsigned()) {
    fail(std::string(key) + " is no integer");
  }
  return value->get<int64_t>();
}

int64_t requiredInteger(const json& map, const char* key) {
  if (!member(map, key)) fail(std::string(key) + " is missing");
  return integerOr(map, key, 0);
}

std::string compact(const json& value) { return bounded_json::dump(value); }

bool english() { return cardUiIsEnglish() && cardUiIsEnglish()(); }

// The writers of the personal-content XML.
void text(XmlBuilder& x, const std::string& id, const std::optional<std::string>& value) {
  x.element("text", [&] {
    x.attribute("id", id);
    if (value) x.attribute("c", *value);
  });
}
void bizData(XmlBuilder& x, const std::string& id, const json& value) {
  x.element("biz_data", [&] {
    x.attribute("id", id);
    x.attribute("type", "json");
    x.text(compact(value));
  });
}
void group(XmlBuilder& x, const char* kind, const std::string& id,
           const std::function<void()>& children) {
  x.element(kind, [&] {
    x.attribute("id", id);
    children();
  });
}
void copyNode(XmlBuilder& x, const CardXmlNode& node) {
  if (!node.isElement()) {
    x.text(node.text);
    return;
  }
  x.element(node.name, [&] {
    for (const auto& [name, value] : node.attributes) x.attribute(name, value);
    for (const auto& child : node.children) copyNode(x, *child);
  });
}
std::string personalContent(const std::function<void(XmlBuilder&)>& body) {
  XmlBuilder x;
  x.element("data", [&] { body(x); });
  return x.buildDocument().value_or("<data/>");
}

void buildMsgContent(json& params) {
  const std::string templateXml = textOr(params, "template");
  if (templateXml.empty()) return;
  const auto doc = parseCardXml(templateXml);
  const auto root = doc->firstChildElement();
  if (!root || root->name != "engines") return;
  const auto engine = root->firstChildElement();
  if (!engine || engine->name != "engine") return;
  const auto n = engine->attribute("n"), v = engine->attribute("v"), t = engine->attribute("t");
  if (!n || !v || !t) return;
  XmlBuilder x;
  x.element("msg", [&] {
    x.element("text", [&] {
      x.element("engines", [&] {
        x.element("engine", [&] {
          x.attribute("n", *n);
          x.attribute("v", *v);
          x.attribute("t", *t);
        });
      });
    });
  });
  params["msg"] = *x.buildDocument();
}

void buildChatInfo(json& params, DCBusinessType type) {
  const json* data = member(params, "business_data");
  if (type == DCBusinessType::quickButton || type == DCBusinessType::quickButtonMenu) {
    params["chat_info"] = data ? json{{"chat_id", integerOr(*data, "group_id", 0)},
                                      {"chat_type", integerOr(*data, "chat_type", 1)}}
                               : json{{"chat_id", 0}, {"chat_type", 1}};
  } else if (type == DCBusinessType::meetingReminder) {
    params["chat_info"] =
        json{{"chat_id", 0}, {"chat_type", 1}, {"event_id", textOr(params, "event_id")}};
  } else {
    params["chat_info"] = json{{"chat_id", 0}, {"chat_type", 1}};
  }
}

std::optional<std::string> msgFilterContent(const json& data) {
  if (!data.is_array()) return std::nullopt;
  struct Entry {
    std::string id, name, enName, tips, enTips;
    int64_t order = 0, unread = 0;
  };
  std::vector<Entry> entries;
  for (const auto& item : data) {
    if (!item.is_object()) fail("quick filter entry is no map");
    entries.push_back({textOr(item, "id"), textOr(item, "name"), textOr(item, "en_name"),
                       textOr(item, "hover_tips"), textOr(item, "en_hover_tips"),
                       integerOr(item, "order", 0), integerOr(item, "unread_count", 0)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  const bool en = english();
  return personalContent([&](XmlBuilder& x) {
    group(x, "array", "quickFilterList", [&] {
      for (const auto& e : entries) {
        group(x, "custom", std::to_string(e.order), [&] {
          text(x, "cell_id", "processCell");
          text(x, "label_text", en ? e.enName : e.name);
          text(x, "label_tips", en ? e.enTips : e.tips);
          text(x, "label_reddot", e.unread >= 1 ? "1" : "0");
          bizData(x, "pageRoute",
                  json{{"key", "MessageFilterOpenTab"}, {"param", json{{"id", e.id}}}});
        });
      }
    });
    text(x, "im_preference_tips", S().setting_quick_filter_preference());
  });
}

std::optional<std::string> assistantTipsContent(const json& data) {
  if (!data.is_object()) return std::nullopt;
  const std::string content = requiredText(data, "tipContent");
  const std::string tipId = requiredText(data, "tipId");
  const std::string tipType = requiredText(data, "tipType");
  const std::string methodName = requiredText(data, "methodName");
  json sdkData = "{}";
  if (const json* given = member(data, "sdkData")) {
    try {
      sdkData = compact(*given);
    } catch (const std::exception& e) {
      LogUtil::error(kTag, std::string("_buildAssistantTipsDynamicContent: ") + e.what());
      sdkData = json::object();
    }
  }
  auto tip = [&](const char* isGoto) {
    return json{{"sdkData", sdkData}, {"tipContent", content},    {"tipId", tipId},
                {"tipType", tipType}, {"methodName", methodName}, {"isGoto", isGoto}};
  };
  return personalContent([&](XmlBuilder& x) {
    text(x, "tipContent", content);
    bizData(x, "tipsClick", tip("true"));
    bizData(x, "tipsClose", tip("false"));
  });
}

std::shared_ptr<CardXmlNode> detailDoc(const CardXmlNode& root) {
  for (const auto& e : root.descendantElements()) {
    if (e->name == "custom" && e->attribute("id") == "detail_doc") return e;
  }
  return nullptr;
}

std::optional<std::string> meetingReminderContent(const json& data) {
  if (!data.is_object()) return std::nullopt;
  const std::string calendarText = requiredText(data, "vcengine_strong_remind_calendar");
  const std::string countText = requiredText(data, "confCount");
  const std::string timeStr = requiredText(data, "timeStr");
  const std::string msg = requiredText(data, "msg");
  if (calendarText.empty()) return std::nullopt;
  int64_t count = 0;
  if (!countText.empty()) {
    size_t used = 0;
    try {
      count = std::stoll(countText, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != countText.size()) fail("confCount is no integer");
  }
  const json calendar = bounded_json::parseOrThrow<json>(calendarText);
  const std::string subject = textOr(calendar, "subject");
  const std::string location = textOr(calendar, "location");
  const json* bz = member(calendar, "bz_type");
  const int64_t bzType = bz && bz->is_number_integer() ? bz->get<int64_t>() : 0;
  std::shared_ptr<CardXmlNode> doc;
  if (!msg.empty()) {
    const auto parsed = parseCardXml(msg);
    doc = detailDoc(*parsed);
  }
  const S s;
  return personalContent([&](XmlBuilder& x) {
    group(x, "custom", "pre_title", [&] {
      text(x, "0", s.meeting_reminder_tips());
      if (bzType > 0) {
        x.element("mix_data", [&] {
          x.attribute("id", "1");
          x.text(compact(
              json{{"style", "blue"}, {"type", "ttag"}, {"content", s.video_conference()}}));
        });
      }
    });
    text(x, "unread_dot_install", count >= 2 ? "1" : "0");
    text(x, "unread_count", count >= 2 && count >= 100 ? "99+" : countText);
    text(x, "unread_count_tips",
         count < 2 ? std::string()
                   : s.meeting_reminder_meeting_num_pre() + " " + countText + " " +
                         s.meeting_reminder_meeting_num_suf());
    group(x, "custom", "card_subject",
          [&] { text(x, "0", subject.empty() ? s.meeting_reminder_no_theme() : subject); });
    text(x, "detail_time", timeStr);
    text(x, "detail_location", s.voip_conf_location() + (location.empty() ? "--" : location));
    if (doc) {
      group(x, "custom", "detail_doc", [&] {
        for (const auto& child : doc->children) copyNode(x, *child);
      });
    }
    const json* countDown = member(data, "countDownStr");
    text(x, "time_counter_str",
         countDown && countDown->is_string() ? std::optional(countDown->get<std::string>())
                                             : std::nullopt);
    text(x, "btn_close_install", bzType != 0 ? "1" : "0");
    text(x, "button_close", s.group_see_history_msg_close());
    text(x, "button_join", bzType != 0 ? s.join_conf_btn() : s.common_ok());
  });
}

std::optional<std::string> nameCardContent(const json& data) {
  if (!data.is_object()) return std::nullopt;
  std::map<std::string, std::string> f;
  for (const char* key :
       {"scene", "chatId", "chatType", "copyEmailToast", "portraitImagePath", "name", "email",
        "openChat", "department", "departmentContent", "signature", "signatureContent", "features",
        "featuresContent", "permissions", "permissionsContent"}) {
    f[key] = requiredText(data, key);
  }
  bool robot = false;
  {
    size_t used = 0;
    int64_t id = 0;
    try {
      id = std::stoll(f["chatId"], &used);
    } catch (const std::exception&) {
      used = 0;
    }
    robot = used > 0 && used == f["chatId"].size() && id >= kRobotFirst && id <= kRobotLast;
  }
  const bool noSignature = textOr(data, "noSignature") == "1";
  const bool showOpenChat = textOr(data, "showOpenChat") == "1";
  const std::string& email = f["email"];
  return personalContent([&](XmlBuilder& x) {
    text(x, "portraitImagePath", f["portraitImagePath"]);
    if (const json* paths = member(data, "portraitForegroundImagePaths");
        paths && paths->is_array() && !paths->empty()) {
      group(x, "array", "portraitForegroundImagePaths", [&] {
        for (size_t i = 0; i < paths->size(); ++i) {
          const json& p = (*paths)[i];
          if (!p.is_string()) fail("portraitForegroundImagePaths holds no text");
          text(x, "foregroundImagePath_" + std::to_string(i), p.get<std::string>());
        }
      });
    }
    text(x, "nameText", f["name"]);
    if (!email.empty()) {
      text(x, "emailText", email);
    } else {
      text(x, "showEmail", "0");
    }
    text(x, "openChatText", f["openChat"]);
    if (!showOpenChat) text(x, "showOpenChat", "0");
    if (robot) {
      text(x, "showRobotLabel", "1");
      text(x, "robotLabelImagePath",
           english() ? "source/at_selector_robot_new_en.svg"
                     : "source/at_selector_robot_new_cn.svg");
      text(x, "showSignature", "0");
      text(x, "showPermission", "1");
    }
    const std::string& departmentLabel = robot ? f["features"] : f["department"];
    const std::string& departmentContent = robot ? f["featuresContent"] : f["departmentContent"];
    if (!departmentContent.empty()) {
      text(x, "departmentText", departmentLabel);
      text(x, "departmentContent", departmentContent);
    } else {
      text(x, "showDepartment", "0");
    }
    text(x, robot ? "permissionText" : "signatureText", robot ? f["permissions"] : f["signature"]);
    text(x, robot ? "permissionContent" : "signatureContent",
         robot ? f["permissionsContent"] : f["signatureContent"]);
    if (noSignature) text(x, "signatureColor", robot ? "#3377FF" : "#C7CDD9");
    bizData(x, "openChat",
            json{{"id", f["chatId"]}, {"type", f["chatType"]}, {"scene", f["scene"]}});
    if (robot) {
      bizData(x, "openRobotPermission",
              json{{"id", f["chatId"]}, {"type", "1"}, {"robotShowType", "3"}});
    } else if (!email.empty()) {
      bizData(x, "copyEmail",
              json{{"text", email}, {"toast", f["copyEmailToast"]}, {"scene", f["scene"]}});
    }
  });
}

DCContentPtr textItem(const std::string& key, const std::string& value) {
  auto item = std::make_shared<TextItem>(key);
  item->content = value;
  return item;
}

DCContentPtr bizDataItem(const std::string& key, const json& value) {
  auto item = std::make_shared<BizDataItem>(key);
  item->content = compact(value);
  return item;
}

// The child item named `name`, compared without regard to case.
DCContentPtr childNamed(const CustomItem& item, const std::string& name) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  for (const auto& child : item.items) {
    if (child && child->key && lower(*child->key) == lower(name)) return child;
  }
  return nullptr;
}

struct QuickButtonSortEntity {
  int64_t order = 0;
  std::string visibleKey;
  std::shared_ptr<CustomItem> item;
  // What the button's click reports.
  int64_t robotId = 0;
  json button;
};

// One quick button (or menu entry) as a custom item; none for what is skipped.
std::shared_ptr<CustomItem> quickButtonItem(int index, const json& button, bool menu,
                                            int64_t groupId, int64_t chatType, int64_t robotId) {
  auto item =
      std::dynamic_pointer_cast<CustomItem>(DCWorkflowCardItem::parseMediaItem(std::to_string(index), button));
  if (!item) return nullptr;
  auto typeItem = std::dynamic_pointer_cast<TextItem>(childNamed(*item, "buttonType"));
  if (!typeItem) return nullptr;
  const std::string type = typeItem->getValue();
  const char* clickEvent = menu ? "menuClickEvent" : "btnClickEvent";
  item->items.push_back(textItem("cell_id", "processCell"));
  if (type == "view") {
    item->items.push_back(textItem(clickEvent, "open_url"));
  } else if (type == "click") {
    auto clickKey = childNamed(*item, "clickKey");
    item->items.push_back(textItem(clickEvent, "send_request"));
    item->items.push_back(bizDataItem(
        "requestData",
        json{{"url", DynamicCardDataAdapter::robotMenuClickUrl()},
             {"body", json{{"event_key", clickKey ? clickKey->getValue() : std::string()},
                           {"group_id", groupId},
                           {"chat_type", chatType},
                           {"robot_imid", robotId}}}}));
  } else if (type == "menu" && !menu) {
    auto sub = std::dynamic_pointer_cast<BizDataItem>(childNamed(*item, "subButtons"));
    item->items.push_back(textItem(clickEvent, "show_menu"));
    item->items.push_back(textItem("showMenuIcon", "1"));
    item->items.push_back(textItem("menuMargin", "0"));
    item->items.push_back(bizDataItem(
        "pageRoute",
        json{{"key", "QuickButtonMenuClick"},
             {"param", json{{"group_id", groupId},
                            {"chat_type", chatType},
                            {"robot_id", robotId},
                            {"buttons", sub && sub->content ? json(*sub->content) : json()}}}}));
  } else {
    LogUtil::waring(kTag, std::string(menu ? "_buildQuickButtonMenuDynamicContent"
                                           : "_buildQuickButtonDynamicContent") +
                              ", not support button type: " + type);
  }
  return item;
}

void registerQuickButtonReport(int index, int64_t robotId, int64_t groupId, int64_t chatType,
                               const json& button) {
  DynamicFrameworkReportUtil::instance().setDFReportCallback(
      "quickButtonFlexbox_" + std::to_string(index), [=] {
        DynamicFrameworkReportUtil::instance().report(json{{"source", std::to_string(robotId)},
                                                           {"chatid", std::to_string(groupId)},
                                                           {"chattype", std::to_string(chatType)},
                                                           {"button", button}});
      });
}

std::vector<DCContentPtr> quickButtons(const json& data) {
  const int64_t groupId = requiredInteger(data, "group_id");
  const int64_t chatType = integerOr(data, "chat_type", 0);
  std::map<std::string, int64_t> visible;
  if (const json* custom = member(data, "custom_menus")) {
    if (const json* menus = member(*custom, "visible_menus"); menus && menus->is_array()) {
      for (const auto& m : *menus) {
        visible[std::to_string(integerOr(m, "app_agent_id", 0)) + "_" +
                std::to_string(integerOr(m, "button_id", 0))] = integerOr(m, "order", 0);
      }
    }
  }
  const json* robots = member(data, "robot_list");
  if (!robots || !robots->is_array()) fail("robot_list is no list");
  std::vector<QuickButtonSortEntity> sorted;
  int index = 0;
  for (const auto& robot : *robots) {
    const int64_t robotId = requiredInteger(robot, "robot_id");
    const int64_t agentId = integerOr(robot, "app_agent_id", 0);
    const json* menus = member(robot, "menus");
    if (!menus || !menus->is_object() || menus->empty()) continue;
    const json* buttons = member(*menus, "quickButtons");
    if (!buttons || !buttons->is_array()) continue;
    for (const auto& button : *buttons) {
      const std::string visibleKey =
          std::to_string(agentId) + "_" + std::to_string(integerOr(button, "buttonId", 0));
      if (!visible.count(visibleKey)) continue;
      auto item = quickButtonItem(index, button, false, groupId, chatType, robotId);
      if (!item) continue;
      sorted.push_back({0, visibleKey, item, robotId, button});
      ++index;
    }
  }
  for (auto& entry : sorted) entry.order = visible[entry.visibleKey];
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.order < b.order; });
  if (sorted.size() > DynamicCardDataAdapter::kMaxQuickButtons) {
    sorted.resize(DynamicCardDataAdapter::kMaxQuickButtons);
  }
  auto list = std::make_shared<ArrayItem>(std::string("quickButtons"));
  for (size_t i = 0; i < sorted.size(); ++i) {
    // The list keys each cell by its place, so the report goes under the
    // place the button is shown at, not the one it was collected at.
    registerQuickButtonReport(static_cast<int>(i), sorted[i].robotId, groupId, chatType,
                              sorted[i].button);
    if (i == 0) sorted[i].item->items.push_back(textItem("buttonLeftMargin", "8"));
    if (i + 1 == sorted.size() && sorted.size() > 1) {
      sorted[i].item->items.push_back(textItem("buttonRightMargin", "8"));
    }
    list->items.push_back(sorted[i].item);
  }
  return {list};
}

std::vector<DCContentPtr> quickButtonMenu(const json& data) {
  const int64_t groupId = integerOr(data, "group_id", 0);
  const int64_t robotId = integerOr(data, "robot_id", 0);
  const int64_t chatType = integerOr(data, "chat_type", 0);
  const json buttons = bounded_json::parseOrThrow<json>(requiredText(data, "buttons"));
  const json* list = member(buttons, "quickButtons");
  auto menu = std::make_shared<ArrayItem>(std::string("quickBtnMenuList"));
  int index = 0;
  if (list && list->is_array()) {
    for (const auto& button : *list) {
      auto item = quickButtonItem(index, button, true, groupId, chatType, robotId);
      if (!item) continue;
      registerQuickButtonReport(index, robotId, groupId, chatType, button);
      menu->items.push_back(item);
      ++index;
    }
  }
  return {menu};
}

}  // namespace

std::string DynamicCardDataAdapter::robotMenuClickUrl() {
  const char* gateway = std::getenv("VELACORD_IM_GATEWAY_URL");
  const std::string base =
      gateway && *gateway ? gateway : std::string("https://im-gateway.velacord.example");
  return base + "/gecs/group/robotMenuClick";
}

json DynamicCardDataAdapter::buildAdapterData(json params, DynamicCardLogic& logic) {
  if (!params.is_object()) throw CardContentError("card map is no map");
  const int64_t index = integerOr(params, "business_type", 0);
  if (index < 0 || index > static_cast<int64_t>(DCBusinessType::chatCeilingPanel)) {
    throw CardContentError("card map: unknown business_type " + std::to_string(index));
  }
  const auto type = static_cast<DCBusinessType>(index);
  buildMsgContent(params);
  buildChatInfo(params, type);
  const json* data = member(params, "business_data");
  logic.contentsImpl.reset();
  if (!data) return params;
  std::optional<std::string> personal;
  switch (type) {
    case DCBusinessType::msgFilter:
      personal = msgFilterContent(*data);
      break;
    case DCBusinessType::assistantTips:
      personal = assistantTipsContent(*data);
      break;
    case DCBusinessType::meetingReminder:
      personal = meetingReminderContent(*data);
      break;
    case DCBusinessType::namecard:
      personal = nameCardContent(*data);
      break;
    case DCBusinessType::quickButton:
    case DCBusinessType::quickButtonMenu: {
      logic.contentsImpl =
          type == DCBusinessType::quickButton ? quickButtons(*data) : quickButtonMenu(*data);
      // The business data stands in the map for the content objects, so an
      // unchanged card reuses its engine and a changed one does not.
      params["dynamic_content"] = json{{"dc_contents_impl", *data}};
      return params;
    }
    case DCBusinessType::chatCeilingPanel:
      return params;
  }
  if (personal) params["dynamic_content"] = json{{"personal_msg_content", *personal}};
  if (type == DCBusinessType::meetingReminder && personal) {
    if (auto msg = textOr(*data, "msg"); !msg.empty()) params["msg"] = msg;
  }
  return params;
}
