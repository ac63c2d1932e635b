/*
 * Connects the board to the message-bus client in two ways: MQZTransport joins a server topic for
 * messages and resources, and WB2ConfTransport listens to an in-process topic. Both fill a topic
 * record and subscribe with themselves as the user pointer, which the static callbacks cast back
 * to reach the sink. init() must succeed before subscribe(), and the record filled there serves
 * the later calls. The flags started_ and subscribed_ remember what the destructor has to give
 * back, the subscription before the client.
 */
#include "rezizodivi/sync/mqz_transport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"

namespace {

// One byte of the field stays free for the terminating zero.
constexpr size_t kMaxTopic = MQZ_TOPIC_NAME_SIZE - 1;
// A longer address is kept as its first 510 characters.
constexpr size_t kKeptUrl = MQZ_URL_SIZE - 2;
constexpr size_t kMaxResourceName = MQZ_NAME_BUFFER_SIZE - 1;

// Fills a fixed field with at most `keep` bytes of the text and zeroes the rest.
template <size_t N>
void fill(char (&field)[N], const std::string& text, size_t keep = N - 1) {
  // Zeroing first leaves no rest of an older, longer text behind. As at most N - 1 bytes are
  // copied, the field is always terminated, whatever keep says.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min({text.size(), keep, N - 1}));
}

}  // namespace

MQZTransport::MQZTransport(TransportEvent* event) : Transport(event) {
  std::memset(&topic_, 0, sizeof topic_);
  std::memset(stream_, 0, sizeof stream_);
  logger::logI("<Transport>: create mqz transport.");
}

MQZTransport::~MQZTransport() {
  logger::logI("<Transport>: dispose mqz transport.");
  // The client must not call back into a transport that is gone.
  if (subscribed_) doUnsubscribe();
  // Only the share this transport took: another transport may still use the client.
  if (started_) mqz_stop();
}

int MQZTransport::init() {
  static std::once_flag logSink;
  // The log sink belongs to the process and not to one transport, so it gets no instance and stays
  // valid after this transport is gone.
  std::call_once(logSink, [] { mqz_set_log_callback(&MQZTransport::logCallback, 3, nullptr); });
  const int result = mqz_start();
  if (result < 0) {
    logger::logE("<Transport>: mqz start failed.");
  } else {
    logger::logI("<Transport>: mqz start success.");
    // Set only on success, so that the destructor's mqz_stop answers a start that took place.
    started_ = true;
  }
  return result;
}

void MQZTransport::subscribe(std::string url, std::string topic) {
  // Checked before the record is touched: after a refusal topic_ still describes the earlier
  // topic.
  if (topic.size() > kMaxTopic) {
    logger::logE("<Transport>: topic of %zu bytes refused, at most %zu fit.", topic.size(), kMaxTopic);
    if (event_) event_->onSubscribeFailed();
    return;
  }
  std::memset(&topic_, 0, sizeof topic_);
  fill(topic_.name, topic);
  topic_.reserved = 1;
  topic_.transport_type = 0;
  fill(topic_.url, url, kKeptUrl);
  const std::string& user = Singleton<RezizodiviRoom>::instance()->conferenceUserId;
  try {
    // Leading digits are enough: "42ab" gives 42. A text without them, or a number too large for
    // the type, throws, and the subscription goes on with id 0.
    topic_.topic_id = std::stoull(user);
  } catch (const std::exception& e) {
    logger::logE("<Transport>: %s stoull failed. %s", user.c_str(), e.what());
    topic_.topic_id = 0;
  }
  // broadcast() publishes to this stream, so it is set before the topic is subscribed.
  fill(stream_, "bus://1");
  doSubscribe();
}

void MQZTransport::doSubscribe() {
  // The client keeps this as the user pointer for all three callbacks, so the object must stay in
  // place until it is unsubscribed.
  mqz_client_callback_t callbacks{&MQZTransport::dataCallback, &MQZTransport::eventCallback,
                                  &MQZTransport::resourceCallback};
  const int result = mqz_subscribe(&topic_, this, callbacks);
  // Means that the client took the request, not that the server agreed; that answer arrives
  // through eventCallback.
  if (result == MQZ_OK) subscribed_ = true;
  logger::logI("<Transport>: mqz_subscribe return %d.", result);
}

void MQZTransport::doUnsubscribe() {
  const int result = mqz_unsubscribe(&topic_);
  // Cleared whatever the client answers, so that the destructor does not unsubscribe a second
  // time.
  subscribed_ = false;
  logger::logI("<Transport>: mqz_unsubscribe return %d.", result);
}

void MQZTransport::unsubscribe() {
  doUnsubscribe();
  if (event_) event_->onUnsubscribeSuccess();
}

void MQZTransport::resubscribe() {
  logger::logW("<Transport>: resubscribe topic");
  // Goes past unsubscribe(), so the sink is not told of a success here. The record is used again
  // as subscribe() and changeUrl() left it, which requires an earlier subscribe().
  doUnsubscribe();
  doSubscribe();
}

void MQZTransport::changeUrl(std::string url) {
  // Only the address changes; topic name and id stay, so a later resubscribe() goes to the new
  // server with the same board.
  fill(topic_.url, url, kKeptUrl);
  mqz_change_server_url(&topic_);
}

size_t MQZTransport::broadcast(std::string&& bytes, bool urgent) {
  // The client takes a 32-bit length; the cast below would cut a larger size to its low bits.
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return 0;
  const int result = mqz_publish(bytes.data(), uint32_t(bytes.size()), &topic_, stream_, urgent ? 1 : 0);
  // 0 stands for a message the client did not take.
  return result == MQZ_OK ? bytes.size() : 0;
}

int MQZTransport::saveResourceToServer(const char* data, int length) {
  // As an unsigned length, -1 would become 4294967295 and the client would read far past the data.
  if (length < 0) return MQZ_ERR_ARGUMENT;
  return mqz_save_resource(data, uint32_t(length), &topic_);
}

int MQZTransport::loadResourceFromServer(const char* name, int length) {
  if (!name || length < 0) return MQZ_ERR_ARGUMENT;
  // The name need not end in a zero within length; the search stops at whichever comes first.
  const size_t size = strnlen(name, size_t(length));
  if (size > kMaxResourceName) {
    logger::logE("<Transport>: resource name of %zu bytes refused, at most %zu fit.", size, kMaxResourceName);
    return MQZ_ERR_ARGUMENT;
  }
  // Zero-filled, so the name copied into it is terminated for the client.
  char buffer[MQZ_NAME_BUFFER_SIZE] = {};
  std::memcpy(buffer, name, size);
  return mqz_load_resource(&topic_, buffer);
}

void MQZTransport::dataCallback(const char* data, uint32_t length, void* user) {
  auto* self = static_cast<MQZTransport*>(user);
  if (self->event_) self->event_->onReceiveData(data, length);
}

void MQZTransport::eventCallback(MQZ_EVENT_TYPE event, const char*, void* user) {
  TransportEvent* sink = static_cast<MQZTransport*>(user)->event_;
  // Without a sink the event is dropped, as are event types the switch does not list.
  if (!sink) return;
  switch (event) {
    case MQZ_EVENT_SUBSCRIBE_SUCCESS: sink->onSubscribeSuccess(); break;
    case MQZ_EVENT_SUBSCRIBE_FAILED: sink->onSubscribeFailed(); break;
    case MQZ_EVENT_UNSUBSCRIBE_SUCCESS: sink->onUnsubscribeSuccess(); break;
    case MQZ_EVENT_UNSUBSCRIBE_FAILED: sink->onUnsubscribeFailed(); break;
    case MQZ_EVENT_CONNECTION_LOST: sink->onConnectionLost(); break;
    default: break;
  }
}

void MQZTransport::resourceCallback(uint32_t token, const char* data, uint32_t length, void* user) {
  auto* self = static_cast<MQZTransport*>(user);
  if (self->event_) self->event_->onReceiveResource(int(token), data, length);
}

void MQZTransport::logCallback(int32_t level, const char*, const char* text, void*) {
  // The client's levels 1 to 4 map to error, warning, info and debug; lines of any other level are
  // dropped.
  switch (level) {
    case 1: logger::logE("<MQZClient>:%s", text); break;
    case 2: logger::logW("<MQZClient>:%s", text); break;
    case 3: logger::logI("<MQZClient>:%s", text); break;
    case 4: logger::logD("<MQZClient>:%s", text); break;
    default: break;
  }
}

WB2ConfTransport::WB2ConfTransport(TransportEvent* event) : Transport(event) {
  std::memset(&topic_, 0, sizeof topic_);
  std::memset(stream_, 0, sizeof stream_);
}

WB2ConfTransport::~WB2ConfTransport() {
  if (subscribed_) mqz_unsubscribe(&topic_);
  if (started_) mqz_stop();
}

int WB2ConfTransport::init() {
  if (mqz_start() < 0) {
    logger::logE("<WB2ConfTransport> mqz start failed.");
    return -1;
  }
  started_ = true;
  logger::logI("<WB2ConfTransport> mqz start success.");
  return 0;
}

void WB2ConfTransport::subscribe(std::string, std::string topic) {
  // Refused like in MQZTransport, but only with a log line: the sink gets no onSubscribeFailed.
  if (topic.size() > kMaxTopic) {
    logger::logE("<WB2ConfTransport> topic of %zu bytes refused, at most %zu fit.", topic.size(), kMaxTopic);
    return;
  }
  std::memset(&topic_, 0, sizeof topic_);
  fill(topic_.name, topic);
  topic_.reserved = 1;
  // MQZTransport passes 0 here; the in-process topic passes 1 and needs no address.
  topic_.transport_type = 1;
  std::memset(stream_, 0, sizeof stream_);
  // No resource callback: this transport's resource calls do nothing, so no answer can arrive.
  mqz_client_callback_t callbacks{&WB2ConfTransport::dataCallbackOfWB2Conf,
                                  &WB2ConfTransport::eventCallbackOfWB2Conf, nullptr};
  const int result = mqz_subscribe(&topic_, this, callbacks);
  if (result == MQZ_OK) subscribed_ = true;
  logger::logI("<WB2ConfTransport> mqz_subscribe %d.", result);
}

void WB2ConfTransport::unsubscribe() {
  const int result = mqz_unsubscribe(&topic_);
  // Cleared on failure too, which keeps the destructor from repeating the call.
  subscribed_ = false;
  logger::logI("<WB2ConfTransport> mqz_unsubscribe %d", result);
}

void WB2ConfTransport::dataCallbackOfWB2Conf(const char* data, uint32_t length, void* user) {
  auto* self = static_cast<WB2ConfTransport*>(user);
  // A sink method of its own, so that one sink can serve both transports and still tell their
  // messages apart.
  if (self->event_) self->event_->onReceiveDataFromConf(data, length);
}

void WB2ConfTransport::eventCallbackOfWB2Conf(MQZ_EVENT_TYPE event, const char* text, void*) {
  // Events are logged and not passed on. A null text is replaced, as "%s" must not be given null.
  logger::logI("<WB2CofTransport> event %u, %s", uint32_t(event), text ? text : "");
}
