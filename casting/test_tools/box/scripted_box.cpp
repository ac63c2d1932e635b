/*
 * Plays the receiver end of the link. Bytes from an accepted socket gather in that connection's
 * buffer, are cut into packages, opened once the channel is sealed, parsed, answered by handle()
 * and then recorded. Scripted silence and statuses are checked before the built-in answers.
 * Replies and the box's own requests share send(), which seals, tampers and coalesces. Messages
 * the box starts itself need a connection that has asked for events first.
 */
#include "casting/test_tools/box/scripted_box.h"

#include "casting/link/link_message.h"
#include "casting/link/passth_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/defaults/property_list.h"

namespace casting::box {

// State of one accepted socket. A non-null receive context is what marks the channel as sealed,
// for cutting and opening packages as well as for pairedConnection().
struct ScriptedBox::Connection {
  int id = 0;
  std::unique_ptr<net::TcpSocket> socket;
  Bytes buffer;
  std::unique_ptr<BoxPairing> pairing;
  // Both verify steps arrive on the same path, so this count tells them apart; /tolm-setup resets
  // it.
  int verifies = 0;
  ChachaContext send, receive;
  bool events = false;
  bool playEvents = false;
  Bytes pending;  // replies held back while coalescing
  int held = 0;
};

// The receiver reads settings_, not the parameter, which has been moved from by then. This relies
// on settings_ being declared before media_.
ScriptedBox::ScriptedBox(dispatch::Queue& queue, BoxSettings settings)
    : queue_(queue),
      settings_(std::move(settings)),
      media_(std::make_unique<BoxMirrorReceiver>(queue_, settings_.host, settings_.mediaKeyMask)) {}

ScriptedBox::~ScriptedBox() { stop(); }

bool ScriptedBox::start() {
  listener_ = std::make_unique<net::TcpSocket>(this, queue_);
  // Port 0 lets the system pick a free port, which port() reads back; port() gives 0 before
  // start() and after stop().
  return listener_->acceptOn(settings_.host, 0);
}

void ScriptedBox::stop() {
  if (listener_) listener_->disconnect();
  listener_.reset();
  // Without this, a socket could call back into the box while its connection is being destroyed.
  for (auto& c : connections_) c->socket->setDelegate(nullptr);
  connections_.clear();
}

uint16_t ScriptedBox::port() const { return listener_ ? listener_->localPort() : 0; }

void ScriptedBox::answerStatus(const std::string& path, int status, const std::string& reason) {
  statuses_[path] = {status, reason};
}

void ScriptedBox::stayQuietOn(const std::string& path, bool quiet) { quiet_[path] = quiet; }

void ScriptedBox::setReplyBody(const std::string& path, const std::string& contentType,
                               Bytes body) {
  bodies_[path] = {contentType, std::move(body)};
}

void ScriptedBox::socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) {
  auto c = std::make_unique<Connection>();
  c->id = nextId_++;
  c->socket = std::move(accepted);
  c->socket->setDelegate(this);
  // The faults are copied here, so a later setPairingFaults() reaches this connection only when a
  // new /tolm-setup builds another pairing.
  c->pairing =
      std::make_unique<BoxPairing>(settings_.screenCode, settings_.pairingPassword, faults_);
  // Asks for the first data; socketDidRead() asks again after it has used up the whole packages.
  c->socket->readData(net::TcpSocket::kNoTimeout, 0);
  connections_.push_back(std::move(c));
}

ScriptedBox::Connection* ScriptedBox::find(net::TcpSocket& socket) {
  for (auto& c : connections_)
    if (c->socket.get() == &socket) return c.get();
  return nullptr;
}

void ScriptedBox::socketDidDisconnect(net::TcpSocket& socket, std::error_code) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if ((*it)->socket.get() != &socket) continue;
    // Destroyed later: this callback runs inside the socket's own delivery.
    auto* raw = it->release();
    // Out of the list at once, so lookups no longer find the connection while its deletion waits
    // on the queue.
    connections_.erase(it);
    queue_.async([raw] { delete raw; });
    return;
  }
}

void ScriptedBox::socketDidRead(net::TcpSocket& socket, net::Bytes data, long) {
  Connection* c = find(socket);
  if (!c) return;
  int id = c->id;
  c->buffer.insert(c->buffer.end(), data.begin(), data.end());
  // One read may hold several packages or part of one. The connection is looked up by id in each
  // round, as a pointer kept across handle() would dangle if the connection had gone meanwhile.
  for (;;) {
    c = nullptr;
    for (auto& each : connections_)
      if (each->id == id) c = each.get();
    if (!c) return;
    if (c->buffer.empty()) break;
    // Decided anew for each package: the last pairing step switches to sealed cutting even for
    // bytes already in the buffer.
    bool sealed = c->receive != nullptr;
    PackageCut cut = sealed ? MVNSDataFactory::cutEncryPackage(c->buffer.data(), c->buffer.size())
                            : MVNSDataFactory::cutHttpPackage(c->buffer.data(), c->buffer.size());
    // The partial package stays in the buffer until more data arrives.
    if (cut.status == PackageCut::kIncomplete) break;
    if (cut.status == PackageCut::kInvalid) {
      c->socket->disconnect();
      return;
    }
    MVWriteSingleData item;
    if (sealed) {
      // A sealed package is 4 leading bytes, the ciphertext and a 16-byte tag, and cut.length
      // covers all three. With length 120, the ciphertext is bytes 4 to 103 and the tag 104 to
      // 119.
      item.data.assign(c->buffer.begin() + 4,
                       c->buffer.begin() + static_cast<long>(cut.length) - 16);
      item.hmacData = Bytes(c->buffer.begin() + static_cast<long>(cut.length) - 16,
                            c->buffer.begin() + static_cast<long>(cut.length));
      // A frame that fails its check ends the connection, and its message is neither answered nor
      // recorded.
      if (!item.sslChachaDencryptVerify(c->receive.get())) {
        MIV_ERROR("box: a frame did not open");
        c->socket->disconnect();
        return;
      }
    } else {
      item.data.assign(c->buffer.begin(), c->buffer.begin() + static_cast<long>(cut.length));
    }
    c->buffer.erase(c->buffer.begin(), c->buffer.begin() + static_cast<long>(cut.length));
    BoxMessage m;
    m.connection = c->id;
    m.sealed = sealed;
    m.head = MVAnalysis::getHeadStrInHttpCompletePackage(item.data).value_or("");
    m.body = MVAnalysis::getBodyDataInHttpCompletePackage(item.data).value_or(Bytes{});
    // "GET /stream RTSP/1.0" gives method "GET" and path "/stream"; "HTTP/1.1 200 OK" gives
    // "REPLY" and "200".
    std::string start = m.head.substr(0, m.head.find("\r\n"));
    auto sp = start.find(' ');
    if (start.rfind("HTTP/1.1 ", 0) == 0) {
      m.method = "REPLY";
      m.path = start.substr(9, 3);
    } else if (sp != std::string::npos) {
      m.method = start.substr(0, sp);
      auto sp2 = start.find(' ', sp + 1);
      m.path = start.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1);
    }
    // handle() takes a copy, so the message can be moved into the record afterwards. Messages the
    // box stays quiet on are recorded too.
    handle(*c, m);
    messages_.push_back(std::move(m));
  }
  if (c) c->socket->readData(net::TcpSocket::kNoTimeout, 0);
}

// The order of the checks is the precedence: silence, scripted status, pairing, streams and player
// information, probe, then the plain control paths. A scripted body is looked up in the last
// groups but not for pairing or /tolm-disconnect.
void ScriptedBox::handle(Connection& c, BoxMessage m) {
  if (m.method == "REPLY") return;
  // Stream requests are scripted by their path (the session's URL) or by
  // their method.
  const bool stream = m.method == "SETUP" || m.method == "TEARDOWN";
  // With nothing scripted for its URL, a SETUP is looked up under "SETUP", so
  // answerStatus("SETUP", 500, ...) works without knowing the session's URL. An entry for the
  // exact URL wins.
  const bool byPath =
      !stream || statuses_.count(m.path) || quiet_.count(m.path) || bodies_.count(m.path);
  const std::string& key = byPath ? m.path : m.method;
  // Silence wins over a status scripted for the same key; replyOn() can still answer later.
  if (auto q = quiet_.find(key); q != quiet_.end() && q->second) return;
  if (auto it = statuses_.find(key); it != statuses_.end()) {
    reply(c, it->second.first, it->second.second, "", {});
    return;
  }
  if (m.path == "/tolm-setup" || m.path == "/tolm-verify") {
    std::optional<Bytes> body;
    bool third = false;
    if (m.path == "/tolm-setup") {
      // A new setup starts over with fresh keys, so the next verify counts as the first again.
      c.pairing =
          std::make_unique<BoxPairing>(settings_.screenCode, settings_.pairingPassword, faults_);
      c.verifies = 0;
      body = c.pairing->handleSetup(m.body);
    } else if (++c.verifies == 1) {
      body = c.pairing->handleVerify(m.body);
    } else {
      body = c.pairing->handleVerifySecond(m.body);
      third = true;
    }
    // A request that does not check leaves both contexts unset, so the connection stays plain.
    if (!body) {
      reply(c, 470, "Connection Authorization Required", "", {});
      return;
    }
    reply(c, 200, "OK", "application/octet-stream", *body);
    // The last pairing reply goes out plain; everything after it is sealed.
    if (third && c.pairing->paired()) {
      c.send = c.pairing->takeSendContext();
      c.receive = c.pairing->takeReceiveContext();
    }
    return;
  }
  if (stream || m.path == "/tolm-player-info") {
    // A scripted body replaces handleMedia() altogether: no stream is opened or closed and no
    // confirmation becomes owed.
    if (auto it = bodies_.find(key); it != bodies_.end())
      return reply(c, 200, "OK", it->second.first, it->second.second);
    return handleMedia(c, m);
  }
  if (settings_.answerProbe && m.method == "GET" && m.path == "/stream") {
    defaults::Value info = defaults::Value::dict();
    info.set("eventPort", static_cast<int64_t>(port()));
    info.set("airplayPort", static_cast<int64_t>(port()));
    info.set("mac", std::string("AA:BB:CC:00:11:22"));
    const auto body = defaults::toBinaryPropertyList(info);
    if (!body) return reply(c, 500, "Internal Server Error", "", {});
    // The probe is answered with an RTSP status line, so this goes straight to send(); reply()
    // would write an HTTP one. Both ports in the body are the box's own listening port.
    return send(c,
                formatText("RTSP/1.0 200 OK\r\nContent-Type: application/x-apple-binary-plist\r\n"
                           "Content-Length: %zu\r\n\r\n",
                           body->size()),
                *body);
  }
  // A path with scripted silence or status has returned before this point, so a refused request
  // does not make this the event connection.
  if (m.path == "/passth-reverse") c.events = true;
  if (m.path == "/tolm-reverse") c.playEvents = true;
  if (m.path == "/tolm-disconnect") {
    reply(c, 200, "OK", "", {});
    return;
  }
  if (auto it = bodies_.find(m.path); it != bodies_.end()) {
    reply(c, 200, "OK", it->second.first, it->second.second);
    return;
  }
  reply(c, 200, "OK", "", {});
  // Comes after the reply, so the sender gets its 200 before the first request from the box on
  // this connection.
  if (m.path == "/passth-reverse") confirmIfOwed();
  if (m.path == "/tolm-streaming" && settings_.reportAddedBoxes) reportAddedBoxes(m);
}

// Reads the passthrough text from the property list's "data" and answers with one state for each
// listed box. Anything that does not parse or is not a list of added boxes is ignored, as the
// request itself has already been answered.
void ScriptedBox::reportAddedBoxes(const BoxMessage& m) {
  using V = defaults::Value;
  const auto plist = defaults::parsePropertyList(m.body);
  const V* data = plist && plist->isDict() ? plist->find("data") : nullptr;
  if (!data || !data->isString()) return;
  // Head and body, each between "L[[[[[" and "]]]]]L".
  std::vector<V> parts;
  const std::string& text = *data->string();
  // The markers are 6 characters long. In "L[[[[[{}]]]]]L", open is 0, the JSON starts at 6, close
  // is 8, and the search for the second part starts at 14.
  for (size_t at = 0; parts.size() < 2;) {
    const size_t open = text.find("L[[[[[", at);
    const size_t close = open == std::string::npos ? open : text.find("]]]]]L", open + 6);
    if (close == std::string::npos) return;
    auto json = parseJsonValue(reinterpret_cast<const uint8_t*>(text.data()) + open + 6, close - open - 6);
    if (!json || !json->isDict()) return;
    parts.push_back(std::move(*json));
    at = close + 6;
  }
  // A missing or non-numeric entry becomes -1, which the checks below turn away.
  auto number = [](const V& d, const char* key) {
    const V* v = d.find(key);
    return v && v->isNumber() ? v->intValue() : -1;
  };
  if (number(parts[0], "manifestType") != MVPassthManifestTypeOfficeServiceInfo) return;
  // 1 and 2 add boxes (to a cast without or with added boxes), 3 removes them.
  const int64_t msgType = number(parts[1], "msgType");
  if (msgType < 1 || msgType > 3) return;
  const V* infos = parts[1].find("serviceInfos");
  if (!infos || !infos->isArray()) return;
  V states = V::newArray();
  for (const V& info : *infos->array()) {
    const V* ip = info.isDict() ? info.find("ip") : nullptr;
    // An entry without a text address is skipped; the others are still reported.
    if (!ip || !ip->isString()) continue;
    V state = V::dict();
    state.set("ip", *ip->string());
    state.set("status", int64_t{msgType == 3 ? 0 : 1});
    state.set("extra", int64_t{msgType == 3 ? 110 : 200});
    state.set("isNear", int64_t{0});
    states.array()->push_back(std::move(state));
  }
  if (states.array()->empty()) return;
  V body = V::dict();
  body.set("data", std::move(states));
  const auto bodyText = MVAnaPassthTool::getJsonStringWithBodyDict(body);
  // The result is not kept: without an event connection this report is dropped, whereas a stream
  // confirmation stays owed.
  if (bodyText)
    pushPassthrough(R"(L[[[[[{"manifestType":9,"handler":2}]]]]]LL[[[[[)" + *bodyText + "]]]]]L");
}

// Answers player information, SETUP and TEARDOWN. A SETUP reply names the port that media_ opened,
// which is where the sender then delivers the stream.
void ScriptedBox::handleMedia(Connection& c, const BoxMessage& m) {
  using V = defaults::Value;
  auto answer = [&](const V& body) {
    auto bytes = defaults::toBinaryPropertyList(body);
    if (!bytes) return reply(c, 500, "Internal Server Error", "", {});
    reply(c, 200, "OK", "application/x-apple-binary-plist", *bytes);
  };
  if (m.path == "/tolm-player-info") {
    V display = V::dict();
    display.set("width", settings_.screenWidth);
    display.set("height", settings_.screenHeight);
    V info = V::dict();
    info.set("displays", V(V::Array{display}));
    return answer(info);
  }
  const auto body = defaults::parsePropertyList(m.body);
  const V* streams = body ? body->find("streams") : nullptr;
  // Only the first entry of "streams" counts; with no entry, the type becomes 0 and the request
  // gets 400.
  const V* first = streams && streams->array() && !streams->array()->empty()
                       ? &streams->array()->front()
                       : nullptr;
  const int64_t type = first && first->find("type") ? first->find("type")->intValue() : 0;
  // 97 is handled as video and 96 as audio. The check covers TEARDOWN too, so one without a stream
  // list closes nothing.
  if (type != 96 && type != 97) return reply(c, 400, "Bad Request", "", {});
  if (m.method == "TEARDOWN") {
    type == 97 ? media_->teardownVideo() : media_->teardownAudio();
    return reply(c, 200, "OK", "", {});
  }
  uint16_t port = 0;
  if (type == 97) {
    const V* streamTime = body->find("stream-time");
    // Video cannot be set up without the stream time, which media_ is given together with the
    // User-Agent; audio needs neither.
    if (!streamTime || !streamTime->string()) return reply(c, 400, "Bad Request", "", {});
    const std::string agent =
        MVNSDataFactory::getHttpHeadValueFromStr(m.head, "User-Agent:").value_or("");
    port = media_->setupVideo(*streamTime->string(), agent);
  } else {
    port = media_->setupAudio();
  }
  // Port 0 means that the stream could not be opened.
  if (port == 0) return reply(c, 500, "Internal Server Error", "", {});
  V stream = V::dict();
  stream.set("type", type);
  stream.set("data-port", static_cast<int64_t>(port));
  V out = V::dict();
  out.set("streams", V(V::Array{stream}));
  answer(out);
  if (type == 97 && settings_.confirmStreams) {
    // A single flag, set after the SETUP reply: two video SETUPs before the sender asks for events
    // lead to one confirmation.
    confirmOwed_ = true;
    confirmIfOwed();
  }
}

// Runs after a video SETUP and after /passth-reverse, so whichever comes second sends the status.
// The flag is cleared only when a connection took the message, and the next call then sends
// nothing.
void ScriptedBox::confirmIfOwed() {
  // Owed until the sender has asked for the box's events.
  if (confirmOwed_ &&
      pushPassthrough(R"(L[[[[[{"manifestType":9,"handler":2}]]]]]LL[[[[[{"data":[{"ip":")" +
                      settings_.host + R"(","status":1,"extra":0,"isNear":1}]}]]]]]L)"))
    confirmOwed_ = false;
}

void ScriptedBox::reply(Connection& c, int status, const std::string& reason,
                        const std::string& contentType, const Bytes& body) {
  std::string head = formatText("HTTP/1.1 %d %s\r\n", status, reason.c_str());
  if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
  head += formatText("Content-Length: %zu\r\n\r\n", body.size());
  send(c, head, body);
}

// Head and body are sealed as one unit, so the other end opens both or neither.
void ScriptedBox::send(Connection& c, const std::string& head, const Bytes& body) {
  Bytes data(head.begin(), head.end());
  data.insert(data.end(), body.begin(), body.end());
  auto item = MVWriteSingleData::writeSingleData(std::move(data), 0);
  // Null until the last pairing reply has passed through here, which is why that reply goes out
  // unsealed.
  if (c.send) {
    item.sslChachaEncrypt(c.send.get());
    if (tamperNext_) {
      // Flipped after encryption, so the tag no longer matches. On a plain connection the flag
      // stays set and waits for a sealed message.
      item.data[0] ^= 0x01;
      tamperNext_ = false;
    }
  }
  Bytes wire = item.wireBytes();
  // The packages are joined after sealing and keep their own framing: 60 and 80 bytes leave as one
  // write of 140, which the sender has to cut. The first is held until a second message follows on
  // the same connection, and requests from the box count as well.
  if (coalesce_) {
    c.pending.insert(c.pending.end(), wire.begin(), wire.end());
    if (++c.held < 2) return;
    wire.swap(c.pending);
    c.pending.clear();
    c.held = 0;
  }
  c.socket->writeData(std::move(wire), net::TcpSocket::kNoTimeout, 0);
}

void ScriptedBox::sendRequest(Connection& c, const std::string& requestLine,
                              const std::string& contentType, const Bytes& body) {
  std::string head = requestLine + "\r\n";
  if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
  head += formatText("Content-Length: %zu\r\n\r\n", body.size());
  send(c, head, body);
}

// Uses the first connection that asked with /passth-reverse; false when there is none.
bool ScriptedBox::pushRequest(const std::string& requestLine, const std::string& contentType,
                              Bytes body) {
  for (auto& c : connections_) {
    if (!c->events) continue;
    sendRequest(*c, requestLine, contentType, body);
    return true;
  }
  return false;
}

bool ScriptedBox::pushPlayEvent(const std::string& state, const std::string& reason) {
  defaults::Value d = defaults::Value::dict();
  d.set("state", state);
  if (!reason.empty()) d.set("reason", reason);
  auto xml = defaults::toXmlPropertyList(d);
  for (auto& c : connections_) {
    // Play events have their own flag, so a connection that asked only with /passth-reverse is
    // passed over.
    if (!c->playEvents || !c->socket->isConnected() || !xml) continue;
    sendRequest(*c, "POST /tolm-event HTTP/1.1", "application/plist+xml",
                Bytes(xml->begin(), xml->end()));
    return true;
  }
  return false;
}

bool ScriptedBox::pushPassthrough(const std::string& messageText) {
  defaults::Value d = defaults::Value::dict();
  // The length counts the bytes of the text, markers included: "L[[[[[{}]]]]]L" gives 14.
  d.set("length", static_cast<int64_t>(messageText.size()));
  d.set("data", messageText);
  auto xml = defaults::toXmlPropertyList(d);
  return xml && pushRequest("POST /tolm-streaming HTTP/1.1", "application/plist+xml",
                            Bytes(xml->begin(), xml->end()));
}

void ScriptedBox::closeConnection(int connection) {
  for (auto& c : connections_)
    if (c->id == connection) c->socket->disconnect();
}

// Does not go through handle(), so scripted silence does not hold it back; send() still seals it
// on a paired connection.
void ScriptedBox::replyOn(int connection, int status, const std::string& reason) {
  for (auto& c : connections_)
    if (c->id == connection) reply(*c, status, reason, "", {});
}

// Compares the whole path. Replies from the sender are recorded under their status code, so
// count("200") gives the number of its 200 replies.
size_t ScriptedBox::count(const std::string& path) const {
  size_t n = 0;
  for (auto& m : messages_)
    if (m.path == path) ++n;
  return n;
}

std::vector<BoxMessage> ScriptedBox::messagesTo(const std::string& path) const {
  std::vector<BoxMessage> out;
  for (auto& m : messages_)
    if (m.path == path) out.push_back(m);
  return out;
}

// Asks each socket, since a listed connection need not be connected any more.
size_t ScriptedBox::openConnections() const {
  size_t n = 0;
  for (auto& c : connections_)
    if (c->socket->isConnected()) ++n;
  return n;
}

// Picks the first match, as pushRequest() does, so this is the connection that pushed requests go
// out on.
std::optional<int> ScriptedBox::eventConnection() const {
  for (auto& c : connections_)
    if (c->events) return c->id;
  return std::nullopt;
}

// True once the last pairing reply was handed to send(), even if the sender has not sent anything
// sealed yet; false for an unknown id.
bool ScriptedBox::pairedConnection(int connection) const {
  for (auto& c : connections_)
    if (c->id == connection) return c->receive != nullptr;
  return false;
}

}  // namespace casting::box
