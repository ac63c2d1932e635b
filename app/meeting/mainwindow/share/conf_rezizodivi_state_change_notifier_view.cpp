// What the share bar and the drawing layer read: whether marking is offered,
// whether the layer takes input and which page the board shows; and the
// board's own callbacks that change them.
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

bool ConfRezizOdiviStateChangeNotifier::drawingEnable() const {
  // Only board data of type none turns the layer off; without data (or
  // without a conference) the render decides.
  const auto data = rezizodiviData();
  if (data && data->type == ZelkRezizOdiviType::none) return false;
  return ZelkRezizOdiviWrapper::instance().render.allowDrawing();
}

void ConfRezizOdiviStateChangeNotifier::_updateViewState() {
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  const auto data = rezizodiviData();
  if (!conference || !data) {
    annotationEnable = false;
    toolWindow().hideWindow();
    return;
  }
  if (data->type != ZelkRezizOdiviType::none) {
    annotationEnable = data->allowAdd || isOwnBoard(*data);
  } else if (conference->shareData.shareType == ZelkMeetingShareType::screen) {
    const auto& screen = conference->shareData.screenShareData;
    annotationEnable = !screen || screen->shareState != ZelkShareState::pause;
  } else {
    annotationEnable = false;
    toolWindow().closeWindow();
  }
  notifyListeners();
}

void ConfRezizOdiviStateChangeNotifier::contentScreenShareStateChanged(
    MultimediaStatusSelfAction action, std::optional<int64_t>) {
  if (action == MultimediaStatusSelfAction::pause_share) toolWindow().hideWindow();
  _updateViewState();
}

void ConfRezizOdiviStateChangeNotifier::contentRezizodiviStateChanged(
    MultimediaStatusSelfAction action, std::optional<int64_t>) {
  if (action == MultimediaStatusSelfAction::unknown ||
      action == MultimediaStatusSelfAction::update_rezizodivi) {
    _updatePermission();
  }
  _updateViewState();
}

void ConfRezizOdiviStateChangeNotifier::wbSDKStartSuccess() {
  engine::detach(_startRezizOdiviSuccess());
}

void ConfRezizOdiviStateChangeNotifier::wbSDKCosedSuccess() { _closeRezizOdiviSuccess(); }

void ConfRezizOdiviStateChangeNotifier::wbSDKOnPageState(int64_t undoSize, int64_t redoSize) {
  if (auto data = rezizodiviData()) {
    data->undoSize = undoSize;
    data->redoSize = redoSize;
  }
  engine::detach(_updatePageState());
  toolWindow().syncConfToSubEngine({ConfFrontStateType::shareData},
                                   {ConfFrontEngineType::rezizOdiviTool});
}

QCoro::Task<void> ConfRezizOdiviStateChangeNotifier::_updatePageState() {
  auto self = shared_from_this();
  auto& wrapper = ZelkRezizOdiviWrapper::instance();
  // One query after the other; a board that fails to answer ends the update
  // here, for the engine's report.
  const std::optional<int64_t> current = co_await wrapper.getCurrentPage();
  const std::optional<std::vector<int64_t>> pages = co_await wrapper.getAllPages();
  if (isDisposed()) co_return;
  if (current && pages) {
    pageText = std::to_string(*current) + "/" + std::to_string(pages->size());
  } else {
    pageText.reset();
  }
  notifyListeners();
}

void ConfRezizOdiviStateChangeNotifier::wbSDKOnPageSelected() {
  engine::detach(_updatePageState());
  ZelkMeetingChannel::sendToHostCommand("rezizodivi_event",
                                        toEncodable(Json{{"eventType", "page_selected"}}));
}

void ConfRezizOdiviStateChangeNotifier::wbSDKonEditStateChanged(bool isEdit) {
  ZelkMeetingChannel::sendToHostCommand("edit_state_change_event",
                                        toEncodable(Json{{"isEdit", isEdit}}));
}
