#include "app/services/robot_command_records.h"

#include <algorithm>
#include <functional>

#include "app/services/json_params.h"

namespace {

using Json = nlohmann::ordered_json;

const Json& objectOf(const Json& value, const char* what) {
  if (!value.is_object()) throw HostMessageFormatError(std::string(what) + " is not an object");
  return value;
}

Json listOr(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return Json::array();
  if (!it->is_array()) throw HostMessageFormatError(std::string("\"") + key + "\" is not a list");
  return *it;
}

const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

CommandEntity CommandEntity::fromMap(const Json& map) {
  const Json& m = objectOf(map, "a robot command");
  CommandEntity c;
  c.name = textOr(m, "name", "");
  c.id = intOr(m, "id", 0);
  c.botName = textOr(m, "botName", "");
  c.description = textOr(m, "description", "");
  c.logo = textOr(m, "logo", "");
  c.robotImid = intOr(m, "robotImid", 0);
  c.robotName = textOr(m, "robotName", "");
  if (const Json* used = member(m, "used")) {
    if (!used->is_boolean()) throw HostMessageFormatError("\"used\" is not true or false");
    c.used = used->get<bool>();
  }
  return c;
}

Json CommandEntity::toJson() const {
  return Json{{"name", name},       {"id", id},
              {"botName", botName}, {"description", description},
              {"logo", logo},       {"robotImid", robotImid},
              {"robotName", robotName}, {"used", used}};
}

std::vector<CommandEntity> CommandEntity::changeDataList(const Json& list) {
  std::vector<CommandEntity> out;
  for (const Json& item : objectList(list, "commands")) out.push_back(fromMap(item));
  return out;
}

BotCommandEntity BotCommandEntity::fromMap(const Json& map) {
  const Json& m = objectOf(map, "a command group");
  BotCommandEntity b;
  b.type = intOr(m, "type", 0);
  b.commands = CommandEntity::changeDataList(listOr(m, "commands"));
  return b;
}

std::vector<BotCommandEntity> BotCommandEntity::changeDataList(const Json& list) {
  std::vector<BotCommandEntity> out;
  for (const Json& item : objectList(list, "list")) out.push_back(fromMap(item));
  std::stable_sort(out.begin(), out.end(),
                   [](const BotCommandEntity& a, const BotCommandEntity& b) { return a.type < b.type; });
  return out;
}

size_t GroupButtonEntity::hash() const {
  return std::hash<int64_t>()(agentId) ^ std::hash<int64_t>()(buttonId) ^
         std::hash<std::string>()(buttonName) ^ std::hash<int64_t>()(order) ^
         std::hash<int64_t>()(visible);
}

std::optional<GroupButtonEntity::NameTable> GroupButtonEntity::initAllButtonName(const Json& apps) {
  NameTable table;
  for (const Json& app : objectList(apps, "robot_menus_list")) {
    const auto agent = optInt(app, "app_agent_id");
    if (!agent) return std::nullopt;
    const Json* menus = member(app, "menus");
    if (!menus || (menus->is_object() && menus->empty())) continue;
    const Json quick = listOr(objectOf(*menus, "\"menus\""), "quickButtons");
    if (quick.empty()) continue;
    std::map<int64_t, Ref> buttons;
    for (const Json& button : objectList(quick, "quickButtons")) {
      const auto id = optInt(button, "buttonId");
      const Json* name = member(button, "buttonName");
      if (!id || !name) continue;
      const auto content = optText(objectOf(*name, "\"buttonName\""), "content");
      if (!content) continue;
      auto record = std::make_shared<GroupButtonEntity>();
      record->agentId = *agent;
      record->buttonId = *id;
      record->buttonName = *content;
      buttons[*id] = record;
    }
    table[*agent] = std::move(buttons);
  }
  return table;
}

std::optional<std::vector<GroupButtonEntity::Ref>> GroupButtonEntity::initButtons(
    const NameTable& names, const Json& entries, int64_t visible) {
  std::vector<Ref> out;
  for (const Json& entry : objectList(entries, "menus")) {
    const auto agent = optInt(entry, "app_agent_id");
    const auto button = optInt(entry, "button_id");
    const auto order = optInt(entry, "order");
    if (!agent || !button || !order) return std::nullopt;
    auto app = names.find(*agent);
    if (app == names.end()) continue;
    auto record = app->second.find(*button);
    if (record == app->second.end()) continue;
    record->second->order = *order;
    record->second->visible = visible;
    out.push_back(record->second);
  }
  std::stable_sort(out.begin(), out.end(), [](const Ref& a, const Ref& b) { return a->order < b->order; });
  return out;
}

GroupButtonEntity::Lists GroupButtonEntity::loadData(const std::string& text) {
  const Json p = parseObjectParams(text);
  const Json apps = listOr(p, "robot_menus_list");
  const Json* custom = member(p, "custom_menus");
  const Json menus = custom ? objectOf(*custom, "\"custom_menus\"") : Json::object();
  const NameTable names = initAllButtonName(apps).value_or(NameTable());
  Lists lists;
  lists.visibleButtons = initButtons(names, listOr(menus, "visible_menus"), 1).value_or(std::vector<Ref>());
  lists.invisibleButtons = initButtons(names, listOr(menus, "invisible_menus"), 2).value_or(std::vector<Ref>());
  return lists;
}
