/*
 * Passes the module's calls to the command channel that init installs, and the device's events
 * back to the waiting requests and the dispatcher. Without a channel the methods fall into two
 * groups: those that go through require() throw NoCommandChannelError, while notices and page
 * commands do nothing beyond logging. Feedback and member pages are opened and closed by
 * SmartDeviceEvent messages instead of channel calls, yet they too need a channel to be set.
 */
#include "app/devices/link/link_channel.h"

#include "app/devices/link/device_link_procol_sender.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/link_utils.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/smart_device_event.h"
#include "app/devices/link/smart_device_link_command_channel.h"
#include "app/services/log_utils.h"
#include "app/services/toast_util.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "LinkChannel";

// The channel's empty failure of getDeviceInfo without a channel.
class EmptyFailure : public std::runtime_error {
 public:
  EmptyFailure() : std::runtime_error("") {}
};

}  // namespace

LinkChannel::LinkChannel() { LogUtils::d(kTag, "LinkChannel::_internal"); }

LinkChannel& LinkChannel::getInstance() {
  static LinkChannel instance;
  return instance;
}

// A null pointer is accepted and takes the channel away, which puts the methods back into their
// behaviour without one.
void LinkChannel::init(std::shared_ptr<SmartDeviceLinkCommandChannel> channel) {
  channel_ = std::move(channel);
  if (!channel_) return;
  channel_->notifyCallback = [this](const DeviceEventEntity& event) {
    // The sender sees the event first, so a request waiting for this answer is dealt with before
    // the dispatcher's listeners react to it.
    DeviceLinkProcolSender::processDeviceLinkProcolResponse(event);
    if (dispatch_) dispatch_(event);
  };
}

// In the coroutines that call this, the exception is stored in the task and comes out where the
// caller awaits it.
SmartDeviceLinkCommandChannel& LinkChannel::require() const {
  if (!channel_) throw NoCommandChannelError();
  return *channel_;
}

// Waits for the device's answer event, where startLinkQeTV below ends with the sequence number.
// The sender gets the call as a function, and the answer comes in through the callback set in
// init.
QCoro::Task<DeviceEventEntity> LinkChannel::startLinkSmartDevice() {
  auto wait = DeviceLinkProcolSender::sendDeviceLinkProcol([this] { return startLinkQeTV(); });
  co_return co_await std::move(wait);
}

QCoro::Task<int64_t> LinkChannel::startLinkQeTV() {
  LogUtils::d(kTag, "getFuncList");
  auto send = require().startLinkQeTV();
  const std::optional<int64_t> seq = co_await std::move(send);
  // A missing number becomes kNoSeq, so callers can work with a plain integer.
  co_return seq.value_or(kNoSeq);
}

QCoro::Task<int64_t> LinkChannel::qetvOperationWithData(int64_t funcId, std::string data) {
  // The line is logged before the send because `data` is moved away there; its content passes
  // through redactedJson first.
  LogUtils::d(kTag, "qetvOperation param=" + std::to_string(funcId) + " ,data=" + redactedJson(data));
  auto send = require().qetvOperationWithData(funcId, std::move(data));
  const std::optional<int64_t> seq = co_await std::move(send);
  co_return seq.value_or(kNoSeq);
}

// Hands a missing number on as an empty optional, where qetvOperationWithData turns it into
// kNoSeq.
QCoro::Task<std::optional<int64_t>> LinkChannel::qetvOperation(int64_t funcId) {
  LogUtils::d(kTag, "qetvOperation param:" + std::to_string(funcId));
  auto send = require().qetvOperation(funcId);
  co_return co_await std::move(send);
}

QCoro::Task<AuthDeviceInfo> LinkChannel::reRequestConfirm() {
  LogUtils::d(kTag, "reRequestConfirm");
  auto confirm = require().reRequestConfirm();
  co_return co_await std::move(confirm);
}

// Does not throw for a missing channel: -1 stands both for that and for a link request that got no
// number.
QCoro::Task<int64_t> LinkChannel::linkSmartDeviceByCode(std::string code) {
  if (!channel_) co_return -1;
  auto link = channel_->linkSmartDeviceByCode(std::move(code));
  const std::optional<int64_t> seq = co_await std::move(link);
  co_return seq.value_or(-1);
}

void LinkChannel::quitLink(int64_t reason) {
  LogUtils::w(kTag, "quitLink reason is " + std::to_string(reason));
  if (channel_) channel_->quitLink(reason);
}

void LinkChannel::shareConfInfo(const nlohmann::ordered_json& map) {
  LogUtils::w(kTag, "shareConfInfo");
  if (channel_) channel_->shareConfInfo(map);
}

void LinkChannel::startCastCode(const CastCodeEvent& event) {
  LogUtils::d(kTag, "CastCodeEvent " + event.toString());
  if (channel_) channel_->startCastCode(event);
}

void LinkChannel::finishAddCallItemActivity() { LogUtils::w(kTag, "finishAddCallItemActivity"); }

// `traceId` is the caller's own variable. Emptying it marks the page as closed, so a second call
// sends no further close message.
void LinkChannel::finishFeedbackActivity(std::string& traceId) {
  LogUtils::w(kTag, "finishFeedbackActivity");
  // The feedback page belongs to a linked window: without a channel, nothing.
  if (!channel_ || traceId.empty()) return;
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("close_feedback_page")
                                    .addDataParams("trace_id", traceId)
                                    .addDataParams("finish", true));
  traceId.clear();
}

void LinkChannel::startFeedbackPage(const std::string& traceId) {
  LogUtils::i(kTag, "startFeedbackPage::1, traceId=" + traceId);
  // The host's pages belong to a linked window: without a channel, nothing.
  if (!channel_) return;
  LogUtils::i(kTag, "feedback traceId " + traceId + ", type 1");
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("open_feedback_page")
                                    .addDataParams("trace_id", traceId)
                                    .addDataParams("type", 1));
}

void LinkChannel::onSubmitFeedbackFinish(int64_t funcSeq, int64_t resCode, std::string& traceId) {
  LogUtils::i(kTag,
              "onSubmitFeedbackFinish=" + std::to_string(funcSeq) + ", " + std::to_string(resCode));
  if (!channel_) return;
  LogUtils::i(
      kTag, "feedback funcSeq " + std::to_string(funcSeq) + ", resCode " + std::to_string(resCode));
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("close_feedback_page")
                                    .addDataParams("trace_id", traceId)
                                    .addDataParams("code", resCode));
  // The id is given up after a successful submit. With another code it stays, so a later
  // finishFeedbackActivity still has an id to send.
  if (resCode == 200) traceId.clear();
}

void LinkChannel::startAddCallItemActivity(const std::string& memberList, bool isEncrypt) {
  LogUtils::i(kTag, "startAddCallItemActivity");
  if (!channel_) return;
  // The member list travels as one string value and is not parsed here.
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("add_members")
                                    .addDataParams("isEncrypt", isEncrypt)
                                    .addDataParams("memberList", memberList));
}

void LinkChannel::queryEmployeeName(const std::string& imidListJson) {
  LogUtils::w(kTag, "queryEmployeeName::imidListJson=" + imidListJson);
}

void LinkChannel::notifyNativeFrontIsReady() { LogUtils::w(kTag, "notifyNativeFrontIsReady"); }

// The result is the empty string on each path, so it does not tell whether a toast appeared. Null
// or empty content is logged as an error; without a channel the toast is dropped silently.
QCoro::Task<std::string> LinkChannel::showToast(std::optional<std::string> content) {
  if (TextUtil::isEmpty(content)) {
    LogUtils::e(kTag, "showToast::content is null");
    co_return "";
  }
  if (channel_) ToastUtil::showToast(*content);
  co_return "";
}

// Throws its own failure with an empty message instead of going through require(), so a handler
// for NoCommandChannelError does not catch it by that type.
QCoro::Task<std::optional<nlohmann::ordered_json>> LinkChannel::getDeviceInfo() {
  if (!channel_) throw EmptyFailure();
  auto ask = channel_->getDeviceInfo();
  co_return co_await std::move(ask);
}

QCoro::Task<std::string> LinkChannel::encryptReportJson(std::string json) {
  LogUtils::w(kTag, "encryptReportJson");
  auto encrypt = require().encryptReportJson(std::move(json));
  co_return co_await std::move(encrypt);
}

QCoro::Task<std::string> LinkChannel::decryptReportResponse(std::string response) {
  LogUtils::w(kTag, "decryptReportResponse");
  auto decrypt = require().decryptReportResponse(std::move(response));
  co_return co_await std::move(decrypt);
}

// Decodes Base64 text locally, so unlike the two report methods above it works without a channel.
// Empty input gives empty output and an error line.
QCoro::Task<std::string> LinkChannel::decryptData(std::string data) {
  if (data.empty()) {
    LogUtils::e(kTag, "decryptData data is null");
    co_return "";
  }
  co_return Utils::base64Decode(data);
}

}  // namespace device_link
