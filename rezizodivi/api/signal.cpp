/*
 * Carries drawing changes between the local board and its peers as protobuf canvases. Outgoing
 * elements are stamped on the caller's thread, passed to the "wb-signal" thread and gathered in a
 * pending list that a repeating task sends as one canvas; urgent messages flush that list first
 * and go at once. Incoming canvases are parsed on the thread that delivers them and their items
 * queued until consume takes them. A transport must be attached before anything can leave, and
 * canvases sent without one are dropped, not kept for later.
 */
#include "rezizodivi/api/signal.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/rtcbase/repeating_task.h"
#include "platform/rtcbase/thread.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/sync/svg_serializer.h"
#include "rezizodivi/sync/transport.h"
#include "rezizodivi/view/sk_package.h"
#include "rezizodivi/view/text_util.h"

// One received item with the local clock reading at its arrival; the items of one canvas share the
// same reading.
struct Signal::Packet {
  int64_t ms;
  canvas_comm::Svg svg;
};

namespace {

// About 15 canvases a second at most from the repeating task; urgent sends are not held to it.
constexpr rtc::TimeDelta kThrottlePeriod = std::chrono::milliseconds(66);
// Milliseconds that must pass before the same element id is requested again.
constexpr int64_t kRequestInterval = 1000;

// The validity test comes first because a peer may send a number this enum does not know, for
// which the generated name would be empty.
const char* opName(int op) {
  return canvas_comm::SvgOp_IsValid(op) ? canvas_comm::SvgOp_Name(canvas_comm::SvgOp(op)).c_str() : "SVG_OP_UNKNOWN";
}

const char* typeName(int type) {
  return canvas_comm::CanvasType_IsValid(type) ? canvas_comm::CanvasType_Name(canvas_comm::CanvasType(type)).c_str()
                                               : "unknown";
}

// The remote cursor moves all the time; its operations stay out of the log.
bool isCursor(const std::string& id) { return id.rfind("/cursor", 0) == 0; }

void logItem(const char* what, const canvas_comm::Svg& item) {
  if (isCursor(item.id())) return;
  if (item.has_data()) {
    logger::logI("<Signal>: %s: op=%s, ts=%llu, data=%s", what, opName(item.op()), item.ts(), item.data().c_str());
  } else {
    logger::logI("<Signal>: %s: op=%s, ts=%llu", what, opName(item.op()), item.ts());
  }
}

// The value of the leading digits after optional blanks and a sign; 0 without digits.
int64_t leadingNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

canvas_comm::Svg makeSvg(canvas_comm::SvgOp op, const std::string& id, uint64_t ts, std::string data) {
  canvas_comm::Svg svg;
  svg.set_op(op);
  svg.set_id(id);
  svg.set_ts(ts);
  svg.set_data(std::move(data));
  return svg;
}

// Gives every outgoing canvas the board's topic, so callers add only their content.
canvas_comm::Canvas makeCanvas(canvas_comm::CanvasType type) {
  canvas_comm::Canvas canvas;
  canvas.set_canvas_id(Singleton<RezizodiviRoom>::instance()->canvasId);
  canvas.set_type(type);
  return canvas;
}

}  // namespace

// pending and throttle have no lock of their own: they are touched only in tasks given to post or
// invoke, which run on "wb-signal" or, without that thread, under inlineLock. What other threads
// read directly is atomic, and the receiving side has receiveLock.
struct Signal::Impl {
  SVGSerializer serializer;
  std::unique_ptr<rtc::Thread> thread = rtc::Thread::Create();
  bool threadRunning = false;
  // Serialises the sends that run on their callers' threads when "wb-signal" is missing.
  std::mutex inlineLock;
  // Atomic because senders test it on their own threads while another thread may attach or detach.
  std::atomic<std::shared_ptr<Transport>> transport;
  std::atomic<int32_t> ntpDiff{0};
  std::atomic<bool> batching{false};
  std::atomic<int64_t> batchTs{0};
  std::vector<canvas_comm::Svg> pending;
  rtc::RepeatingTaskHandle throttle;
  std::mutex receiveLock;
  // Element id to the local time it was last requested. An entry goes when its response is
  // consumed, and all of them go on detach.
  std::map<std::string, int64_t> requested;
  std::deque<Packet> received;
  std::mutex handlerLock;
  std::function<void()> documentRequested;

  bool hasTransport() const { return transport.load() != nullptr; }
  // Inside a batch every item gets the time the batch began; otherwise it is the local clock plus
  // the conference offset. A clock at 10000 with an offset of -250 stamps 9750.
  int64_t stamp() const { return batching ? batchTs.load() : util::unix_time_ms() + ntpDiff; }

  // Without the thread the task runs here under inlineLock. That mutex cannot be taken twice by
  // one thread, so a task must not call post or invoke itself; tasks call throttleSend and
  // urgentSend directly.
  void post(std::function<void()> task) {
    if (threadRunning) {
      thread->Post(std::move(task));
    } else {
      std::lock_guard lock(inlineLock);
      task();
    }
  }
  // Waits for the task; on "wb-signal" itself it runs at once.
  void invoke(const std::function<void()>& task) {
    if (threadRunning) {
      thread->Invoke(task);
    } else {
      std::lock_guard lock(inlineLock);
      task();
    }
  }

  void throttleSend(canvas_comm::Svg item);
  rtc::TimeDelta throttleRun();
  void urgentSend(canvas_comm::Canvas canvas);
  // Sends everything pending as one canvas, each item logged under `what`.
  void flushPending(const char* what);
  void onSend(const canvas_comm::Canvas& canvas);
  void sendInit();
  void produce(canvas_comm::Svg&& item, int64_t ms);
};

// Must run inside a task. The list is kept short by letting a newer item take the place of an
// older one for the same element.
void Signal::Impl::throttleSend(canvas_comm::Svg item) {
  // Without the thread there is no repeating task to empty the list, so each item is sent at once.
  if (!threadRunning) {
    pending.push_back(std::move(item));
    flushPending("ThrottleSend");
    return;
  }
  // The repeating task stops itself when idle, so the first item after a pause has to start it
  // again.
  if (!throttle.Running()) {
    pending.push_back(std::move(item));
    throttle = rtc::RepeatingTaskHandle::Start(thread.get(), [this] { return throttleRun(); });
    return;
  }
  if (pending.empty()) {
    pending.push_back(std::move(item));
    return;
  }
  // Searched from the newest, and only the latest entry with this id decides. With a substitution
  // waiting, another substitution replaces it in its place in the queue, while a delete is
  // appended; a substitution after that delete is appended too, so the order of unlike operations
  // is kept.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if (it->id() != item.id()) continue;
    // A complete element makes every earlier change of it unnecessary; so does a newer
    // change of the same kind.
    if (item.op() == canvas_comm::SVG_OP_DRAW_FULL || item.op() == it->op()) {
      *it = std::move(item);
    } else {
      pending.push_back(std::move(item));
    }
    return;
  }
  pending.push_back(std::move(item));
}

// An empty list stops the repetition, so an idle signal does no periodic work. During a batch
// nothing is sent and the list is looked at again after a tenth of the period, so the batch leaves
// soon after it ends.
rtc::TimeDelta Signal::Impl::throttleRun() {
  if (pending.empty()) {
    throttle.Stop();
    return kThrottlePeriod;
  }
  if (batching) return kThrottlePeriod / 10;
  flushPending("ThrottleSend");
  return kThrottlePeriod;
}

// Swapping moves the contents into the canvas without copying and leaves empty items behind, which
// are then cleared. The list is emptied even when onSend finds no transport.
void Signal::Impl::flushPending(const char* what) {
  canvas_comm::Canvas canvas = makeCanvas(canvas_comm::CANVAS_TYPE_SVG);
  const std::string label = std::string(what) + " svg";
  for (auto& item : pending) {
    logItem(label.c_str(), item);
    canvas.add_svg()->Swap(&item);
  }
  pending.clear();
  onSend(canvas);
}

// Sending the pending items first keeps a request or a release from overtaking changes made before
// it. This happens even during a batch.
void Signal::Impl::urgentSend(canvas_comm::Canvas canvas) {
  if (!pending.empty()) {
    logger::logW("<Signal>: flush throttle send, as next message is urgent!");
    flushPending("UrgentSend");
  }
  logger::logD("<Signal>: UrgentSend %s", typeName(canvas.type()));
  onSend(canvas);
}

// The local shared_ptr keeps the transport alive through the broadcast even if it is detached
// meanwhile.
void Signal::Impl::onSend(const canvas_comm::Canvas& canvas) {
  std::shared_ptr<Transport> t = transport.load();
  if (!t) return;
  std::string bytes = canvas.SerializeAsString();
  // SerializeAsString reports failure as an empty string.
  if (bytes.empty()) {
    logger::logE("<Signal>: onSend: protobuf failed to serialize message. type=%s.", typeName(canvas.type()));
    return;
  }
  // The second argument is true for a release message and false for every other type.
  t->broadcast(std::move(bytes), canvas.type() == canvas_comm::CANVAS_TYPE_RELEASE);
}

// The ids are held as text but sent as numbers: "123abc" goes out as 123, and a text without
// leading digits as 0.
void Signal::Impl::sendInit() {
  logger::logW("<Signal>: send init message.");
  const RezizodiviRoom& room = *Singleton<RezizodiviRoom>::instance();
  canvas_comm::Canvas canvas = makeCanvas(canvas_comm::CANVAS_TYPE_INIT);
  canvas_comm::ConfInfo* info = canvas.mutable_conf_info();
  info->set_room_id(leadingNumber(room.roomId));
  info->set_conf_user_id(room.conferenceUserId);
  info->set_user_id(room.userId);
  info->set_dev_type(int32_t(leadingNumber(room.device)));
  info->set_conf_id(leadingNumber(room.conferenceId));
  urgentSend(std::move(canvas));
}

void Signal::Impl::produce(canvas_comm::Svg&& item, int64_t ms) {
  std::lock_guard lock(receiveLock);
  received.push_back(Packet{ms, std::move(item)});
}

// If the thread does not start, the signal still works: threadRunning stays false for its whole
// life, and post and invoke run tasks on the calling thread.
Signal::Signal() : impl_(std::make_unique<Impl>()) {
  logger::logI("<Signal>: create signal.");
  impl_->thread->SetName("wb-signal");
  impl_->threadRunning = impl_->thread->Start();
  if (!impl_->threadRunning) logger::logI("<Signal>: start worker thread failed!!!");
}

// The thread is stopped while impl_ still exists, because its tasks reach impl_ through this.
Signal::~Signal() {
  logger::logI("<Signal>: dispose signal.");
  impl_->thread->Stop();
}

// Stored at once rather than by a task, so a send made right after this call already finds the
// transport.
void Signal::attachTransport(std::shared_ptr<Transport> transport) {
  logger::logI("<Signal>: attach transport.");
  impl_->transport.store(std::move(transport));
}

// Waits for the task, since pending belongs to "wb-signal". Unsent items are discarded, not sent,
// and forgetting the request times lets an element be asked for again at once on the next
// transport. Items already received stay queued for consume.
void Signal::detachTransport() {
  logger::logI("<Signal>: detach transport. pending %zu tasks", impl_->thread->size());
  impl_->invoke([this] {
    logger::logW("<Signal>: flush %zu send messages.", impl_->pending.size());
    impl_->pending.clear();
    {
      std::lock_guard lock(impl_->receiveLock);
      impl_->requested.clear();
    }
    impl_->transport.store(nullptr);
  });
}

void Signal::setNtpDiff(int32_t ms) { impl_->ntpDiff = ms; }

void Signal::setDocumentRequestHandler(std::function<void()> handler) {
  std::lock_guard lock(impl_->handlerLock);
  impl_->documentRequested = std::move(handler);
}

// The time is stored before the flag, so a stamp that sees the batch as open reads this batch's
// time and not the previous one's.
void Signal::startBatchSend() {
  impl_->batchTs = util::unix_time_ms() + impl_->ntpDiff;
  impl_->batching = true;
}

// Sends nothing itself; the next run of the repeating task does.
void Signal::endBatchSend() { impl_->batching = false; }

namespace {
// The element's identity as the peers check it: "id", and "version" and "modifier" when known.
void addIdentity(Signal::Json& attributes, const SkSVGNode& element) {
  // Attributes the caller has already set win over the element's own, and a version of 0 or an
  // empty modifier is left out.
  if (!attributes.contains("id")) attributes["id"] = element.getId().c_str();
  if (element.getVersion() > 0 && !attributes.contains("version")) attributes["version"] = element.getVersion();
  if (!element.getModifier().isEmpty() && !attributes.contains("modifier"))
    attributes["modifier"] = element.getModifier().c_str();
}
// An "id" among the attributes takes precedence; the type test matters because reading a
// non-string as a string would throw.
std::string idOf(const Signal::Json& attributes, const SkSVGNode& element) {
  auto it = attributes.find("id");
  return it != attributes.end() && it->is_string() ? it->get<std::string>() : std::string(element.getId().c_str());
}
}  // namespace

// Takes the attributes over and leaves the caller's object null, even when nothing is sent for
// lack of an element or transport. The XML is written later on "wb-signal", from copies alone.
void Signal::sendSubstitute(sk_sp<SkSVGNode>& element, Json& attributes) {
  Json values = std::move(attributes);
  attributes = Json();
  if (!element || !impl_->hasTransport()) return;
  const int64_t ts = impl_->stamp();
  // What the element says now: the caller may change it before the task runs.
  addIdentity(values, *element);
  std::string tag = SkSVGTagName(element->tag());
  std::string id = idOf(values, *element);
  impl_->post([this, ts, tag = std::move(tag), id = std::move(id), values = std::move(values)] {
    std::string data = impl_->serializer.serialize2XML(tag, values);
    impl_->throttleSend(makeSvg(canvas_comm::SVG_OP_DRAW_SUBSTITUTION, id, uint64_t(ts), std::move(data)));
  });
}

// Blocks until the element has been written out. That is what makes the raw pointer valid: the
// caller's reference outlives the task, and the calling thread cannot change the element
// meanwhile.
void Signal::sendFullVolume(sk_sp<SkSVGNode>& element) {
  if (!element || !impl_->hasTransport()) return;
  const int64_t ts = impl_->stamp();
  SkSVGNode* e = element.get();
  impl_->invoke([this, ts, e] {
    std::string data = impl_->serializer.serialize2XML(e);
    impl_->throttleSend(makeSvg(canvas_comm::SVG_OP_DRAW_FULL, e->getId().c_str(), uint64_t(ts), std::move(data)));
  });
}

// Only the tag and identity are sent, which is enough to name the element to remove.
void Signal::sendDelete(sk_sp<SkSVGNode>& element) {
  if (!element || !impl_->hasTransport()) return;
  const int64_t ts = impl_->stamp();
  Json values = Json::object();
  addIdentity(values, *element);
  std::string tag = SkSVGTagName(element->tag());
  std::string id = element->getId().c_str();
  impl_->post([this, ts, tag = std::move(tag), id = std::move(id), values = std::move(values)] {
    std::string data = impl_->serializer.serialize2XML(tag, values);
    impl_->throttleSend(makeSvg(canvas_comm::SVG_OP_MANIPULATE_DELETE, id, uint64_t(ts), std::move(data)));
  });
}

// Repeated requests for one element are held back: asked at 5000, a second call at 5600 does
// nothing and one at 6000 is sent. The local clock is used without the conference offset because
// these times are compared only with each other.
void Signal::sendElementRequest(const std::string& id) {
  impl_->post([this, id] {
    const int64_t now = util::unix_time_ms();
    {
      std::lock_guard lock(impl_->receiveLock);
      auto it = impl_->requested.find(id);
      if (it != impl_->requested.end() && now - it->second < kRequestInterval) return;
      impl_->requested[id] = now;
    }
    logger::logW("<Signal>: send element request message. %s", id.c_str());
    canvas_comm::Canvas canvas = makeCanvas(canvas_comm::CANVAS_TYPE_DOCUMENT_REQ);
    canvas_comm::Svg* request = canvas.add_svg();
    request->set_op(canvas_comm::SVG_OP_REQ);
    request->set_id(id);
    impl_->urgentSend(std::move(canvas));
  });
}

void Signal::sendDOMOnly(sk_sp<SkSVGDOM>& dom) {
  const char* rootId = dom && dom->getRoot() ? dom->getRoot()->getId().c_str() : "";
  if (!impl_->hasTransport()) {
    logger::logE("<Signal>: sendDOMOnly missed, as transport is not ready. id:%s", rootId);
    return;
  }
  if (!dom || !dom->getRoot()) return;
  // Written here, on the page's own thread: the page goes on changing once this returns.
  SVGSerializer serializer;
  std::string data = serializer.serialize2XML(dom->getRoot().get());
  std::string id = rootId;
  impl_->post([this, id = std::move(id), data = std::move(data)]() mutable {
    logger::logW("<Signal>: send one page, aka one svg dom. id:%s", id.c_str());
    // Taken when the task runs, and not from stamp(), so a page does not carry the batch's time.
    const int64_t ts = util::unix_time_ms() + impl_->ntpDiff;
    impl_->throttleSend(makeSvg(canvas_comm::SVG_OP_DRAW_FULL, id, uint64_t(ts), std::move(data)));
  });
}

// Written with an empty page list and sent as a substitution, so peers get the package's own data
// without its pages.
void Signal::sendPackageOnly(const SkPackage& package) {
  if (!impl_->hasTransport()) return;
  const int64_t ts = impl_->stamp();
  SVGSerializer serializer;
  std::string data = serializer.serializePackage2XML(package, {});
  std::string id = package.fId.c_str();
  impl_->post([this, ts, id = std::move(id), data = std::move(data)]() mutable {
    impl_->throttleSend(makeSvg(canvas_comm::SVG_OP_DRAW_SUBSTITUTION, id, uint64_t(ts), std::move(data)));
  });
}

// The init message is urgent, so it flushes older changes and leaves first; the content then waits
// in the pending list for the next run. Package and pages are written out before the call returns,
// so the caller may change them afterwards.
void Signal::sendPackageWithDOM(const SkPackage& package, const std::vector<sk_sp<SkSVGDOM>>& pages) {
  const int64_t ts = impl_->stamp();
  SVGSerializer serializer;
  std::string data = serializer.serializePackage2XML(package, pages);
  std::string id = package.fId.c_str();
  impl_->post([this, ts, id = std::move(id), data = std::move(data)]() mutable {
    impl_->sendInit();
    logger::logW("<Signal>: send rezizodivi content.");
    impl_->throttleSend(makeSvg(canvas_comm::SVG_OP_DRAW_FULL, id, uint64_t(ts), std::move(data)));
  });
}

// Waits, so that when it returns the release has been through onSend and the caller can go on to
// detach the transport.
void Signal::sendRelease() {
  if (!impl_->hasTransport()) {
    logger::logE("<Signal>: sendRelease missed, as transport is not ready.");
    return;
  }
  impl_->invoke([this] {
    logger::logW("<Signal>: send release message.");
    impl_->urgentSend(makeCanvas(canvas_comm::CANVAS_TYPE_RELEASE));
  });
}

// A canvas without items is what asks for the whole document; onReceive on the other side tells it
// from an element request by that.
void Signal::sendDocumentRequest() {
  impl_->post([this] {
    logger::logW("<Signal>: send document request message.");
    impl_->urgentSend(makeCanvas(canvas_comm::CANVAS_TYPE_DOCUMENT_REQ));
  });
}

// Runs on the thread that delivers the bytes and never touches pending. The length is checked
// first because the parser takes an int.
void Signal::onReceive(const char* bytes, size_t length) {
  canvas_comm::Canvas canvas;
  // Parsed partially and checked here: the library's own check would also write to stderr.
  if (!bytes || length > size_t(INT32_MAX) || !canvas.ParsePartialFromArray(bytes, int(length)) ||
      !canvas.IsInitialized()) {
    logger::logE("<Signal>: OnReceive: parse protobuf failed. data:%p length:%u", static_cast<const void*>(bytes),
                 uint32_t(length));
    return;
  }
  switch (canvas.type()) {
    case canvas_comm::CANVAS_TYPE_SVG:
    case canvas_comm::CANVAS_TYPE_DOCUMENT_RSP: {
      const int64_t now = util::unix_time_ms();
      for (auto& item : *canvas.mutable_svg()) impl_->produce(std::move(item), now);
      break;
    }
    case canvas_comm::CANVAS_TYPE_DOCUMENT_REQ: {
      // A request without items asks for the whole document: a participant that joins late
      // would otherwise never see what was drawn before it came.
      std::function<void()> handler;
      {
        std::lock_guard lock(impl_->handlerLock);
        // Copied under the lock and called after it is released, so the handler may itself replace
        // the handler without deadlock.
        handler = impl_->documentRequested;
      }
      // True only when there is at least one item and all are requests. One other operation among
      // them rejects the whole canvas, and so does an empty canvas when no handler is set.
      bool elements = canvas.svg_size() > 0;
      for (const auto& item : canvas.svg()) elements = elements && item.op() == canvas_comm::SVG_OP_REQ;
      if (canvas.svg_size() == 0 && handler) {
        logger::logW("<Signal>: OnReceive: document request.");
        handler();
      } else if (elements) {
        // Requests for single elements go to the viewer, whose page, background or cursor layer
        // holding the element sends it; a peer that missed an element's creation asks so.
        const int64_t now = util::unix_time_ms();
        for (auto& item : *canvas.mutable_svg()) impl_->produce(std::move(item), now);
      } else {
        logger::logE("<Signal>: OnReceive: unexpected message. type=%s.", "CANVAS_TYPE_DOCUMENT_REQ");
      }
      break;
    }
    default:
      logger::logW("<Signal>: OnReceive: message. type=%s.", typeName(canvas.type()));
      break;
  }
}

// Hands over all that has arrived, in order of arrival, and leaves the queue empty.
std::vector<canvas_comm::Svg> Signal::consume() {
  std::vector<canvas_comm::Svg> out;
  std::lock_guard lock(impl_->receiveLock);
  out.reserve(impl_->received.size());
  while (!impl_->received.empty()) {
    canvas_comm::Svg& item = impl_->received.front().svg;
    logItem("consume", item);
    // A response ends the wait for its element, so a new request for that id may go out at once.
    // The id must be read before the item is moved out below.
    if (item.op() == canvas_comm::SVG_OP_RSP) impl_->requested.erase(item.id());
    out.push_back(std::move(item));
    impl_->received.pop_front();
  }
  return out;
}
