/*
 * Keeps the chat of the current conference and exchanges it with the server through light IM
 * commands. The messages, their index by id and the unread count live on the Conference object, so
 * they go with it when another conference takes its place. Pages from fetchMsg and pullToLoadMsg,
 * pushed messages and the user's own sent ones are all turned into a ConferenceMessage by one
 * conversion and stored through addMessage or addMessageList. Both refuse a known id and keep the
 * list sorted with the oldest message in front, which the gap check, the loading of older pages
 * and the read acknowledgement rely on. Listeners are told after the store has changed.
 */
#include "app/meeting/service/zelk_meeting_im_service.h"

#include <QXmlStreamWriter>
#include <algorithm>
#include <limits>
#include <regex>

#include "app/l10n/s.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/emotions_manager.h"
#include "app/services/local_report.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kImTag = ZelkMeetingIMService::kTag;
// No id lies above this value, so a request that carries it is not bounded by a held message.
// fetchMsg uses it, and so does pullToLoadMsg when nothing is held yet.
constexpr int64_t kNewest = std::numeric_limits<int64_t>::max();
// The meeting chat's messages and read acknowledgements name this platform,
// not the one the commands carry of their own.
constexpr char kChatFromPlatform[] = "8";

// An optional web scheme, a host of two or more labels, and a path that
// never ends in a full stop, comma or colon.
const char kLinkPattern[] =
    R"((https?://)?[\w\-_]+(\.[\w\-_]+)+([\w.,@?^=%&:/~+#\-]*[\w@?^=%&/~+#\-])?)";

// A diff reply as the log shows it: "null" without one, else its code,
// unread count and messages.
std::string diffText(const std::optional<LightMsgGetDiffResponse>& reply) {
  if (!reply) return "null";
  Json messages = Json::array();
  for (const auto& m : reply->messages) {
    if (!m) continue;
    Json contents = Json::array();
    for (const auto& c : m->contents) contents.push_back(c ? c->toJson() : Json());
    messages.push_back(Json{{"msgId", m->msgId},
                            {"baseMsgId", m->baseMsgId},
                            {"roomId", model_json::stringOrNull(m->roomId)},
                            {"uid", m->uid},
                            {"fromName", model_json::stringOrNull(m->fromName)},
                            {"time", m->time},
                            {"contents", std::move(contents)}});
  }
  return bounded_json::dump(Json{{"code", model_json::intOrNull(reply->code)},
                                 {"unreadCount", reply->unreadCount},
                                 {"messages", std::move(messages)}});
}

// The held messages as the log shows them.
std::string messagesText(const std::vector<std::shared_ptr<ConferenceMessage>>& list) {
  Json out = Json::array();
  for (const auto& m : list) out.push_back(m ? m->toJson() : Json());
  return bounded_json::dump(out);
}

// Reads each entry without a null check, so the callers must keep null messages out of the list.
void sortById(Conference& conf) {
  std::stable_sort(conf.messageList.begin(), conf.messageList.end(),
                   [](const auto& a, const auto& b) { return a->msgId < b->msgId; });
}

}  // namespace

// ---- listeners ------------------------------------------------------------------------

void ZelkMeetingIMService::registerListener(
    const std::shared_ptr<ZelkMeetingIMServiceDelegate>& listener) {
  // Held weakly, so the listener's owner decides how long it lives; each registration also clears
  // out entries that have ended.
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
}

void ZelkMeetingIMService::unregisterListener(const ZelkMeetingIMServiceDelegate* listener) {
  std::erase_if(listeners_, [listener](const auto& w) {
    auto l = w.lock();
    return !l || l.get() == listener;
  });
}

void ZelkMeetingIMService::notifyUnreadMsgCountChanged() {
  auto conf = currentConf();
  const int64_t count = conf ? conf->unreadIMMsgCount : 0;
  // The walk goes over a copy, as in the other notify methods, because a callback may register or
  // unregister and change listeners_.
  const auto walk = listeners_;
  for (const auto& w : walk)
    if (auto l = w.lock()) l->onUnreadMsgCountChanged(count);
}

void ZelkMeetingIMService::notifyFetchMsgFinish() {
  const auto walk = listeners_;
  for (const auto& w : walk)
    if (auto l = w.lock()) l->onFetchMsgFinish();
}

void ZelkMeetingIMService::notifyReceiveNewMessage(
    const std::shared_ptr<ConferenceMessage>& message) {
  const auto walk = listeners_;
  for (const auto& w : walk)
    if (auto l = w.lock()) l->onConferenceMessageReceive(message);
}

void ZelkMeetingIMService::notifyPullMoreMsgFinish() {
  const auto walk = listeners_;
  for (const auto& w : walk)
    if (auto l = w.lock()) l->onPullMoreMsgFinish();
}

// ---- the store ---------------------------------------------------------------------------

std::optional<std::string> ZelkMeetingIMService::getCurrentRoomId() const {
  // The chat room of a conference is its cid as decimal text. Incoming messages are matched
  // against this text.
  auto conf = currentConf();
  if (!conf) return std::nullopt;
  return std::to_string(conf->cid);
}

// Returns true only when the message is new. The map decides: emplace leaves an existing id
// untouched, so the first copy of a message stays, and the list grows only along with the map.
bool ZelkMeetingIMService::addMessage(const std::shared_ptr<ConferenceMessage>& message) {
  auto conf = currentConf();
  if (!conf || !message) return false;
  const bool added = conf->messageMap.emplace(message->msgId, message).second;
  if (added) conf->messageList.push_back(message);
  sortById(*conf);
  return added;
}

void ZelkMeetingIMService::addMessageList(
    const std::vector<std::shared_ptr<ConferenceMessage>>& messages) {
  auto conf = currentConf();
  if (!conf) return;
  // Same rule as addMessage, but the list is sorted once, after the whole page is in.
  for (const auto& m : messages)
    if (m && conf->messageMap.emplace(m->msgId, m).second) conf->messageList.push_back(m);
  sortById(*conf);
}

// Compares the span of the ids with the number of messages, which works because the list is sorted
// and holds no id twice. The ids 5, 6, 7 span 2 for three messages and are continuous; 5, 6, 9
// span 4 and have a gap.
bool ZelkMeetingIMService::isMsgContinuous() const {
  auto conf = currentConf();
  if (!conf || conf->messageList.size() <= 1) return true;
  const auto& list = conf->messageList;
  return list.back()->msgId - list.front()->msgId <= static_cast<int64_t>(list.size()) - 1;
}

std::shared_ptr<ConferenceMessage> ZelkMeetingIMService::convertMsgNotifyToMessage(
    const LightMessageNotifyEntity& entity) const {
  const auto* heads = entity.responseHead ? &*entity.responseHead : nullptr;
  // A head counts as given only when it is present and not empty; this decides between the
  // entity's own value and a default.
  auto has = [heads](const char* key) {
    const std::string* v = heads ? heads->find(key) : nullptr;
    return v && !v->empty();
  };
  // Missing values are filled in: corp id 1, sender kind "user" and the local clock as time.
  auto message = std::make_shared<ConferenceMessage>(
      entity.uid, entity.fromName, entity.fromLid, has("corp_id") ? entity.corpId : 1, entity.msgId,
      entity.baseMsgId, entity.referFrom.value_or("user"), entity.contents,
      has("time") ? entity.time : engine::now());
  auto conf = currentConf();
  // Without a conference there are no members to compare with, so the message goes out with the
  // names it came with.
  if (!conf) return message;
  message->isSelfMsg = conf->currentMember() && conf->currentMember()->uid == message->fromUid;
  if (MemberPtr member = conf->getMemberById(message->fromUid)) {
    const std::string shown = member->_getShowName();
    // The name is the first of these that is not empty: the member's custom name, its shown name,
    // the name in the message, the lid in the message, and last a fixed text. A sender who is not
    // among the members keeps the name of the message and gets no head picture here.
    if (member->customName && !member->customName->empty()) {
      message->fromName = member->customName;
    } else if (!shown.empty()) {
      message->fromName = shown;
    } else if (!entity.fromName.value_or("").empty()) {
      message->fromName = entity.fromName;
    } else if (!entity.fromLid.value_or("").empty()) {
      message->fromName = entity.fromLid;
    } else {
      message->fromName = "tarvo";
    }
    message->headPath = member->head;
  }
  return message;
}

std::vector<std::shared_ptr<ConferenceMessage>> ZelkMeetingIMService::convertAll(
    const LightMsgGetDiffResponse& reply, const std::string& roomId) const {
  std::vector<std::shared_ptr<ConferenceMessage>> out;
  // Empty entries and messages of another room are dropped, so a page that arrives after a change
  // of conference adds nothing foreign.
  for (const auto& entity : reply.messages)
    if (entity && entity->roomId == roomId) out.push_back(convertMsgNotifyToMessage(*entity));
  return out;
}

// ---- receiving -----------------------------------------------------------------------------

QCoro::Task<std::optional<LightMsgGetDiffResponse>> ZelkMeetingIMService::msgGetDiff(
    int64_t baseMsgId, int64_t msgId) {
  // No conference, an answer other than 200 and an exception all come back as no value. Callers
  // can thus tell a failed request from a page that is merely empty.
  const auto room = getCurrentRoomId();
  if (!room) co_return std::nullopt;
  try {
    auto command = BaseWrapperCommand::create<LightMsgGetDiffCommand>(*room, baseMsgId, msgId);
    auto send = LightIMCommand::sendLightIMCommand(command);
    const BaseWrapperResponse reply = co_await std::move(send);
    if (reply.code != 200) co_return std::nullopt;
    co_return LightMsgGetDiffResponse(reply);
  } catch (const std::exception& e) {
    MeetingLog::error(kImTag, MeetingContext::confIM, std::string("msgGetDiff error ") + e.what());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::vector<std::shared_ptr<ConferenceMessage>>>>
ZelkMeetingIMService::fetchMsg() {
  // Loads the newest page and joins it to the held messages. The result has no value only without
  // a conference; a failed request gives an empty list.
  const auto room = getCurrentRoomId();
  if (!room) co_return std::nullopt;
  auto conf = currentConf();
  // Taken before the wait, because afterwards the list may already hold messages; it decides
  // whether the unread count is announced at the end.
  const bool wasEmpty = conf->messageList.empty();
  auto diff = msgGetDiff(kNewest, kNewest);
  const auto reply = co_await std::move(diff);
  MeetingLog::info(kImTag, MeetingContext::confIM, "fetchMsg result " + diffText(reply));
  std::vector<std::shared_ptr<ConferenceMessage>> fetched;
  // The page is of the room that was asked: a conference that took its place
  // during the wait keeps its own messages and count.
  if (currentConf() == conf) {
    if (reply) {
      fetched = convertAll(*reply, *room);
      // The server's count replaces the local one, which onLightImMsgNotify only adds to.
      conf->unreadIMMsgCount = reply->unreadCount;
    }
    addMessageList(fetched);
    // With 1, 2, 3 held and a page of 8, 9, 10, the span is 9 for six messages. The old part is
    // then given up, and 8, 9, 10 remain.
    if (!isMsgContinuous()) {
      // A gap: only the fetched page is kept.
      conf->messageList.clear();
      // The map has to be emptied with the list: ids left in it would make addMessageList refuse
      // the same page, and the list would stay empty.
      conf->messageMap.clear();
      addMessageList(fetched);
    }
  }
  const auto now = currentConf();
  const std::vector<std::shared_ptr<ConferenceMessage>> none;
  MeetingLog::info(kImTag, MeetingContext::confIM,
                   "fetchMsg result " + messagesText(now ? now->messageList : none));
  // Announced after a failed request as well, so a listener that waits for the end of the fetch
  // gets it either way.
  notifyFetchMsgFinish();
  if (wasEmpty) notifyUnreadMsgCountChanged();
  co_return fetched;
}

void ZelkMeetingIMService::onLightImMsgNotify(const LightMessageNotifyEntity& entity) {
  const auto room = getCurrentRoomId();
  // Light IM also carries messages that are not for this chat; only those of the meeting app and
  // of the current room go on.
  if (entity.appInfo != "meeting" || !room || entity.roomId != *room) return;
  auto message = convertMsgNotifyToMessage(entity);
  // The store keeps a message that arrives twice once; the count and the
  // announcement follow every arrival.
  addMessage(message);
  // The conference is there: the room id above was read from it, and nothing has been awaited
  // since.
  ++currentConf()->unreadIMMsgCount;
  notifyReceiveNewMessage(message);
  notifyUnreadMsgCountChanged();
}

// ---- sending -----------------------------------------------------------------------------------

std::vector<std::shared_ptr<MessageContent>> ZelkMeetingIMService::generateMessageContent(
    const std::string& text) {
  // Cuts a text into plain, link and emoticon pieces in their order. "go a.b now" gives the text
  // "go ", the link "a.b" and the text " now". Each piece keeps its original characters, so
  // together they make up the text again.
  const EmotionGroup* normal =
      EmotionsManager::instance().fetchEmotionGroupWith(EmotionType::normal);
  const std::string emoticons = normal ? normal->namePattern : std::string();
  const std::regex link(kLinkPattern);
  // Links come first, so at the same position a link wins over an emoticon. Without an emoticon
  // pattern the "|" must be left out too, as an empty alternative would match everywhere.
  const std::regex search(emoticons.empty() ? std::string(kLinkPattern)
                                            : std::string(kLinkPattern) + "|" + emoticons);
  std::vector<std::shared_ptr<MessageContent>> pieces;
  size_t consumed = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), search);
       it != std::sregex_iterator(); ++it) {
    const auto& match = *it;
    const size_t start = static_cast<size_t>(match.position());
    // The plain text between the previous match and this one; two matches side by side leave none.
    if (start > consumed)
      pieces.push_back(
          std::make_shared<MessageContentText>(text.substr(consumed, start - consumed)));
    consumed = start + static_cast<size_t>(match.length());
    const std::string matched = match.str();
    if (std::regex_search(matched, link)) {
      pieces.push_back(std::make_shared<MessageContentLink>(matched, matched));
      continue;
    }
    EmotionItemRef item;
    if (normal) {
      // The group's names are looked up without the first and last character of the match, so
      // "[ok]" is sought as "ok". If that fails, the whole match is looked up, and if that fails
      // too, it is sent as plain text.
      auto found = normal->itemsByName.find(matched.substr(1, matched.size() - 2));
      if (found != normal->itemsByName.end()) item = found->second;
    }
    if (!item) item = EmotionsManager::instance().fetchEmotionItemWithName(matched);
    if (item) {
      pieces.push_back(std::make_shared<MessageContentFace>(item->id, matched));
    } else {
      pieces.push_back(std::make_shared<MessageContentText>(matched));
    }
  }
  // Nothing matched, so the whole text becomes one piece, even an empty one; otherwise only the
  // rest behind the last match is added.
  if (pieces.empty() && consumed == 0) {
    pieces.push_back(std::make_shared<MessageContentText>(text));
  } else if (consumed < text.size()) {
    pieces.push_back(std::make_shared<MessageContentText>(text.substr(consumed)));
  }
  return pieces;
}

// Writes each piece as one element within the message element, with its content in attributes. The
// XML writer escapes them, so quotes and angle brackets typed by the user cannot break the body.
std::string ZelkMeetingIMService::buildMsgBody(const std::string& text) {
  QString out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(false);
  xml.writeStartElement("msg");
  auto q = [](const std::optional<std::string>& v) {
    return QString::fromStdString(v.value_or(""));
  };
  for (const auto& piece : generateMessageContent(text)) {
    if (auto* t = dynamic_cast<MessageContentText*>(piece.get())) {
      xml.writeStartElement("text");
      xml.writeAttribute("c", q(t->text));
    } else if (auto* f = dynamic_cast<MessageContentFace*>(piece.get())) {
      xml.writeStartElement("face");
      xml.writeAttribute("id", q(f->faceId));
      xml.writeAttribute("n", q(f->faceName));
    } else if (auto* l = dynamic_cast<MessageContentLink*>(piece.get())) {
      xml.writeStartElement("url");
      xml.writeAttribute("c", q(l->urlStr));
      xml.writeAttribute("ref", q(l->ref));
    } else {
      // Skips the closing call below as well, since no element was opened for this piece; closing
      // here would end the message element too early.
      continue;
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  return out.toStdString();
}

// Sends one chat message, unless it is empty or follows the previous one too closely, then stores
// and announces it. The server's time is preferred, and the local clock stands in when it cannot
// be had.
QCoro::Task<void> ZelkMeetingIMService::sendMsg(std::string text) {
  if (text.empty()) co_return;
  int64_t sendTime = engine::now();
  auto conf = currentConf();
  if (conf) {
    try {
      auto ask = conf->getServerTimeIfInteger();
      // A real or any other answer that is no integer: the local clock.
      sendTime = (co_await std::move(ask)).value_or(engine::now());
    } catch (const std::exception& e) {
      MeetingLog::error(kImTag, MeetingContext::confIM,
                        std::string("getServerTime error, ") + e.what());
      sendTime = engine::now();
    }
  }
  if (sendTime - lastSendTime < kMinSendGapMs) {
    ZelkMeetingToastManager::show(S().conf_send_too_fast_tip());
    co_return;
  }
  // Set before the message is sent, so a second call during the wait meets the limit, and a failed
  // send counts towards it too.
  lastSendTime = sendTime;
  // The base id is the time reduced to its low 32 bits: 4294967301, which is 2^32 + 5, gives 5.
  auto send = sendMsgCommand(sendTime, sendTime % (int64_t{1} << 32), buildMsgBody(text));
  auto message = co_await std::move(send);
  if (!message) co_return;
  // Set here outright, because the conversion can mark a message as one's own only when the
  // current member is known.
  message->isSelfMsg = true;
  addMessage(message);
  notifyReceiveNewMessage(message);
  auto now = currentConf();
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  params["cid"] = std::to_string(now ? now->cid : 0);
  LocalReport::uploadReport("20003.7.11", params);
}

QCoro::Task<std::shared_ptr<ConferenceMessage>> ZelkMeetingIMService::sendMsgCommand(
    int64_t time, int64_t baseMsgId, std::string body) {
  const auto room = getCurrentRoomId();
  if (!room) co_return std::shared_ptr<ConferenceMessage>();
  try {
    auto command = BaseWrapperCommand::create<LightMsgRequestCommand>(*room, time, baseMsgId, body);
    command->addCommandHead("from_platform", kChatFromPlatform);
    auto send = LightIMCommand::sendLightIMCommand(command);
    BaseWrapperResponse reply = co_await std::move(send);
    // A refused text is the one failure shown to the user here; other codes just give no message,
    // and sendMsg then stores nothing.
    if (reply.code == 413) {
      ZelkMeetingToastManager::show(S().conf_im_msg_illegal());
      co_return std::shared_ptr<ConferenceMessage>();
    }
    if (reply.code != 200) co_return std::shared_ptr<ConferenceMessage>();
    // The answer names the message; the rest of it is what was sent.
    HeadMap heads = reply.responseHead.value_or(HeadMap{});
    // Heads of the command fill in what the answer lacks, while a head present in both keeps the
    // answer's value.
    if (command->commandHead)
      for (const auto& [key, value] : *command->commandHead)
        if (!heads.find(key)) heads.set(key, value);
    BaseResponse sentOne = reply;
    sentOne.responseHead = std::move(heads);
    // The sent body takes the place of the answer's, so the stored message shows the sent content
    // and goes through the same conversion as a received one.
    sentOne.commandBody = body;
    co_return convertMsgNotifyToMessage(LightMessageNotifyEntity(sentOne));
  } catch (const std::exception& e) {
    MeetingLog::error(kImTag, MeetingContext::confIM,
                      std::string("sendMsgCommand error ") + e.what());
  }
  co_return std::shared_ptr<ConferenceMessage>();
}

// Loads the page before the oldest held message, which is the front of the sorted list. With
// nothing held it asks for the newest page.
QCoro::Task<void> ZelkMeetingIMService::pullToLoadMsg() {
  auto conf = currentConf();
  if (!conf) co_return;
  int64_t msgId = kNewest;
  int64_t baseMsgId = kNewest;
  if (!conf->messageList.empty()) {
    msgId = conf->messageList.front()->msgId;
    baseMsgId = conf->messageList.front()->baseMsgId;
  }
  auto diff = msgGetDiff(baseMsgId, msgId);
  const auto reply = co_await std::move(diff);
  MeetingLog::info(kImTag, MeetingContext::confIM, "pullToLoadMsg result " + diffText(reply));
  // The page belongs to the conference that is current now: one that took
  // its place during the wait keeps only messages of its own room.
  const auto room = getCurrentRoomId();
  if (reply && room) addMessageList(convertAll(*reply, *room));
  const auto now = currentConf();
  const std::vector<std::shared_ptr<ConferenceMessage>> none;
  MeetingLog::info(kImTag, MeetingContext::confIM,
                   "pullToLoadMsg list " + messagesText(now ? now->messageList : none));
  // Announced even when the request failed or brought nothing, so whoever started the pull learns
  // that it has ended.
  notifyPullMoreMsgFinish();
}

void ZelkMeetingIMService::reportReadAck() {
  auto conf = currentConf();
  // Without a held message there is no id to acknowledge, so nothing is sent and the unread count
  // stays as it is.
  if (!conf || conf->messageList.empty()) return;
  conf->unreadIMMsgCount = 0;
  MeetingLog::info(kImTag, MeetingContext::confIM, "reportReadAck");
  // The back of the sorted list is the newest message, so this one acknowledgement names the
  // highest id held.
  const auto& newest = conf->messageList.back();
  auto command = BaseWrapperCommand::create<LightMsgACKCommand>(std::to_string(conf->cid),
                                                                newest->msgId, newest->baseMsgId);
  command->addCommandHead("from_platform", kChatFromPlatform);
  // The command is a parameter and not a capture: a parameter lives in the coroutine's frame,
  // while captures would end with the temporary lambda, before the send is done. The answer is not
  // looked at.
  engine::detach([](std::shared_ptr<LightMsgACKCommand> c) -> QCoro::Task<void> {
    auto send = LightIMCommand::sendLightIMCommand(std::move(c));
    co_await std::move(send);
  }(std::move(command)));
}
