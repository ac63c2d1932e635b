/*
 * Turns the choice of a background, beauty strength, mirror, camera or tab into calls on the
 * preview wrapper, the stored configuration and the main meeting engine, as each one needs, and
 * tells listeners to redraw. init loads the stored state in a fixed order: default tiles, own
 * picture paths, then the selection that is matched against both. Tiles are shared objects, so
 * bgItems, defaultBgItems, currentBgItem and deleteShownItems can point at the same one. A method
 * that suspends first takes a shared pointer to the model, or is a private helper awaited by one
 * that did, so the model must be owned by a shared_ptr.
 */
#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_preview_wrapper.h"
#include "app/meeting/model/config/ar_config_logic.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/meeting/windows/settings/conf_setting_view_model.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr char kTag[] = "ZelkArSettingViewModel";
constexpr char kNonePath[] = "images/meeting/conf_setting/arbg/ar_bg_none.svg";
constexpr char kBlurPath[] = "images/meeting/conf_setting/arbg/arbg_blur.png";
constexpr char kAddPath[] = "images/meeting/conf_setting/arbg/icon_add.svg";
constexpr uint32_t kToastBackground = 0xFF434347;
constexpr int kRenderRetryMs = 300;

// Makes a fresh tile object on each call. deletePic removes a tile from the grid by object
// identity, so a second tile with the same path would not stand in for the first. picId stays -1
// except for the default pictures, which pass their number.
ArBgTile makeTile(ZelkArBgKind kind, std::string path, int picId = -1) {
  auto tile = std::make_shared<ZelkArBgTypeItem>();
  tile->bgKind = kind;
  tile->path = std::move(path);
  tile->picId = picId;
  return tile;
}

// Reduces a default picture's path to a form that compares equal with or without the folder:
// "images/meeting/arbg/a.jpg" and "a.jpg" both give "a.jpg". The search restarts from the
// beginning after each erase, so an occurrence formed by joining the two remaining ends goes as
// well.
std::string withoutDefaultFolder(std::string text) {
  static const std::string folder = "images/meeting/arbg/";
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder))
    text.erase(at, folder.size());
  return text;
}

void upload(const std::string& id, Json params, const std::string& type) {
  LocalReport::uploadLocalReport(ReportData{id, std::move(params), type});
}

// Without a default argument: a string literal default in a call inside a
// coroutine trips g++ 12.
void upload(const std::string& id, Json params) {
  upload(id, std::move(params), std::string("click"));
}

// The code of a beauty type in "20006.2.3": by its position in the type list,
// whose first two real members are listed the other way round.
std::optional<std::string> beautyTypeCode(ArFaceBeautyType type) {
  switch (static_cast<int>(type)) {
    case 1:
      return "2";
    case 2:
      return "1";
    case 3:
      return "3";
    case 4:
      return "4";
    default:
      return std::nullopt;
  }
}

// "source" of the reports: "2" in a live broadcast.
std::string sourceOf(bool isLive) { return isLive ? "2" : "1"; }

// Dereferences voipMain without a check, so the main engine must be set before any method here
// that reports to it is called.
ConfEngineVoipMain& mainEngine() { return *ConfEngineStateUtil::instance().voipMain; }

void toast(QWidget* context, const std::string& text) {
  ToastUtil::showCommonToast(context, text, kToastBackground);
}

// Starts a task whose end and result the caller does not wait for, which lets plain non-coroutine
// methods begin a store or preview change. Where a later step depends on the outcome, use co_await
// instead, as deletePic does for the path list.
template <class T>
void run(QCoro::Task<T>&& task) {
  engine::detach(std::move(task));
}

// How a picked picture fails the checks, or none when it may be added.
enum class PictureProblem { none, unreadable, tooSmall, tooLarge };

// Reads the picture's size from its header before anything is decoded, so
// that a huge or hostile file costs nothing; only a picture within the
// limits is decoded in full, to refuse a file whose body is broken.
PictureProblem checkPicture(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return PictureProblem::unreadable;
  QImageReader reader(path);
  reader.setAutoTransform(false);
  QSize size = reader.size();
  // An invalid size means that the header gave none, not that the file is broken; canRead tells
  // the two cases apart.
  if (!size.isValid()) {
    if (!reader.canRead()) return PictureProblem::unreadable;
    // A format that does not tell its size up front: the reader's own
    // allocation limit bounds the decode, and a refusal reads as unreadable.
    const QImage image = reader.read();
    if (image.isNull()) return PictureProblem::unreadable;
    size = image.size();
  } else {
    // 4000 × 4000 at most: the decode is bounded by the header check below.
    const bool withinLimits = size.width() >= ZelkArSettingViewModel::kMinPictureSide &&
                              size.height() >= ZelkArSettingViewModel::kMinPictureSide &&
                              size.width() <= ZelkArSettingViewModel::kMaxPictureSide &&
                              size.height() <= ZelkArSettingViewModel::kMaxPictureSide;
    // A picture outside the limits is not decoded at all, so a broken file with oversized
    // dimensions is reported as too large and not as unreadable.
    if (withinLimits) {
      QImageReader body(path);
      if (body.read().isNull()) return PictureProblem::unreadable;
    }
  }
  // Both bounds are inclusive: 64 × 64 and 4000 × 4000 pass, 63 or 4001 on one side fails. The
  // lower bound is tested first, so 50 × 5000 counts as too small.
  if (size.width() < ZelkArSettingViewModel::kMinPictureSide ||
      size.height() < ZelkArSettingViewModel::kMinPictureSide)
    return PictureProblem::tooSmall;
  if (size.width() > ZelkArSettingViewModel::kMaxPictureSide ||
      size.height() > ZelkArSettingViewModel::kMaxPictureSide)
    return PictureProblem::tooLarge;
  return PictureProblem::none;
}

// Hashes the content, not the name, so that the same picture picked again from elsewhere gives the
// same result. An empty string means that the file could not be opened or read; the caller must
// then find another name.
std::string md5OfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "";
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file)) return "";
  return hash.result().toHex().toStdString();
}

}  // namespace

// The same key reads a strength in _initBeautifulUi and writes it in onSeekChangeEnd; changing it
// on one side would make stored strengths fall back to the default.
std::string ZelkArTypeItem::progressKey() const { return beautyTexts(beautyType).storedName; }

bool ZelkArBgTypeItem::isItemSelected(const std::string& selection) const {
  if (selection.empty()) return false;
  // The path of the "none" and blur tiles is only their icon, so these two are recognised by the
  // fixed selection texts. Default pictures compare without their folder, and the remaining kinds
  // need the exact path.
  switch (bgKind) {
    case ZelkArBgKind::none:
      return selection == ArConfigLogic::kBgNone;
    case ZelkArBgKind::blur:
      return selection == ArConfigLogic::kBgBlur;
    case ZelkArBgKind::defaultPicture:
      return withoutDefaultFolder(path) == withoutDefaultFolder(selection);
    default:
      return path == selection;
  }
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  const QString file = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
  const QString root = QFileInfo(QString::fromStdString(folder)).canonicalFilePath();
  if (file.isEmpty() || root.isEmpty()) return false;
  // The separator is added so that only whole folder names match: with the root "/u/bg", the file
  // "/u/bg2/a.png" must not count as inside.
  return file.startsWith(root.endsWith('/') ? root : root + '/');
}

ZelkArSettingViewModel::ZelkArSettingViewModel() {
  const S s = S::current();
  // Positions matter: changeSelectTabEx takes entry 0 for the background and entry 1 for beauty,
  // and changeSelectTab picks its report by the index stored in the item.
  tabItems = {{0, s.ar_setting_virtual_background()}, {1, s.ar_setting_beauty()}};
  currentTab = tabItems.front();
  const auto type = [](std::string icon, std::string title, ArFaceBeautyType kind) {
    auto item = std::make_shared<ZelkArTypeItem>();
    item->icon = std::move(icon);
    item->title = std::move(title);
    item->beautyType = kind;
    return item;
  };
  arTypeItems = {
      type("images/meeting/conf_setting/ic_ar_setting_smooth_normal.svg",
           s.ar_setting_item_smooth(), ArFaceBeautyType::beautyTypeSmooth),
      type("images/meeting/conf_setting/ic_ar_setting_white_normal.svg", s.ar_setting_item_white(),
           ArFaceBeautyType::beautyTypeWhite),
      type("images/meeting/conf_setting/ic_ar_setting_scale_eye_normal.svg",
           s.ar_setting_item_scale_eye(), ArFaceBeautyType::beautyTypeEyeScale),
      type("images/meeting/conf_setting/ic_ar_setting_thin_face_normal.svg",
           s.ar_setting_item_thin_face(), ArFaceBeautyType::beautyTypeFaceThin),
  };
  currentArTypeItem = arTypeItems.front();
}

// Notifies even when the count is unchanged; _addSelectVirtualBG relies on this call to announce
// its new tile as well.
void ZelkArSettingViewModel::setSelectCount(int count) {
  selectCount_ = count;
  notifyListeners();
}

QCoro::Task<void> ZelkArSettingViewModel::init(std::string cameraIndex) {
  auto keep = shared_from_this();
  // Remembers the number of tab choices before the first wait. If it was 0 and changeSelectTabEx
  // raises it to 1 meanwhile, the comparison below fails and the chosen tab stays.
  const int tabChoices = tabChoices_;
  newBGGuidePrefs = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  _initDefaultBgItems();
  // The host's snapshot starts a run and locates the beauty tab in the same
  // turn: the run must not undo a tab chosen while it waited.
  if (tabChoices_ == tabChoices) currentTab = tabItems.front();
  currentArTypeItem = arTypeItems.front();
  arSkinOpen = co_await ArConfigLogic::getArBeautySwitch();
  uploadPicPaths = co_await ArConfigLogic::getARVirtualBgPicturePath();
  // Must run before updateVirtualBg, which makes a tile for each remaining path; otherwise
  // pictures whose files are gone would appear in the grid and could be selected.
  co_await checkFile();
  setSelectCount(static_cast<int>(uploadPicPaths.size()));
  isMirror = co_await ArConfigLogic::getArVideoMirrorSwitch();
  // The camera has to be in cameraState before changeMirror runs below, because that method copies
  // the current state and replaces only the mirror flag.
  cameraState.setValue({cameraIndex, isMirror});
  const auto selection = co_await ArConfigLogic::getARVirtualBgSelectedItem();
  updateVirtualBg(selection.value_or(""));
  changeMirror(isMirror);
  // While beauty is off the stored strengths are not loaded and nothing is applied;
  // changeArSkinOpen loads them when it is switched on.
  if (arSkinOpen) co_await _initBeautifulUi();
  notifyListeners();
}

void ZelkArSettingViewModel::_initDefaultBgItems() {
  // Emptied first because init can run more than once and updateDefaultBgItem only appends.
  defaultBgItems.clear();
  defaultBgItems.push_back(makeTile(ZelkArBgKind::none, kNonePath));
  defaultBgItems.push_back(makeTile(ZelkArBgKind::blur, kBlurPath));
  updateDefaultBgItem();
}

void ZelkArSettingViewModel::updateDefaultBgItem() {
  // Without a local picture folder the grid offers just "none" and blur from the default list.
  if (arBgLocalPath.empty()) return;
  // The number serves both as file name and as picId: n = 1 gives "videoconf_setting_photo_1.jpg"
  // with picId 1, and the last one is 11.
  for (int n = 1; n <= kDefaultPictureCount; ++n) {
    defaultBgItems.push_back(
        makeTile(ZelkArBgKind::defaultPicture,
                 arBgLocalPath + "/videoconf_setting_photo_" + std::to_string(n) + ".jpg", n));
  }
}

void ZelkArSettingViewModel::setUserBgPath(const std::string& path) {
  arBgUserPath = path;
  // An empty folder is kept as empty, without a slash; _addSelectVirtualBG then uses a picked
  // picture from its own place and makes no copy.
  if (path.empty()) return;
  // The trailing slash is needed because _addSelectVirtualBG joins folder and file name directly:
  // "/u/bg" becomes "/u/bg/", then "/u/bg/name.png".
  arBgUserPath = path + "/";
  QDir().mkpath(QString::fromStdString(path));
}

QCoro::Task<void> ZelkArSettingViewModel::checkFile() {
  bool removed = false;
  // Walks from the end so that an erase does not shift the entries still to be visited. The
  // decrement inside the condition ends the loop at 0 without wrapping the unsigned index.
  for (size_t i = uploadPicPaths.size(); i-- > 0;) {
    if (!QFileInfo::exists(QString::fromStdString(uploadPicPaths[i]))) {
      uploadPicPaths.erase(uploadPicPaths.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    }
  }
  if (!removed) co_return;
  LogUtil::waring(kTag, "checkFile deleted");
  co_await ArConfigLogic::setARVirtualBgPicturePath(uploadPicPaths);
}

void ZelkArSettingViewModel::updateVirtualBg(const std::string& selection) {
  // Copies pointers, so the default tiles remain the same objects across rebuilds, while the own
  // pictures get new tiles each time. Both groups must be in place before the selection is looked
  // up.
  bgItems = defaultBgItems;
  for (const auto& path : uploadPicPaths)
    bgItems.push_back(makeTile(ZelkArBgKind::ownPicture, path));
  // Only the first match is applied. With an empty or unknown selection no tile matches, and
  // currentBgItem and the preview are left as they were.
  for (const auto& tile : bgItems) {
    if (tile->isItemSelected(selection)) {
      currentBgItem = tile;
      _refreshVirtualBg(tile);
      break;
    }
  }
  // The add tile comes last and only while there is room: shown with 9 own pictures, gone with 10.
  // Adding and deleting pictures rely on that last position.
  if (static_cast<int>(uploadPicPaths.size()) < kMaxOwnPictures)
    bgItems.push_back(makeTile(ZelkArBgKind::add, kAddPath));
  notifyListeners();
}

// "None" and blur are handled completely here: store, preview and meeting engine. A picture
// changes only the preview; its store and engine part is in _setLocalSelectVirtualBGPath, so a
// caller that wants a picture to take full effect has to call both, as changeSelectBgItem does.
void ZelkArSettingViewModel::_refreshVirtualBg(const ArBgTile& tile) {
  auto& preview = ZelkTeklSdkPreviewWrapper::instance();
  switch (tile->bgKind) {
    case ZelkArBgKind::none:
      run(ArConfigLogic::setARVirtualBgSelectedItem(ArConfigLogic::kBgNone));
      run(preview.closeImageSeg());
      mainEngine().changeVirtualBG(ArConfigLogic::kBgNone);
      break;
    case ZelkArBgKind::blur:
      run(ArConfigLogic::setARVirtualBgSelectedItem(ArConfigLogic::kBgBlur));
      run(preview.setImageSeg(""));
      mainEngine().changeVirtualBG(ArConfigLogic::kBgBlur);
      break;
    case ZelkArBgKind::defaultPicture:
    case ZelkArBgKind::ownPicture:
      if (!tile->path.empty()) run(preview.setImageSeg(tile->path));
      break;
    case ZelkArBgKind::add:
      break;
  }
}

// Stores the selection, moves currentBgItem to the first matching tile and informs the meeting
// engine. The preview is not touched, so callers change it themselves. If no tile matches,
// currentBgItem stays while the store and the engine still get the new text.
void ZelkArSettingViewModel::_setLocalSelectVirtualBGPath(const std::string& selection) {
  if (selection.empty()) return;
  run(ArConfigLogic::setARVirtualBgSelectedItem(selection));
  for (const auto& tile : bgItems) {
    if (tile->isItemSelected(selection)) {
      currentBgItem = tile;
      break;
    }
  }
  notifyListeners();
  mainEngine().changeVirtualBG(selection);
}

QCoro::Task<void> ZelkArSettingViewModel::changeSelectBgItem(ArBgTile tile, QWidget* context) {
  auto keep = shared_from_this();
  if (!tile) co_return;
  // The add tile is an action and not a background: it never becomes currentBgItem, and the picked
  // picture is applied and reported by the helper.
  if (tile->bgKind == ZelkArBgKind::add) {
    co_await _addSelectVirtualBG(context);
    notifyListeners();
    co_return;
  }
  currentBgItem = tile;
  _refreshVirtualBg(tile);
  const bool picture =
      tile->bgKind == ZelkArBgKind::defaultPicture || tile->bgKind == ZelkArBgKind::ownPicture;
  if (picture) {
    _setLocalSelectVirtualBGPath(tile->path);
    if (!tile->path.empty())
      upload("20006.3.7", Json{{"id", confId}, {"source", sourceOf(isLive)}}, "show");
  }
  const Json params{{"id", confId}, {"source", sourceOf(isLive)}};
  if (tile->bgKind == ZelkArBgKind::none) upload("20006.3.2", params);
  if (tile->bgKind == ZelkArBgKind::blur) upload("20006.3.3", params);
  if (tile->bgKind == ZelkArBgKind::ownPicture) upload("20006.3.5", params);
  // "None" and blur have an icon path, so this report follows theirs too: choosing blur sends
  // "20006.3.3" and then "20006.3.4" with picid -1. Default pictures send their own number, 1 to
  // 11.
  if (currentBgItem && !currentBgItem->path.empty())
    upload("20006.3.4", Json{{"id", confId}, {"source", sourceOf(isLive)}, {"picid", tile->picId}});
  notifyListeners();
}

QCoro::Task<void> ZelkArSettingViewModel::_addSelectVirtualBG(QWidget* context) {
  // Taken before the first wait, since the tile's widget can be destroyed while the picker is
  // open. The guarded pointer then turns null and the toast is skipped; a call made without any
  // context still shows its toast.
  QPointer<QWidget> view(context);
  const auto shown = [&](const std::string& text) {
    if (!context || view) toast(view, text);
  };
  const std::string picked = co_await ArConfigLogic::pickPicture();
  // An empty result ends the method without a message. Up to the finished copy, every early return
  // leaves preview, store and grid unchanged.
  if (picked.empty()) co_return;
  const QString source = QString::fromStdString(picked);
  const S s = S::current();
  switch (checkPicture(source)) {
    case PictureProblem::unreadable:
      shown(s.conf_setting_virtualBG_invalid_format());
      co_return;
    case PictureProblem::tooSmall:
      shown(s.conf_setting_virtualBG_min());
      co_return;
    case PictureProblem::tooLarge:
      shown(s.conf_setting_virtualBG_max());
      co_return;
    case PictureProblem::none:
      break;
  }
  std::string path = picked;
  if (!arBgUserPath.empty()) {
    // Naming the copy by its content makes duplicates visible: the same picture with the same
    // suffix leads to an existing target and is refused below. If hashing fails, the current time
    // in milliseconds serves as name, and duplicates are then not noticed.
    std::string name = md5OfFile(source);
    if (name.empty()) name = std::to_string(QDateTime::currentMSecsSinceEpoch());
    const QString suffix = QFileInfo(source).suffix();
    const std::string target =
        arBgUserPath + name + (suffix.isEmpty() ? "" : "." + suffix.toStdString());
    if (QFileInfo::exists(QString::fromStdString(target))) {
      shown(s.conf_setting_virtualBG_exist());
      co_return;
    }
    // The copy goes through a temporary file, so a failed copy leaves no
    // half-written picture behind.
    if (!QFile::copy(source, QString::fromStdString(target))) {
      LogUtil::error(kTag, "could not copy the picked picture");
      shown(s.conf_setting_virtualBG_invalid_format());
      co_return;
    }
    path = target;
  }
  run(ZelkTeklSdkPreviewWrapper::instance().setImageSeg(path));
  run(ArConfigLogic::setARVirtualBgSelectedItem(path));
  // The meeting's own video follows the new picture like any other choice.
  mainEngine().changeVirtualBG(path);
  auto tile = makeTile(ZelkArBgKind::ownPicture, path);
  currentBgItem = tile;
  upload("20006.3.5", Json{{"id", confId}, {"source", sourceOf(isLive)}});
  // Counted before the new path is appended: with 9 stored pictures, 9 + 1 reaches the limit of
  // 10. The new tile then takes the place of the add tile instead of going in front of it.
  const bool tenth = static_cast<int>(uploadPicPaths.size()) + 1 >= kMaxOwnPictures;
  if (!bgItems.empty() && bgItems.back()->bgKind == ZelkArBgKind::add) {
    if (tenth) {
      bgItems.back() = tile;
    } else {
      bgItems.insert(bgItems.end() - 1, tile);
    }
  } else {
    bgItems.push_back(tile);
  }
  uploadPicPaths.push_back(path);
  run(ArConfigLogic::setARVirtualBgPicturePath(uploadPicPaths));
  setSelectCount(static_cast<int>(uploadPicPaths.size()));
}

void ZelkArSettingViewModel::showDelete(const ArBgTile& tile) {
  if (!tile) return;
  // The flag sits on the shared tile object, so the grid sees it through bgItems; the separate
  // list lets cancelDelete find the marked tiles again.
  tile->isShowDelete = true;
  deleteShownItems.push_back(tile);
  notifyListeners();
}

void ZelkArSettingViewModel::cancelDelete() {
  for (const auto& tile : deleteShownItems) tile->isShowDelete = false;
  notifyListeners();
}

QCoro::Task<void> ZelkArSettingViewModel::deletePic(ArBgTile tile) {
  auto keep = shared_from_this();
  if (!tile) co_return;
  // A deleted background that is in use is first replaced by "none" in the store, the grid and the
  // meeting engine, before its file goes away. The helper leaves the preview alone, hence the
  // separate call to close it.
  if (currentBgItem && tile->path == currentBgItem->path) {
    _setLocalSelectVirtualBGPath(std::string(ArConfigLogic::kBgNone));
    run(ZelkTeklSdkPreviewWrapper::instance().closeImageSeg());
  }
  // Default pictures stay in the grid and on disk; for them only the change of selection above and
  // the report below take effect.
  if (tile->bgKind == ZelkArBgKind::ownPicture && !tile->path.empty()) {
    // Only the copies made here are removed; a picture used from its own
    // place stays where the user keeps it.
    if (isInsideFolder(tile->path, arBgUserPath)) {
      Json params{{"path", tile->path}};
      co_await DesktopChannelManager::instance().sendMessage(std::string("removeItemAtPath"),
                                                             std::move(params));
    }
    // The tile goes by object identity, the stored path by its text, so all entries equal to that
    // path disappear. The tile parameter is held by value and keeps the path alive after the grid
    // has dropped it.
    std::erase(bgItems, tile);
    std::erase(uploadPicPaths, tile->path);
    // With ten own pictures the grid had no add tile; the first deletion makes room and brings it
    // back. The check keeps later deletions from adding a second one.
    if (bgItems.empty() || bgItems.back()->bgKind != ZelkArBgKind::add)
      bgItems.push_back(makeTile(ZelkArBgKind::add, kAddPath));
    notifyListeners();
    co_await ArConfigLogic::setARVirtualBgPicturePath(uploadPicPaths);
    setSelectCount(static_cast<int>(uploadPicPaths.size()));
  }
  upload(std::string("20006.3.6"), Json{{"id", confId}});
}

void ZelkArSettingViewModel::setBeauty(ArFaceBeautyType type, int value) {
  if (value < 0 || value > 100) {
    LogUtil::waring(kTag, "setSkin:: progress value " + std::to_string(value) + " is illegal!");
    return;
  }
  if (type == ArFaceBeautyType::beautyTypeNone) {
    LogUtil::waring(kTag, "setSkin:: ArFaceBeautyType " + std::to_string(static_cast<int>(type)) +
                              " is illegal!");
    return;
  }
  // The preview takes a fraction: 30 becomes 0.3. The divisor must stay a floating-point number,
  // as integer division would give 0 for everything below 100.
  const auto& texts = beautyTexts(type);
  run(ZelkTeklSdkPreviewWrapper::instance().setFaceDetect(texts.filterType, texts.filterTypeKey,
                                                          value / 100.0));
}

QCoro::Task<void> ZelkArSettingViewModel::_initBeautifulUi() {
  beautyProgress = co_await ArConfigLogic::getBeautyInitProgressValue();
  for (const auto& item : arTypeItems) {
    const auto it = beautyProgress.find(item->progressKey());
    // A type without a stored strength gets 30, the same as the default in ZelkArTypeItem.
    item->value = it == beautyProgress.end() ? 30 : static_cast<int>(it->second);
    setBeauty(item->beautyType, item->value);
  }
}

QCoro::Task<void> ZelkArSettingViewModel::changeArSkinOpen(bool on) {
  auto keep = shared_from_this();
  arSkinOpen = on;
  run(ArConfigLogic::setArBeautySwitch(on));
  mainEngine().changeArSkin(on);
  if (on) {
    // The strengths are loaded before the first type is selected, because changeSelectArType
    // reports the item's value at that moment.
    co_await _initBeautifulUi();
    changeSelectArType(arTypeItems.front());
  } else {
    run(ZelkTeklSdkPreviewWrapper::instance().closeFaceDetect());
  }
  notifyListeners();
  upload("20006.2.2", Json{{"id", confId}, {"type", on ? "1" : "2"}, {"source", sourceOf(isLive)}});
}

void ZelkArSettingViewModel::reportTypeValue(const ZelkArTypeItem& item) {
  const auto code = beautyTypeCode(item.beautyType);
  // Nothing is sent for a type without a code or for a value outside 0 to 100, the same range that
  // setBeauty accepts.
  if (!code || item.value < 0 || item.value > 100) return;
  upload("20006.2.3", Json{{"id", confId},
                           {"type", *code},
                           {"number", std::to_string(item.value)},
                           {"source", sourceOf(isLive)}});
}

void ZelkArSettingViewModel::changeSelectArType(const ArTypeItemRef& item) {
  if (!item) return;
  currentArTypeItem = item;
  reportTypeValue(*item);
  notifyListeners();
}

// Applies and reports the value but does not save it: beautyProgress and the store change only in
// onSeekChangeEnd. A value set just here is replaced by the stored one the next time
// _initBeautifulUi runs.
void ZelkArSettingViewModel::changeCurrentSelectValue(int value) {
  if (!currentArTypeItem) return;
  currentArTypeItem->value = value;
  setBeauty(currentArTypeItem->beautyType, value);
  notifyListeners();
  reportTypeValue(*currentArTypeItem);
}

void ZelkArSettingViewModel::onSeekChangeEnd(int value) {
  if (!currentArTypeItem) return;
  currentArTypeItem->value = value;
  setBeauty(currentArTypeItem->beautyType, value);
  notifyListeners();
  // The whole map is written, so the strengths of the other types are saved along with this one
  // and must stay in it.
  beautyProgress[currentArTypeItem->progressKey()] = value;
  run(ArConfigLogic::saveProgressToSharePref(beautyProgress));
}

void ZelkArSettingViewModel::changeMirror(bool on) {
  isMirror = on;
  // Replaces only the mirror flag and keeps the camera chosen so far.
  cameraState.setValue(cameraState.value().copyWith(std::nullopt, on));
  run(ArConfigLogic::setArVideoMirrorSwitch(on));
  // The pointer is optional and not owned: whoever sets it must keep the object alive or reset it
  // to null.
  if (confSettingViewModel) confSettingViewModel->updateMirror(on);
  mainEngine().changeMirror(on);
  notifyListeners();
  run(DesktopChannelManager::instance().sendMessage("mirror", Json{{"on", on}}));
}

void ZelkArSettingViewModel::changeCameraDevID(const std::string& id) {
  cameraState.setValue(cameraState.value().copyWith(id));
  mainEngine().setCameraDeviceId(id);
  notifyListeners();
}

void ZelkArSettingViewModel::changeSelectTab(const ZelkArSettingTabItem& tab) {
  currentTab = tab;
  // Counts calls, not actual changes, so choosing the tab already shown also keeps a waiting init
  // from resetting it.
  ++tabChoices_;
  notifyListeners();
  upload(tab.index == 1 ? "20006.2.1" : "20006.3.1",
         Json{{"id", confId}, {"source", sourceOf(isLive)}});
}

void ZelkArSettingViewModel::changeSelectTabEx(bool beauty) {
  changeSelectTab(beauty ? tabItems.at(1) : tabItems.at(0));
}

QCoro::Task<void> ZelkArSettingViewModel::createRender() {
  auto keep = shared_from_this();
  auto& preview = ZelkTeklSdkPreviewWrapper::instance();
  auto result = co_await preview.startTestPreview();
  // Only the result -3 leads to a second attempt, and there is just one. Its outcome is logged and
  // not acted on.
  if (result && *result == -3) {
    // The preview view is still being prepared: one more try a little later.
    co_await engine::delay(kRenderRetryMs);
    LogUtil::info(kTag, "延迟" + std::to_string(kRenderRetryMs) + "之后，再次获取流");
    result = co_await preview.startTestPreview();
    LogUtil::info(kTag, "获取流结果" + std::to_string(kRenderRetryMs) + "之后，再次获取流," +
                            (result ? std::to_string(*result) : std::string("null")));
  }
  // Read after the start attempts, so that the value published is the wrapper's texture as it
  // stands then; listeners get it whatever the start returned.
  previewTextureId.setValue(preview.testTextureId);
}

QCoro::Task<void> ZelkArSettingViewModel::stopeRender() {
  auto keep = shared_from_this();
  co_await ZelkTeklSdkPreviewWrapper::instance().stopTestPreview();
}

QCoro::Task<void> ZelkArSettingViewModel::startAR() {
  auto keep = shared_from_this();
  co_await ZelkTeklSdkPreviewWrapper::instance().startAR();
}
