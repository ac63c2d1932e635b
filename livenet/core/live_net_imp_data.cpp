// Payloads from the host: copied on its thread, numbered and sent along every open route
// section of their context on the transport thread, with counted error and recovery lines.
#include <cstdio>
#include <cstring>

#include "livenet/core/live_net_imp.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "platform/rtcbase/logging.h"

namespace zkrtn {
namespace {

// Carries host payloads onto the transport channel. send_session checks and copies the bytes on
// the calling thread and posts the copy; OnMessage takes it back on the transport thread and
// passes it to send_payload_n. There the payload gets one sequence number and a frame for each
// destination with a usable route. Failures and recoveries are counted in send_errors_, keyed by
// session id or by bare context id, and forget_context_n clears both kinds together with the
// sequence.
constexpr uint32_t kSendMessageId = 1000;
// Lengths 1 to 1338 pass, 0 and 1339 are refused; the limit also keeps the later casts of the
// length to uint16_t lossless.
constexpr uint64_t kMaxPayload = 1338;

// One payload on its way to the transport thread, its bytes in the same allocation.
struct SendPacketInGoogleThread : rtc::MessageData {
  uint32_t context_id;
  uint64_t length;
  std::unique_ptr<uint8_t[]> bytes;
};

// Cuts its result at 511 characters, so route texts of unknown length are appended after the call
// instead of being passed in.
template <class... Args>
std::string Format(const char* format, Args... args) {
  char text[512];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

}  // namespace

ZkrtnErrCode LiveNetImp::send_session(uint32_t context_id, const uint8_t* data,
                                      uint64_t length) {
  if (!data || length < 1 || length > kMaxPayload) {
    RTC_LOG(LS_ERROR) << "[data send]" << "invalid parameters context:" << context_id
                      << " data:" << static_cast<const void*>(data) << " size:" << length;
    return ZKRTN_ERR_INVALID_PARAM;
  }
  auto record = std::make_unique<SendPacketInGoogleThread>();
  record->context_id = context_id;
  record->length = length;
  record->bytes.reset(new uint8_t[length]);
  std::memcpy(record->bytes.get(), data, length);
  rtc::Thread* thread = transport_thread_.get();
  if (!thread) {
    RTC_LOG(LS_ERROR) << "[data send] empty transport";
    return ZKRTN_OK;
  }
  // The record must own its bytes because the caller's buffer may be gone when the message runs.
  // ZKRTN_OK here means queued, not sent.
  thread->Post(this, kSendMessageId, record.release());
  return ZKRTN_OK;
}

void LiveNetImp::OnMessage(rtc::Message* msg) {
  // The handler owns the data of a message it runs.
  std::unique_ptr<rtc::MessageData> data(msg->pdata);
  msg->pdata = nullptr;
  // The id vouches for the concrete type, so it is tested before the downcast below.
  if (msg->message_id != kSendMessageId || !data) return;
  const auto* record = static_cast<const SendPacketInGoogleThread*>(data.get());
  send_payload_n(record->context_id, record->bytes.get(), record->length);
}

void LiveNetImp::send_error_n(uint64_t key, const std::string& text) {
  // Errors 1 to 10 are logged, then 20, 30 and so on; error 11 is just counted.
  const uint32_t count = ++send_errors_[key];
  if (count <= 10 || count % 10 == 0) {
    RTC_LOG(LS_ERROR) << "[data send " << key << " error " << count << "]" << text;
  }
}

void LiveNetImp::send_recovered_n(uint64_t key, const std::string& text) {
  const auto found = send_errors_.find(key);
  if (found == send_errors_.end() || found->second == 0) return;
  // Zero ends the streak: the next failure is logged as error 1, and further successes stay
  // silent.
  found->second = 0;
  RTC_LOG(LS_INFO) << "[data send " << key << " recover]" << text;
}

void LiveNetImp::send_payload_n(uint32_t context_id, const uint8_t* data, uint64_t length) {
  if (!channel_) return;
  // Taken once per payload, so copies on two networks share the number by which OnReadPacket_n
  // drops duplicates. It is used up even when no route is found.
  const uint64_t seq = send_sequences_[context_id]++;
  const unsigned long long len = length;
  bool has_table = false;
  for (const auto& entry : transport_sections_) {
    const uint64_t session_id = entry.first;
    const RouteSection& section = entry.second;
    // The upper 32 bits of a session id are the context and the low 12 the network:
    // 0x0000000500000003 is context 5 on network 3.
    if ((session_id >> 32) != context_id || section.operation() != SESSION_CONTROL_OPEN) continue;
    has_table = true;
    const unsigned network = static_cast<unsigned>(session_id & 0xFFF);
    auto where = [&](const std::string& what) {
      return Format("try context:%u,packet:%llu,seq:%llu on node:%llu,network:%u,session:%llu ",
                    context_id, len, static_cast<unsigned long long>(seq),
                    static_cast<unsigned long long>(section.node()), network,
                    static_cast<unsigned long long>(session_id)) +
             what;
    };
    for (const auto& [destination, routes] : section.routes()) {
      if (routes.empty()) {
        send_error_n(session_id, where("failed. empty route table"));
        continue;
      }
      const Route& best = *routes.begin();
      const Route::RouteUnit* hop = nullptr;
      // The neighbour to send to lies ahead when this section's node is the route's source, and
      // behind it otherwise.
      if (best.source == section.node()) {
        if (!best.next.empty()) hop = &best.next.front();
      } else if (best.previous) {
        hop = &*best.previous;
      }
      if (!hop) {
        send_error_n(session_id, where("failed. malformed route " + best.to_string()));
        continue;
      }
      const bool up = !best.next.empty() && hop == &best.next.front();
      std::unique_ptr<SessionFrame> frame = SessionFrame::init(
          up ? FRAME_SESSION_UP : FRAME_SESSION_DOWN, seq, best.destination, data,
          static_cast<uint16_t>(length), nullptr, false, FRAME_PRIORITY_2, SessionFrame::kNoSrc);
      // A frame that could not be built takes the same error path as a refused send.
      const int result =
          frame ? channel_->SendPacket(frame.release(), static_cast<uint16_t>(network), hop->node)
                : -1;
      if (result < 0) {
        send_error_n(session_id, where("failed. cannot route " + best.to_string()));
      } else {
        send_recovered_n(session_id, where("success. route recovered " + best.to_string()));
      }
    }
  }
  const std::string head = Format("try context:%u,packet:%llu,seq:%llu", context_id, len,
                                  static_cast<unsigned long long>(seq));
  // An open section counts as a table even if its sends failed; those failures are counted under
  // the session id.
  if (has_table) {
    send_recovered_n(context_id, head + " has dynamic route table");
  } else {
    send_error_n(context_id, head + " without dynamic route table");
  }
}

void LiveNetImp::forget_context_n(uint32_t context_id) {
  send_sequences_.erase(context_id);
  for (auto it = send_errors_.begin(); it != send_errors_.end();) {
    // For context 5 this removes key 5 and session keys such as 0x0000000500000003.
    if (it->first == context_id || (it->first >> 32) == context_id) {
      it = send_errors_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zkrtn
