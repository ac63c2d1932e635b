/*
 * Stands in for the message-bus server inside the process. Subscribing and unsubscribing succeed
 * on the caller's thread, while resource answers are posted to a worker thread and reach the sink
 * after a delay. Broadcast messages are stamped with the time and queued only while recording is
 * on; loopback() later hands them to the sink at their recorded spacing. Callers and worker share
 * the queue and the playback state under lock_, and playback_ is always taken before lock_.
 */
#include "rezizodivi/sync/loopback_transport.h"

#include <openssl/evp.h>

#include <chrono>

#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/time_utils.h"
#include "rezizodivi/api/logger.h"

namespace {
constexpr std::chrono::milliseconds kAnswerDelay(3000);
}  // namespace

LoopbackTransport::LoopbackTransport(TransportEvent* event)
    : Transport(event), thread_(rtc::Thread::Create()) {
  logger::logI("<Transport>: create loopback transport.");
  thread_->SetName("wb-loopback");
  if (!thread_->Start()) logger::logI("<Signal>: start worker thread failed!!!");
}

LoopbackTransport::~LoopbackTransport() {
  logger::logI("<Transport>: dispose loopback transport.");
  // Posted tasks capture this, and the mutexes and the queue are destroyed before thread_, so the
  // worker has to end here.
  thread_->Stop();
}

void LoopbackTransport::subscribe(std::string, std::string) {
  if (event_) event_->onSubscribeSuccess();
}

void LoopbackTransport::unsubscribe() {
  if (event_) event_->onUnsubscribeSuccess();
}

size_t LoopbackTransport::broadcast(std::string&& bytes, bool) {
  if (!recording_) return 0;
  logger::logD("<Transport>: loopback send : %s", bytes.c_str());
  // Taken before the move, after which bytes no longer has a known size.
  const size_t length = bytes.size();
  std::lock_guard lock(lock_);
  queue_.push_back(Packet{rtc::TimeUTCMillis(), std::move(bytes)});
  return length;
}

// Each digest byte becomes two lowercase digits, high half first: 0xA7 gives "a7". Equal data gets
// equal names; a failed digest gives the bare prefix.
std::string LoopbackTransport::resourceName(const char* data, size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  std::string name = "mqz://res/";
  if (EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr) != 1) return name;
  static const char kHex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < size; ++i) {
    name += kHex[digest[i] >> 4];
    name += kHex[digest[i] & 15];
  }
  return name;
}

int LoopbackTransport::saveResourceToServer(const char* data, int length) {
  // Hashed now, so the task needs nothing of the caller's buffer. A negative length counts as
  // empty data.
  std::string name = resourceName(data, length > 0 ? size_t(length) : 0);
  thread_->PostDelayed(kAnswerDelay, [this, name = std::move(name)] {
    if (event_) event_->onReceiveResource(kSaveToken, name.data(), name.size());
  });
  return kSaveToken;
}

int LoopbackTransport::loadResourceFromServer(const char*, int) {
  thread_->PostDelayed(kAnswerDelay, [this] {
    if (event_) event_->onReceiveResource(kLoadToken, nullptr, 0);
  });
  return kLoadToken;
}

void LoopbackTransport::startRecord() {
  logger::logW("<Transport>: start recording upstream messages.");
  recording_ = true;
}

void LoopbackTransport::stopRecord() {
  logger::logW("<Transport>: stop recording upstream messages.");
  recording_ = false;
}

void LoopbackTransport::loopback() {
  // Held during the sink's calls too: a sink must not call loopback() from onReceiveData.
  std::lock_guard playback(playback_);
  std::unique_lock lock(lock_);
  if (queue_.empty()) {
    logger::logE("<Transport>: play back failed! empty message queue.");
    return;
  }
  const int64_t now = rtc::TimeUTCMillis();
  if (!playing_) {
    playing_ = true;
    logger::logW("<Transport>: will play back, total messages count %zu.", queue_.size());
    // Shift from recording to playback time: a front message stamped 1000 and played at 5000 gives
    // 4000, so one stamped 1250 is due at 5250.
    offset_ = now - queue_.front().ms;
  }
  while (!queue_.empty()) {
    const int64_t due = queue_.front().ms + offset_;
    if (now < due) {
      // playing_ stays true, so the continued run keeps the same offset.
      thread_->PostDelayed(std::chrono::milliseconds(due - now), [this] { loopback(); });
      return;
    }
    Packet m = std::move(queue_.front());
    queue_.pop_front();
    // The sink may broadcast again; it must not find the queue locked.
    lock.unlock();
    logger::logD("<Transport>: loopback receive : %s", m.bytes.c_str());
    if (event_) event_->onReceiveData(m.bytes.data(), m.bytes.size());
    lock.lock();
  }
  playing_ = false;
  logger::logW("<Transport>: play back done!.");
}
