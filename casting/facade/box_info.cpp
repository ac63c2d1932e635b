#include "casting/facade/box_info.h"

#include <algorithm>
#include <ctime>
#include <random>

#include "platform/defaults/property_list.h"

namespace casting {
namespace {

BKBoxInfo::Text textOf(const defaults::Value* v) {
  if (!v || !v->isString()) return std::nullopt;
  return *v->string();
}

BKBoxInfoMgr::Box findBy(const std::vector<BKBoxInfoMgr::Box>& boxes, const std::optional<std::string>& key,
                         BKBoxInfo::Text BKBoxInfo::*field) {
  if (!key || key->empty()) return nullptr;
  for (const auto& box : boxes)
    if ((*box).*field == key) return box;
  return nullptr;
}

}  // namespace

void BKBoxInfo::fillModelWithData(const defaults::Value* data) {
  if (!data || data->isNull()) return;
  auto integer = [&](const char* key) { return integerOf(data->find(key)); };
  tpCode = textOf(data->find("tp_code"));
  clientIP = textOf(data->find("lan_ip"));
  boxStatus = integer("box_status");
  port = static_cast<uint64_t>(integer("port"));
  roomName = textOf(data->find("room_name")).value_or("");
}

int64_t BKBoxInfo::integerOf(const defaults::Value* value) {
  return value && (value->isNumber() || value->isString()) ? value->intValue() : 0;
}

BKBoxInfoMgr& BKBoxInfoMgr::shared() {
  static BKBoxInfoMgr* list = new BKBoxInfoMgr();
  return *list;
}

void BKBoxInfoMgr::addInfo(const Box& box) {
  if (box) arrBoxInfo_.push_back(box);
}

void BKBoxInfoMgr::removeInfo(const Box& box) {
  if (!box) return;
  arrBoxInfo_.erase(std::remove(arrBoxInfo_.begin(), arrBoxInfo_.end(), box), arrBoxInfo_.end());
}

BKBoxInfoMgr::Box BKBoxInfoMgr::findBoxInfoByCode(const std::optional<std::string>& code) const {
  return findBy(arrBoxInfo_, code, &BKBoxInfo::tpCode);
}

BKBoxInfoMgr::Box BKBoxInfoMgr::findBoxInfoByIP(const std::optional<std::string>& ip) const {
  return findBy(arrBoxInfo_, ip, &BKBoxInfo::clientIP);
}

BKPreferencesMgr& BKPreferencesMgr::shared() {
  static BKPreferencesMgr* store = new BKPreferencesMgr();
  return *store;
}

BKPreferencesMgr::BKPreferencesMgr() : sdkVersion(std::string("2.5.3") + ";" + "2.5.8") {}

const std::string& BKPreferencesMgr::recordID() {
  if (!recordID_) recordID_ = generateRandomNumber();
  return *recordID_;
}

std::string BKPreferencesMgr::generateRandomNumber() {
  static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Seeded afresh from the clock's whole seconds: ids drawn within one second
  // are the same id.
  std::mt19937 generator(static_cast<std::mt19937::result_type>(std::time(nullptr)));
  std::string id;
  for (int i = 0; i < 11; ++i) id.push_back(kAlphabet[generator() % 36]);
  return id;
}

}  // namespace casting
