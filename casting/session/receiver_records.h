#pragma once
// The records that describe a receiver box: NXServiceModel for the session
// layer, and the link protocol's MVInnerTolmServiceModel (one service of a
// box), MVInnerTolmDeviceModel (the box) and MVTolmService (a discovered box
// with its liveness holders). Records are shared by their holders; absent
// texts are nullopt.
#include <cstdint>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>

#include "platform/defaults/property_list.h"
#include "platform/dispatch/queue.h"
#include "platform/dnssd/service_browser.h"

namespace net {
class TcpSocket;
}

namespace casting {

using Text = std::optional<std::string>;

// Gives derived records a readable description of their own fields.
class MVBaseModel {
 public:
  virtual ~MVBaseModel() = default;
  // "<Class: address> {field = value; ...}", absent values left out.
  std::string description() const;
  std::string debugDescription() const { return description(); }

 protected:
  virtual const char* className() const = 0;
  virtual defaults::Value fields() const = 0;
};

class NXServiceModel {
 public:
  NXServiceModel();  // the defaults below
  static std::shared_ptr<NXServiceModel> getServiceModelWithBasisDataDic(
      const defaults::Value& record);
  // Keyed archive of a subset of the fields, and the record read back from it
  // without the defaults of the constructor.
  defaults::Value encodeWithCoder() const;
  static std::shared_ptr<NXServiceModel> initWithCoder(const defaults::Value& archive);

  static defaults::Value defaultPlayTxt();
  static defaults::Value defaultRaopTxt();

  // The service the receiver search resolved it from.
  std::optional<dnssd::ServiceHandle> service;
  std::string name = "智能会议室";
  Text ipAddress;
  int64_t port = 0;
  int64_t remotePort = 0;
  int64_t mivoPlayPort = 0;
  int64_t tolmPort = 0;
  int64_t raopPort = 0;
  int64_t mirrorPort = 0;
  int64_t agentPort = 0;
  Text version;
  int64_t feature = 0;
  Text channel;
  Text deviceMac;
  defaults::Value mivoPlayTxt;
  defaults::Value mivoRaopTxt;
  Text hostName;
  defaults::Value extendDic;  // null when there is none
  Text codeNumber;
  int64_t reTolmPort = 0;
  int64_t reTouchPort = 0;
  bool isSelect = false;
  Text deviceName;
  int64_t deviceState = 0;
  int64_t stateReason = -1;
  Text areaName;
  Text cityName;
  defaults::Value originalDataDic;

 private:
  struct Bare {};
  explicit NXServiceModel(Bare);
};

class MVInnerTolmServiceModel : public MVBaseModel {
 public:
  // Also sets attributeType: 2 when the channel contains "APK", else 1 when
  // it contains "SDK".
  void setChannel(const Text& channel);
  const Text& getChannel() const { return channel_; }
  bool isEqualToInnerTolmServiceModel(const MVInnerTolmServiceModel& other) const;

  // The service the receiver search resolved it from.
  std::optional<dnssd::ServiceHandle> service;
  Text name;
  Text ipAddress;
  int64_t port = 0;
  int64_t remotePort = 0;
  int64_t mivoPlayPort = 0;
  int64_t tolmport = 0;
  int64_t raopPort = 0;
  int64_t mirror = 0;
  Text version;
  Text feature;
  Text devicemac;
  Text packagename;
  int64_t attributeType = 0;
  bool isScanGetService = false;
  defaults::Value mivoPlayTxt;
  defaults::Value mivoRaopTxt;
  Text hostName;
  bool isSameNetwork = false;
  Text u, ver, vv, atv, etv, htv, hmd, hstv;

 protected:
  const char* className() const override { return "MVInnerTolmServiceModel"; }
  defaults::Value fields() const override;

 private:
  Text channel_;
};

class MVInnerTolmDeviceModel : public MVBaseModel {
 public:
  bool isEqualToInnerTolmDeviceModel(const MVInnerTolmDeviceModel& other) const;

  bool fromeQRCode = false;
  Text ipAddress;
  Text name;
  Text devicemac;
  bool isSupportMusicCast = false;
  bool isSupportBarrageCast = false;
  bool isHistoryConnect = false;
  int64_t conState = 0;
  bool isSelectd = false;
  Text receiverSdkVersion, receiverSdkChannel, packageName;
  bool hasNewVersion = false;
  std::shared_ptr<MVInnerTolmServiceModel> sdkModel;
  std::shared_ptr<MVInnerTolmServiceModel> apkModel;
  bool isScanInternetTV = false;
  Text cname, tvSsid, ver;
  bool usual = false;
  bool online = false;
  Text alias;
  bool isUploaded = false;

 protected:
  const char* className() const override { return "MVInnerTolmDeviceModel"; }
  defaults::Value fields() const override;
};

// Bit flags of MVTolmService::serviceType.
enum MVTolmServiceType : uint64_t {
  MVTolmServiceTypeTolm = 1,
  MVTolmServiceTypeDlnaDMC = 2,
  MVTolmServiceTypePublickNetwork = 4,
};

class MVTolmService {
 public:
  bool isEqualToTolmService(const MVTolmService& other) const;

  bool frequentlyUsed = false, onceConnected = false, lastTimeConnected = false, fromQRCode = false,
       tolmServiceAvailable = false, innerTolmServiceAvailable = false,
       upnpServiceAvailable = false, imServiceAvailable = false;
  bool isFrequentlyUsed() const { return frequentlyUsed; }
  bool isOnceConnected() const { return onceConnected; }
  bool isLastTimeConnected() const { return lastTimeConnected; }
  bool isFromQRCode() const { return fromQRCode; }
  bool isTolmServiceAvailable() const { return tolmServiceAvailable; }
  bool isInnerTolmServiceAvailable() const { return innerTolmServiceAvailable; }
  bool isUpnpServiceAvailable() const { return upnpServiceAvailable; }
  bool isImServiceAvailable() const { return imServiceAvailable; }
  // Holders of the liveness checks of the link, DLNA and IM services; the
  // record itself runs none. A timer id of 0 is no timer.
  dispatch::TimerId tolmCheckTimer = 0;
  bool tolmCheckCompleted = false, isTolmAlive = false;
  int64_t tolmCheckCounter = 0;
  dispatch::TimerId dlnaCheckTimer = 0;
  bool dlnaCheckCompleted = false;
  int64_t dlnaCheckCounter = 0;
  dispatch::TimerId imCheckTimer = 0;
  bool imCheckCompleted = false;
  std::shared_ptr<dispatch::SerialQueue> checkAliveQueue;
  std::shared_ptr<std::counting_semaphore<>> tolmSemaphore;
  std::shared_ptr<net::TcpSocket> tolmCheckSocket;
  uint64_t serviceType = 0;
  Text tolmServiceName, tvUID, ipAddress, receviverPackageName;
  bool hasNewVersion = false;
  Text alias;
  std::shared_ptr<MVInnerTolmDeviceModel> innerTolmDevice;
};

// Equal texts in the records' sense: an absent text on the receiving side is
// never equal, even to another absent one.
bool sameText(const Text& mine, const Text& other);

}  // namespace casting
