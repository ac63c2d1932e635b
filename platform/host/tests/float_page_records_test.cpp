// The dev host's record of the float pages engines show and close, asked
// for over a real socket as an engine asks: kept in order and bounded, the
// open page per engine, bad requests refused and nothing kept of them.
#include "platform/host/float_page_records.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/tests/host_api_requests.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;
using testing::encodeArgs;
using testing::errorCode;

class FloatPageRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    // As the dev host starts them: the window events first, which only log
    // float pages.
    windows_ = std::make_unique<WindowEvents>(*host_, *api_);
    records_ = std::make_unique<FloatPageRecords>(*api_);
    id_ = host_->expectEngine("/ConfMainWindow");
    engine_ = engine::HostConnection::open(
        QString::fromStdString(host_->engine(id_)->info().socketPath), host_->engine(id_)->token(), 2000);
    ASSERT_TRUE(waitUntil([&] { return host_->engine(id_)->isConnected(); }));
  }

  // The error code of the host's answer, "" for success.
  std::string send(const std::string& event, std::optional<std::string> params) {
    auto reply = testing::request(
        *engine_, kToHostMessageChannel,
        encodeArgs({host_api::wrap(Front2NAMessage{"front_msg_type_normal", event, params})}));
    return reply ? errorCode(*reply) : "no reply";
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<WindowEvents> windows_;
  std::unique_ptr<FloatPageRecords> records_;
  EngineId id_ = 0;
  std::unique_ptr<engine::HostConnection> engine_;
};

TEST_F(FloatPageRecordsTest, ShownPagesAreKeptWithTheirPlaceUntilClosed) {
  const std::string timer =
      R"({"page":"conf_template_timer","param":{"floatPage":true,"timerMap":null},)"
      R"("modal":false,"keyWindow":false,"mac_windowLevel":20,"show":true,)"
      R"("rect":{"left":22.25,"top":40,"width":216,"height":134}})";
  EXPECT_EQ(send("show_global_float_page", timer), "");
  ASSERT_EQ(records_->shown().size(), 1u);
  const auto& shown = records_->shown()[0];
  EXPECT_EQ(shown.engine, id_);
  EXPECT_EQ(shown.page, "conf_template_timer");
  EXPECT_EQ(shown.param, R"({"floatPage":true,"timerMap":null})");
  EXPECT_EQ(shown.rect, (FloatPageRecords::Rect{22.25, 40, 216, 134}));
  EXPECT_EQ(shown.windowLevel, 20);
  EXPECT_EQ(records_->openPage(id_), "conf_template_timer");
  EXPECT_EQ(records_->openPage(id_ + 1), std::nullopt);

  EXPECT_EQ(send("close_global_float_page", std::nullopt), "");
  EXPECT_EQ(records_->openPage(id_), std::nullopt);
  EXPECT_EQ(records_->shown().size(), 1u);
}

TEST_F(FloatPageRecordsTest, BadRequestsAreRefusedAndTheRecordStaysBounded) {
  for (const char* bad : {"", "[]", "not json", R"({"param":{}})", R"({"page":7})"})
    EXPECT_EQ(send("show_global_float_page", std::string(bad)), "bad_args") << bad;
  // Too long: answered, noted, not kept.
  EXPECT_EQ(send("show_global_float_page", R"({"page":"x","param":")" +
                                               std::string(FloatPageRecords::kMaxParamsBytes, 'a') +
                                               "\"}"),
            "");
  EXPECT_TRUE(records_->shown().empty());
  // Missing or wrong-typed values leave the rectangle at 0 and no level.
  EXPECT_EQ(
      send("show_global_float_page", R"({"page":"p","rect":{"left":"1"},"mac_windowLevel":1.5})"),
      "");
  ASSERT_EQ(records_->shown().size(), 1u);
  EXPECT_EQ(records_->shown()[0].rect, FloatPageRecords::Rect{});
  EXPECT_EQ(records_->shown()[0].param, "null");
  EXPECT_EQ(records_->shown()[0].windowLevel, std::nullopt);
  for (size_t i = 0; i < FloatPageRecords::kMaxKept + 2; ++i)
    send("show_global_float_page", R"({"page":"p)" + std::to_string(i) + "\"}");
  EXPECT_EQ(records_->shown().size(), FloatPageRecords::kMaxKept);
  EXPECT_EQ(records_->shown().back().page, "p" + std::to_string(FloatPageRecords::kMaxKept + 1));
  EXPECT_EQ(records_->openPage(id_), "p" + std::to_string(FloatPageRecords::kMaxKept + 1));
}

}  // namespace
}  // namespace devhost
