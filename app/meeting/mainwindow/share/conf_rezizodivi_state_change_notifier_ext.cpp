#include <QSaveFile>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/key_value_preferences.h"
#include "app/services/toast_util.h"
#include "app/shell/view_capture.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// False with the reason in `why` when the picture did not reach `path`.
bool writeWhole(const QString& path, const QByteArray& bytes, QString& why) {
  // Written beside the target and renamed over it, so a failed write never
  // leaves half a picture where the user asked for one.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    why = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace

void ConfRezizOdiviStateChangeNotifier::_selectItemAction(const Json& params) {
  auto item = params.is_object() ? params.find("selectItemType") : params.end();
  if (!params.is_object() || item == params.end() || !item->is_number_integer()) return;
  const int64_t position = item->get<int64_t>();
  if (position < 0 || position > static_cast<int64_t>(RezizOdiviItemType::save)) {
    throw MeetingRangeError("RezizOdiviItemType: position " + std::to_string(position) +
                            " outside 0.." +
                            std::to_string(static_cast<int>(RezizOdiviItemType::save)));
  }
  const auto tool = static_cast<RezizOdiviItemType>(position);
  ZelkRezizOdiviRender::Changes changes;
  changes.allowDrawing = tool != RezizOdiviItemType::mouse;
  ZelkRezizOdiviWrapper::instance().render.update(changes);
}

QCoro::Task<void> ConfRezizOdiviStateChangeNotifier::_startRezizOdiviSuccess() {
  auto self = shared_from_this();
  log("_startRezizOdiviSuccess");
  // A setting that cannot be read ends the start here; the engine's report gets it.
  const bool recognize =
      (co_await KeyValuePreferences().getBool(kRecognizeGraphKey)).value_or(true);
  if (isDisposed()) co_return;
  allowRecognize = recognize;
  if (auto data = rezizodiviData()) data->recognize = recognize;
  auto& wrapper = ZelkRezizOdiviWrapper::instance();
  wrapper.toggleGraphRecognizer(recognize);
  if (const Conference* conference = ConfEngineBase::_getCurrentConf()) {
    renameOnBoard(conference->currentMember());
  }
  if (auto data = rezizodiviData(); data && data->sharerEnable) {
    co_await toolWindow().openWindow();
    if (isDisposed()) co_return;
  }
  _updatePermission();
  notifyListeners();
}

void ConfRezizOdiviStateChangeNotifier::_updatePermission() {
  auto& wrapper = ZelkRezizOdiviWrapper::instance();
  const auto data = rezizodiviData();
  if (!wrapper.isOngoning() || !data) return;
  engine::detach(wrapper.changePermission(data->allowModify, data->allowDisplay));
  if (!data->allowAdd && !isOwnBoard(*data)) {
    toolWindow().hideWindow();
    return;
  }
  toolWindow().updateRezizodiviState();
}

bool ConfRezizOdiviStateChangeNotifier::isOwnBoard(const ZelkRezizOdiviData& data) {
  return data.sponsorId == std::to_string(MeetingUserDirectory::current().currentUid());
}

void ConfRezizOdiviStateChangeNotifier::_closeRezizOdiviSuccess() {
  log("_closeRezizOdiviSuccess");
  if (ZelkMeetingShareData* data = shareData()) data->annotationAsked = false;
  pageText.reset();
  notifyListeners();
  toolWindow().closeWindow();
}

void ConfRezizOdiviStateChangeNotifier::_updateRezizOdiviState(const Json& params) {
  const auto data = rezizodiviData();
  if (!data) return;
  // Merged into a copy first: a value of the wrong kind fails the command and
  // leaves the data as it was.
  ZelkRezizOdiviData merged = *data;
  merged.updateWithJson(&params);
  *data = std::move(merged);
  toolWindow().syncConfToSubEngine({ConfFrontStateType::shareData},
                                   {ConfFrontEngineType::rezizOdiviTool});
  notifyListeners();
}

QCoro::Task<void> ConfRezizOdiviStateChangeNotifier::_saveRezizOdiviImage(Json params) {
  auto self = shared_from_this();
  auto path = params.is_object() ? params.find("filePath") : params.end();
  if (!params.is_object() || path == params.end() || !path->is_string()) co_return;
  if (rezizOdiviType() != ZelkRezizOdiviType::annotate) co_return;
  // A viewer's save: the main window shows how it went.
  const bool saved = saveAnnotationPicture(path->get<std::string>(), "_saveRezizOdiviImage");
  ToastUtil::showNativeToast(saved ? S().save_succeed() : S().Save_failed(), true);
}

QCoro::Task<void> ConfRezizOdiviStateChangeNotifier::saveAnnotateShare(Json params) {
  auto self = shared_from_this();
  auto path = params.is_object() ? params.find("filePath") : params.end();
  if (!params.is_object() || path == params.end() || !path->is_string()) {
    log("saveAnnotateShare: no file path", true);
    co_return;
  }
  bool saved = false;
  if (rezizOdiviType() != ZelkRezizOdiviType::annotate) {
    log("saveAnnotateShare: no annotation, nothing saved", true);
  } else {
    try {
      saved = saveAnnotationPicture(path->get<std::string>(), "saveAnnotateShare");
    } catch (const AnnotationSaveError&) {
      // The tool bar waits for the outcome; the failure still goes on.
      ConfEngineRezizOdiviTool::answerSave(path->get<std::string>(), false);
      throw;
    }
  }
  ConfEngineRezizOdiviTool::answerSave(path->get<std::string>(), saved);
}

bool ConfRezizOdiviStateChangeNotifier::saveAnnotationPicture(const std::string& filePath,
                                                              const std::string& source) {
  const auto bytes = captureView(annotateViewerKey, kSavePixelRatio, ViewCaptureFormat::png);
  if (!bytes) {
    log(source + ": no annotation picture", true);
    return false;
  }
  QString why;
  if (!writeWhole(QString::fromStdString(filePath), *bytes, why))
    throw AnnotationSaveError(source + ": " + filePath + ": " + why.toStdString());
  return true;
}

QCoro::Task<void> ConfRezizOdiviStateChangeNotifier::changeRecognizeState(bool allow) {
  auto self = shared_from_this();
  // A store that refuses the choice fails the change before the switch.
  auto stored = KeyValuePreferences().set(kRecognizeGraphKey, channels::EncodableValue(allow));
  if (!co_await std::move(stored)) log("changeRecognizeState: the choice was not stored", true);
  if (isDisposed()) co_return;
  ZelkRezizOdiviWrapper::instance().toggleGraphRecognizer(allow);
  allowRecognize = allow;
  if (auto data = rezizodiviData()) data->recognize = allow;
  toolWindow().updateRezizodiviState();
}

void ConfRezizOdiviStateChangeNotifier::changeAnnotationPermission(
    AnnotationPermission permission) {
  const auto data = rezizodiviData();
  if (!data) return;
  switch (permission) {
    case AnnotationPermission::allowAdd:
      data->allowAdd = !data->allowAdd;
      break;
    case AnnotationPermission::allowModify:
      data->allowModify = !data->allowModify;
      break;
    case AnnotationPermission::showNickName:
      data->allowDisplay = !data->allowDisplay;
      break;
  }
  _updatePermission();
  if (ConfEngineBase::mainWindowInScreenShare()) {
    ConfEngineStateUtil::instance().deskTopBar->syncConfToSubEngine(
        {ConfFrontStateType::confInfo}, {ConfFrontEngineType::deskTopBar});
  }
  if (data->type == ZelkRezizOdiviType::none) return;
  auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>();
  if (!content) {
    log("changeAnnotationPermission: no content service, not reported");
    return;
  }
  engine::detach(content->uploadRezizodiviState(MultimediaStatusSelfAction::update_rezizodivi,
                                                data->base64Str(), data->sharerEnable));
}
