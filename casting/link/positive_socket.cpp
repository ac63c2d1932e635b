/*
 * Writes each request as an HTTP or RTSP style head with an optional property list body, queues it
 * under a tag, and turns the reply to that tag into a delegate call. The request methods supply
 * the request line, body and tag, and request() assembles them. Some state links requests: the
 * media type of a play is repeated in the stop, and one session id is used in the URLs of all
 * SETUP and TEARDOWN requests. The functions at the end check a device and spread its versions for
 * the connections that own such a socket.
 */
#include "casting/link/positive_socket.h"

#include <cstdlib>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/usage_reporter.h"

namespace casting {

namespace {
using V = defaults::Value;

// The list form that SETUP and TEARDOWN bodies use for one stream: streams(97) gives an array
// holding the single dictionary {"type": 97}.
V streams(int type) { return V(V::Array{V(V::Dict{{"type", V(type)}})}); }

// A reply body as a log line shows it.
std::string describe(const V& body) { return toJsonText(body, false).value_or(""); }
}  // namespace

std::string MVTolmProgressInfo::debugDescription() const {
  return formatText("{currentTime = %lld; duration = %lld}", static_cast<long long>(currentTime),
                    static_cast<long long>(duration));
}

std::string MVTolmProgressInfo::description() const {
  return formatText("<MVTolmProgressInfo: %p, %s>", static_cast<const void*>(this),
                    debugDescription().c_str());
}

std::string MVTolmPositiveSocket::mediaTypeWord(uint64_t mediaType) {
  switch (mediaType) {
    case 1:
    case 5:
      return "music";
    case 2:
      return "image/url";
    case 3:
      return "image";
    default:
      return "video";
  }
}

// requestLine must end with its own CRLF: the basic header lines are appended straight after it,
// and the log line cuts off its last two characters.
void MVTolmPositiveSocket::request(const std::string& requestLine, const std::optional<V>& body,
                                   int64_t tag, bool logHead) {
  std::string head = requestLine + getHeadBasicKeyValue();
  Bytes payload;
  if (body) {
    // A body that cannot be written goes out empty; the error is reported.
    payload = dataWithPropertyList(body).value_or(Bytes{});
    head += "Content-Type: application/plist+xml\r\n";
  }
  // The length counts the bytes of the finished payload, so the body has to be written first. A
  // request without a body still sends a length of 0, and the blank line ends the head.
  head += formatText("Content-Length: %zu\r\n\r\n", payload.size());
  Bytes data(head.begin(), head.end());
  data.insert(data.end(), payload.begin(), payload.end());
  MIV_INFO(formatText("%s tag:%lld", requestLine.substr(0, requestLine.size() - 2).c_str(),
                      static_cast<long long>(tag)) +
           (logHead ? " head:" + head : std::string()));
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(std::move(data), tag));
}

void MVTolmPositiveSocket::ensureSid() {
  // Made once and then kept, so a TEARDOWN names the same session as the SETUP before it.
  if (sid.empty()) sid = NXCastFoundationTool::getSessionID();
}

void MVTolmPositiveSocket::tolmPlayerInfo() {
  request("GET /tolm-player-info HTTP/1.1\r\n", std::nullopt, kTagPlayerInfo);
}

void MVTolmPositiveSocket::tolmPlays(const std::vector<MVTolmPlayerItem>& items, uint64_t type) {
  // Remembered for tolmStop(), which has to name the media type again.
  mediaType = type;
  V list = V::newArray();
  for (auto& item : items) {
    V d = V::dict();
    // Both image types go without a start position. An audio item (type 1) starting at 30 becomes
    // {"start-position": 30, "uuid": ..., "content-location": ...} under the media type "music".
    if (type != 2 && type != 3) d.set("start-position", item.startPosition);
    d.set("uuid", uuid);
    if (type == 3) {
      // Image bytes travel inside the body instead of an address. When they are missing or empty,
      // "data" is left out, while "type" and "asset-key" are still sent, the key then being
      // computed from zero bytes.
      if (item.mediaData && !item.mediaData->empty()) d.set("data", *item.mediaData);
      d.set("type", item.mediaFormatType == 1 ? "png" : "jpeg");
      d.set("asset-key",
            NXCastFoundationTool::stringToMD5WithData(item.mediaData.value_or(Bytes{})));
    } else if (item.mediaURLString) {
      d.set("content-location", *item.mediaURLString);
    }
    list.array()->push_back(std::move(d));
  }
  V body = V::dict();
  body.set("media-type", mediaTypeWord(type));
  body.set("items", std::move(list));
  request("POST /tolm-play HTTP/1.1\r\n", body, kTagPlay);
}

void MVTolmPositiveSocket::tolmPlayInfo() {
  request("GET /tolm-playinfo HTTP/1.1\r\n", std::nullopt, kTagPlayInfo);
}

void MVTolmPositiveSocket::tolmPause() {
  request("POST /tolm-Pause HTTP/1.1\r\n", V(V::Dict{{"uuid", V(uuid)}}), kTagPause);
}

void MVTolmPositiveSocket::tolmResume() {
  request("POST /tolm-resume HTTP/1.1\r\n", V(V::Dict{{"uuid", V(uuid)}}), kTagResume);
}

void MVTolmPositiveSocket::tolmStop() {
  request("POST /tolm-stop HTTP/1.1\r\n",
          V(V::Dict{{"uuid", V(uuid)}, {"media-type", V(mediaTypeWord(mediaType))}}), kTagStop,
          true);
}

void MVTolmPositiveSocket::tolmSeekToPosition(int64_t position) {
  request("POST /tolm-seekto HTTP/1.1\r\n",
          V(V::Dict{{"uuid", V(uuid)}, {"type", V("position")}, {"seek-position", V(position)}}),
          kTagSeek);
}

void MVTolmPositiveSocket::tolmAddVolume() {
  // Only the direction is sent, not an amount, so the size of a step is up to the receiver.
  // tolmChangeVolume() is the one that sends a value.
  request("POST /tolm-volume HTTP/1.1\r\n",
          V(V::Dict{{"type", V("volume")}, {"event", V("increase")}}), kTagVolumeUp);
}

void MVTolmPositiveSocket::tolmReduceVolume() {
  request("POST /tolm-volume HTTP/1.1\r\n",
          V(V::Dict{{"type", V("volume")}, {"event", V("decrease")}}), kTagVolumeDown);
}

void MVTolmPositiveSocket::tolmChangeVolume(int64_t value) {
  request("POST /tolm-set-property HTTP/1.1\r\n",
          V(V::Dict{{"prop-type", V("volume")}, {"value", V(value)}}), kTagSetProperty);
}

void MVTolmPositiveSocket::tolmSetProperty(bool backgroundPlay) {
  // The flag goes out as the number 1 or 0, not as a boolean. The tag is the same as for
  // tolmChangeVolume(), so the two replies cannot be told apart by tag.
  request("POST /tolm-set-property HTTP/1.1\r\n",
          V(V::Dict{{"prop-type", V("background-play")}, {"value", V(backgroundPlay ? 1 : 0)}}),
          kTagSetProperty);
}

void MVTolmPositiveSocket::tolmVolumeInfo() {
  request("POST /tolm-get-property HTTP/1.1\r\n", V(V::Dict{{"prop-type", V("volume")}}),
          kTagVolumeInfo);
}

void MVTolmPositiveSocket::tolmSetupRtspVideoEventPort(int64_t eventPort,
                                                       const std::string& streamTime) {
  ensureSid();
  V body = V::dict();
  body.set("event-port", eventPort);
  body.set("timing-port", 0);
  body.set("mst", 2);
  body.set("etv", 0);
  body.set("stream-time", streamTime);
  // An unset uuid leaves the key out altogether instead of sending an empty text.
  if (!uuid.empty()) body.set("uuid", uuid);
  body.set("streams", streams(97));
  request("SETUP rtsp://" + ipAddress() + "/" + sid + " RTSP/1.0\r\n", body, kTagSetupVideo);
}

void MVTolmPositiveSocket::tolmSetupRtspAudio() {
  ensureSid();
  V stream = V(V::Dict{{"type", V(96)},
                       {"play-mode", V(1)},
                       {"sample-rate", V(44100)},
                       {"sample-format", V(212)},
                       {"control-port", V(0)},
                       {"max-latency", V(3750)},
                       {"min-latency", V(3750)}});
  V body = V(V::Dict{{"ast", V(1)}, {"streams", V(V::Array{stream})}});
  // The audio stream is set up under the same session as the video, with "/audio" added to the
  // path.
  request("SETUP rtsp://" + ipAddress() + "/" + sid + "/audio RTSP/1.0\r\n", body, kTagSetupAudio);
}

void MVTolmPositiveSocket::tolmDisconnectVideo() {
  ensureSid();
  request("TEARDOWN rtsp://" + ipAddress() + "/" + sid + " RTSP/1.0\r\n",
          V(V::Dict{{"streams", streams(97)}}), kTagTeardownVideo);
}

void MVTolmPositiveSocket::tolmDisconnectAudio() {
  ensureSid();
  // Both teardowns go to the same URL, without "/audio". The stream type in the body, 96 here and
  // 97 for video, says which stream ends.
  request("TEARDOWN rtsp://" + ipAddress() + "/" + sid + " RTSP/1.0\r\n",
          V(V::Dict{{"streams", streams(96)}}), kTagTeardownAudio);
}

bool MVTolmPositiveSocket::parseSingleData(const MVWriteSingleData& item) {
  // The base class handles the item first, and its result is returned on every path: this override
  // adds callbacks but does not change the verdict.
  const bool passed = MVTolmBaseSocket::parseSingleData(item);
  int64_t tag = waitReplyTag();
  // The tags handled here form two ranges, 301 to 311 and 350 to 353. A tag such as 320 falls
  // between them and is left to the base class.
  if (tag < kTagPlayerInfo || (tag > kTagVolumeInfo && tag < kTagSetupVideo) ||
      tag > kTagTeardownAudio)
    return passed;
  // A reply whose body cannot be read becomes a default value, so the delegate is still called and
  // the handshake goes on. Delegates must expect the keys to be absent.
  V body = MVAnalysis::getBodyObjInHttpCompletePackage(item.data).value_or(V());
  switch (tag) {
    case kTagPlayerInfo:
      MIV_INFO("PlayerInfo reply");
      if (positiveDelegate) positiveDelegate->tolmPositiveSocketPlayerInfoReply(*this, body);
      break;
    case kTagPlay:
      MIV_INFO("Play reply");
      if (controlDelegate) controlDelegate->tolmPositiveSocketPlayResponse(*this);
      break;
    case kTagPlayInfo: {
      MIV_INFO("Playinfo bodyObj:" + describe(body));
      MVTolmProgressInfo info;
      // The duration is read only beside a position. A reply holding just a duration of 90 is
      // reported as 0 of 0, like an empty one.
      if (const V* position = body.find("position")) {
        info.currentTime = position->intValue();
        const V* duration = body.find("duration");
        info.duration = duration ? duration->intValue() : 0;
      }
      if (controlDelegate) controlDelegate->tolmPositiveSocketProgress(*this, info);
      break;
    }
    case kTagSetupVideo:
      MIV_INFO("SetupRtspVideo bodyObj:" + describe(body));
      if (positiveDelegate) positiveDelegate->tolmPositiveSocketSetupVideoReply(*this, body);
      break;
    case kTagSetupAudio:
      MIV_INFO("SetupRtspAudio bodyObj:" + describe(body));
      if (positiveDelegate) positiveDelegate->tolmPositiveSocketSetupAudioReply(*this, body);
      break;
    case kTagTeardownVideo:
      MIV_INFO("TolmDisconnectVideo bodyObj:" + describe(body));
      if (positiveDelegate) positiveDelegate->tolmPositiveSocketReplyDisconnectVideo(*this);
      break;
    case kTagTeardownAudio:
      MIV_INFO("TolmDisconnectAudio bodyObj:" + describe(body));
      if (positiveDelegate) positiveDelegate->tolmPositiveSocketReplyDisconnectAudio(*this);
      break;
    // Pause, resume, stop, seek, volume and property replies end here: their tags are in range,
    // but they have no callback.
    default:
      break;
  }
  return passed;
}

MediaConnectCheck checkMediaDevice(const std::shared_ptr<MVInnerTolmDeviceModel>& device) {
  if (!device) return {connectionError(-2100, "deviceModel is nil!"), false};
  if (!device->apkModel && !device->sdkModel)
    return {connectionError(-2100, "tolm service is nil!"), false};
  // An app-service record is enough by itself; the SDK version is not looked at when both records
  // exist.
  if (device->apkModel) return {std::nullopt, true};
  const std::string version = device->sdkModel->version.value_or("");
  // strtod reads the leading number only: "2.9.5" counts as 2.9 and is refused, "3.1.2" as 3.1 and
  // "10.0" as 10. A missing version reads as 0 and is refused as older. From 3.0 on, the result
  // has neither an error nor the go-ahead.
  if (std::strtod(version.c_str(), nullptr) >= 3.0) return {};
  return {connectionError(-2101, "TV device is lower, please update!"), false, true};
}

void reportOlderDeviceConnect(std::chrono::steady_clock::time_point started) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The time is in seconds with three decimals, so one and a half seconds is sent as "1.500".
  REVorUreva::shareInstance().reportConnWithSn("1", formatText("%.3f", seconds), "0", "2101");
}

void applyPlayerVersions(const defaults::Value& reply, MVInnerTolmDeviceModel* device,
                         std::initializer_list<MVTolmBaseSocket*> sockets) {
  // Ties a reply key to the record's text field and the socket's number field through member
  // pointers, so a further version needs just one more row in the table.
  struct Version {
    const char* key;
    Text MVInnerTolmServiceModel::*text;
    int64_t MVTolmBaseSocket::*value;
  };
  static const Version versions[] = {
      {"atv", &MVInnerTolmServiceModel::atv, &MVTolmBaseSocket::atvInt},
      {"etv", &MVInnerTolmServiceModel::etv, &MVTolmBaseSocket::etvInt},
      {"htv", &MVInnerTolmServiceModel::htv, &MVTolmBaseSocket::htvInt}};
  for (const auto& v : versions) {
    const defaults::Value* found = reply.find(v.key);
    const int64_t value = found ? found->intValue() : 0;
    // A missing key and a zero are treated alike: the earlier value stays. With {"atv": 2, "etv":
    // 0}, the record gets "2" and each socket 2 for atv, while etv and htv are untouched.
    if (value == 0) continue;
    // Only the text copy needs the record; the sockets get the number even when there is no
    // device.
    if (device && device->apkModel)
      (*device->apkModel).*v.text = formatText("%lld", static_cast<long long>(value));
    for (MVTolmBaseSocket* socket : sockets) socket->*v.value = value;
  }
}

}  // namespace casting
