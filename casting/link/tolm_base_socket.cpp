/*
 * Runs the requesting side of a link that speaks HTTP-style messages, pairs with its peer in three
 * rounds and then encrypts the traffic. Once connected, tolmSetup sends the first round; each
 * accepted reply triggers the next, and the third installs the two cipher contexts. Outgoing
 * messages pass through one queue that is held while waitReplyTag_ is non-zero, and the same tag
 * decides which handler a reply goes to. Incoming bytes gather in receivedPacketQueue_ and are cut
 * into whole messages before parsing. htvInt picks the handshake, SRP for 2 and ECDH otherwise,
 * and must not change between rounds.
 */
#include "casting/link/tolm_base_socket.h"

#include <cstring>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"

namespace casting {

namespace {
constexpr const char* kPlatform = "IOS";

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
}  // namespace

MVTolmBaseSocket::MVTolmBaseSocket(dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()) {}

MVTolmBaseSocket::~MVTolmBaseSocket() {
  // This object is the socket's delegate, so it is detached first; a callback during teardown
  // would otherwise reach a half-destroyed object.
  if (asyncScoket_) asyncScoket_->setDelegate(nullptr);
  releaseShakeHandsEcryptParam();
}

net::TcpSocket& MVTolmBaseSocket::asyncSocket() {
  if (!asyncScoket_) asyncScoket_ = std::make_unique<net::TcpSocket>(this, queue_);
  return *asyncScoket_;
}

const std::string& MVTolmBaseSocket::hid() {
  if (!hid_) hid_ = NXCastFoundationTool::getHid();
  return *hid_;
}

const std::string& MVTolmBaseSocket::cu() {
  if (!cu_) cu_ = NXCastFoundationTool::getCU();
  return *cu_;
}

bool MVTolmBaseSocket::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

void MVTolmBaseSocket::reportError(const LinkError& error) {
  MIV_ERROR(formatText("%s code:%lld errorInfo:%s", error.domain.c_str(),
                       static_cast<long long>(error.code), error.errorInfo.c_str()));
  if (connectionDelegate) connectionDelegate->tolmBaseSocketOnError(*this, error);
}

// Only starts the connection: a false from connect is reported as -2301, and success is handled
// later in socketDidConnect. A live link is closed first, which also clears its queues and keys.
void MVTolmBaseSocket::connectToServerWithIp(const std::string& ip, int64_t port) {
  if (isConnect()) disconnectSocket();
  connectionReplaced();
  // The port is taken as its low 16 bits.
  bool started = asyncSocket().connect(ip, static_cast<uint16_t>(port), kConnectTimeout);
  ipAddress_ = ip;
  port_ = port;
  if (!started) reportError(connectionError(-2301, "connect tolm initiate connect failed!"));
}

void MVTolmBaseSocket::disconnectSocket() {
  if (isConnect()) {
    MIV_INFO(formatText("disconnect %s:%lld", ipAddress_.c_str(), static_cast<long long>(port_)));
    asyncScoket_->disconnect();
  }
  // Runs even without a connection, so messages queued while offline are dropped too.
  cleanAllParam();
}

void MVTolmBaseSocket::socketDidConnect(net::TcpSocket& socket, const std::string& host,
                                        uint16_t port) {
  if (!socket.isConnected()) return;
  // The reset comes before the delegate is told, because the delegate may start pairing from
  // inside its callback and a later reset would wipe that request and its session.
  cleanAllParam();
  initShakeHandsEcryptParam();
  if (connectionDelegate) connectionDelegate->tolmBaseSocketConnectSucceedToHost(*this, host, port);
  socket.readData(net::TcpSocket::kNoTimeout, 0);
}

void MVTolmBaseSocket::socketDidDisconnect(net::TcpSocket&, std::error_code error) {
  if (error) MIV_INFO("socket disconnected: " + error.message());
  socketDisconnected();
}

void MVTolmBaseSocket::socketDisconnected() {
  if (connectionDelegate) connectionDelegate->tolmBaseSocketDisconnect(*this);
}

void MVTolmBaseSocket::socketDidRead(net::TcpSocket& socket, net::Bytes data, long) {
  takeApartForPacketFromData(data);
  // Handling a message can lead the delegate to close or replace the socket. The address is
  // compared first, so the next read is asked for only on the socket still in use.
  if (asyncScoket_.get() == &socket && socket.isConnected())
    socket.readData(net::TcpSocket::kNoTimeout, 0);
}

void MVTolmBaseSocket::takeApartForPacketFromData(const Bytes& data) {
  receivedPacketQueue_.insert(receivedPacketQueue_.end(), data.begin(), data.end());
  // The frame that did not open stays at the front: nothing behind it can be
  // read, since the cipher stream is lost.
  if (frameUnopened_) return;
  // A buffer may hold more than one message or frame: cut each out in turn
  // and keep the rest, so a peer that sends two at once does not stall.
  for (;;) {
    if (receivedPacketQueue_.empty()) return;
    MVWriteSingleData item;
    const uint8_t* p = receivedPacketQueue_.data();
    size_t n = receivedPacketQueue_.size();
    // The context is looked at afresh for each message, since parsing the last pairing reply
    // installs it. Bytes that follow that reply in the same read are then cut as encrypted frames.
    PackageCut cut = decrypt_ctx_ ? MVNSDataFactory::cutEncryPackage(p, n)
                                  : MVNSDataFactory::cutHttpPackage(p, n);
    // A length that no message may have (negative) never completes either:
    // the socket waits, as for a message not yet whole.
    if (cut.status != PackageCut::kComplete) return;
    if (decrypt_ctx_) {
      if (cut.length == 20) {
        // An empty frame can never open; treat it like a frame that fails.
        item.hmacData = Bytes(p + 4, p + 20);
      } else {
        // cut.length counts 4 leading bytes, the encrypted data and 16 closing bytes for hmacData.
        // A length of 30 gives 10 bytes of data from offset 4 and hmacData from offset 14.
        item.data.assign(p + 4, p + cut.length - 16);
        item.hmacData = Bytes(p + cut.length - 16, p + cut.length);
      }
      // The error is reported; the buffer and the awaited reply stay, and
      // the owner decides whether to close.
      if (!dencryptVerifyHandleWithData(item)) {
        frameUnopened_ = true;
        return;
      }
    } else {
      item.data.assign(p, p + cut.length);
    }
    // The message is removed before it is parsed, since parsing may reach the delegate and a
    // disconnect there empties this buffer. The item has its own copy by now.
    receivedPacketQueue_.erase(receivedPacketQueue_.begin(),
                               receivedPacketQueue_.begin() + static_cast<long>(cut.length));
    parseSingleData(item);
    // Cleared only after parsing, which needs the tag to choose the handler. The setup reply, for
    // instance, queues the verify request while the tag is still set, so it waits; the next call
    // then sends it and sets kTagTolmVerify.
    waitReplyTag_ = 0;
    trySendQueueData();
  }
}

std::optional<std::string> MVTolmBaseSocket::headOf(const MVWriteSingleData& item) {
  return MVAnalysis::getHeadStrInHttpCompletePackage(item.data);
}

// Routes a message by the request that is waiting, not by anything in the message. A head without
// a status code, or with one that converts to 0, skips the status test. A refused status returns
// before the handler, so the handshake goes no further.
bool MVTolmBaseSocket::parseSingleData(const MVWriteSingleData& item) {
  std::string head = headOf(item).value_or("");
  ReplyStatus status = replyStatusOf(head);
  if (status.code) {
    int64_t code = defaults::Value(*status.code).intValue();
    if (code != 0 && !responseTolmHttpStatus(code, status.text.value_or(""))) return false;
  }
  switch (waitReplyTag_) {
    case kTagTolmSetup:
      responseTolmSetupSingleData(item);
      break;
    case kTagTolmVerify:
      responseTolmVerifySingleData(item);
      break;
    case kTagTolmVerifySecond:
      responseTolmVerifySecondSingleData(item);
      break;
    default:
      break;
  }
  return true;
}

bool MVTolmBaseSocket::responseTolmHttpStatus(int64_t code, const std::string& text) {
  MIV_INFO(formatText("response http status:%lld", static_cast<long long>(code)));
  if (code == 101 || code == 200) return true;
  if (code == 453)
    reportError(connectionError(-2402, "screen code model prohibit grab!"));
  else if (code == 603)
    reportError(connectionError(-2400, "tolm screen code auth error!"));
  else
    reportError(connectionError(-2500, "receiver response error codel status:" + text + "!"));
  return false;
}

// Each call uses up a CSeq number, so call it once per message; the first after cleanAllParam
// carries 1. The text ends without a blank line, which lets callers add their content headers.
std::string MVTolmBaseSocket::getHeadBasicKeyValue() {
  ++cseq_;
  return formatText("Tolm-Platform: %s\r\n", kPlatform) +
         formatText("User-Agent: %s\r\n", kTolmUserAgent) + "Tolm-Client-ID: " + hid() + "\r\n" +
         "Tolm-Client-UID: " + cu() + "\r\n" + "Tolm-Session-ID: " + sessionId + "\r\n" +
         formatText("CSeq: %lld\r\n", static_cast<long long>(cseq_));
}

std::optional<Bytes> MVTolmBaseSocket::dataWithPropertyList(
    const std::optional<defaults::Value>& dictionary) {
  if (!dictionary) return std::nullopt;
  auto xml = defaults::toXmlPropertyList(*dictionary);
  if (!xml) {
    reportError(connectionError(-2303, "tolm data xml format failed!"));
    return std::nullopt;
  }
  return textBytes(*xml);
}

void MVTolmBaseSocket::addSingleDataMayEncryptHandleToQueueSend(MVWriteSingleData item) {
  // Encryption happens on entry to the queue, so frames leave in the order they were encrypted. A
  // message queued before the context exists goes out plain, and one that fails to encrypt is
  // dropped.
  if (ecrypt_ctx_ && !encryptHandleWithData(item)) return;
  writeSingleDataQueue_.push_back(std::move(item));
  trySendQueueData();
}

void MVTolmBaseSocket::trySendQueueData() {
  if (writeSingleDataQueue_.empty() || !isConnect() || waitReplyTag_ != 0) return;
  MVWriteSingleData item = std::move(writeSingleDataQueue_.front());
  writeSingleDataQueue_.pop_front();
  // A non-zero tag holds the rest of the queue. With tags 0, 0 and kTagTolmSetup queued, all three
  // go out in one call and a fourth message stays.
  waitReplyTag_ = item.tag;
  sendData(item.wireBytes(), item.tag);
  // A message that awaits no reply lets the next one follow at once.
  if (waitReplyTag_ == 0) trySendQueueData();
}

void MVTolmBaseSocket::sendData(const Bytes& data, int64_t tag) {
  if (!isConnect()) return;
  MIV_INFO(formatText("%s:%lld sendDataTag:%lld writeDataLength:%zu", ipAddress_.c_str(),
                      static_cast<long long>(port_), static_cast<long long>(tag), data.size()));
  asyncScoket_->writeData(data, kWriteTimeout, static_cast<long>(tag));
}

void MVTolmBaseSocket::tolmCommandReply() {
  std::string text = "HTTP/1.1 200 OK\r\n" + getHeadBasicKeyValue() + "Content-Length: 0\r\n\r\n";
  // Tag 0 because no answer is expected, yet the reply still queues behind a request that is
  // waiting for its own.
  addSingleDataMayEncryptHandleToQueueSend(MVWriteSingleData::writeSingleData(textBytes(text), 0));
}

void MVTolmBaseSocket::queuePairingRequest(const char* requestLine,
                                           const std::optional<Bytes>& body, int64_t tag) {
  std::string text = std::string(requestLine) + getHeadBasicKeyValue() +
                     "Content-Type: application/octet-stream\r\n" +
                     formatText("Content-Length: %zu\r\n\r\n", body ? body->size() : 0);
  Bytes data = textBytes(text);
  if (body) data.insert(data.end(), body->begin(), body->end());
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(std::move(data), tag));
}

void MVTolmBaseSocket::shakeHandsFailed() {
  reportError(connectionError(-2304, "tolm shake hands failed!"));
}

void MVTolmBaseSocket::tolmSetup() {
  // The chosen session is dereferenced below, so missing ones are made here; an existing pair is
  // kept.
  if (!pairSessionRef_ || !srpAuthSession_) initShakeHandsEcryptParam();
  std::optional<Bytes> body;
  if (htvInt == 2) {
    auto& srp = *srpAuthSession_;
    if (!screenCode.empty()) {
      // The password field holds 63 bytes and its terminating zero; a longer
      // code would be cut and could never match the box's.
      if (screenCode.size() >= srp.password.size()) {
        shakeHandsFailed();
        return;
      }
      // Clearing first removes the tail of a longer earlier code. Without it, "1234" written over
      // "567890" would read as "123490".
      srp.password.fill(0);
      std::memcpy(srp.password.data(), screenCode.data(), screenCode.size());
    }
    srp.passwordMode = atvInt;
    body = MVAuthHandsTool::shakeHandsSrpM1Client(srp);
  } else {
    body = MVShakeHandsTool::shakeHandsEcdhM1Client(*pairSessionRef_);
  }
  queuePairingRequest("POST /tolm-setup HTTP/1.1\r\n", body, kTagTolmSetup);
}

// Uses the session without a null test, so the caller must have checked it, as
// responseTolmSetupSingleData does.
void MVTolmBaseSocket::tolmVerify() {
  auto body = htvInt == 2 ? MVAuthHandsTool::shakeHandsSrpM2Client(*srpAuthSession_)
                          : MVShakeHandsTool::shakeHandsEcdhM2Client(*pairSessionRef_);
  queuePairingRequest("POST /tolm-verify HTTP/1.1\r\n", body, kTagTolmVerify);
}

void MVTolmBaseSocket::tolmVerifySecond() {
  auto body = htvInt == 2 ? MVAuthHandsTool::shakeHandsSrpM3Client(*srpAuthSession_)
                          : MVShakeHandsTool::shakeHandsEcdhM3Client(*pairSessionRef_);
  // The request line is the same as in tolmVerify; the tag is what tells the two replies apart.
  queuePairingRequest("POST /tolm-verify HTTP/1.1\r\n", body, kTagTolmVerifySecond);
}

void MVTolmBaseSocket::responseTolmSetupSingleData(const MVWriteSingleData& item) {
  Bytes body = MVAnalysis::getBodyDataInHttpCompletePackage(item.data).value_or(Bytes{});
  bool ok = pairSessionRef_ && srpAuthSession_ &&
            (htvInt == 2 ? MVAuthHandsTool::shakeHandsSrpM1Server(*srpAuthSession_, body)
                         : MVShakeHandsTool::shakeHandsEcdhM1Server(*pairSessionRef_, body));
  if (!ok) return shakeHandsFailed();
  tolmVerify();
}

void MVTolmBaseSocket::responseTolmVerifySingleData(const MVWriteSingleData& item) {
  Bytes body = MVAnalysis::getBodyDataInHttpCompletePackage(item.data).value_or(Bytes{});
  bool ok = pairSessionRef_ && srpAuthSession_ &&
            (htvInt == 2 ? MVAuthHandsTool::shakeHandsSrpM2Server(*srpAuthSession_, body)
                         : MVShakeHandsTool::shakeHandsEcdhM2Server(*pairSessionRef_, body));
  if (!ok) return shakeHandsFailed();
  tolmVerifySecond();
}

void MVTolmBaseSocket::responseTolmVerifySecondSingleData(const MVWriteSingleData& item) {
  Bytes body = MVAnalysis::getBodyDataInHttpCompletePackage(item.data).value_or(Bytes{});
  // The contexts are filled as locals and moved in only on success, so a failed last round does
  // not leave a half-set pair behind.
  ChachaContext send, receive;
  bool ok =
      pairSessionRef_ && srpAuthSession_ &&
      (htvInt == 2
           ? MVAuthHandsTool::shakeHandsSrpM3Server(*srpAuthSession_, body, &send, &receive)
           : MVShakeHandsTool::shakeHandsEcdhM3Server(*pairSessionRef_, body, &send, &receive));
  if (!ok) return shakeHandsFailed();
  ecrypt_ctx_ = std::move(send);
  decrypt_ctx_ = std::move(receive);
  // Told last, so that what the delegate queues in response is already encrypted.
  if (connectionDelegate) connectionDelegate->tolmBaseSocketVerifySecondReply(*this);
}

bool MVTolmBaseSocket::encryptHandleWithData(MVWriteSingleData& item) {
  if (!ecrypt_ctx_) return false;
  if (item.sslChachaEncrypt(ecrypt_ctx_.get())) return true;
  reportError(connectionError(-2302, "tolm data encrypt failed!"));
  return false;
}

bool MVTolmBaseSocket::dencryptVerifyHandleWithData(MVWriteSingleData& item) {
  if (!decrypt_ctx_) return false;
  if (item.sslChachaDencryptVerify(decrypt_ctx_.get())) return true;
  reportError(connectionError(-2305, "connect tolm dencrypt hmac data verify failed!"));
  return false;
}

// Drops what belongs to one connection. Old bytes would otherwise be taken as the start of the
// next peer's first message, and an old receive context would make a new link cut plain replies as
// encrypted frames.
void MVTolmBaseSocket::cleanAllParam() {
  writeSingleDataQueue_.clear();
  waitReplyTag_ = 0;
  receivedPacketQueue_.clear();
  frameUnopened_ = false;
  cseq_ = 0;
  releaseShakeHandsEcryptParam();
}

void MVTolmBaseSocket::initShakeHandsEcryptParam() {
  // This also drops the cipher contexts, so a new handshake starts in plain text.
  releaseShakeHandsEcryptParam();
  pairSessionRef_ = std::make_unique<PairSession>();
  srpAuthSession_ = std::make_unique<SrpAuthSession>();
}

void MVTolmBaseSocket::releaseShakeHandsEcryptParam() {
  pairSessionRef_.reset();
  srpAuthSession_.reset();
  ecrypt_ctx_.reset();
  decrypt_ctx_.reset();
}

}  // namespace casting
