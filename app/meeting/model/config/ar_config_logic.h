#pragma once
// The user's camera effects (beauty with four strengths, a virtual
// background, mirroring of the own video), kept per user in the key-value
// store and applied to the RTC engine's AR module when the local preview
// starts and whenever the engine reports its AR module ready.
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/model/data/meeting_enums.h"

enum class CaseType { blur, seg };

// A stored strength text that is not a JSON object of integers.
class ArSettingFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArConfigLogic {
 public:
  static constexpr char kBeautySwitch[] = "voip_ar_beauty_switch";
  static constexpr char kMirrorSwitch[] = "voip_video_mirror_switch";
  static constexpr char kBeautyProgress[] = "voip_ar_beauty_progress";
  static constexpr char kBgSelectedItem[] = "ar_virtual_bg_selected_item";
  static constexpr char kBgUploadPicPath[] = "ar_virtual_bg_upload_pic_path";
  static constexpr char kBgNone[] = "VIRTUAL_BG_NONE";
  static constexpr char kBgBlur[] = "VIRTUAL_BG_BLUR";
  static constexpr int64_t kDefaultStrength = 30;

  // "voip_ar_beauty_switch", false when never stored.
  static QCoro::Task<bool> getArBeautySwitch();
  // "voip_video_mirror_switch", true when never stored.
  static QCoro::Task<bool> getArVideoMirrorSwitch();
  // "ar_virtual_bg_selected_item"; none when never stored.
  static QCoro::Task<std::optional<std::string>> getARVirtualBgSelectedItem();
  // The stored strengths; empty when never stored, ArSettingFormatError for
  // a text that is not an object of integers.
  static QCoro::Task<std::map<std::string, int64_t>> getProgressFromSharePref();
  // The stored strengths, or the four at 30 when none are stored.
  static QCoro::Task<std::map<std::string, int64_t>> getBeautyInitProgressValue();
  // The user's own background pictures, in the order stored.
  static QCoro::Task<std::vector<std::string>> getARVirtualBgPicturePath();

  static QCoro::Task<bool> setARVirtualBgPicturePath(std::vector<std::string> paths);
  static QCoro::Task<bool> setARVirtualBgSelectedItem(std::string item);
  static QCoro::Task<bool> setArBeautySwitch(bool on);
  static QCoro::Task<bool> setArVideoMirrorSwitch(bool on);
  static QCoro::Task<bool> saveProgressToSharePref(std::map<std::string, int64_t> values);

  // Starts AR and applies the stored effects; with isForIos true only the
  // first time in the engine's life.
  static QCoro::Task<void> initLastSetting(bool isForIos = true);
  static QCoro::Task<std::map<std::string, int64_t>> initLastBeautySetting();
  // Strengths outside 0..100 and beautyTypeNone are logged and not applied.
  static QCoro::Task<void> setBeauty(ArFaceBeautyType type, int64_t strength);
  static bool isCurSelectItemPic(const std::string& item);
  static QCoro::Task<std::string> getBgSegCasePath(CaseType type);
  static QCoro::Task<void> loadCaseSeg();
  static QCoro::Task<void> loadCaseBlur();
  // The host's picture picker; throws what the host API throws.
  static QCoro::Task<std::string> pickPicture();

  static ArFaceBeautyType beautyTypeOf(const std::string& strengthKey);
  // Hands the wrapper the readers it asks for at preview and AR start.
  static void installOnWrapper();

  static bool lastSettingApplied;
};
