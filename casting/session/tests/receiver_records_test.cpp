#include "casting/session/receiver_records.h"

#include <gtest/gtest.h>

namespace casting {
namespace {

TEST(ReceiverRecordsTest, NewServiceModelHasItsDefaults) {
  NXServiceModel m;
  EXPECT_EQ(m.name, "智能会议室");
  EXPECT_EQ(m.stateReason, -1);
  EXPECT_EQ(m.mivoPlayTxt.size(), 15u);
  EXPECT_EQ(m.mivoRaopTxt.size(), 19u);
  EXPECT_EQ(m.mivoPlayTxt.find("pk")->text().size(), 64u);
  EXPECT_EQ(m.mivoPlayTxt.find("pi")->text().size(), 36u);
  NXServiceModel other;
  other.mivoPlayTxt.set("deviceid", "changed");
  EXPECT_EQ(m.mivoPlayTxt.find("deviceid")->text(), "3f:cd:bf:12:35:80");
}

TEST(ReceiverRecordsTest, FromServerRecord) {
  defaults::Value d = defaults::Value::dict();
  d.set("ip", "127.0.0.9");
  d.set("linkPort", "7100");
  d.set("raopPort", 5000);
  d.set("agentPort", 8000);
  d.set("domain", " box  one ");
  d.set("name", "");
  d.set("state", "3");
  d.set("extendStr", "{\"feature\":9,\"raopTxt\":{\"sr\":\"48000\"}}");
  auto m = NXServiceModel::getServiceModelWithBasisDataDic(d);
  EXPECT_EQ(m->ipAddress, "127.0.0.9");
  EXPECT_EQ(m->tolmPort, 7100);
  EXPECT_EQ(m->raopPort, 5000);
  EXPECT_EQ(m->hostName, "boxone");
  EXPECT_EQ(m->name, "智能会议室");
  EXPECT_EQ(m->deviceState, 3);
  EXPECT_EQ(m->feature, 9);
  EXPECT_EQ(m->mivoRaopTxt.find("sr")->text(), "48000");
  EXPECT_EQ(m->mivoRaopTxt.size(), 19u);
  EXPECT_EQ(m->mivoPlayTxt, NXServiceModel::defaultPlayTxt());

  auto back = NXServiceModel::initWithCoder(m->encodeWithCoder());
  EXPECT_EQ(back->agentPort, 8000);
  EXPECT_EQ(back->tolmPort, 7100);
  EXPECT_EQ(back->hostName, "boxone");
  EXPECT_EQ(back->mivoRaopTxt, m->mivoRaopTxt);
  EXPECT_EQ(back->stateReason, 0);
  // Survives the property-list form the archive is stored in.
  auto xml = defaults::toXmlPropertyList(m->encodeWithCoder());
  ASSERT_TRUE(xml);
}

TEST(ReceiverRecordsTest, ChannelSetsTheAttributeType) {
  MVInnerTolmServiceModel s;
  s.setChannel(std::string("XSDK"));
  EXPECT_EQ(s.attributeType, 1);
  s.setChannel(std::string("SDK+APK"));
  EXPECT_EQ(s.attributeType, 2);
  s.setChannel(std::string("other"));
  EXPECT_EQ(s.attributeType, 2);
}

TEST(ReceiverRecordsTest, Equality) {
  MVTolmService a, b;
  a.ipAddress = b.ipAddress = "127.0.0.2";
  a.tolmServiceName = b.tolmServiceName = "box";
  EXPECT_TRUE(a.isEqualToTolmService(b));
  a.tvUID = "tv1";
  EXPECT_FALSE(a.isEqualToTolmService(b));
  b.tvUID = "tv1";
  b.ipAddress = "127.0.0.3";
  EXPECT_TRUE(a.isEqualToTolmService(b));
  a.frequentlyUsed = a.fromQRCode = a.tolmServiceAvailable = true;
  EXPECT_TRUE(a.isFrequentlyUsed() && a.isFromQRCode() && a.isTolmServiceAvailable());
  EXPECT_FALSE(a.isOnceConnected() || a.isLastTimeConnected() || a.isImServiceAvailable());
  EXPECT_FALSE(a.tolmCheckTimer || a.checkAliveQueue || a.tolmSemaphore || a.tolmCheckSocket);

  MVInnerTolmDeviceModel d1, d2;
  EXPECT_FALSE(d1.isEqualToInnerTolmDeviceModel(d2));  // absent texts are never equal
  EXPECT_TRUE(d1.isEqualToInnerTolmDeviceModel(d1));
  d1.ipAddress = d2.ipAddress = "1";
  d1.name = d2.name = "n";
  d1.cname = d2.cname = "c";
  EXPECT_TRUE(d1.isEqualToInnerTolmDeviceModel(d2));
  EXPECT_NE(d1.description().find("ipAddress = 1"), std::string::npos);
}

TEST(ReceiverRecordsTest, DescriptionsListEveryDeclaredProperty) {
  MVInnerTolmServiceModel service;
  service.service = dnssd::ServiceHandle{"Room 1", "_raop._tcp.", "local.", 2};
  service.remotePort = 7;
  service.mirror = 3;
  service.devicemac = "aa:bb";
  service.packagename = "pkg";
  service.hostName = "box.local";
  service.isSameNetwork = true;
  service.hmd = "h1";
  service.hstv = "h2";
  service.mivoPlayTxt = defaults::Value(defaults::Value::Dict{{"vv", "2"}});
  MVInnerTolmDeviceModel device;
  device.conState = 2;
  device.tvSsid = "wifi";
  device.alias = "Room";
  device.isUploaded = true;
  device.apkModel = std::make_shared<MVInnerTolmServiceModel>(service);
  struct Case {
    std::string text;
    const char* prefix;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {service.description(),
       "<MVInnerTolmServiceModel: ",
       {"service = <NSNetService> local. _raop._tcp. Room 1 2", "remotePort = 7", "mirror = 3", "devicemac = aa:bb", "packagename = pkg", "hostName = box.local",
        "isSameNetwork = 1", "hmd = h1", "hstv = h2", "mivoPlayPort = 0", "isScanGetService = 0",
        "mivoPlayTxt = {\"vv\":\"2\"}"},
       {"feature =", "ver =", "mivoRaopTxt ="}},
      {device.description(),
       "<MVInnerTolmDeviceModel: ",
       {"conState = 2", "tvSsid = wifi", "alias = Room", "isUploaded = 1", "fromeQRCode = 0",
        "isSupportMusicCast = 0", "online = 0", "apkModel = <MVInnerTolmServiceModel: "},
       {"sdkModel =", "cname =", "receiverSdkVersion ="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text.rfind(c.prefix, 0), 0u);
    for (const auto& part : c.present) EXPECT_NE(c.text.find(part), std::string::npos) << part;
    for (const auto& part : c.absent) EXPECT_EQ(c.text.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace casting
