#pragma once
// One device event of the meeting-room link: the protocol form that goes out
// as a request and is read from a notify (CDeviceEventEntity), and the form
// the rest of the module receives (DeviceEventEntity), with the functions a
// device lists (DeviceFuncEntity).
//
// Their text forms go into log lines and alarm reports; the auth token is
// shown there as "***", never in the clear.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace device_link {

using Json = nlohmann::ordered_json;

// On the wire a device type is its code; every request of this client is a
// QE_TV_NEW one (command version "4.4"; the others "2.0").
enum class DeviceType { QE_BOX, QE_TV, QE_TV_NEW };

int64_t deviceTypeCode(DeviceType type);
// "DeviceType.QE_TV_NEW".
std::string deviceTypeText(DeviceType type);

struct DeviceFuncEntity {
  int64_t funcId = 0;
  std::string funcInternalName;
  std::string funcName;
  std::string data;

  // "DeviceFuncEntity{funcId: …, funcInternalName: …, funcName: …, data: …}".
  std::string toString() const;
  // {"func_id", "func_internal_name", "func_name", "data"}.
  Json toJson() const;
  // Lenient: numbers and texts are taken for each other.
  static DeviceFuncEntity fromJson(const Json& map);
};

class CDeviceEventEntity {
 public:
  explicit CDeviceEventEntity(std::optional<std::string> authToken = std::nullopt,
                              std::string data = "", int64_t fromUid = 0, int64_t funcId = 0,
                              int64_t funcType = 0)
      : authToken(std::move(authToken)),
        funcType(funcType),
        funcId(funcId),
        data(std::move(data)),
        fromUid(fromUid) {}

  // 1, 2, 3 set QE_BOX, QE_TV, QE_TV_NEW; any other code changes nothing.
  void setDeviceType(int64_t code);

  // "DeviceEventEntity{authToken: …, deviceType: …, …, seq: …funcEntityList […] funcSeq …"
  // (no closing brace; absent values as "null").
  std::string toString() const;

  std::optional<std::string> authToken;
  DeviceType deviceType = DeviceType::QE_TV_NEW;
  // 1 client to device, 2 device to client.
  int64_t funcType = 0;
  int64_t funcId = 0;
  // Already Base64; "" for none.
  std::string data;
  std::optional<int64_t> resCode;
  std::optional<std::string> resMsg;
  std::optional<std::string> resInternalMsg;
  int64_t fromUid = 0;
  // Kept for printing only; not filled on this side.
  std::optional<std::string> seq;
  std::vector<DeviceFuncEntity> funcEntityList;
  std::optional<int64_t> funcSeq;
};

struct DeviceEventEntity {
  std::optional<std::string> authToken;
  // True when the event goes from the device to the client (function type 2).
  std::optional<bool> currentToQe;
  // Still Base64.
  std::optional<std::string> data;
  // Filled by the alarm monitor only; not part of the JSON form.
  std::optional<std::string> decodeData;
  // The type's code as text: "1", "2" or "3".
  std::optional<std::string> deviceType;
  std::optional<int64_t> fromUid;
  std::optional<std::vector<DeviceFuncEntity>> funcEntityList;
  std::optional<int64_t> funcId;
  std::optional<int64_t> funcType;
  std::optional<int64_t> resCode;
  std::optional<std::string> resMsg;
  std::optional<std::string> resInternalMsg;
  std::optional<std::string> seq;
  std::optional<std::string> version;
  std::optional<int64_t> funcSeq;

  // The form the command channel hands on for a received notify.
  static DeviceEventEntity fromNotify(const CDeviceEventEntity& event);

  // "DeviceEventEntity{authToken: …,currentToQe: …,…,funcSeq: …}", no blanks
  // after the commas, absent values as "null".
  std::string toString() const;
  // The keys of the table in order, absent values left out.
  Json toJson() const;
  // Lenient like the other link records.
  static DeviceEventEntity fromJson(const Json& map);
};

// How a token shows in text forms: "***" when there is one.
std::string maskedToken(const std::optional<std::string>& token);

}  // namespace device_link
