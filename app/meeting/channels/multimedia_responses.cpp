/*
 * Turns raw signalling replies into typed results. Most constructors pass the reply to
 * BaseWrapperResponse, then read its heads through HeadReader and its XML body through
 * bodyElement(); readCreateResponse() does the same work as a free function. Several values are
 * read without being stored. Errors from parsing members, conferences and business extras are
 * rethrown as SignallingFormatError, so one bad element fails the whole reply. The conference list
 * reply works differently: it unpacks encoded notifies and writes their heads into one shared map.
 */
#include "app/meeting/channels/multimedia_responses.h"

#include <algorithm>
#include <cctype>

#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/data/xml_element.h"
#include "app/services/base64_text.h"
#include "app/services/convert_utils.h"

namespace {

// The result codes after which a create reply is read beyond its first heads. With 281, for
// instance, the cid and member list are still read, while 404 stops early.
bool carriesConference(int64_t code) { return code == 200 || code == 281 || code == 467; }

// Keeps empty fields: "a,,b" split at ',' gives "a", "" and "b", and empty text gives one empty
// field. The result therefore has at least one entry, which lets callers read fields[0] unchecked.
std::vector<std::string> splitAll(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    fields.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return fields;
    start = at + 1;
  }
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The heads of a listed notify ("key=value", "key:value", or the first line
// "super version type seq") into the shared map.
void readInnerHeads(const std::string& headPart, HeadMap& heads) {
  // Stays true until a line is recognised as a head, is taken as the first line, or contains no
  // space. After that, a line of words without '=' or ':' is ignored.
  bool firstLineChance = true;
  size_t start = 0;
  // The bound includes size() so that text ending in a line break yields one last empty line. For
  // "a=1\r\nb=2", of size 8, start goes 0, 5, then 9, which ends the loop.
  while (start <= headPart.size()) {
    size_t at = headPart.find("\r\n", start);
    const std::string line =
        headPart.substr(start, at == std::string::npos ? std::string::npos : at - start);
    start = at == std::string::npos ? headPart.size() + 1 : at + 2;
    // '=' is tested before ':', so "k=a:b" is stored under "k" with the value "a:b".
    if (line.find('=') != std::string::npos) {
      const auto fields = splitAll(line, '=');
      heads.set(fields[0], fields.size() > 1 ? fields[1] : "");
      firstLineChance = false;
    } else if (line.find(':') != std::string::npos) {
      const auto fields = splitAll(line, ':');
      // Needs exactly two fields: "k:v" is stored, while "k:10:30" splits into three and is passed
      // over.
      if (fields.size() == 2) heads.set(fields[0], fields[1]);
      firstLineChance = false;
    } else if (firstLineChance && line.find(' ') != std::string::npos) {
      const auto fields = splitAll(line, ' ');
      // Of the four words the first two are stored, as "super_method" and "version"; the type and
      // seq are dropped.
      if (fields.size() == 4) {
        heads.set("super_method", fields[0]);
        heads.set("version", fields[1]);
        firstLineChance = false;
      }
    } else {
      firstLineChance = false;
    }
  }
}

// The members of a listed notify's body are read and not kept; their state
// is a position in the member status order, -1 for none.
void checkInnerMember(const XmlElement& e) {
  attributeInteger(e, "imid");
  const int64_t state = attributeInteger(e, "state", -1);
  // A missing state reads as -1 and passes; 10 throws. The upper bound follows the number of
  // member statuses and must move with it.
  if (state < -1 || state > 9)
    throw SignallingFormatError("member state " + std::to_string(state) + " outside -1..9");
}

}  // namespace

// Puts the element's name before the message and turns both parser error types into
// SignallingFormatError, so callers have one type to handle.
MemberPtr readMemberElement(const XmlElement& element) {
  try {
    return ConferenceMember::fromXmlElement(element);
  } catch (const MeetingFormatError& e) {
    throw SignallingFormatError(element.name + ": " + e.what());
  } catch (const FormatError& e) {
    throw SignallingFormatError(element.name + ": " + e.what());
  }
}

BusinessExtra readBusinessExtra(const std::string& base64) {
  // Decoding stands outside the try, so its errors leave as they were thrown; the catch below
  // covers just the conversion of the decoded map.
  const Json map = decodeJsonObject(base64, "business_extra");
  try {
    return BusinessExtra::fromMap(map);
  } catch (const MeetingTypeError& e) {
    throw SignallingFormatError(std::string("business_extra: ") + e.what());
  }
}

// This specialization has to come before parseMemberElement() uses it, since C++ requires an
// explicit specialization to be declared before its first use.
template <>
MultimediaMemberCode parseValue(const std::optional<std::string>& text) {
  // Accepts a single digit from '0' to '8' and maps it to the enumerator one higher: "3" becomes
  // value 4. Missing text, "9" and "10" give unknown. Reordering the enum would change what the
  // digits mean.
  if (!text || text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '8')
    return MultimediaMemberCode::unknown;
  return static_cast<MultimediaMemberCode>((*text)[0] - '0' + 1);
}

MultimediaLeaveResponse::MultimediaLeaveResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const HeadReader h(responseHead);
  h.integer("type");
  h.integer("cid");
}

MultimediaRejectResponse::MultimediaRejectResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const HeadReader h(responseHead);
  h.integer("cid");
  h.integer("type");
  h.integer("media_type");
}

MultimediaCancelResponse::MultimediaCancelResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  HeadReader(responseHead).integer("type");
}

MultimediaMember MultimediaMember::parseMemberElement(const XmlElement& e) {
  MultimediaMember m;
  m.uid = attributeInteger(e, "imid");
  // An absent attribute leaves the member's default code, while present but unreadable text sets
  // unknown.
  if (const auto code = e.attribute("code")) m.code = parseValue<MultimediaMemberCode>(code);
  if (const auto type = e.attribute("phone_type")) {
    // Any text other than "0" and "1", empty text included, counts as voip; phoneType is left
    // alone when the attribute is missing.
    m.phoneType = *type == "0"   ? MediaPhoneType::landline
                  : *type == "1" ? MediaPhoneType::mobile
                                 : MediaPhoneType::voip;
  }
  m.phone = e.attribute("phone");
  for (const char* name : {"t_invite", "t_answer", "t_left", "admin"}) attributeInteger(e, name);
  return m;
}

MultimediaManageResponse::MultimediaManageResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const auto root = bodyElement(commandBody);
  if (!root) return;
  for (const auto& set : root->children) {
    // Other child elements are skipped, and several member_set elements add to the same list. The
    // names of the elements inside a set are not checked.
    if (set.name != "member_set") continue;
    for (const auto& e : set.children) members.push_back(MultimediaMember::parseMemberElement(e));
  }
}

MultimediaJoinResponse::MultimediaJoinResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const HeadReader h(responseHead);
  h.require("join reply");
  h.integer("type");
  // The require() check and the type head come first and so apply to failed joins too. A missing
  // code counts as 0 here, and the fields below keep their defaults on failure.
  if (code.value_or(0) != kSignallingSuccess) return;
  confName = h.text("conf_name");
  h.text("scene");
  h.text("scene_info");
  // The has() test leaves cid unset when the head is absent, so a missing value can be told from
  // one that was sent.
  if (h.has("cid")) cid = h.integer("cid");
  h.text("sid");
  if (h.has("relay_id")) relayId = h.integer("relay_id");
  h.integer("total_num");
  h.integer("media_type");
  meetingSource = parseValue<MeetingSource>(h.text("meeting_source"));
  autoMute = h.flag("auto_mute");
}

MultiMediaCreateResponse readCreateResponse(const BaseResponse& reply) {
  const HeadReader h(reply.responseHead);
  h.require("create reply");
  MultiMediaCreateResponse out;
  out.code = reply.code.value_or(0);
  out.type = parseValue<ConferenceCallType>(h.integer("type"));
  out.encrypt = h.integer("encrypt") == 1;
  out.ring = h.integer("ring");
  // The type, encrypt and ring values are filled in before this exit, so a refused create still
  // carries them.
  if (!carriesConference(out.code)) return out;
  if (h.has("cid")) out.cid = h.integer("cid");
  out.sid = h.text("sid");
  // The key is "relayId" in this reply but "relay_id" in the join reply, so the two readers cannot
  // share one key name.
  if (h.has("relayId")) out.relayId = h.integer("relayId");
  if (h.has("upgrade")) out.upgrade = h.integer("upgrade");
  if (h.has("mediaType")) out.mediaType = h.integer("mediaType");
  out.recording = h.flagIfPresent("recording");
  out.pstnCallerNum = h.text("pstn_caller_num");
  out.telephone = h.text("telephone");
  h.text("actual_media_type");
  // The parsed extra is dropped, yet parsing still matters: a malformed one throws and the create
  // reply is rejected.
  if (const auto extra = h.text("business_extra")) readBusinessExtra(*extra);
  if (const auto root = bodyElement(reply.commandBody)) {
    // Stricter than the add-member reply, which returns quietly when the root element has another
    // name.
    if (root->name != "member_set")
      throw SignallingFormatError("create reply body is no member_set: " + root->name);
    for (const auto& e : root->children) out.memberList.push_back(readMemberElement(e));
  }
  return out;
}

MultimediaAddMemberResponse::MultimediaAddMemberResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const HeadReader h(responseHead);
  h.require("add_member reply");
  h.integer("cid");
  h.integer("s_basemsgid");
  uid = h.integer("uid");
  h.integer("id");
  h.text("plat");
  h.integer("from_type");
  h.text("from");
  h.text("sid");
  scene = parseValue<MultimediaScene>(h.text("scene"));
  sceneInfo = h.text("scene_info");
  h.text("telephone");
  for (const char* key : {"upgrade", "media_type", "media_dire"}) h.integer(key);
  h.text("conf_location");
  h.text("actual_media_type");
  if (const auto extra = h.text("business_extra")) readBusinessExtra(*extra);
  const auto root = bodyElement(commandBody);
  // Without a conference element the heads read so far stand and both member lists stay empty.
  if (!root || root->name != "conference") return;
  // The inviter is parsed and not stored, so its one effect is that a malformed inviter fails the
  // reply.
  if (const XmlElement* inviter = root->firstChild("inviter")) readMemberElement(*inviter);
  if (const XmlElement* set = root->firstChild("member_set")) {
    for (const auto& e : set->children) {
      auto m = readMemberElement(e);
      // Replaces whatever status the element gave: members of this set are treated as waiting.
      // Those from all_members below keep their parsed status.
      m->setStatus(ConfMemberStatus::waiting);
      waitingMembers.push_back(std::move(m));
    }
  }
  if (const XmlElement* all = root->firstChild("all_members")) {
    for (const auto& e : all->children) allMembers.push_back(readMemberElement(e));
  }
}

MultimediaGetMemberResponse::MultimediaGetMemberResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const HeadReader h(responseHead);
  h.require("get_member reply");
  cid = h.integer("cid");
  uid = h.integer("uid");
  lockConf = h.flagIfPresent("lock_conf");
  meeting = h.flagIfPresent("meeting");
  recording = h.flagIfPresent("recording");
  watermark = h.flagIfPresent("watermark");
  aiRecord = h.flagIfPresent("ai_record");
  if (h.has("auto_ai_record")) autoAIRecord = parseValue<MultimediaAutoAIRecord>(h.text("auto_ai_record"));
  if (h.has("aigc_status")) {
    const int64_t status = h.integer("aigc_status");
    // Checked before the cast, because static_cast would turn a value such as 3 into an enum value
    // without a name.
    if (status < 0 || status > 2)
      throw SignallingFormatError("aigc_status " + std::to_string(status) + " outside 0..2");
    aigcStatus = static_cast<ConferenceAigcStatus>(status);
  }
  autoAigc = h.flagIfPresent("auto_aigc");
  if (h.has("meeting_source")) meetingSource = parseValue<MeetingSource>(h.text("meeting_source"));
  confLocation = h.text("conf_location");
  if (h.has("begin_time")) beginTime = h.integer("begin_time");
  if (h.has("scene")) scene = parseValue<MultimediaScene>(h.text("scene"));
  imSession = h.flagIfPresent("im_session");
  if (h.has("mute_level")) muteLevel = parseValue<MediaMuteLevel>(h.text("mute_level"));
  if (const auto extra = h.text("business_extra")) businessExtra = readBusinessExtra(*extra);
  statusSeq = h.text("status_seq");
  confName = h.text("conf_name");
  h.flag("upgrade", true);
  h.flag("encrypt");
  h.text("sceneInfo");
  if (const auto root = bodyElement(commandBody)) {
    for (const auto& e : root->children) {
      members.push_back(readMemberElement(e));
      // Taken from the member just added, so memberUids[i] belongs to members[i]; anything that
      // filters or sorts one list must do the same to the other.
      memberUids.push_back(members.back()->uid);
    }
  }
}

// Works on the heads passed in and checks no result code, so the timer fields are read whether or
// not the request succeeded.
void MultimediaTimerFields::readTimerHeads(const std::optional<HeadMap>& heads) {
  const HeadReader h(heads);
  uid = h.integer("uid");
  h.integer("cid");
  // A missing action is parsed as empty text, not as an absent value.
  action = parseValue<TimerAction>(h.text("action").value_or(""));
  expiry = h.integer("expiry");
  ttl = h.integer("ttl");
  running = h.integer("running");
  ringing = h.integer("ringing");
  opTimestamp = h.integer("op_timestamp");
  opUser = h.integer("op_user");
  creator = h.integer("creator");
  timerStatusSeq = h.integer("timer_status_seq");
  serverTimestamp = h.integer("server_timestamp");
  costTime = h.integer("cost_time");
}

MultimediaTimerResponse::MultimediaTimerResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  // Runs in the constructor body, after the base class has been built from the reply, since it
  // reads the base's responseHead.
  readTimerHeads(responseHead);
}

MultimediaSyncKeyResponse::MultimediaSyncKeyResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const HeadReader h(responseHead);
  uid = h.integer("uid");
  h.text("plat");
  h.text("sync_id");
  h.integer("sync_to");
  h.text("sync_to_plat");
  h.integer("reason");
}

MultimediaIdAllocResponse::MultimediaIdAllocResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const auto root = bodyElement(commandBody);
  if (!root) return;
  for (const auto& e : root->children) {
    MultimediaIdAllocItem item;
    // A missing value becomes empty text, while a missing name stays unset.
    item.value = e.attribute("value").value_or("");
    item.id = attributeInteger(e, "id");
    item.name = e.attribute("name");
    attributeFlag(e, "need_append");
    items.push_back(std::move(item));
  }
}

MultimediaQueryConfStaResponse::MultimediaQueryConfStaResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  const auto root = bodyElement(commandBody);
  if (!root) return;
  for (const auto& e : root->children) {
    MultimediaConfStaItem item{parseValue<ConfServerStatus>(e.attribute("status"))};
    attributeInteger(e, "media_type");
    attributeInteger(e, "upgrade");
    items.push_back(item);
    // Each item is stored twice: in reply order in items, and by cid here. If a cid is repeated,
    // the later item replaces the earlier one in this index, but items keeps both.
    itemsByCid[attributeInteger(e, "cid")] = item;
  }
}

MultimediaQueryUsrConfResponse::MultimediaQueryUsrConfResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  if (code.value_or(0) != kSignallingSuccess) return;
  const auto root = bodyElement(commandBody);
  // A failed query, a missing body and another root element all leave conferences empty without an
  // error.
  if (!root || root->name != "conf_set") return;
  for (const auto& conf : root->children) {
    if (conf.name != "conf") continue;
    // The rethrow leaves the constructor, so one malformed conf discards the whole reply,
    // including conferences already parsed.
    try {
      conferences.push_back(ServerConference::fromConfElement(conf));
    } catch (const MeetingFormatError& e) {
      throw SignallingFormatError(std::string("conf: ") + e.what());
    } catch (const FormatError& e) {
      throw SignallingFormatError(std::string("conf: ") + e.what());
    }
    parseValue<MeetingSource>(conf.attribute("meeting_source"));
    if (const auto extra = conf.attribute("business_extra")) readBusinessExtra(*extra);
  }
}

MultimediaQueryConfListResponse::MultimediaQueryConfListResponse(const BaseResponse& reply)
    : BaseWrapperResponse(reply) {
  // The code is set to success whatever the reply held, and the heads start from an empty map that
  // the listed notifies fill.
  code = kSignallingSuccess;
  responseHead = HeadMap{};
  HeadMap& heads = *responseHead;
  const HeadReader h(responseHead);
  uid = h.integer("uid");
  const auto root = bodyElement(commandBody);
  if (!root || root->name != "conflist") return;
  for (const auto& conf : root->children) {
    if (conf.name != "conf") continue;
    std::string inner;
    try {
      inner = base64_text::decodeQueryUtf8(conf.attribute("data").value_or(""));
    } catch (const base64_text::Base64FormatError& e) {
      throw SignallingFormatError(std::string("conf data: ") + e.what());
    }
    // The first blank line parts heads from body, and the +4 steps over its two line breaks. In
    // "a=1\r\n\r\n<x/>" it is found at 3 and the body starts at 7. Without a blank line all the
    // text is heads and the body is empty.
    const size_t blank = inner.find("\r\n\r\n");
    const std::string headPart = blank == std::string::npos ? inner : inner.substr(0, blank);
    const std::string body = blank == std::string::npos ? "" : inner.substr(blank + 4);
    readInnerHeads(headPart, heads);
    const std::string method = lower(h.text("method").value_or(""));
    // The method is lowercased first, so its letter case does not matter. The heads of a notify
    // skipped here have already gone into the shared map.
    if (method != "create_notify" && method != "add_member_notify") continue;
    auto call = std::make_shared<OfflineIncomingCallNotify>();
    // Added before its fields are filled; the list and the local pointer share one object, so the
    // assignments below show up in calls.
    calls.push_back(call);
    h.text("version");
    attributeInteger(conf, "flag");
    // Type 1 gives kind 1 for either method. Otherwise a create_notify gives kind 2, and an
    // add_member_notify keeps the default kind.
    if (h.integer("type") == 1) {
      h.integer("call_type", -1);
      call->kind = 1;
    } else if (method == "create_notify") {
      call->kind = 2;
    }
    h.integer("s_basemsgid");
    call->uid = h.integer("uid");
    h.integer("cid");
    h.text("sid");
    h.text("media_type");
    // This inner is the parsed element and hides the decoded string of the same name. A notify
    // without a conference body still stays in calls.
    if (const auto inner = bodyElement(body); inner && inner->name == "conference") {
      if (const XmlElement* inviter = inner->firstChild("inviter")) checkInnerMember(*inviter);
      // Children of other names are passed over, but a member whose state is out of range throws
      // and ends the reading of the whole list.
      if (const XmlElement* set = inner->firstChild("member_set")) {
        for (const auto& m : set->children)
          if (m.name == "member") checkInnerMember(m);
      }
    }
  }
}
