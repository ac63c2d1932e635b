#pragma once
// The state behind the settings window's beauty tab: mirroring, the beauty
// filter with four strengths and the virtual background (no effect, blur,
// eleven default pictures, up to ten pictures of the user's own). Every
// change reaches the window's own camera preview at once, the per-user
// store, and, where the meeting's video must follow, the main meeting engine.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/extras/conf_setting/setting_change_notifier.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/value_holder.h"

class ConfSettingViewModel;
class KeyValuePreferences;
class QWidget;

// What the preview area shows; a new value rebuilds the preview.
struct CameraState {
  std::string cameraIndex;
  bool mirror = false;
  // This state with the given fields replaced.
  CameraState copyWith(std::optional<std::string> cameraIndex = std::nullopt,
                       std::optional<bool> mirror = std::nullopt) const {
    return {cameraIndex ? std::move(*cameraIndex) : this->cameraIndex,
            mirror.value_or(this->mirror)};
  }
  bool operator==(const CameraState&) const = default;
};

struct ZelkArSettingTabItem {
  int index = 0;
  std::string tabName;
};

struct ZelkArTypeItem {
  std::string icon;
  std::string title;
  ArFaceBeautyType beautyType = ArFaceBeautyType::beautyTypeNone;
  int value = 30;
  // The key of the strength in the stored map.
  std::string progressKey() const;
};

// The tile kinds of the background grid, by number.
enum class ZelkArBgKind { none = 0, blur = 1, defaultPicture = 2, ownPicture = 3, add = 4 };

struct ZelkArBgTypeItem {
  std::string path;
  ZelkArBgKind bgKind = ZelkArBgKind::none;
  bool isShowDelete = false;
  int picId = -1;
  // Whether the stored selection text names this tile; never for "".
  bool isItemSelected(const std::string& selection) const;
};

using ArBgTile = std::shared_ptr<ZelkArBgTypeItem>;
using ArTypeItemRef = std::shared_ptr<ZelkArTypeItem>;

class ZelkArSettingViewModel : public SettingChangeNotifier,
                               public std::enable_shared_from_this<ZelkArSettingViewModel> {
 public:
  static constexpr int kMaxOwnPictures = 10;
  static constexpr int kMinPictureSide = 64;
  static constexpr int kMaxPictureSide = 4000;
  static constexpr int kDefaultPictureCount = 11;

  ZelkArSettingViewModel();

  ConfSettingViewModel* confSettingViewModel = nullptr;
  bool arSkinOpen = false;
  std::map<std::string, int64_t> beautyProgress;
  bool isMirror = false;
  std::vector<std::string> uploadPicPaths;
  ValueHolder<CameraState> cameraState;
  // The test render's texture that the preview shows once it runs.
  ValueHolder<std::optional<int64_t>> previewTextureId;
  KeyValuePreferences* newBGGuidePrefs = nullptr;
  bool isLive = false;
  std::string confId = "0";
  std::string arBgLocalPath;
  std::string arBgUserPath;
  ZelkArSettingTabItem currentTab;
  std::vector<ZelkArSettingTabItem> tabItems;
  std::vector<ArBgTile> bgItems;
  ArBgTile currentBgItem;
  std::vector<ArBgTile> deleteShownItems;
  std::vector<ArBgTile> defaultBgItems;
  ArTypeItemRef currentArTypeItem;
  std::vector<ArTypeItemRef> arTypeItems;

  int selectCount() const { return selectCount_; }
  void setSelectCount(int count);

  QCoro::Task<void> init(std::string cameraIndex);
  QCoro::Task<void> createRender();
  QCoro::Task<void> stopeRender();
  QCoro::Task<void> startAR();

  void changeCameraDevID(const std::string& id);
  void changeMirror(bool on);
  QCoro::Task<void> changeArSkinOpen(bool on);
  void changeSelectArType(const ArTypeItemRef& item);
  void changeCurrentSelectValue(int value);
  void onSeekChangeEnd(int value);
  void changeSelectTab(const ZelkArSettingTabItem& tab);
  void changeSelectTabEx(bool beauty);

  void updateDefaultBgItem();
  void setUserBgPath(const std::string& path);
  void updateVirtualBg(const std::string& selection);
  // `context` is the tapped tile's view; toasts of the add tile show there
  // while it still exists.
  QCoro::Task<void> changeSelectBgItem(ArBgTile tile, QWidget* context = nullptr);
  void showDelete(const ArBgTile& tile);
  void cancelDelete();
  QCoro::Task<void> deletePic(ArBgTile tile);

  // The beauty strength on the preview; values outside 0..100 and the none
  // type are logged and not applied.
  void setBeauty(ArFaceBeautyType type, int value);

 private:
  void _initDefaultBgItems();
  QCoro::Task<void> checkFile();
  QCoro::Task<void> _initBeautifulUi();
  void _refreshVirtualBg(const ArBgTile& tile);
  void _setLocalSelectVirtualBGPath(const std::string& selection);
  QCoro::Task<void> _addSelectVirtualBG(QWidget* context);
  void reportTypeValue(const ZelkArTypeItem& item);

  int selectCount_ = 0;
  // Tab choices so far, so that a run of init leaves a choice made while
  // it waited.
  int tabChoices_ = 0;
};

// Whether `path` names a file inside `folder` once both are resolved
// (links, "..", duplicate separators); false when either does not exist.
bool isInsideFolder(const std::string& path, const std::string& folder);
