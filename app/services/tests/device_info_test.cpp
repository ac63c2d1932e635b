/*
 * Checks how device data is gathered: system information decoded from the host's text, a local
 * network address picked from the machine's interfaces, and device records read from JSON. The
 * first two are asynchronous, so the tests turn them into futures, and the one that asks the host
 * needs a clock flush before its result is there. The address choice reads its input through a
 * replaceable lister function, which lets a test supply interfaces of its own.
 */
#include "app/services/device_info.h"

#include <QHostAddress>
#include <cerrno>
#include <system_error>

#include "app/services/tests/services_fixture.h"

namespace {

class DeviceInfoTest : public ServicesTest {};

TEST_F(DeviceInfoTest, SystemInfosDecodeTheHostsText) {
  struct Case {
    Value answer;
    std::string result;  // "" when it fails
  };
  // No answer counts as an empty map. Valid JSON that is not a map, an answer that is not text,
  // and broken JSON all end in an error.
  const Case cases[] = {{Value(R"({"network_info":"wifi"})"), R"({"network_info":"wifi"})"},
                        {Value(), "{}"},
                        {Value("[1]"), ""},
                        {Value(int64_t{1}), ""},
                        {Value("{bad"), ""}};
  for (const auto& c : cases) {
    host.answerHostEvent("event_feedback_system_info", c.answer);
    auto f = engine::toFuture(DeviceInfo::systemInfos());
    clock.flush();
    ASSERT_TRUE(f.isCompleted());
    if (c.result.empty()) {
      EXPECT_TRUE(f.hasError()) << hostValueText(c.answer);
    } else {
      EXPECT_EQ(f.get().dump(), c.result);
    }
  }
  const auto sent = host.sentMessages("event_feedback_system_info");
  EXPECT_EQ(sent[0].msgType, "front_msg_type_custom");
  EXPECT_EQ(sent[0].params, "{}");
}

TEST_F(DeviceInfoTest, LocalAddressIsNeverLoopback) {
  auto f = engine::toFuture(DeviceInfo::getLocalIP());
  const std::string ip = f.get();
  // This runs on the real interfaces, and a machine may have no usable address, so the failure
  // text is accepted too.
  if (ip != "无法获取本地 IP 地址") {
    QHostAddress address(QString::fromStdString(ip));
    EXPECT_FALSE(address.isNull()) << ip;
    EXPECT_FALSE(address.isLoopback());
    EXPECT_FALSE(address.isLinkLocal());
  }
}

TEST_F(DeviceInfoTest, LocalAddressIsTheFirstOutsideLoopbackAndLinkLocal) {
  using Interfaces = DeviceInfo::Interfaces;
  struct Case {
    const char* name;
    Interfaces interfaces;
    std::string address;
  };
  const Case cases[] = {
      {"loopback only", {{"lo", {"127.0.0.1", "::1"}}}, "无法获取本地 IP 地址"},
      {"link-local skipped",
       {{"lo", {"127.0.0.1"}}, {"eth0", {"fe80::1%eth0", "169.254.3.4", "10.0.0.5"}}},
       "10.0.0.5"},
      {"interfaces in order, then their addresses",
       {{"eth0", {"2001:db8::7", "10.0.0.5"}}, {"eth1", {"192.168.1.2"}}},
       "2001:db8::7"},
      {"no interfaces", {}, "无法获取本地 IP 地址"},
  };
  auto& lister = DeviceInfo::interfaceLister();
  // A copy, since the assignments below overwrite the function itself. It is put back at the end
  // so that later callers list the real interfaces again.
  const auto system = lister;
  for (const auto& c : cases) {
    lister = [&c] { return c.interfaces; };
    EXPECT_EQ(engine::toFuture(DeviceInfo::getLocalIP()).get(), c.address) << c.name;
  }
  // A listing that fails gives the failure text and says why on the console.
  lister = []() -> Interfaces {
    throw std::system_error(EACCES, std::generic_category(), "getifaddrs");
  };
  testing::internal::CaptureStdout();
  const std::string failed = engine::toFuture(DeviceInfo::getLocalIP()).get();
  const std::string console = testing::internal::GetCapturedStdout();
  lister = system;
  EXPECT_EQ(failed, "无法获取本地 IP 地址");
  // Just the start is compared, because the system's own error text follows it and differs between
  // platforms.
  EXPECT_EQ(console.rfind("获取本地 IP 地址出错：getifaddrs", 0), 0u) << console;
}

TEST(DeviceInfoEntryTest, ReadsNameStrictlyAndIdAsItComes) {
  using Json = nlohmann::ordered_json;
  // A missing or null name is accepted, but a number throws, while the id may be of either type.
  EXPECT_EQ(DeviceInfo::fromJson(Json{{"id", 5}}).name, "");
  EXPECT_EQ(DeviceInfo::fromJson(Json{{"name", nullptr}, {"id", "x"}}).id, "x");
  EXPECT_THROW(DeviceInfo::fromJson(Json{{"name", 1}}), DeviceRecordTypeError);
  EXPECT_THROW(DeviceInfo::fromJson(Json::array()), DeviceRecordTypeError);
}

}  // namespace
