/*
 * Builds, frames and reads passthrough messages, and decodes binary touch packets. For sending, a
 * builder turns its arguments into JSON text, and getCompletePackageWithHead puts bracket markers
 * around the head and the body. For receiving, analysisPassthData undoes the framing, parses both
 * parts and chooses a handler by the head's manifestType, and the result goes to the delegate. A
 * builder that fails logs and returns an empty optional, while a failure in reading reaches the
 * delegate through receivedError. Delegate calls are direct, so they run on the caller's thread
 * before analysisPassthData returns.
 */
#include "casting/link/passth_tool.h"

#include <cctype>
#include <cstring>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"

namespace casting {

namespace {

using V = defaults::Value;
using Text = MVAnaPassthTool::Text;

// Both markers are six characters long, and bracketedSections relies on that with its literal 6.
// Change the markers and those offsets together.
constexpr const char* kOpen = "L[[[[[";
constexpr const char* kClose = "]]]]]L";

// The two tests differ on an empty string: given() accepts it, so the key is written with an empty
// value, while filled() treats it like a missing one.
bool given(const Text& t) { return t.has_value(); }
bool filled(const Text& t) { return t && !t->empty(); }

// Guards each typed body builder against being called with another message's type, which would
// pair a head of one kind with a body of another. On a mismatch the builder returns nothing.
bool ownType(int32_t type, int32_t own, const char* name) {
  if (type == own) return true;
  MIV_ERROR(std::string("manifestType is not ") + name);
  return false;
}

V bodyWithVersion(int64_t manifestVer) {
  V body = V::dict();
  body.set("manifestVer", manifestVer);
  return body;
}

bool iequal(char a, char b) {
  // tolower is undefined for negative values other than EOF, and plain char may be signed, so
  // bytes of 0x80 and above have to pass through unsigned char.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

size_t ifind(const std::string& s, const char* word, size_t from) {
  size_t n = std::strlen(word);
  // Written as i + n <= size rather than i <= size - n, because the unsigned subtraction would
  // wrap around when the text is shorter than the word.
  for (size_t i = from; i + n <= s.size(); ++i) {
    size_t k = 0;
    while (k < n && iequal(s[i + k], word[k])) ++k;
    if (k == n) return i;
  }
  return std::string::npos;
}

// The captures of every non-overlapping "L[[[[[(.*?)]]]]]L", matched without
// regard to case and with the capture spanning line ends.
std::vector<std::string> bracketedSections(const std::string& text) {
  // For "L[[[[[a]]]]]LL[[[[[b]]]]]L" the first opening is at 0 and its closing at 7, which gives
  // "a". The search goes on at 13, finds the closing at 20 and gives "b".
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t open = ifind(text, kOpen, at);
    if (open == std::string::npos) break;
    size_t close = ifind(text, kClose, open + 6);
    // An opening without a closing ends the search and keeps the sections found so far. The caller
    // notices the loss by counting them.
    if (close == std::string::npos) break;
    out.push_back(text.substr(open + 6, close - open - 6));
    at = close + 6;
  }
  return out;
}

std::optional<V> jsonOf(const std::string& text) {
  return parseJsonValue(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Accepts the null pointer that a lookup gives for a missing key. A missing key, a value that is
// not a string and an empty string all give the same empty result, so callers need one check.
Text nonEmptyText(const V* v) {
  if (v && v->string() && !v->string()->empty()) return *v->string();
  return std::nullopt;
}

}  // namespace

Text MVAnaPassthTool::getJsonStringWithBodyDict(const V& dictionary) {
  auto text = toJsonText(dictionary, true);
  if (!text) MIV_ERROR("Json serialization error,errorCode:-5005");
  return text;
}

Text MVAnaPassthTool::getPassthHeadWithManifestType(int32_t manifestType, int64_t manifestVer,
                                                    uint32_t handlerType, const Text& sessionId) {
  V head = V::dict();
  head.set("ver", 1);
  // "id" is fetched here for the head, while "sessionID" further down is the caller's own value
  // and is left out when not given.
  head.set("id", NXCastFoundationTool::getSessionID());
  head.set("manifestType", manifestType);
  head.set("manifestVer", manifestVer);
  // Widening from unsigned keeps large values positive: 4294967295 is written as that number and
  // not as -1.
  head.set("handler", static_cast<int64_t>(handlerType));
  head.set("subscribe", 0);
  if (sessionId) head.set("sessionID", *sessionId);
  head.set("cuid", NXCastFoundationTool::getCU());
  return getJsonStringWithBodyDict(head);
}

Text MVAnaPassthTool::getPassthErrorCodeWithManifestType(int32_t type, int64_t errorCode,
                                                         const Text& error, int64_t manifestVer) {
  if (!ownType(type, MVPassthManifestTypeError, "MVPassthManifestTypeError")) return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  body.set("errorCode", errorCode);
  if (given(error)) body.set("error", *error);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthPlayInfoBodyWithManifestType(
    int32_t type, const V& headerInfo, int64_t manifestVer, const Text& uri,
    const std::optional<MVPlayerAesModel>& aes, int64_t loopMode, const Text& monitor) {
  if (!ownType(type, MVPassthManifestTypePlayerInfo, "MVPassthManifestTypePlayerInfo"))
    return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  if (given(uri)) body.set("uri", *uri);
  // An empty object, or a value that is not an object, leaves the key out instead of sending an
  // empty header.
  if (headerInfo.isDict() && headerInfo.size() > 0) body.set("header", headerInfo);
  // Each of the three parts is optional. When none is set the object stays empty and "aes" is left
  // out altogether. The field called model is written under the key "mode".
  if (aes) {
    V a = V::dict();
    if (aes->model) a.set("mode", *aes->model);
    if (aes->key) a.set("key", *aes->key);
    if (aes->iv) a.set("iv", *aes->iv);
    if (a.size() > 0) body.set("aes", a);
  }
  body.set("loopMode", loopMode);
  if (given(monitor)) body.set("monitor", *monitor);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthMediaAssetBodyWithManifestType(int32_t type, int64_t manifestVer,
                                                              const Text& uri, const Text& sourceId,
                                                              int64_t mediaType, const Text& name,
                                                              const Text& director,
                                                              const Text& actor) {
  if (!ownType(type, MVPassthManifestTypeMediaAsset, "MVPassthManifestTypeMediaAsset"))
    return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  if (given(uri)) body.set("uri", *uri);
  if (given(sourceId)) body.set("id", *sourceId);
  body.set("mediaType", mediaType);
  if (given(name)) body.set("name", *name);
  if (given(director)) body.set("director", *director);
  if (given(actor)) body.set("actor", *actor);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthHarassBodyWithManifestType(int32_t type, int64_t manifestVer,
                                                          int64_t st, int64_t std) {
  if (!ownType(type, MVPassthManifestTypeHarass, "MVPassthManifestTypeHarass")) return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  body.set("st", st);
  body.set("std", std);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthConnectBodyWithManifestType(int32_t type, int64_t manifestVer,
                                                           const Text& sm) {
  if (!ownType(type, MVPassthManifestTypeConnect, "MVPassthManifestTypeConnect")) return std::nullopt;
  // A connect body without this value is not built at all, unlike the optional texts of other
  // messages, which are just left out.
  if (!filled(sm)) {
    MIV_ERROR("sm is nil");
    return std::nullopt;
  }
  V body = bodyWithVersion(manifestVer);
  body.set("sm", *sm);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthIndependentSwchWithManifestType(int32_t type, int64_t manifestVer,
                                                               bool swch) {
  if (!ownType(type, MVPassthManifestTypeBarrageSetting, "MVPassthManifestTypeBarrageSetting"))
    return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  body.set("swch", swch);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthUserInfoWithManifestType(int32_t type, int64_t manifestVer,
                                                        const Text& uri, const Text& mac,
                                                        const Text& jobNum, const Text& department) {
  if (!ownType(type, MVPassthManifestTypeUserInfo, "MVPassthManifestTypeUserInfo")) return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  if (filled(uri)) body.set("uri", *uri);
  if (filled(mac)) body.set("mac", *mac);
  // Always written; if the system version is unknown the value is just "macOS-".
  body.set("deviceType", "macOS-" + NXCastFoundationTool::getSystemVersion().value_or(""));
  // Both texts are escaped before they enter the JSON. An empty text is still written, whereas an
  // empty uri or mac above is dropped.
  if (given(jobNum)) body.set("jobNumber", MVNSStringFactory::escapeContainChineseString(*jobNum));
  if (given(department))
    body.set("department", MVNSStringFactory::escapeContainChineseString(*department));
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthOfficeServiceInfoWithManifestType(int32_t type, int64_t manifestVer,
                                                                 const V& serviceInfo,
                                                                 int64_t msgType) {
  if (!ownType(type, MVPassthManifestTypeOfficeServiceInfo, "MVPassthManifestTypeOfficeServiceInfo"))
    return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  // Only a non-empty array is written, but msgType always goes out, so an empty list still makes a
  // valid body.
  if (serviceInfo.isArray() && serviceInfo.size() > 0) body.set("serviceInfos", serviceInfo);
  body.set("msgType", msgType);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthOfficeRemoteDeviceListWithManifestType(int32_t type,
                                                                      int64_t manifestVer,
                                                                      const Text& ip) {
  if (!ownType(type, MVPassthManifestTypeOfficeRemoteDeviceList,
               "MVPassthManifestTypeOfficeRemoteDeviceList"))
    return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  if (filled(ip)) body.set("ip", *ip);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthEventReverseControlWithManifestType(int32_t type,
                                                                   int64_t manifestVer,
                                                                   const Text& ip) {
  if (!ownType(type, MVPassthManifestTypeEventReverseControl,
               "MVPassthManifestTypeEventReverseControl"))
    return std::nullopt;
  V body = bodyWithVersion(manifestVer);
  if (filled(ip)) body.set("ip", *ip);
  body.set("touchEventType", 1);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthMivoInternalUseBodyWithManifestType(int32_t type,
                                                                   int64_t manifestVer,
                                                                   const V& data) {
  if (!ownType(type, MVPassthManifestTypeInternalUse, "MVPassthManifestTypeInternalUse"))
    return std::nullopt;
  // The payload is turned into JSON text first and stored below as a string, so it is encoded
  // twice: {"a":1} ends up as "data":"{\"a\":1}". The reading side has to parse the body and then
  // the string in it.
  Text text = data.isDict() && data.size() > 0 ? getJsonStringWithBodyDict(data) : std::nullopt;
  if (!filled(text)) {
    MIV_ERROR("data is nil");
    return std::nullopt;
  }
  V body = bodyWithVersion(manifestVer);
  body.set("data", *text);
  return getJsonStringWithBodyDict(body);
}

Text MVAnaPassthTool::getPassthThirdPartyExternalUseBodyWithManifestType(int32_t type,
                                                                         int64_t manifestVer,
                                                                         const Text& appID,
                                                                         const V& data) {
  if (!ownType(type, MVPassthManifestTypeExternalUse, "MVPassthManifestTypeExternalUse"))
    return std::nullopt;
  // The app id is checked before the payload, so when both are missing only the app id is logged.
  if (!filled(appID)) {
    MIV_ERROR("appid is nil");
    return std::nullopt;
  }
  Text text = data.isDict() && data.size() > 0 ? getJsonStringWithBodyDict(data) : std::nullopt;
  if (!filled(text)) {
    MIV_ERROR("data is nil");
    return std::nullopt;
  }
  V body = bodyWithVersion(manifestVer);
  body.set("appID", *appID);
  body.set("data", *text);
  return getJsonStringWithBodyDict(body);
}

std::string MVAnaPassthTool::getCompletePackageWithHead(const std::string& head,
                                                        const std::string& body) {
  // The order matters, since analysisPassthData takes the first section as the head and the last
  // as the body.
  return std::string(kOpen) + head + kClose + kOpen + body + kClose;
}

std::optional<std::vector<MVTolmTouch>> MVAnaPassthTool::analysisTouchWithCompleteData(
    const std::vector<uint8_t>& packet) {
  // An empty optional means that this is no touch packet, because the two leading 0x7F bytes are
  // absent. An empty list means that it is one but holds no record that can be read. The size test
  // comes first so that short input is not read past its end.
  if (packet.size() < 2 || packet[0] != 0x7F || packet[1] != 0x7F) return std::nullopt;
  std::vector<MVTolmTouch> touches;
  if (packet.size() < 4) return touches;
  auto recordType = static_cast<int8_t>(packet[2]);
  auto length = static_cast<int8_t>(packet[3]);
  // Each record starts with two 4-byte floats. Type 0 adds three single bytes (11), type 1 adds
  // one byte (9) and type 2 adds another float (12). These sizes must match the offsets read in
  // the loop.
  int size = recordType == 0 ? 11 : recordType == 1 ? 9 : recordType == 2 ? 12 : 0;
  // A record type without a size has no records this kit can read.
  if (size == 0) return touches;
  // Bytes beyond a whole number of records are ignored: a length of 25 with 11-byte records gives
  // 2. The length byte is signed, so it can announce at most 127 bytes, and a negative one ends in
  // the empty list below.
  int count = length / size;
  MIV_INFO(formatText("-----flag:%d count:%d", recordType, count));
  if (count <= 0) return touches;
  // The announced length may exceed what has arrived, so the count is also limited by the bytes
  // present. A 20-byte packet has 16 after its header, room for one 11-byte record even if two
  // were announced. Without this limit the loop would read past the end.
  int available = static_cast<int>((packet.size() - 4) / static_cast<size_t>(size));
  count = std::min(count, available);
  // Copied with memcpy because records are not aligned to 4 bytes; the second 11-byte record
  // starts at offset 15. The bytes are taken in the machine's own order.
  auto f32 = [&](size_t at) {
    float f;
    std::memcpy(&f, packet.data() + at, 4);
    return f;
  };
  for (int i = 0; i < count; ++i) {
    size_t at = 4 + static_cast<size_t>(i) * static_cast<size_t>(size);
    MVTolmTouch t;
    t.type = recordType;
    t.x = f32(at);
    t.y = f32(at + 4);
    if (recordType == MVTolmTouchTypeBase) {
      MIV_INFO("-----MVTolmTouchTypeBase");
      t.actionType = static_cast<int8_t>(packet[at + 8]);
      t.activePointerId = static_cast<int8_t>(packet[at + 9]);
      t.pointerId = static_cast<int8_t>(packet[at + 10]);
    } else if (recordType == MVTolmTouchTypeEvent) {
      MIV_INFO("-----MVTolmTouchTypeEvent");
      t.eventType = static_cast<int8_t>(packet[at + 8]);
    } else {
      MIV_INFO("-----MVTolmTouchTypeZoom");
      t.zoomScale = f32(at + 8);
    }
    touches.push_back(t);
  }
  return touches;
}

void MVAnaPassthTool::analysisPassthData(const Text& text) {
  // Missing or empty text is ignored without an error, whereas text that is present but malformed
  // is reported to the delegate.
  if (!filled(text)) return;
  auto sections = bracketedSections(*text);
  // Exactly two sections are required. With one there is no body, and with three or more it would
  // be unclear which ones belong together.
  if (sections.size() != 2) return errorAnalysisException("section count");
  std::string headText;
  // Backslashes are removed from the head only, so {\"ver\":1} is read as {"ver":1}. The body must
  // keep its own, because "data" may be a string of escaped JSON that would fall apart without
  // them.
  for (char c : sections.front())
    if (c != '\\') headText.push_back(c);
  auto head = jsonOf(headText);
  if (!head) return errorAnalysisException("head");
  auto body = jsonOf(sections.back());
  if (!body) return errorAnalysisException("body");
  // A head or body that is no object has none of the keys read below.
  const V* typeValue = head->find("manifestType");
  // A missing type counts as 0 and goes through the same switch as a type that was sent. A type
  // without a case ends in errorNotSupporType.
  int64_t type = typeValue ? typeValue->intValue() : 0;
  switch (type) {
    case MVPassthManifestTypeError:
      return responsePassthErrorHeadDic(*head, *body);
    case MVPassthManifestTypeHarass:
      return responsePassthHarassInfoHeadDic(*head, *body);
    case MVPassthManifestTypeConnect:
      if (delegate) delegate->analysisPassthConnectBodyDic(*body);
      return;
    case MVPassthManifestTypeOfficeDeviceCastState:
      if (delegate) {
        const V* data = body->find("data");
        // The delegate is called even when "data" is missing and then gets a default value, so no
        // error is raised here, unlike for the internal and external messages.
        delegate->analysisPassthOfficeDeviceCastStateSync(data ? *data : V());
      }
      return;
    case MVPassthManifestTypeOfficeRemoteDeviceList:
      if (delegate) {
        const V* data = body->find("data");
        delegate->analysisPassthOfficeRemoteDeviceList(data ? *data : V());
      }
      return;
    case MVPassthManifestTypeEventReverseControl:
      if (delegate) delegate->analysisPassthEventReverseControlBodyDic(*body);
      return;
    case MVPassthManifestTypeInternalUse:
      return responsePassthMivoInternalUseHeadDic(*head, *body);
    case MVPassthManifestTypeExternalUse:
      return responsePassthExternalUseHeadDic(*head, *body);
    default:
      return errorNotSupporType(type);
  }
}

// Missing numbers are passed on as 0 and are not treated as an error.
void MVAnaPassthTool::responsePassthHarassInfoHeadDic(const V&, const V& body) {
  const V* st = body.find("st");
  const V* sd = body.find("std");
  if (delegate) delegate->analysisPassthHarassInfo(st ? st->intValue() : 0, sd ? sd->intValue() : 0);
}

void MVAnaPassthTool::responsePassthErrorHeadDic(const V&, const V& body) {
  const V* codeValue = body.find("errorCode");
  int64_t errorCode = codeValue ? codeValue->intValue() : 0;
  const V* errorValue = body.find("error");
  // A missing text shows up as "(null)" in the message, which keeps it distinct from an empty text
  // sent by the box.
  std::string error = errorValue ? errorValue->text() : "(null)";
  // Maps the box's codes 1 to 4 to -5017 to -5020, so 3 becomes -5019. Any other code, 0 for a
  // missing one included, becomes the general -5016; the original number stays readable in the
  // error text.
  int64_t code = errorCode >= 1 && errorCode <= 4 ? -5016 - errorCode : -5016;
  // The box's text goes in whole, NUL and "%" included.
  LinkError e = passthError(
      code, "receiver response errorCode:" + std::to_string(errorCode) + " error:" + error + " ");
  MIV_ERROR(e.errorInfo);
  if (delegate) delegate->analysisPassthResponseError(e);
}

void MVAnaPassthTool::responsePassthMivoInternalUseHeadDic(const V& head, const V& body) {
  const V* handler = head.find("handler");
  // "data" must be a string of JSON. An object placed there directly counts as missing and gives
  // the lack-of-parameter error, while text that does not parse gives the analysis error.
  auto data = nonEmptyText(body.find("data"));
  if (!data) return errorLackParam("data");
  auto decoded = jsonOf(*data);
  if (!decoded) return errorAnalysisException("data");
  if (delegate)
    delegate->analysisPassthInteralData(*decoded, static_cast<int32_t>(handler ? handler->intValue() : 0));
}

void MVAnaPassthTool::responsePassthExternalUseHeadDic(const V& head, const V& body) {
  const V* handler = head.find("handler");
  auto data = nonEmptyText(body.find("data"));
  auto appID = nonEmptyText(body.find("appID"));
  if (!data || !appID) return errorLackParam("data or appID");
  auto own = NXCastFoundationTool::getBundleIdentifier();
  // Compared before the payload is decoded, so data meant for another app is never parsed here.
  // The match is exact and case-sensitive, and if this app's own identifier is not available the
  // message is refused too.
  if (!own || *own != *appID) return errorAppIDError(*appID);
  auto decoded = jsonOf(*data);
  if (!decoded) return errorAnalysisException("data");
  if (delegate)
    delegate->analysisPassthExternalData(*decoded, static_cast<int32_t>(handler ? handler->intValue() : 0));
}

// The common exit for messages that could not be used. Errors reported by the box do not pass here
// but go to analysisPassthResponseError, which lets the delegate tell the two apart.
void MVAnaPassthTool::receivedError(const LinkError& error) {
  if (delegate) delegate->analysisPassthReceivedDataError(error);
}

void MVAnaPassthTool::errorNotSupporType(int64_t type) {
  LinkError e = passthError(-5007, "data handle not support type");
  // The cast is needed because int64_t is not long long on every platform, and the argument has to
  // match %lld exactly.
  MIV_ERROR(formatText("type:%lld,%s,", static_cast<long long>(type), e.errorInfo.c_str()));
  receivedError(e);
}

// The argument says which part failed and goes only to the log. The delegate gets the same -5008
// whether the section count, the head, the body or the inner data was at fault.
void MVAnaPassthTool::errorAnalysisException(const std::string& what) {
  LinkError e = passthError(-5008, "data handle error analysis exception");
  MIV_ERROR(what + "," + e.errorInfo);
  receivedError(e);
}

void MVAnaPassthTool::errorLackParam(const std::string& what) {
  LinkError e = passthError(-5009, "data handle error lack param");
  MIV_ERROR(what + "," + e.errorInfo);
  receivedError(e);
}

// The foreign id is written to the log but not into the error, so the delegate learns only that
// the ids did not match.
void MVAnaPassthTool::errorAppIDError(const std::string& appId) {
  LinkError e = passthError(-5010, "data handle error appid error");
  MIV_ERROR("appId:" + appId + "," + e.errorInfo);
  receivedError(e);
}

}  // namespace casting
