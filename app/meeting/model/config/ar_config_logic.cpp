/*
 * Keeps the camera effect settings in ZelkAppConfigStorage and applies them through
 * ZelkTeklSdkWrapper. Beauty strengths are stored as one JSON text, which storedStrengths checks
 * and strengthsInOrder replaces with defaults when it holds none. initLastSetting is the path that
 * applies everything: it starts AR, sets the strengths through setBeauty in a detached task, and
 * then loads the background. installOnWrapper makes that path and the two switches reachable from
 * the wrapper. lastSettingApplied is shared by all callers and decides whether a restore applies
 * anything.
 */
#include "app/meeting/model/config/ar_config_logic.h"

#include <nlohmann/json.hpp>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ArConfigLogic";

// Ties the key of a stored strength to its type and to the two names that setBeauty passes to the
// engine.
struct BeautyFilter {
  const char* key;
  ArFaceBeautyType type;
  const char* filterType;
  const char* filterKey;
};

// The row order is also the order in which default strengths are applied. Changing a key cuts off
// strengths already stored under it: beautyTypeOf would no longer find them.
constexpr BeautyFilter kFilters[] = {
    {"smooth", ArFaceBeautyType::beautyTypeSmooth, "globalSkinFilter", "intensity_smooth"},
    {"white", ArFaceBeautyType::beautyTypeWhite, "globalSkinFilter", "intensity_white"},
    {"scale_eye", ArFaceBeautyType::beautyTypeEyeScale, "globalFaceFilter", "eyeScale"},
    {"thin_face", ArFaceBeautyType::beautyTypeFaceThin, "globalFaceFilter", "faceThin"},
};

// Null for a type without a row, such as beautyTypeNone; setBeauty relies on that to refuse it.
const BeautyFilter* filterOf(ArFaceBeautyType type) {
  for (const auto& f : kFilters)
    if (f.type == type) return &f;
  return nullptr;
}

using Strengths = std::vector<std::pair<std::string, int64_t>>;

// The stored strengths in the order they were stored; empty when none are.
QCoro::Task<Strengths> storedStrengths() {
  const std::string text = co_await ZelkAppConfigStorage::getStringValueFromUserSharePref(
      ArConfigLogic::kBeautyProgress);
  std::vector<std::pair<std::string, int64_t>> values;
  if (!text.empty()) {
    // The ordered JSON type keeps the keys as written: {"white":40,"smooth":20} yields white
    // first, where the plain type would sort smooth to the front.
    const auto json = bounded_json::parse<nlohmann::ordered_json>(text);
    // Text that cannot be parsed is not an object either, so it ends in the same error.
    if (!json.is_object())
      throw ArSettingFormatError("beauty strengths are not an object: " + text);
    for (const auto& [key, value] : json.items()) {
      // Both 30.0 and "30" are refused. The range is not checked here; setBeauty does that when
      // the value is applied.
      if (!value.is_number_integer())
        throw ArSettingFormatError("beauty strength " + key + " is not an integer");
      values.emplace_back(key, value.get<int64_t>());
    }
  }
  co_return values;
}

// The stored strengths, or the four defaults in their table order.
QCoro::Task<Strengths> strengthsInOrder() {
  Strengths values = co_await storedStrengths();
  // Defaults replace the whole set or nothing: a stored {"smooth":50} stays a single entry, while
  // a stored {} gives all the defaults.
  if (values.empty()) {
    for (const auto& f : kFilters) values.emplace_back(f.key, ArConfigLogic::kDefaultStrength);
  }
  co_return values;
}

}  // namespace

bool ArConfigLogic::lastSettingApplied = false;

QCoro::Task<bool> ArConfigLogic::getArBeautySwitch() {
  co_return co_await ZelkAppConfigStorage::getBoolValueFromUserSharePref(kBeautySwitch);
}

QCoro::Task<bool> ArConfigLogic::getArVideoMirrorSwitch() {
  co_return co_await ZelkAppConfigStorage::getBoolValueFromUserSharePref(kMirrorSwitch, true);
}

QCoro::Task<std::optional<std::string>> ArConfigLogic::getARVirtualBgSelectedItem() {
  // Reads the store directly so that a value never stored stays distinct from an empty one; the
  // per-user key therefore has to be built here.
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  co_return co_await store->getString(ZelkAppConfigStorage::_userSaveKey(kBgSelectedItem));
}

QCoro::Task<std::map<std::string, int64_t>> ArConfigLogic::getProgressFromSharePref() {
  const Strengths stored = co_await storedStrengths();
  co_return std::map<std::string, int64_t>(stored.begin(), stored.end());
}

QCoro::Task<std::map<std::string, int64_t>> ArConfigLogic::getBeautyInitProgressValue() {
  const auto ordered = co_await strengthsInOrder();
  co_return std::map<std::string, int64_t>(ordered.begin(), ordered.end());
}

QCoro::Task<std::vector<std::string>> ArConfigLogic::getARVirtualBgPicturePath() {
  const std::string text =
      co_await ZelkAppConfigStorage::getStringValueFromUserSharePref(kBgUploadPicPath);
  std::vector<std::string> paths;
  const auto json = bounded_json::parse<nlohmann::json>(text);
  // Empty, unreadable or non-array text gives an empty list, and elements that are not text are
  // skipped: ["a.png",3] yields only a.png.
  if (!json.is_array()) co_return paths;
  for (const auto& p : json)
    if (p.is_string()) paths.push_back(p.get<std::string>());
  co_return paths;
}

QCoro::Task<bool> ArConfigLogic::setARVirtualBgPicturePath(std::vector<std::string> paths) {
  co_return co_await ZelkAppConfigStorage::setStringValueToUserSharePref(
      kBgUploadPicPath, bounded_json::dump(nlohmann::json(paths)));
}

QCoro::Task<bool> ArConfigLogic::setARVirtualBgSelectedItem(std::string item) {
  co_return co_await ZelkAppConfigStorage::setStringValueToUserSharePref(kBgSelectedItem,
                                                                         std::move(item));
}

QCoro::Task<bool> ArConfigLogic::setArBeautySwitch(bool on) {
  co_return co_await ZelkAppConfigStorage::setBoolValueToUserSharePref(kBeautySwitch, on);
}

QCoro::Task<bool> ArConfigLogic::setArVideoMirrorSwitch(bool on) {
  co_return co_await ZelkAppConfigStorage::setBoolValueToUserSharePref(kMirrorSwitch, on);
}

// The map writes its keys sorted, so after a save the strengths are applied as scale_eye, smooth,
// thin_face, white instead of in table order.
QCoro::Task<bool> ArConfigLogic::saveProgressToSharePref(std::map<std::string, int64_t> values) {
  co_return co_await ZelkAppConfigStorage::setStringValueToUserSharePref(
      kBeautyProgress, bounded_json::dump(nlohmann::json(values)));
}

ArFaceBeautyType ArConfigLogic::beautyTypeOf(const std::string& strengthKey) {
  for (const auto& f : kFilters)
    if (strengthKey == f.key) return f.type;
  // An unknown key is no error: setBeauty logs this type and returns, so the remaining strengths
  // are still applied.
  return ArFaceBeautyType::beautyTypeNone;
}

bool ArConfigLogic::isCurSelectItemPic(const std::string& item) {
  // Any other text counts as a picture path; whether the file exists is not checked.
  return !item.empty() && item != kBgNone && item != kBgBlur;
}

QCoro::Task<std::string> ArConfigLogic::getBgSegCasePath(CaseType type) {
  if (type == CaseType::blur) co_return std::string();
  // The stored item is returned unchanged, even if it is one of the two marks, and a missing one
  // becomes empty, which would select blur. Callers therefore check isCurSelectItemPic first, as
  // initLastSetting does.
  co_return (co_await getARVirtualBgSelectedItem()).value_or("");
}

QCoro::Task<void> ArConfigLogic::loadCaseSeg() {
  const auto path = co_await getBgSegCasePath(CaseType::seg);
  co_await ZelkTeklSdkWrapper::instance().setImageSeg(path);
}

QCoro::Task<void> ArConfigLogic::loadCaseBlur() {
  // An empty image path selects background blur in the engine.
  co_await ZelkTeklSdkWrapper::instance().setImageSeg("");
}

QCoro::Task<void> ArConfigLogic::setBeauty(ArFaceBeautyType type, int64_t strength) {
  if (strength < 0 || strength > 100) {
    MeetingLog::waring(kTag, MeetingContext::video,
                       "setSkin:: progress value " + std::to_string(strength) + " is illegal!");
    co_return;
  }
  const auto* filter = filterOf(type);
  if (!filter) {
    MeetingLog::waring(kTag, MeetingContext::video,
                       "setSkin:: ArFaceBeautyType " + enumText(type) +
                           " is illegal!");
    co_return;
  }
  // The stored scale of 0 to 100 becomes 0 to 1, so the default 30 is sent as 0.3.
  co_await ZelkTeklSdkWrapper::instance().setFaceDetect(filter->filterType, filter->filterKey,
                                                        static_cast<double>(strength) / 100.0);
}

QCoro::Task<std::map<std::string, int64_t>> ArConfigLogic::initLastBeautySetting() {
  // Applied in the stored order (the defaults in table order).
  const auto ordered = co_await strengthsInOrder();
  // Each strength is awaited before the next, which keeps the order. One that setBeauty refuses
  // still appears in the returned map.
  for (const auto& [key, strength] : ordered) co_await setBeauty(beautyTypeOf(key), strength);
  co_return std::map<std::string, int64_t>(ordered.begin(), ordered.end());
}

QCoro::Task<void> ArConfigLogic::initLastSetting(bool isForIos) {
  // Runs on every call, before the check below, so AR is started even when the effects are not
  // applied again.
  co_await ZelkTeklSdkWrapper::instance().startAR();
  if (lastSettingApplied && isForIos) co_return;
  // Set before the next wait, so a restore arriving while this call is suspended returns early
  // instead of applying the effects twice.
  lastSettingApplied = true;
  if (co_await getArBeautySwitch()) {
    // Not awaited: a broken strength text must not keep the background back;
    // its error is the engine's uncaught one.
    engine::detach(initLastBeautySetting());
  }
  // A missing or empty item, or kBgNone, matches neither branch below, and no background call is
  // made.
  const auto item = (co_await getARVirtualBgSelectedItem()).value_or("");
  if (item == kBgBlur) {
    co_await loadCaseBlur();
  } else if (isCurSelectItemPic(item)) {
    co_await loadCaseSeg();
  }
  MeetingLog::waring(kTag, MeetingContext::video, "initLastSetting");
}

void ArConfigLogic::installOnWrapper() {
  auto& settings = ZelkTeklSdkWrapper::instance().arSettings;
  settings.videoMirrorSwitch = [] { return getArVideoMirrorSwitch(); };
  settings.beautySwitch = [] { return getArBeautySwitch(); };
  // With false the effects are applied each time; restoreAr passes true and applies them only if
  // no earlier call has.
  settings.initLastSetting = [] { return initLastSetting(false); };
  settings.restoreAr = [] { return initLastSetting(true); };
}
