/*
 * Carries passthrough messages to and from a box over two sockets that MVTolmPassthConnection
 * opens in turn. The positive socket connects and verifies first, then the reverse socket does the
 * same at the same address and asks for the reverse channel. When that is answered, the positive
 * socket sends the passthrough connect message, and its reply is what the delegate hears as
 * connected. Requests carry a tag, and the parseSingleData overrides use waitReplyTag to tell a
 * reply from a request sent by the box. MVTolmReverseSocket works the same way for playback
 * events.
 */
#include "casting/link/passth_connection.h"

#include <algorithm>
#include <cctype>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"

namespace casting {

namespace {
using V = defaults::Value;
Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The message as the log shows it: a player's media key and IV (the "key"
// and "iv" members of its "aes") are masked, everything else stays.
std::string loggable(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t name = std::string::npos;
    // find returns npos, the largest value, when a name is missing, so min picks the nearer of the
    // two names and npos remains only if both are gone.
    for (const char* member : {"\"key\"", "\"iv\""}) name = std::min(name, text.find(member, i));
    if (name == std::string::npos) break;
    // The lengths include the quotes: five characters for "key" and four for "iv".
    size_t j = name + (text.compare(name, 5, "\"key\"") == 0 ? 5 : 4);
    const auto blanks = [&] {
      while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    };
    blanks();
    const bool member = j < text.size() && text[j] == ':';
    if (member) ++j;
    blanks();
    // The name was not followed by a colon and a string, for instance because it is itself a
    // value. The text is copied as it stands, and i moves past the name so that the loop makes
    // progress.
    if (!member || j >= text.size() || text[j] != '"') {
      out.append(text, i, j - i);
      i = j;
      continue;
    }
    // Starts after the opening quote. A backslash skips two characters, so the escaped quote in
    // a\"b does not end the value.
    size_t end = j + 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    out.append(text, i, j + 1 - i);
    out += "***";
    // A text ending in a backslash puts end one past its size, hence the min. Otherwise i stops on
    // the closing quote, which is copied with the next piece.
    i = std::min(end, text.size());
  }
  out.append(text, std::min(i, text.size()), std::string::npos);
  return out;
}
}  // namespace

// Wraps the text in a property list and queues it as one HTTP request. An empty text gives an
// empty dictionary, without length or data. The length counts bytes, so a character of two bytes
// in UTF-8 counts twice.
void MVTolmPassthPositiveSocket::tolmPassthString(const std::string& text, int64_t tag) {
  V body = V::dict();
  if (!text.empty()) {
    body.set("length", static_cast<int64_t>(text.size()));
    body.set("data", text);
  }
  // The list is built before the head because Content-Length needs its size. If it cannot be
  // built, the request goes out with length 0.
  Bytes plist = dataWithPropertyList(body).value_or(Bytes{});
  std::string head = "POST /tolm-streaming HTTP/1.1\r\n" + getHeadBasicKeyValue() +
                     "Content-Type: application/plist+xml\r\n" +
                     formatText("Content-Length: %zu\r\n\r\n", plist.size());
  Bytes data = textBytes(head);
  data.insert(data.end(), plist.begin(), plist.end());
  // Logs the head and the masked text, not the data, since the data holds the message with its
  // keys in clear.
  MIV_INFO(formatText("tolmPassthString tag:%lld request:", static_cast<long long>(tag)) + head +
           loggable(text));
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(std::move(data), tag));
}

// Common end of the passth methods: puts the manifest head before the body and sends the package
// under the given tag. If body or head is missing, nothing is sent and no error is reported.
void MVTolmPassthPositiveSocket::send(int32_t type, int64_t headVersion, uint32_t handler,
                                      const std::optional<std::string>& body, int64_t tag) {
  // A body the builder could not make is not replaced by a placeholder.
  if (!body) return;
  // An empty session id is passed as absent rather than as an empty string.
  auto head = MVAnaPassthTool::getPassthHeadWithManifestType(
      type, headVersion, handler, sessionId.empty() ? std::nullopt : std::optional(sessionId));
  if (!head) return;
  tolmPassthString(MVAnaPassthTool::getCompletePackageWithHead(*head, *body), tag);
}

// Reports a call with missing parameters to controlDelegate. The callers return right after it, so
// nothing is sent for such a call.
void MVTolmPassthPositiveSocket::errorLackParam(const std::string& what) {
  LinkError e = passthError(-5009, "data handle error lack param");
  MIV_ERROR(what + "," + e.errorInfo);
  if (controlDelegate) controlDelegate->tolmPassthPositiveSocketOnError(*this, e);
}

// Sent by the connection once the reverse channel has been answered. Its tag is what
// parseSingleData looks for to report the connect reply.
void MVTolmPassthPositiveSocket::passthConnect() {
  send(MVPassthManifestTypeConnect, 2, 2,
       MVAnaPassthTool::getPassthConnectBodyWithManifestType(MVPassthManifestTypeConnect, 2,
                                                             std::string(kPassthAnnouncement)),
       kTagPassthConnect);
}

void MVTolmPassthPositiveSocket::passthErrorCode(int64_t code,
                                                 const std::optional<std::string>& error) {
  send(MVPassthManifestTypeError, 1, 2,
       MVAnaPassthTool::getPassthErrorCodeWithManifestType(MVPassthManifestTypeError, code, error,
                                                           1),
       kTagPassthError);
}

void MVTolmPassthPositiveSocket::passthPlayerInfoHeader(const V& header,
                                                        const std::optional<MVPlayerAesModel>& aes,
                                                        int64_t loopMode) {
  // Refused only when all three inputs carry nothing. An empty header with loop mode 1 is still
  // sent, as is one that comes with an AES model.
  if (!aes && loopMode == 0 && !(header.isDict() && header.size() > 0))
    return errorLackParam("passthPlayerInfoHeader");
  // With wrongPassth set, the uuId is left out of the body; passthMediaAssetiMediaId does the
  // same.
  send(MVPassthManifestTypePlayerInfo, 2, 2,
       MVAnaPassthTool::getPassthPlayInfoBodyWithManifestType(
           MVPassthManifestTypePlayerInfo, header, 2, wrongPassth ? std::nullopt : uuId, aes,
           loopMode, std::nullopt),
       kTagPassthPlayerInfo);
}

void MVTolmPassthPositiveSocket::passthMediaAssetiMediaId(
    const std::optional<std::string>& mediaId, int32_t mediaType,
    const std::optional<std::string>& name, const std::optional<std::string>& director,
    const std::optional<std::string>& actor) {
  send(MVPassthManifestTypeMediaAsset, 1, 2,
       MVAnaPassthTool::getPassthMediaAssetBodyWithManifestType(
           MVPassthManifestTypeMediaAsset, 1, wrongPassth ? std::nullopt : uuId, mediaId,
           static_cast<int64_t>(static_cast<uint32_t>(mediaType)), name, director, actor),
       kTagPassthMediaAsset);
}

// Unlike the external variant, this puts the data inside a dictionary with its own manifestVer
// before handing it to the body builder. Empty data or a value that is not a dictionary is
// refused.
void MVTolmPassthPositiveSocket::passthMivoInternalUseDataDic(const V& data, int32_t handlerType) {
  if (!data.isDict() || data.size() == 0) return errorLackParam("passthMivoInternalUseDataDic");
  V wrapped = V::dict();
  wrapped.set("manifestVer", 1);
  wrapped.set("data", data);
  send(MVPassthManifestTypeInternalUse, 1, static_cast<uint32_t>(handlerType),
       MVAnaPassthTool::getPassthMivoInternalUseBodyWithManifestType(
           MVPassthManifestTypeInternalUse, 1, wrapped),
       kTagPassthInternalUse);
}

// Needs a target app id as well as data; an id that is present but empty counts as missing.
void MVTolmPassthPositiveSocket::passthThirdPartyExternalUseDataDic(
    const V& data, int32_t handlerType, const std::optional<std::string>& targetAppId) {
  if (!data.isDict() || data.size() == 0 || !targetAppId || targetAppId->empty())
    return errorLackParam("passthThirdPartyExternalUseDataDic");
  send(MVPassthManifestTypeExternalUse, 1, static_cast<uint32_t>(handlerType),
       MVAnaPassthTool::getPassthThirdPartyExternalUseBodyWithManifestType(
           MVPassthManifestTypeExternalUse, 1, targetAppId, data),
       kTagPassthExternalUse);
}

void MVTolmPassthPositiveSocket::passthIndenpentBarrageSwch(bool swch, int32_t handlerType) {
  send(MVPassthManifestTypeBarrageSetting, 1, static_cast<uint32_t>(handlerType),
       MVAnaPassthTool::getPassthIndependentSwchWithManifestType(MVPassthManifestTypeBarrageSetting,
                                                                 1, swch),
       kTagPassthBarrage);
}

// The uuId is passed on here whatever wrongPassth says, together with this device's MAC address.
void MVTolmPassthPositiveSocket::passthUserInfoJobNum(
    const std::optional<std::string>& jobNum, const std::optional<std::string>& department) {
  send(MVPassthManifestTypeUserInfo, 1, 2,
       MVAnaPassthTool::getPassthUserInfoWithManifestType(MVPassthManifestTypeUserInfo, 1, uuId,
                                                          NXCastFoundationTool::getMacAddress(),
                                                          jobNum, department),
       kTagPassthUserInfo);
}

// The devices value is passed on without the emptiness check that the data methods make.
void MVTolmPassthPositiveSocket::passthOfficeRemoteDeviceAry(const V& devices, int64_t msgType) {
  send(MVPassthManifestTypeOfficeServiceInfo, 1, 2,
       MVAnaPassthTool::getPassthOfficeServiceInfoWithManifestType(
           MVPassthManifestTypeOfficeServiceInfo, 1, devices, msgType),
       kTagPassthOfficeDevices);
}

void MVTolmPassthPositiveSocket::passthGetOfficeRemoteDeviceList() {
  send(MVPassthManifestTypeOfficeRemoteDeviceList, 1, 2,
       MVAnaPassthTool::getPassthOfficeRemoteDeviceListWithManifestType(
           MVPassthManifestTypeOfficeRemoteDeviceList, 1, std::nullopt),
       kTagPassthRemoteDeviceList);
}

// Sends this device's own IP address in the body.
void MVTolmPassthPositiveSocket::passthEventReverseControl() {
  send(MVPassthManifestTypeEventReverseControl, 1, 2,
       MVAnaPassthTool::getPassthEventReverseControlWithManifestType(
           MVPassthManifestTypeEventReverseControl, 1, NXCastFoundationTool::getDeviceIPAddress()),
       kTagPassthReverseControl);
}

// The base class handles the item first and its result is returned unchanged. The delegate call
// depends on the tag alone, and it is what completes the connection in MVTolmPassthConnection.
bool MVTolmPassthPositiveSocket::parseSingleData(const MVWriteSingleData& item) {
  const bool passed = MVTolmBaseSocket::parseSingleData(item);
  if (waitReplyTag() == kTagPassthConnect && passthDelegate)
    passthDelegate->tolmPassthPositiveSocketConnectReply(*this);
  return passed;
}

// Hands itself to the data tool, whose results come back through the analysisPassth methods below.
MVTolmPassthReverseSocket::MVTolmPassthReverseSocket(dispatch::Queue* queue)
    : MVTolmBaseSocket(queue), passthDataTool_(this) {}

// Asks the box to use this socket for its own requests. The body is empty, and the reply is
// recognised by kTagPassthReverse.
void MVTolmPassthReverseSocket::tolmPassthReverse() {
  std::string text =
      "POST /passth-reverse HTTP/1.1\r\n" + getHeadBasicKeyValue() + "Content-Length: 0\r\n\r\n";
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(textBytes(text), kTagPassthReverse));
}

// The tag tells the two directions apart: kTagPassthReverse marks the reply to our request, and 0
// means that no reply is awaited, so the item is a request from the box.
bool MVTolmPassthReverseSocket::parseSingleData(const MVWriteSingleData& item) {
  const bool passed = MVTolmBaseSocket::parseSingleData(item);
  if (waitReplyTag() == kTagPassthReverse) {
    if (passthDelegate) passthDelegate->tolmPassthReverseSocketReverseReply(*this);
  } else if (waitReplyTag() == 0) {
    std::string head = headOf(item).value_or("");
    if (head.find("POST /tolm-streaming") != std::string::npos) {
      auto body = MVAnalysis::getBodyObjInHttpCompletePackage(item.data);
      // A body that does not parse, or one without a text under "data", is skipped, but the box
      // still gets its reply.
      const V* data = body ? body->find("data") : nullptr;
      MIV_INFO("passthrough message from the box");
      if (data && data->string()) passthDataTool_.analysisPassthData(*data->string());
    }
    // Requests from the box are answered whatever their path, and only after the message has been
    // analysed.
    tolmCommandReply();
  }
  return passed;
}

// From here to analysisPassthEventReverseControlBodyDic, results of the data tool go on to
// controlDelegate with this socket added. Without a delegate they are dropped.
void MVTolmPassthReverseSocket::analysisPassthHarassInfo(int64_t st, int64_t std) {
  if (controlDelegate) controlDelegate->tolmPassthReverseSocketHarassInfo(*this, st, std);
}
void MVTolmPassthReverseSocket::analysisPassthResponseError(const LinkError& e) {
  if (controlDelegate) controlDelegate->tolmPassthReverseSocketResponseError(*this, e);
}
void MVTolmPassthReverseSocket::analysisPassthReceivedDataError(const LinkError& e) {
  if (controlDelegate) controlDelegate->tolmPassthReverseSocketReceivedDataError(*this, e);
}
void MVTolmPassthReverseSocket::analysisPassthInteralData(const V& data, int32_t handler) {
  if (controlDelegate) controlDelegate->tolmPassthReverseSocketInternalData(*this, data, handler);
}
void MVTolmPassthReverseSocket::analysisPassthExternalData(const V& data, int32_t handler) {
  if (controlDelegate) controlDelegate->tolmPassthReverseSocketExternalData(*this, data, handler);
}
void MVTolmPassthReverseSocket::analysisPassthOfficeDeviceCastStateSync(const V& data) {
  if (controlDelegate)
    controlDelegate->tolmPassthReverseSocketOfficeRemoteDeviceCastStateSync(*this, data);
}
void MVTolmPassthReverseSocket::analysisPassthOfficeRemoteDeviceList(const V& data) {
  if (controlDelegate)
    controlDelegate->tolmPassthReverseSocketOfficeRemoteDeviceCastList(*this, data);
}
void MVTolmPassthReverseSocket::analysisPassthConnectBodyDic(const V& body) {
  if (controlDelegate) controlDelegate->tolmPassthReverseSocketConnectBodyDic(*this, body);
}
void MVTolmPassthReverseSocket::analysisPassthEventReverseControlBodyDic(const V& body) {
  if (controlDelegate)
    controlDelegate->tolmPassthReverseSocketEventReverseControlBodyDic(*this, body);
}

// Same exchange as tolmPassthReverse, but for playback events and under its own path and tag.
void MVTolmReverseSocket::tolmReverse() {
  std::string text =
      "POST /tolm-reverse HTTP/1.1\r\n" + getHeadBasicKeyValue() + "Content-Length: 0\r\n\r\n";
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(textBytes(text), kTagTolmReverse));
}

// The reason matters only for "stopped": with "ended" it gives 5, with anything else, including an
// empty reason, 4. States that are not listed give 0, and the comparison is case-sensitive.
uint64_t MVTolmReverseSocket::playStateOf(const std::string& state, const std::string& reason) {
  if (state == "loading") return 1;
  if (state == "playing") return 2;
  if (state == "paused") return 3;
  if (state == "stopped") return reason == "ended" ? 5 : 4;
  return 0;
}

// Works like the passthrough reverse socket, but the body is parsed up front because both branches
// use it. A reply without a readable body reaches the delegate as a default Value.
bool MVTolmReverseSocket::parseSingleData(const MVWriteSingleData& item) {
  const bool passed = MVTolmBaseSocket::parseSingleData(item);
  auto body = MVAnalysis::getBodyObjInHttpCompletePackage(item.data);
  if (waitReplyTag() == kTagTolmReverse) {
    if (reverseDelegate) reverseDelegate->tolmReverseSocketReverseReply(*this, body.value_or(V()));
  } else if (waitReplyTag() == 0) {
    std::string head = headOf(item).value_or("");
    if (head.find("POST /tolm-event") != std::string::npos) {
      const V* state = body ? body->find("state") : nullptr;
      const V* reason = body ? body->find("reason") : nullptr;
      // A missing state or reason is read as an empty string, so an event without a state is still
      // reported, as 0.
      uint64_t play = playStateOf(state ? state->text() : "", reason ? reason->text() : "");
      if (controlDelegate) controlDelegate->tolmReverseSocketPlayState(*this, play);
    }
    tolmCommandReply();
  }
  return passed;
}

// Both sockets share the queue and hold plain pointers back to this object, so it must stay at one
// address while they live. The casts choose which of its two socket interfaces the connection
// callbacks go through.
MVTolmPassthConnection::MVTolmPassthConnection(std::shared_ptr<MVInnerTolmDeviceModel> device,
                                               MVTolmPassthConnectionDelegate* delegate,
                                               dispatch::Queue* queue)
    : deviceModel(std::move(device)), delegate(delegate), positive_(queue), reverse_(queue) {
  positive_.connectionDelegate = static_cast<MVTolmPassthPositiveSocketDelegate*>(this);
  positive_.passthDelegate = this;
  reverse_.connectionDelegate = static_cast<MVTolmPassthReverseSocketDelegate*>(this);
  reverse_.passthDelegate = this;
}

// The connection delegates are cleared before closing, so that a disconnect callback cannot reach
// this object, or the outer delegate through it, during destruction.
MVTolmPassthConnection::~MVTolmPassthConnection() {
  positive_.connectionDelegate = nullptr;
  reverse_.connectionDelegate = nullptr;
  disConnect();
}

// For errors found before any socket is opened: logs and tells the delegate, with nothing to
// close.
void MVTolmPassthConnection::reportError(const LinkError& error) {
  MIV_ERROR(error.errorInfo);
  if (delegate) delegate->tolmPassthConnectionOnError(*this, error);
}

void MVTolmPassthConnection::connect() { connectWithInnerTolmDeviceModel(deviceModel); }

// Checks the device before storing it, so a refused one leaves the former deviceModel in place. A
// device with only an sdkModel is stored, but no socket is opened and no error is reported.
void MVTolmPassthConnection::connectWithInnerTolmDeviceModel(
    std::shared_ptr<MVInnerTolmDeviceModel> device) {
  if (!device) return reportError(connectionError(-2100, "deviceModel is nil!"));
  if (!device->apkModel && !device->sdkModel)
    return reportError(connectionError(-2100, "tolm service is nil!"));
  deviceModel = std::move(device);
  if (!deviceModel->apkModel) return;
  if (isConnected()) disConnect();
  // Both sockets need the session id before the first connects, because the reverse one is later
  // opened from a callback that does not set it.
  positive_.sessionId = sessionId;
  reverse_.sessionId = sessionId;
  positive_.connectToServerWithIp(deviceModel->ipAddress.value_or(""),
                                  deviceModel->apkModel->tolmport);
}

// Tests each socket separately, so a pair that is only half open is closed too.
void MVTolmPassthConnection::disConnect() {
  if (positive_.isConnect()) positive_.disconnectSocket();
  if (reverse_.isConnect()) reverse_.disconnectSocket();
}

// True as soon as both sockets are up, which is earlier than the delegate's connect notice: that
// waits for the reply to passthConnect.
bool MVTolmPassthConnection::isConnected() const {
  return positive_.isConnect() && reverse_.isConnect();
}

void MVTolmPassthConnection::tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket& socket,
                                                                const std::string&, uint16_t) {
  socket.tolmSetup();
}

// Runs once for each socket and tells them apart by address. The positive socket's turn opens the
// reverse one to the same IP and port; the reverse socket's turn requests the reverse channel.
void MVTolmPassthConnection::tolmBaseSocketVerifySecondReply(MVTolmBaseSocket& socket) {
  if (&socket == &positive_)
    reverse_.connectToServerWithIp(positive_.ipAddress(), positive_.port());
  else if (&socket == &reverse_)
    reverse_.tolmPassthReverse();
}

// The box has accepted the reverse channel, so the connect message can now go out on the positive
// socket.
void MVTolmPassthConnection::tolmPassthReverseSocketReverseReply(MVTolmPassthReverseSocket&) {
  positive_.passthConnect();
}

void MVTolmPassthConnection::tolmPassthPositiveSocketConnectReply(MVTolmPassthPositiveSocket&) {
  if (delegate) delegate->tolmPassthConnectionDidConnectToDevice(*this, deviceModel);
}

// An error on either socket closes both. The delegate is told first and disConnect then still uses
// this object, so the delegate must not destroy the connection inside the callback.
void MVTolmPassthConnection::tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError& error) {
  if (delegate) delegate->tolmPassthConnectionOnError(*this, error);
  disConnect();
}

// Only the reverse socket's closing is passed on, so that losing both sockets does not produce two
// notices.
void MVTolmPassthConnection::tolmBaseSocketDisconnect(MVTolmBaseSocket& socket) {
  if (&socket == &reverse_ && delegate)
    delegate->tolmPassthConnectionDisConnectToDevice(*this, deviceModel);
}

}  // namespace casting
