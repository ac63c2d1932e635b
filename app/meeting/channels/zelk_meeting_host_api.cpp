/*
 * Builds the host's view of a conference as a JSON map and posts it as a custom message, and asks
 * the host for a picture path over a message channel. The state path takes everything it needs
 * from the conference before it waits for the host. The picture path turns the channel's callbacks
 * into a future, then unpacks the reply list, where one element is a result and more are an error.
 */
#include "app/meeting/channels/zelk_meeting_host_api.h"

#include "app/meeting/model/data/conference.h"
#include "app/services/api2_host.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"

Json ZelkMeetingHostApi::conferenceStateMap(const Conference& c) {
  const auto status = c.clientStatus();
  Json map = Json::object();
  map["cid"] = c.cid;
  // Both arms have to be strings, so the fallback for a conference without a media type is the
  // text "2", not a number.
  map["media_type"] = c.mediaType ? wireValue(*c.mediaType) : std::string("2");
  map["conf_type"] = wireValue(c.callType);
  map["is_meeting"] = c.isMeeting;
  // A missing status travels as the text "null", not as a JSON null.
  map["status"] = status ? enumName(*status) : std::string("null");
  map["encrypt"] = c.encrypt;
  // Measured at the moment of the call, so two maps of one unchanged conference can differ here.
  map["duration"] = engine::now() - c.startTime;
  map["invite_uid"] = c.inviter ? c.inviter->uid : 0;
  map["go_to_call_setting_page"] = c.goToCallSettingPage;
  map["is_removed_me"] = c.isRemovedMe;
  return map;
}

QCoro::Task<void> ZelkMeetingHostApi::notifyNativeConferenceStateChanged(
    const Conference* conference, std::string context) {
  if (!conference) co_return;
  const auto status = conference->clientStatus();
  LogUtil::waring("ZelkMeetingHostApi",
                  "[VideoF] notifyNativeConferenceStateChanged context = " + context +
                      ", currentConf.status = " + (status ? enumName(*status) : "null"));
  // The map is dumped to text before the first wait; the conference is not touched after it.
  Front2NAMessage message{"front_msg_type_custom", "conference_status_changed",
                          bounded_json::dump(conferenceStateMap(*conference))};
  co_await Api2Host().toHostMessage(std::move(message));
}

QCoro::Task<std::string> ARSettingHostApi::pickPicture() {
  // Both callbacks hold their own copy of the completer, and whichever runs ends the wait below.
  engine::Completer<channels::EncodableValue> reply;
  channels::BasicMessageChannel(&engine::defaultMessenger(), kARSettingPickPicture,
                                host_api::codec())
      .send(
          channels::EncodableValue(),
          [reply](const channels::EncodableValue& value) { reply.complete(value); },
          [reply](const std::exception& e) {
            reply.completeError(channels::DecodeError(e.what()));
          });
  const channels::EncodableValue value = co_await reply.future();
  if (value.isNull())
    throw HostChannelError("channel-error", "Unable to establish connection on channel.");
  const auto* list = value.getIf<channels::EncodableList>();
  if (!list || list->empty()) throw MalformedHostReply("reply on pickPicture is not an envelope");
  // A list such as [code, text, details] is an error. With two elements the details are null, and
  // a code that is not text becomes an empty one.
  if (list->size() > 1) {
    const auto* code = (*list)[0].getIf<std::string>();
    const auto* text = (*list)[1].getIf<std::string>();
    throw HostChannelError(code ? *code : "", text ? std::optional<std::string>(*text) : std::nullopt,
                           list->size() > 2 ? (*list)[2] : channels::EncodableValue());
  }
  // A single null element means the host did answer, but without a path; a null reply as a whole
  // was handled above as a channel error.
  if ((*list)[0].isNull())
    throw HostChannelError("null-error",
                           "Host platform returned null value for non-null return value.");
  const auto* path = (*list)[0].getIf<std::string>();
  if (!path) throw MalformedHostReply("pickPicture answered no text");
  co_return *path;
}
