#include "app/meeting/channels/meeting_event_notifies.h"

#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/data/xml_element.h"

namespace {

std::string textOrNull(const XmlElement& e, std::string_view name) {
  return e.attribute(name).value_or("null");
}

// The children of the message element: texts, faces and, where links are
// allowed, links; other elements are skipped.
std::vector<std::shared_ptr<MessageContent>> readContents(const std::optional<std::string>& body,
                                                          bool links) {
  std::vector<std::shared_ptr<MessageContent>> out;
  const auto root = bodyElement(body);
  if (!root || root->name != "msg") return out;
  for (const auto& e : root->children) {
    if (e.name == "text") {
      out.push_back(std::make_shared<MessageContentText>(e.attribute("c").value_or("")));
    } else if (e.name == "face") {
      out.push_back(std::make_shared<MessageContentFace>(e.attribute("id").value_or(""),
                                                         e.attribute("n").value_or("")));
    } else if (links && e.name == "url") {
      out.push_back(std::make_shared<MessageContentLink>(e.attribute("c").value_or(""),
                                                         e.attribute("ref").value_or("")));
    }
  }
  return out;
}

const XmlElement* memberSetOf(const std::optional<XmlElement>& root) {
  if (!root) return nullptr;
  if (root->name != "member_set")
    throw SignallingFormatError("body without the element member_set");
  return &*root;
}

}  // namespace

MultimediaEventNotify::MultimediaEventNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("event");
  uid = h.integer("uid");
  cid = h.integer("cid");
  eventType = parseValue<MediaEventType>(h.text("event_type"));
  timeStamp = h.integer("ctime");
  extra = h.text("extra").value_or("");
  h.text("lid");
  h.text("name");
  h.text("refer_from");
  const auto root = bodyElement(commandBody);
  if (!root || root->name != "event_list") return;
  for (const auto& e : root->children) {
    TagOpEntity op;
    op.textId = attributeInteger(e, "text_id");
    op.uid = uid;
    op.startTimestamp = attributeInteger(e, "start_timestamp");
    op.tag = attributeInteger(e, "tag");
    op.action = attributeInteger(e, "action");
    op.count = attributeInteger(e, "count");
    op.text = textOrNull(e, "text");
    op.actionWaitTime = textOrNull(e, "action_wait_time");
    op.meetingIdleTime = textOrNull(e, "meeting_idle_time");
    if (const XmlElement* user = e.firstChild("user")) {
      op.speaker = SpeakerInfo{.uid = attributeInteger(*user, "uid"),
                               .name = textOrNull(*user, "name"),
                               .account = textOrNull(*user, "account")};
    }
    tagOps.push_back(std::move(op));
  }
  TagOpEntity idle;
  idle.actionWaitTime = textOrNull(*root, "action_wait_time");
  idle.meetingIdleTime = textOrNull(*root, "meeting_idle_time");
  idleTimes.push_back(std::move(idle));
}

MultimediaTimerNotify::MultimediaTimerNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  readTimerHeads(responseHead);
  cid = HeadReader(responseHead).integer("cid");
}

namespace {

// The timer's fields from its heads; a head the service left out (or sent
// empty) leaves its field unset.
CustomTimerEntity customTimerOf(const BaseResponse& r, const MultimediaTimerFields& f) {
  const HeadReader h(r.responseHead);
  auto carried = [&](const char* key, int64_t v) {
    const auto text = h.text(key);
    return text && !text->empty() ? std::optional<int64_t>(v) : std::nullopt;
  };
  CustomTimerEntity e;
  e.expiry = carried("expiry", f.expiry);
  e.ttl = carried("ttl", f.ttl);
  e.running = f.running == 1;
  e.ringing = f.ringing == 1;
  e.opTimestamp = carried("op_timestamp", f.opTimestamp);
  e.opUserId = carried("op_user", f.opUser);
  e.creator = carried("creator", f.creator);
  e.timerStatusSeq = carried("timer_status_seq", f.timerStatusSeq);
  e.serverTimestamp = carried("server_timestamp", f.serverTimestamp);
  e.costTime = carried("cost_time", f.costTime);
  return e;
}

}  // namespace

CustomTimerEntity CustomTimerEntity::fromResponse(const MultimediaTimerResponse& reply) {
  return customTimerOf(reply, reply);
}

CustomTimerEntity CustomTimerEntity::fromNotify(const MultimediaTimerNotify& notify) {
  return customTimerOf(notify, notify);
}

MultimediaSyncKeyNotify::MultimediaSyncKeyNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  body = commandBody;
  const HeadReader h(responseHead);
  if (!h.present()) return;
  uid = h.integer("uid");
  action = h.text("action");
  plat = h.text("plat");
  syncId = h.text("sync_id");
  busiInfo = h.text("busi_info");
  syncFrom = h.text("sync_from");
  certType = h.integer("cert_type");
  h.integer("busi_type");
  h.text("md5");
  if (action == "ack") {
    reason = syncKeyAckReasonOf(h.integer("reason"));
    h.integer("sync_to");
    h.text("sync_to_plat");
  }
}

MultimediaReportNotify::MultimediaReportNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  uid = h.integer("uid");
  plat = h.text("plat");
  cid = h.integer("cid");
  relatedUids = h.text("related_uids").value_or("");
  traceid = h.text("traceid").value_or("");
  scene = h.text("scene").value_or("");
  action = h.text("action").value_or("");
  h.integer("ctime");
  h.text("scene_info");
}

LiveMsgNotifyEntity::LiveMsgNotifyEntity(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("msg_notify");
  uid = h.integer("uid");
  for (const char* key : {"cid", "to", "corp_id", "timestamp"}) h.integer(key);
  contents = readContents(commandBody, false);
}

ApplyNotifyEntity::ApplyNotifyEntity(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("apply_notify");
  uid = h.integer("uid");
  h.integer("cid");
  h.integer("timestamp");
  parseLiveApplyAction(h.text("action"));
  const auto root = bodyElementIfPresent(commandBody);
  const XmlElement* set = memberSetOf(root);
  if (!set) return;
  for (const auto& e : set->children) {
    const std::string name = textOrNull(e, "name");
    auto m = ConferenceMember::create(attributeInteger(e, "imid"), std::string(),
                                      e.attribute("display_name").value_or(name));
    m->nickName = name;
    m->plat = textOrNull(e, "plat");
    m->account = textOrNull(e, "lid");
    m->version = textOrNull(e, "version");
    members.push_back(m);
    lastMember = m;
  }
}

ApplyAckNotifyEntity::ApplyAckNotifyEntity(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("apply_ack_notify");
  uid = h.integer("uid");
  h.integer("cid");
  const auto root = bodyElementIfPresent(commandBody);
  const XmlElement* set = memberSetOf(root);
  if (!set) return;
  for (const auto& e : set->children) {
    members.push_back(Json{{"uid", attributeInteger(e, "imid")},
                           {"lid", textOrNull(e, "lid")},
                           {"nickName", textOrNull(e, "name")},
                           {"plat", textOrNull(e, "plat")},
                           {"version", textOrNull(e, "version")}});
  }
}

JoinLiveNotifyEntity::JoinLiveNotifyEntity(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("live notify");
  uid = h.integer("uid");
  h.integer("cid");
  h.integer("total_num");
}

LightMessageNotifyEntity::LightMessageNotifyEntity(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("light message");
  appInfo = h.text("app_info");
  msgId = h.integer("s_msgid2");
  baseMsgId = h.integer("s_basemsgid");
  corpId = h.integer("corp_id");
  roomId = h.text("room_id");
  uid = h.integer("uid");
  fromLid = h.text("from_lid");
  fromName = h.text("from_name");
  referFrom = h.text("refer_from");
  time = h.integer("time");
  contents = readContents(commandBody, true);
}
