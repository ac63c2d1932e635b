/*
 * Translates status changes to and from their wire form. An outgoing command sets its heads in the
 * constructor and writes its XML body in createCommandBody, where the request type chooses between
 * settings and a single status. An incoming notify is picked by its command name, parsed in full
 * by the SetWorkStatusNotify constructor, reduced to the current user's entries and then fired on
 * the event bus. Malformed input raises during parsing, so no event is fired for it.
 */
#include "app/workstatus/set_work_status_command.h"

#include <QDomElement>
#include <nlohmann/json.hpp>

#include "app/services/base64_text.h"
#include "app/services/user_manager.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_events.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

// A missing head counts as 0, while one that is present but not a number, such as "abc", raises.
int64_t intHead(const BaseResponse& notify, const char* key) {
  const std::string* text = notify.responseHead ? notify.responseHead->find(key) : nullptr;
  const std::string value = text ? *text : "0";
  const auto number = decimalInteger(value);
  if (!number)
    throw WorkStatusDataError(std::string("notify head ") + key + " is not an integer: " + value);
  return *number;
}

std::string attributeOf(const QDomElement& element, const char* name) {
  return element.attribute(QString::fromLatin1(name)).toStdString();
}

// The "data" attribute: tolerant Base64 of a status's JSON; empty data
// stands for the status by its id alone.
WorkStatusItemPtr statusOf(const QDomElement& contact) {
  const std::string text = base64_text::decodeQueryUtf8(attributeOf(contact, "data"));
  // A missing attribute reads as an empty string, so a contact without "data" takes this path as
  // well.
  if (text.empty()) {
    auto item = std::make_shared<WorkStatusInfoItem>();
    item->fromApp = "";
    item->statusId = attributeOf(contact, "statusId");
    return item;
  }
  nlohmann::ordered_json map;
  try {
    map = bounded_json::parseOrThrow<nlohmann::ordered_json>(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw WorkStatusDataError(std::string("notify data is not JSON: ") + e.what());
  }
  // Valid JSON can still be the wrong kind: [1] or 5 parses but has no fields to read.
  if (!map.is_object()) throw WorkStatusDataError("notify data is not a JSON object");
  return std::make_shared<WorkStatusInfoItem>(WorkStatusInfoItem::fromMap(map));
}

}  // namespace

SetWorkStatusCommand::SetWorkStatusCommand(std::string imid_, std::string statusId_,
                                           std::string data_, int64_t reqType_, int64_t opType_,
                                           std::optional<int64_t> changeField_,
                                           std::vector<systemSettingItem> settingList_)
    : BaseWrapperCommand("state_set", "contact", "4.0"),
      imid(std::move(imid_)),
      statusId(std::move(statusId_)),
      data(std::move(data_)),
      reqType(reqType_),
      opType(opType_),
      changeField(changeField_),
      settingList(std::move(settingList_)) {
  // Uses the member, because the parameter imid_ has already been moved from.
  addCommandHead("uid", imid);
  addCommandHead("from_type", "1");
  addCommandHead("req_type", std::to_string(reqType));
  addCommandHead("op_type", std::to_string(opType));
}

std::optional<std::string> SetWorkStatusCommand::createCommandBody() {
  xmlBuilder.element("contacts", [this] {
    // For this kind statusId, data and changeField are not sent, and an empty settingList leaves
    // <contacts> without children.
    if (reqType == 3) {
      for (const auto& setting : settingList) {
        xmlBuilder.element("contact", [&] {
          xmlBuilder.attribute("mod_fields", "0");
          xmlBuilder.attribute("imid", imid);
          xmlBuilder.attribute("statusId", setting.statusId);
          xmlBuilder.attribute("defaultSeq", setting.defaultSeq);
          xmlBuilder.attribute("sysSwitch", setting.sysSwitch);
        });
      }
      return;
    }
    xmlBuilder.element("contact", [this] {
      // Absent and 0 differ: without a value the attribute is left out, with 0 it is written as
      // "0".
      if (changeField) xmlBuilder.attribute("mod_fields", std::to_string(*changeField));
      xmlBuilder.attribute("imid", imid);
      xmlBuilder.attribute("statusId", statusId);
      xmlBuilder.attribute("data", data);
    });
  });
  return xmlBuilder.buildDocument();
}

SetWorkStatusNotify::SetWorkStatusNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify),
      opType(intHead(notify, "op_type")),
      reqType(intHead(notify, "req_type")) {
  const auto document = parse();
  // A notify without a body is still valid: it keeps its two head values and both lists stay
  // empty.
  if (!document) return;
  const QDomElement contacts = document->firstChildElement(QStringLiteral("contacts"));
  if (contacts.isNull()) return;
  const std::string self = UserManager::currentUidStr();
  for (QDomElement contact = contacts.firstChildElement(); !contact.isNull();
       contact = contact.nextSiblingElement()) {
    // Other users' entries are skipped before their data is decoded, so a broken one among them
    // does no harm. A broken entry of the current user raises and the whole notify is lost,
    // including entries already read.
    if (attributeOf(contact, "imid") != self) continue;
    if (reqType == 3) {
      settingList.push_back({attributeOf(contact, "statusId"), attributeOf(contact, "defaultSeq"),
                             attributeOf(contact, "sysSwitch")});
    } else {
      workStatusList.push_back(statusOf(contact));
    }
  }
}

void SetWorkStatusNotifyProcess::onNotify(const BaseWrapperNotifyResponse& notify) {
  if (notify.command.value_or("") != "state_set_notify") return;
  // The notify is built before fire is called, and receivers share one read-only object.
  eventBus_.fire(SetWorkStatusEvent{std::make_shared<const SetWorkStatusNotify>(notify)});
}
