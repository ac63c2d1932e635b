#include "app/services/device_info.h"

#include <QHostAddress>

#include "app/services/tests/services_fixture.h"

namespace {

class DeviceInfoTest : public ServicesTest {};

TEST_F(DeviceInfoTest, SystemInfosDecodeTheHostsText) {
  struct Case {
    Value answer;
    std::string result;  // "" when it fails
  };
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
  if (ip != "无法获取本地 IP 地址") {
    QHostAddress address(QString::fromStdString(ip));
    EXPECT_FALSE(address.isNull()) << ip;
    EXPECT_FALSE(address.isLoopback());
    EXPECT_FALSE(address.isLinkLocal());
  }
}

TEST(DeviceInfoEntryTest, ReadsNameStrictlyAndIdAsItComes) {
  using Json = nlohmann::ordered_json;
  EXPECT_EQ(DeviceInfo::fromJson(Json{{"id", 5}}).name, "");
  EXPECT_EQ(DeviceInfo::fromJson(Json{{"name", nullptr}, {"id", "x"}}).id, "x");
  EXPECT_THROW(DeviceInfo::fromJson(Json{{"name", 1}}), DeviceRecordTypeError);
  EXPECT_THROW(DeviceInfo::fromJson(Json::array()), DeviceRecordTypeError);
}

}  // namespace
