#pragma once
// MVAnaPassthTool: the passthrough message format. One message is a head and
// a body, both JSON objects, each wrapped as "L[[[[[" text "]]]]]L", head
// first. The head names the manifest type and its body layout's version; the
// body holds the type's fields. The tool builds what the sender sends, parses
// what the box sends into one delegate callback, and decodes the byte-coded
// touch packets of the reverse-control channel.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "casting/link/link_error.h"
#include "platform/defaults/property_list.h"

namespace casting {

enum MVPassthManifestType : int32_t {
  MVPassthManifestTypeError = -1,
  MVPassthManifestTypePlayerInfo = 1,
  MVPassthManifestTypeMediaAsset = 2,
  MVPassthManifestTypeHarass = 3,
  MVPassthManifestTypeConnect = 4,
  MVPassthManifestTypeBarrageSetting = 5,
  MVPassthManifestTypeUserInfo = 7,
  MVPassthManifestTypeOfficeServiceInfo = 8,
  MVPassthManifestTypeOfficeDeviceCastState = 9,
  MVPassthManifestTypeOfficeRemoteDeviceList = 10,
  MVPassthManifestTypeEventReverseControl = 11,
  MVPassthManifestTypeInternalUse = 100,
  MVPassthManifestTypeExternalUse = 10000,
};

// The types and versions the sender announces in its connect message.
inline constexpr const char* kPassthAnnouncement =
    "-1,1;1,2;2,1;3,1;4,2;5,1;6,1;7,1;8,1;9,1;10,1;11,1;100,1;10000,1";

// The AES parameters of a media item (texts, each optional).
struct MVPlayerAesModel {
  std::optional<std::string> model, key, iv;
};

enum MVTolmTouchType : int8_t {
  MVTolmTouchTypeBase = 0,
  MVTolmTouchTypeEvent = 1,
  MVTolmTouchTypeZoom = 2,
};

struct MVTolmTouch {
  int8_t type = 0;
  int8_t actionType = 0;
  int8_t pointerId = 0;
  int8_t activePointerId = 0;
  int8_t eventType = 0;
  float x = 0;  // fraction of the mirrored screen's width
  float y = 0;  // fraction of its height, from the top
  float zoomScale = 0;
};

// Every callback is optional.
class MVAnaPassthToolDelegate {
 public:
  virtual ~MVAnaPassthToolDelegate() = default;
  virtual void analysisPassthHarassInfo(int64_t st, int64_t std) {}
  virtual void analysisPassthResponseError(const LinkError& error) {}
  virtual void analysisPassthReceivedDataError(const LinkError& error) {}
  virtual void analysisPassthInteralData(const defaults::Value& data, int32_t handlerType) {}
  virtual void analysisPassthExternalData(const defaults::Value& data, int32_t handlerType) {}
  virtual void analysisPassthOfficeDeviceCastStateSync(const defaults::Value& data) {}
  virtual void analysisPassthOfficeRemoteDeviceList(const defaults::Value& data) {}
  virtual void analysisPassthConnectBodyDic(const defaults::Value& body) {}
  virtual void analysisPassthEventReverseControlBodyDic(const defaults::Value& body) {}
};

class MVAnaPassthTool {
 public:
  using Text = std::optional<std::string>;

  explicit MVAnaPassthTool(MVAnaPassthToolDelegate* delegate = nullptr) : delegate(delegate) {}
  MVAnaPassthToolDelegate* delegate;

  // Builders: JSON texts, or nullopt when the type is not the builder's own
  // or a required value is missing.
  static Text getPassthHeadWithManifestType(int32_t manifestType, int64_t manifestVer,
                                            uint32_t handlerType, const Text& sessionId);
  static Text getPassthErrorCodeWithManifestType(int32_t type, int64_t errorCode, const Text& error,
                                                 int64_t manifestVer);
  static Text getPassthPlayInfoBodyWithManifestType(int32_t type, const defaults::Value& headerInfo,
                                                    int64_t manifestVer, const Text& uri,
                                                    const std::optional<MVPlayerAesModel>& aes,
                                                    int64_t loopMode, const Text& monitor);
  static Text getPassthMediaAssetBodyWithManifestType(int32_t type, int64_t manifestVer,
                                                      const Text& uri, const Text& sourceId,
                                                      int64_t mediaType, const Text& name,
                                                      const Text& director, const Text& actor);
  static Text getPassthHarassBodyWithManifestType(int32_t type, int64_t manifestVer, int64_t st,
                                                  int64_t std);
  static Text getPassthConnectBodyWithManifestType(int32_t type, int64_t manifestVer,
                                                   const Text& sm);
  static Text getPassthIndependentSwchWithManifestType(int32_t type, int64_t manifestVer,
                                                       bool swch);
  static Text getPassthUserInfoWithManifestType(int32_t type, int64_t manifestVer, const Text& uri,
                                                const Text& mac, const Text& jobNum,
                                                const Text& department);
  static Text getPassthOfficeServiceInfoWithManifestType(int32_t type, int64_t manifestVer,
                                                         const defaults::Value& serviceInfo,
                                                         int64_t msgType);
  static Text getPassthOfficeRemoteDeviceListWithManifestType(int32_t type, int64_t manifestVer,
                                                              const Text& ip);
  static Text getPassthEventReverseControlWithManifestType(int32_t type, int64_t manifestVer,
                                                           const Text& ip);
  static Text getPassthMivoInternalUseBodyWithManifestType(int32_t type, int64_t manifestVer,
                                                           const defaults::Value& data);
  static Text getPassthThirdPartyExternalUseBodyWithManifestType(int32_t type,
                                                                 int64_t manifestVer,
                                                                 const Text& appID,
                                                                 const defaults::Value& data);
  static std::string getCompletePackageWithHead(const std::string& head, const std::string& body);
  // Pretty-printed JSON of a dictionary; nullopt, with error -5005 logged,
  // when it has no JSON form.
  static Text getJsonStringWithBodyDict(const defaults::Value& dictionary);

  // The touches of one packet, in packet order; nullopt when it does not
  // begin with 7F 7F. Only records wholly inside the packet are read.
  static std::optional<std::vector<MVTolmTouch>> analysisTouchWithCompleteData(
      const std::vector<uint8_t>& packet);

  // Parses one received message text into at most one delegate callback.
  void analysisPassthData(const Text& text);

 private:
  void responsePassthHarassInfoHeadDic(const defaults::Value& head, const defaults::Value& body);
  void responsePassthErrorHeadDic(const defaults::Value& head, const defaults::Value& body);
  void responsePassthMivoInternalUseHeadDic(const defaults::Value& head, const defaults::Value& body);
  void responsePassthExternalUseHeadDic(const defaults::Value& head, const defaults::Value& body);
  void errorNotSupporType(int64_t type);
  void errorAnalysisException(const std::string& what);
  void errorLackParam(const std::string& what);
  void errorAppIDError(const std::string& appId);
  void receivedError(const LinkError& error);
};

}  // namespace casting
