// The slide-show remote's hook-up: its parameters, its QR code and its commands.
#include <atomic>

#include "casting/facade/beam_kit_cast.h"
#include "casting/facade/bk_log.h"
#include "casting/facade/box_info.h"
#include "casting/facade/http_session_mgr.h"
#include "casting/facade/mqtt_manager.h"
#include "casting/facade/qr_code_image.h"

namespace casting {
namespace {

using V = defaults::Value;

std::atomic<BeamKitCast*> gCommandFacade{nullptr};

LinkError remoteError(const char* text) { return LinkError{"NSCocoaErrorDomain", 4200, text}; }

std::string member(const V& params, const char* group, const char* key) {
  const V* g = params.find(group);
  const V* v = g ? g->find(key) : nullptr;
  return v ? v->text() : "";
}

}  // namespace

void BeamKitCast::requestQRCodeImageWithSize(BKSize size, ImageSuccess success, Failure failure) {
  remote_.disconnect();
  if (size.width == 0 && size.height == 0) size = {200, 200};
  auto fail = [failure](const std::optional<LinkError>& e) {
    if (failure) failure(e);
  };
  std::weak_ptr<BeamKitCast*> weak = self_;
  client_.getMQTTInfo(
      [weak, size, success, fail](const V& result) {
        auto self = weak.lock();
        if (!self) return;
        BeamKitCast& facade = **self;
        const V params = result.isDict() ? result : V::dict();
        BKMQTTManager& remote = facade.remote_;
        remote.host = member(params, "mqtt", "server");
        const V* mqtt = params.find("mqtt");
        remote.port = mqtt && mqtt->find("port") ? mqtt->find("port")->intValue() : 0;
        remote.clientid = member(params, "pptserver", "clientid");
        remote.username = member(params, "pptserver", "username");
        remote.password = member(params, "pptserver", "password");
        remote.topic = member(params, "pptserver", "topic");
        remote.mobileTopic = member(params, "pptclient", "topic");
        const V* qrcode = params.find("qrcode");
        if (!qrcode || !qrcode->isString() || qrcode->string()->empty())
          return fail(remoteError("服务器返回二维码值为空"));
        std::shared_ptr<BKBoxInfo> main;
        {
          std::lock_guard guard(facade.lock_);
          const auto& boxes = BKBoxInfoMgr::shared().arrBoxInfo();
          if (!boxes.empty() && boxes.front()->state == 1) main = boxes.front();
        }
        if (!main) return fail(remoteError("未连接投屏"));
        remote.connect();
        const std::string text = *qrcode->string() + "?boxip=" + main->clientIP.value_or("");
        auto image = QRCodeImageWithMessageString(text, BKTextEncoding::utf8, 4, size);
        if (!image) return fail(remoteError("服务器返回值有误"));
        if (success) success(*image);
      },
      [fail](std::optional<BKHttpError> error) {
        if (!error) return fail(remoteError("服务器返回值有误"));
        fail(LinkError{"NSURLErrorDomain", error->code, error->text});
      });
}

void BeamKitCast::setPPTControlCallback(PPTCallback callback) {
  {
    std::lock_guard guard(lock_);
    pptCallback_ = callback;
  }
  // Clearing it keeps the remote's hook: commands then find no handler.
  if (!callback) return;
  gCommandFacade = this;
  remote_.callback = &BeamKitCast::processNetworkrRequestCallback;
}

void BeamKitCast::processNetworkrRequestCallback(const V& command) {
  if (!command.isDict()) return;
  BeamKitCast* facade = gCommandFacade.load();
  if (!facade) return;
  std::weak_ptr<BeamKitCast*> weak = facade->self_;
  dispatch::mainQueue().async([weak, command] {
    if (auto self = weak.lock()) (*self)->processNetworkrRequest(command);
  });
}

void BeamKitCast::processNetworkrRequest(const std::optional<V>& command) {
  if (!command) return BKLog::system("PPTCallback dicInfo is nil");
  const V* type = command->find("type");
  const V* data = command->find("data");
  if (type && type->intValue() == 2 && data && data->isString() && *data->string() == "close") remote_.disconnect();
  PPTCallback callback;
  {
    std::lock_guard guard(lock_);
    callback = pptCallback_;
  }
  if (callback) callback(*command);
}

void BeamKitCast::closePPTControlServer() { remote_.disconnect(); }

void BeamKitCast::releaseCommandHook() {
  BeamKitCast* expected = this;
  gCommandFacade.compare_exchange_strong(expected, nullptr);
}

}  // namespace casting
