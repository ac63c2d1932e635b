/*
 * Links a presentation to a remote control over an MQTT broker: commands arrive as JSON and the
 * presentation's state goes back out. A message comes in on the library's network thread, moves to
 * the main queue, is checked by commandOf and is then carried out on the receiving queue. State
 * messages pass through the main queue to the publishing queue, which looks up the connection only
 * when it sends. After "start" a timer compares the presentation each second with the state and
 * page last recorded and sends only when they differ. connect() needs host, user name and password
 * set beforehand.
 */
#include "casting/facade/mqtt_manager.h"

#include <mosquitto.h>

#include <cstdlib>

#include "casting/facade/bk_log.h"
#include "casting/facade/ppt_controller.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/net/sigpipe_guard.h"

namespace casting {
namespace {

using V = defaults::Value;

// A number member read as an integer (3.0 is 3), or one given as decimal
// text; 0 when absent or of another kind.
int64_t integerOf(const V* v) {
  // Text is read up to the first character that is not a digit: "12ab" gives 12 and "ab" gives 0.
  // The callers compare with values other than 0, so an unreadable member is rejected.
  if (!v) return 0;
  if (v->isNumber()) return v->intValue();
  if (v->isString()) return std::strtoll(v->string()->c_str(), nullptr, 10);
  return 0;
}

// Why a payload that the reader refused is not JSON, in the reader's words.
std::string parseErrorOf(const std::string& payload) {
  // Parses the payload a second time just for the exception's text; the result is thrown away.
  // "(null)" appears when this parse does not fail.
  try {
    (void)bounded_json::parseOrThrow(payload);
  } catch (const nlohmann::json::exception& e) {
    return e.what();
  }
  return "(null)";
}

// The state is 0 without a document, 1 with one that is not playing and 2 while playing. Pages can
// be present only in state 2.
struct Reading {
  int64_t state = 0;
  std::optional<std::pair<int64_t, int64_t>> pages;  // total, current
};

// The presentation's state, asked afresh of the application.
Reading readPresentation(bool logged) {
  auto& c = BKPPTController::shared();
  Reading r;
  if (!c.isDocumentExist()) {
    if (logged) BKLog::info("sendPPTState state=0");
    return r;
  }
  if (!c.isPlaying()) {
    if (logged) BKLog::info("sendPPTState state=1");
    r.state = 1;
    return r;
  }
  r.state = 2;
  auto counts = c.countOfSlides();
  if (logged)
    BKLog::info(
        formatText("sendPPTState:count = %ld", static_cast<long>(counts ? counts->size() : 0)));
  // Needs exactly two texts, the total first: "12" and "3" mean page 3 of 12. With any other
  // number of entries the state stays 2 and the pages are left out.
  if (counts && counts->size() == 2)
    r.pages = {std::strtoll((*counts)[0].c_str(), nullptr, 10),
               std::strtoll((*counts)[1].c_str(), nullptr, 10)};
  return r;
}

}  // namespace

// One broker connection with its network thread; the manager drops it on
// disconnect, and notifications still under way then find it gone.
struct BKMQTTManager::Connection {
  explicit Connection(BKMQTTManager* o) : owner(o) {}
  ~Connection() {
    if (!mosq) return;
    net::ScopedSigpipeBlock quiet;
    // The network thread ends by itself after the disconnect; cancelling it
    // could leave a lock it holds taken.
    mosquitto_disconnect(mosq);
    // Waits for the network thread to end, which without force happens only after a disconnect;
    // hence this order. The client may be destroyed only when that thread no longer uses it.
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
  }
  BKMQTTManager* owner;
  mosquitto* mosq = nullptr;
  std::string topic;
  // Weak, because a strong pointer to itself would keep the connection alive forever. The
  // callbacks copy it into their queued blocks.
  std::weak_ptr<Connection> self;
  std::atomic<bool> connected{false};

  // The library hands back the raw pointer given to mosquitto_new. It stays valid during callbacks
  // because the destructor ends the network thread first.
  static Connection& of(void* data) { return *static_cast<Connection*>(data); }
  static void onConnect(mosquitto* m, void* data, int rc) {
    Connection& c = of(data);
    c.connected = rc == 0;
    // Subscribed again after each reconnection: the session is clean.
    if (rc == 0) mosquitto_subscribe(m, nullptr, c.topic.c_str(), 0);
    // The connected state causes nothing further; the turn lets waiters see it.
    dispatch::mainQueue().async([] {});
  }
  // Runs for lost connections too. The flag changes at once on the network thread, while the
  // manager is told on the main queue, and only if the connection still exists then.
  static void onDisconnect(mosquitto*, void* data, int) {
    Connection& c = of(data);
    c.connected = false;
    dispatch::mainQueue().async([weak = c.self] {
      if (auto conn = weak.lock()) conn->owner->connectionClosed();
    });
  }
  static void onMessage(mosquitto*, void* data, const mosquitto_message* m) {
    Connection& c = of(data);
    // Copied because the library releases the message after the callback returns, while the block
    // runs later. A message without a payload gives an empty text, which commandOf refuses.
    std::string payload(static_cast<const char*>(m->payload),
                        m->payload ? static_cast<size_t>(m->payloadlen) : 0);
    std::string topic = m->topic ? m->topic : "";
    dispatch::mainQueue().async(
        [weak = c.self, payload = std::move(payload), topic = std::move(topic)] {
          if (auto conn = weak.lock()) conn->owner->handleMessage(payload, topic);
        });
  }
};

// Never deleted, so the manager and its queues are still there for late blocks that captured its
// pointer.
BKMQTTManager& BKMQTTManager::sharedManager() {
  static auto* manager = new BKMQTTManager();
  return *manager;
}

BKMQTTManager::BKMQTTManager() {
  // A static local runs the library's set-up once, however many managers are made.
  static const int ready = mosquitto_lib_init();
  (void)ready;
}

BKMQTTManager::~BKMQTTManager() {
  closeTimer();
  manager_.reset();
}

// With a connection already present it only asks for a reconnection, which uses the host and login
// given when that connection was made. Changed settings therefore count only after disconnect().
void BKMQTTManager::connect() {
  if (host.empty() || username.empty() || password.empty()) return;
  // The library writes with plain write(): here, and on its network thread,
  // which is made inside this scope and keeps the blocked mask for its life.
  // A broker gone then gives EPIPE and the usual disconnect.
  net::ScopedSigpipeBlock quiet;
  if (manager_) {
    mosquitto_reconnect_async(manager_->mosq);
    return;
  }
  auto conn = std::make_shared<Connection>(this);
  conn->self = conn;
  // The topic is copied, so the network thread subscribes from the connection's own text and not
  // from the manager's member.
  conn->topic = topic;
  {
    // The library would have the whole host ignore SIGPIPE; its writes are
    // kept from raising it by the blocked mask instead.
    net::ScopedSigpipeAction keep;
    conn->mosq = mosquitto_new(clientid.empty() ? nullptr : clientid.c_str(), true, conn.get());
  }
  if (!conn->mosq) return BKLog::info("mqtt: no client");
  mosquitto_int_option(conn->mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
  mosquitto_username_pw_set(conn->mosq, username.c_str(), password.c_str());
  // The callbacks are set before the network thread starts, so it cannot meet an event without a
  // handler.
  mosquitto_connect_callback_set(conn->mosq, Connection::onConnect);
  mosquitto_disconnect_callback_set(conn->mosq, Connection::onDisconnect);
  mosquitto_message_callback_set(conn->mosq, Connection::onMessage);
  // Returns without waiting for the broker; the network thread completes the connection. The last
  // argument is the keep-alive time in seconds.
  const int rc = mosquitto_connect_async(conn->mosq, host.c_str(), static_cast<int>(port), 60);
  if (rc != MOSQ_ERR_SUCCESS) BKLog::info(std::string("mqtt connect: ") + mosquitto_strerror(rc));
  // The network thread retries a failed connection on its own.
  mosquitto_reconnect_delay_set(conn->mosq, 1, 30, true);
  mosquitto_loop_start(conn->mosq);
  // The publishing queue reads this pointer through connection(), so it is replaced under the same
  // lock.
  std::lock_guard guard(managerLock_);
  manager_ = std::move(conn);
}

void BKMQTTManager::disconnect() {
  closeTimer();
  if (!manager_) return;
  // State 3 is published right here and not through sendMsg, whose queued block could run after
  // the pointer below is emptied and would then send nothing.
  if (auto goodbye = stateMessage(3, std::nullopt)) {
    int mid = 0;
    net::ScopedSigpipeBlock quiet;
    mosquitto_publish(manager_->mosq, &mid, mobileTopic.c_str(), static_cast<int>(goodbye->size()),
                      goodbye->data(), 0, false);
    BKLog::system(formatText("send msg res = %d", mid));
  }
  // Publications still queued find no connection and send nothing; the
  // connection itself ends on the publishing queue, off the main thread.
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard guard(managerLock_);
    // Leaves the pointer empty, so a later connect() makes a new connection with the settings of
    // that time.
    conn = std::move(manager_);
  }
  msgQueue_.async([conn] { BKLog::system("disconnectWithDisconnectHandler (null)"); });
}

bool BKMQTTManager::isConnected() const { return manager_ && manager_->connected; }

// The returned copy keeps the connection alive while the caller publishes, even if disconnect()
// empties the member meanwhile.
std::shared_ptr<BKMQTTManager::Connection> BKMQTTManager::connection() const {
  std::lock_guard guard(managerLock_);
  return manager_;
}

// State 2 with pages {12, 3} gives data with msgType 1, msg 2, curPage 3 and totalPage 12. The
// pair holds the total first, so the two are read crosswise. Without pages both members are left
// out.
std::optional<std::string> BKMQTTManager::stateMessage(
    int64_t state, std::optional<std::pair<int64_t, int64_t>> pages) const {
  V data = V::dict();
  data.set("msgType", int64_t{1});
  data.set("msg", state);
  if (pages) {
    data.set("curPage", pages->second);
    data.set("totalPage", pages->first);
  }
  V message = V::dict();
  message.set("topic", mobileTopic);
  message.set("tpType", int64_t{2});
  message.set("data", std::move(data));
  return toJsonText(message, true);
}

// The bytes and the topic are copied into the block, and a message whose turn comes without a
// connection is dropped without a log line.
void BKMQTTManager::sendMsg(const std::optional<std::string>& bytes, const std::string& to) {
  if (!bytes || to.empty()) return BKLog::info("send msg nil!");
  msgQueue_.async([this, bytes = *bytes, to] {
    const auto conn = connection();
    if (!conn) return;
    int mid = 0;
    net::ScopedSigpipeBlock quiet;
    mosquitto_publish(conn->mosq, &mid, to.c_str(), static_cast<int>(bytes.size()), bytes.data(), 0,
                      false);
    BKLog::info(formatText("send msg res = %d", mid));
  });
}

void BKMQTTManager::setPPTState(int64_t state) {
  if (state_ == state) return;
  std::lock_guard guard(lock_);
  state_ = state;
}

void BKMQTTManager::setPPTCurrentPage(int64_t page) {
  if (currentPage_ == page) return;
  std::lock_guard guard(lock1_);
  currentPage_ = page;
}

// Sends even when nothing has changed, so a command gets an answer. It records the state and page
// first, so that the next timer check does not report the same ones again.
void BKMQTTManager::sendPPTState() {
  Reading r = readPresentation(true);
  if (r.pages) {
    V pages = V::dict();
    pages.set("curPage", r.pages->second);
    pages.set("totalPage", r.pages->first);
    BKLog::info("sendPPTState:data = " + toJsonText(pages, false).value_or(""));
    setPPTCurrentPage(r.pages->second);
  }
  setPPTState(r.state);
  auto message = stateMessage(r.state, r.pages);
  if (!message) return BKLog::info("dataWithJSONObject error: (null)");
  dispatch::mainQueue().async([this, message] { sendMsg(message, mobileTopic); });
}

// Cancels the old timer first, so a repeated "start" leaves one timer running and not two.
void BKMQTTManager::startStateTimer() {
  closeTimer();
  timerQueue_ = &dispatch::mainQueue();
  stateTimer_ = timerQueue_->every(dispatch::Millis(1000), [this] { checkPPTState(); });
}

// A second call does nothing, since the handle is 0 by then. The queue is kept with the handle
// because the timer must be cancelled on the queue that made it.
void BKMQTTManager::closeTimer() {
  if (stateTimer_ && timerQueue_) timerQueue_->cancel(stateTimer_);
  stateTimer_ = 0;
  timerQueue_ = nullptr;
}

// The timer fires on the main queue, but the presentation is asked on the receiving queue, in turn
// with the commands.
void BKMQTTManager::checkPPTState() {
  dispatch::Queue& main = dispatch::mainQueue();
  recvQueue_.async([this, &main] {
    Reading r = readPresentation(false);
    const int64_t page = r.state == 2 && r.pages ? r.pages->second : -1;
    // With state 2 and page 3 recorded, a reading of 2 and 3 sends nothing, while 2 and 4 stores
    // page 4 and sends. An unchanged state 0 or 1 is silent, and a changed state is sent whatever
    // the page.
    if (r.state == state_) {
      if (r.state != 2 || page == currentPage_) return;
      setPPTCurrentPage(page);
    }
    setPPTState(r.state);
    auto message = stateMessage(r.state, r.pages);
    if (!message) return BKLog::system("dataWithJSONObject error: (null)");
    main.async([this, message] { sendMsg(message, mobileTopic); });
  });
}

// Commands run one after another on the receiving queue, while the timer is started and cancelled
// on the main queue. "close" sends no state; the others do, including an unknown command.
void BKMQTTManager::carryOut(const std::string& command) {
  auto& c = BKPPTController::shared();
  dispatch::Queue& main = dispatch::mainQueue();
  recvQueue_.async([this, command, &c, &main] {
    if (command == "start") {
      sendPPTState();
      main.async([this] { startStateTimer(); });
    } else if (command == "close") {
      c.exitSlide();
      main.async([this] { closeTimer(); });
    } else if (command == "play") {
      if (c.isDocumentExist() && !c.isPlaying()) c.runSlide();
      sendPPTState();
    } else if (command == "next" || command == "prev" || command == "stop") {
      // Without a running presentation the three commands change nothing, but the state is still
      // sent. "stop" is the case left over, so it ends the show.
      if (c.isPlaying())
        command == "next" ? c.nextSlide() : command == "prev" ? c.prevSlide() : c.exitSlide();
      sendPPTState();
    } else {
      sendPPTState();
    }
  });
}

// Accepts for example {"tpType":3,"data":{"msgType":2,"msg":"next"}} and returns "next"; both
// numbers may also be decimal text. Anything that misses one of the steps gives nullopt, and the
// command word itself is not checked here.
std::optional<std::string> BKMQTTManager::commandOf(const std::string& payload) {
  if (payload.empty() || payload == " ") {
    BKLog::info("handleMessage invalid!");
    return std::nullopt;
  }
  auto message = parseJsonValue(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  if (!message) {
    BKLog::info("json resolve error = " + parseErrorOf(payload));
    return std::nullopt;
  }
  if (!message->isDict()) return std::nullopt;
  const int64_t tpType = integerOf(message->find("tpType"));
  // The manager's own messages carry tpType 2, so one that came back on the subscribed topic would
  // stop here.
  if (tpType != 3 && tpType != 4) {
    BKLog::info(formatText("tpType = %ld", static_cast<long>(tpType)));
    return std::nullopt;
  }
  const V* data = message->find("data");
  if (!data || !data->isDict()) {
    BKLog::info("msg data is nil");
    return std::nullopt;
  }
  const int64_t msgType = integerOf(data->find("msgType"));
  if (msgType != 2) {
    BKLog::info(formatText("msgType = %ld", static_cast<long>(msgType)));
    return std::nullopt;
  }
  const V* msg = data->find("msg");
  if (!msg || !msg->isString() || msg->string()->empty()) {
    BKLog::info("msg is nil");
    return std::nullopt;
  }
  BKLog::info("msg is " + *msg->string());
  return *msg->string();
}

void BKMQTTManager::handleMessage(const std::string& payload, const std::string& on) {
  if (on.empty()) return;
  auto command = commandOf(payload);
  if (!command) return;
  // Only queues the work, so the callback below may run before the presentation has reacted.
  carryOut(*command);
  if (*command == "start" || *command == "close" || *command == "play")
    if (Callback cb = callback.load()) {
      V record = V::dict();
      record.set("type", int64_t{2});
      record.set("data", *command);
      cb(record);
    }
}

// The receiving queue goes first, since its work leads to publications. Those take a turn on the
// main queue, so a message still waiting there is not covered by this wait.
void BKMQTTManager::drain() {
  recvQueue_.sync([] {});
  msgQueue_.sync([] {});
}

}  // namespace casting
