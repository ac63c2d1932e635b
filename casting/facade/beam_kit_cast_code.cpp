// Casting by cast code: each code is looked up on the cast-code server, and
// the box it names is handed to the session layer by its address.
#include "casting/facade/beam_kit_cast.h"
#include "casting/facade/bk_log.h"
#include "casting/facade/box_info.h"
#include "casting/facade/experience_entry.h"
#include "casting/facade/http_session_mgr.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"

namespace casting {
namespace {

using V = defaults::Value;

const char* kNoBoxForCode = "输入的投屏码未找到对应的设备";

std::string textOf(const std::optional<std::string>& t) { return t.value_or(""); }

// The record a reply element names by its own "tp_code".
std::shared_ptr<BKBoxInfo> recordOf(const V& element) {
  const V* code = element.isDict() ? element.find("tp_code") : nullptr;
  if (!code || !code->isString()) return nullptr;
  return BKBoxInfoMgr::shared().findBoxInfoByCode(*code->string());
}

// The server's "lan_ip", as it stands, is the connection target.
bool hasAddress(const BKBoxInfo& box) { return box.clientIP && !box.clientIP->empty(); }

BoxFacts lookupFacts(const BKBoxInfo* box, bool added) {
  BoxFacts f;
  f.mode = added ? "1" : "0";
  f.isMainScreen = added ? "1" : "0";
  if (box) {
    f.meetingName = textOf(box->roomName);
    f.deviceIp = textOf(box->clientIP);
  }
  f.ipTimeStamp = BeamKitCast::getCurTimestamp();
  return f;
}

std::string describe(const V::Array& reply) { return toJsonText(V(reply), false).value_or("(null)"); }

}  // namespace

void BeamKitCast::beginCast(const std::string& code, bool isAirplay) {
  std::lock_guard guard(lock_);
  auto& boxes = BKBoxInfoMgr::shared();
  boxes.removeAll();
  auto box = BKBoxInfo::instance();
  box->tag = 0;
  box->tpCode = code;
  box->isAirplay = isAirplay;
  boxes.addInfo(box);
  BKPreferencesMgr::shared().traceId = newUUIDText();
}

void BeamKitCast::startCastWithCode(const std::optional<std::string>& code) {
  if (!code || code->empty()) return;
  beginCast(*code, false);
  requestIPFromCode(*code);
}

void BeamKitCast::requestIPFromCode(const std::string& code) {
  BKLog::info("requestIPFromCode " + code);
  const std::string t0 = getCurTimestamp();
  std::weak_ptr<BeamKitCast*> weak = self_;
  client_.getScreenBoxInfo(
      code,
      [weak, code, t0](const V::Array& reply) {
        if (auto self = weak.lock()) (*self)->dealScreenBoxInfo(reply, code, t0);
      },
      [weak, code, t0](int64_t kind) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->dealScreenBoxInfoFail(kind, code);
        (*self)->reportEventData({experience(t0, "startScreen", false, lookupError(kind), lookupFacts(nullptr, false))});
      });
}

void BeamKitCast::dealScreenBoxInfo(const std::vector<V>& reply, const std::string& code, const std::string& t0) {
  BKLog::info("dealScreenBoxInfo code:" + code + ", arrData:" + describe(reply));
  std::lock_guard guard(lock_);
  auto box = reply.size() == 1 ? recordOf(reply[0]) : nullptr;
  if (!box) return dealScreenBoxInfoFail(2, code);
  box->fillModelWithData(&reply[0]);
  std::optional<LinkError> error;
  if (hasAddress(*box)) {
    session_.setMainPort(box->port);
    session_.startCastWithIPArray(std::vector<std::string>{*box->clientIP});
  } else {
    box->state = 0;
    error = LinkError{"NSCocoaErrorDomain", 4045, kNoBoxForCode};
    if (delegate_) delegate_->beamKitCastFailure(textOf(box->tpCode), *error);
  }
  reportEventData({experience(t0, "startScreen", !error, error, lookupFacts(box.get(), false))});
}

void BeamKitCast::dealScreenBoxInfoFail(int64_t kind, const std::string& code) {
  BKLog::info(formatText("dealScreenBoxInfoFail code:%s, type:%ld", code.c_str(), static_cast<long>(kind)));
  if (auto* d = delegate()) d->beamKitCastFailure(code, lookupError(kind));
}

void BeamKitCast::addCastWithCodeArray(const std::optional<std::vector<std::string>>& codes) {
  if (!codes || codes->empty()) return;
  std::string joined;
  {
    std::lock_guard guard(lock_);
    auto& boxes = BKBoxInfoMgr::shared();
    int64_t n = static_cast<int64_t>(boxes.arrBoxInfo().size());
    for (const auto& code : *codes) {
      if (boxes.findBoxInfoByCode(code)) continue;
      auto box = BKBoxInfo::instance();
      box->tag = n++;
      box->tpCode = code;
      box->isAirplay = false;
      boxes.addInfo(box);
    }
  }
  for (size_t i = 0; i < codes->size(); ++i) joined += (i ? "," : "") + (*codes)[i];
  if (!joined.empty()) requestIPFromAddCode(joined);
}

void BeamKitCast::requestIPFromAddCode(const std::string& codes) {
  const std::string t0 = getCurTimestamp();
  std::weak_ptr<BeamKitCast*> weak = self_;
  client_.getScreenBoxInfo(
      codes,
      [weak, codes, t0](const V::Array& reply) {
        if (auto self = weak.lock()) (*self)->dealAddScreenBoxInfo(reply, codes, t0);
      },
      [weak, codes, t0](int64_t kind) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->dealScreenBoxInfoFail(kind, codes);
        (*self)->reportEventData({experience(t0, "startScreen", false, lookupError(kind), lookupFacts(nullptr, true))});
      });
}

void BeamKitCast::dealAddScreenBoxInfo(const std::vector<V>& reply, const std::string& codes, const std::string& t0) {
  if (reply.empty()) return dealScreenBoxInfoFail(2, codes);
  std::lock_guard guard(lock_);
  Entries entries;
  for (const V& element : reply) {
    auto box = recordOf(element);
    if (!box) continue;
    box->fillModelWithData(&element);
    std::optional<LinkError> error;
    if (hasAddress(*box) && box->port != 0) {
      session_.setMainPort(box->port);
      session_.addCastWithIPArray({*box->clientIP});
    } else {
      box->state = 0;
      error = LinkError{"NSCocoaErrorDomain", 4045, kNoBoxForCode};
      if (delegate_) delegate_->beamKitCastFailure(textOf(box->tpCode), *error);
    }
    entries.push_back(experience(t0, "startScreen", !error, error, lookupFacts(box.get(), true)));
  }
  reportEventData(entries);
}

void BeamKitCast::removeCastWithCodeArray(const std::optional<std::vector<std::string>>& codes) {
  if (!codes || codes->empty()) return;
  std::vector<std::string> addresses;
  std::lock_guard guard(lock_);
  auto& boxes = BKBoxInfoMgr::shared();
  for (const auto& code : *codes) {
    auto box = boxes.findBoxInfoByCode(code);
    if (!box) continue;
    // A box being cast to stays until the session layer reports its end.
    if (box->clientIP && !box->clientIP->empty())
      addresses.push_back(*box->clientIP);
    else
      boxes.removeInfo(box);
  }
  if (!addresses.empty()) session_.removeCastWithIPArray(addresses);
}

void BeamKitCast::stopAllCast() {
  std::lock_guard guard(lock_);
  auto& boxes = BKBoxInfoMgr::shared();
  BoxFacts facts;
  facts.mode = boxes.arrBoxInfo().size() < 2 ? "0" : "1";
  for (const auto& box : boxes.arrBoxInfo()) {
    facts.meetingName += textOf(box->roomName) + ";";
    facts.deviceIp += textOf(box->clientIP) + ";";
  }
  // The session layer reports the main box's end while it stops, which
  // reaches the delegate as that box's end; the stop's usage entry still
  // names every box of the cast. Ends reported later find no record.
  session_.stopAllCast();
  reportEventData({experience(getCurTimestamp(), "stopScreen", true, std::nullopt, facts)});
  boxes.removeAll();
  BKPreferencesMgr::shared().traceId.reset();
}

}  // namespace casting
