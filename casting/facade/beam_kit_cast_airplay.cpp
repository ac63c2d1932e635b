// The system-mirroring path and the look-ups that touch no cast.
#include "casting/facade/beam_kit_cast.h"
#include "casting/facade/box_info.h"
#include "casting/facade/experience_entry.h"
#include "casting/facade/http_session_mgr.h"

namespace casting {
namespace {

using V = defaults::Value;

std::string textOf(const std::optional<std::string>& t) { return t.value_or(""); }

BoxFacts airPlayFacts(const BKBoxInfo* box, std::string ipTimeStamp) {
  BoxFacts f;
  f.type = "0";
  if (box) {
    f.meetingName = textOf(box->roomName);
    f.deviceIp = textOf(box->clientIP);
  }
  f.ipTimeStamp = std::move(ipTimeStamp);
  return f;
}

}  // namespace

void BeamKitCast::startAirPlayWithCode(const std::optional<std::string>& code, Handler handler) {
  if (!code || code->empty()) return;
  beginCast(*code, true);
  const std::string t0 = getCurTimestamp();
  auto done = [handler](bool ok, const std::optional<LinkError>& error) {
    if (handler) handler(ok, error);
  };
  std::weak_ptr<BeamKitCast*> weak = self_;
  client_.getScreenBoxInfo(
      *code,
      [weak, done, t0](const V::Array& reply) {
        auto self = weak.lock();
        if (!self) return;
        BeamKitCast& facade = **self;
        std::lock_guard guard(facade.lock_);
        auto& boxes = BKBoxInfoMgr::shared();
        const V* element = reply.size() == 1 && reply[0].isDict() ? &reply[0] : nullptr;
        const V* tp = element ? element->find("tp_code") : nullptr;
        auto box = tp && tp->isString() ? boxes.findBoxInfoByCode(*tp->string()) : nullptr;
        if (!box) return done(false, lookupError(2));
        box->fillModelWithData(element);
        std::optional<LinkError> error;
        if (box->clientIP && !box->clientIP->empty()) {
          facade.session_.setMainPort(box->port);
          facade.session_.startPublishMivoPlayServicesWithIP(*box->clientIP, textOf(box->roomName), done);
        } else {
          boxes.removeInfo(box);
          error = LinkError{"NSCocoaErrorDomain", 4045, "输入的投屏码未找到对应的设备"};
          done(false, error);
        }
        facade.reportEventData(
            {experience(t0, "startScreen", !error, error, airPlayFacts(box.get(), getCurTimestamp()))});
      },
      [weak, done, t0](int64_t kind) {
        auto self = weak.lock();
        if (!self) return;
        done(false, lookupError(kind));
        (*self)->reportEventData(
            {experience(t0, "startScreen", false, lookupError(kind), airPlayFacts(nullptr, getCurTimestamp()))});
      });
}

void BeamKitCast::stopAirPlay(Handler handler) {
  std::lock_guard guard(lock_);
  auto& boxes = BKBoxInfoMgr::shared();
  if (!boxes.arrBoxInfo().empty())
    reportEventData({experience(getCurTimestamp(), "stopScreen", true, std::nullopt,
                                airPlayFacts(boxes.arrBoxInfo().front().get(), "0"))});
  session_.stopMivoPlayCastBlock([handler](bool ok, const std::optional<LinkError>& error) {
    if (handler) handler(ok, error);
  });
  boxes.removeAll();
  BKPreferencesMgr::shared().traceId.reset();
}

void BeamKitCast::queryBoxStatusWithCode(const std::optional<std::string>& code, StatusHandler handler) {
  auto done = [handler](bool found, int64_t status) {
    if (handler) handler(found, status);
  };
  if (!code || code->empty()) return done(false, -1);
  client_.getScreenBoxInfo(
      *code,
      [done](const V::Array& reply) {
        // A box that names its status is found, whatever kind of value it sent.
        const V* status = reply.size() == 1 && reply[0].isDict() ? reply[0].find("box_status") : nullptr;
        if (status) return done(true, BKBoxInfo::integerOf(status));
        done(false, -1);
      },
      [done](int64_t) { done(false, -1); });
}

void BeamKitCast::queryScreenBoxInformation(const std::optional<std::string>& query, ListSuccess success,
                                            Failure failure) {
  if (!query || query->empty()) {
    if (failure) failure(LinkError{"NSCocoaErrorDomain", -1, "传入的参数为空"});
    return;
  }
  client_.queryScreenBoxInformation(
      *query,
      [success](const V::Array& rows) {
        if (success) success(rows);
      },
      [failure](std::optional<BKHttpError> error) {
        if (!failure) return;
        if (!error) return failure(std::nullopt);
        failure(LinkError{"NSURLErrorDomain", error->code, error->text});
      });
}

}  // namespace casting
