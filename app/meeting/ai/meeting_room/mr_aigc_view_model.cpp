/*
 * Keeps the state the window's pages draw from and turns it two ways: host messages change the
 * public fields and notify, while user actions change fields and send a message back. Button
 * reports funnel through onButtonClickToNA, which may first take the close guide down. Delayed
 * steps run on the engine's scheduler and hold only a weak pointer to the model, so a pending one
 * does not keep it alive. The end page's countdown is the one repeating timer, and countdownTimer_
 * is 0 whenever none is set.
 */
#include "app/meeting/ai/meeting_room/mr_aigc_view_model.h"

#include <QString>

#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

void log(const std::string& text) { LogUtil::info(MRAIGCViewModel::kTag, text); }

// The result refers into `data`, so it is valid only as long as that object is.
const Json& requireText(const Json& data, const char* key, const std::string& action) {
  const auto it = data.find(key);
  if (it == data.end() || !it->is_string())
    throw MRAIGCMessageError(action + ": \"" + key + "\" is missing or no text");
  return *it;
}

}  // namespace

std::string toString(MRAIGCWinType type) {
  switch (type) {
    case MRAIGCWinType::MRAIGCWinType_Min:
      return "MRAIGCWinType.MRAIGCWinType_Min";
    case MRAIGCWinType::MRAIGCWinType_Hover:
      return "MRAIGCWinType.MRAIGCWinType_Hover";
    case MRAIGCWinType::MRAIGCWinType_Max:
      return "MRAIGCWinType.MRAIGCWinType_Max";
  }
  return "MRAIGCWinType.MRAIGCWinType_Min";
}

std::string toString(MRAIGCButton button) {
  // Indexed by the enumerator's number, so the order must follow MRAIGCButton: main_page_fold is 2
  // and picks the third name.
  static const char* names[] = {"guide_page_open",  "guide_page_close",    "main_page_fold",
                                "main_page_expand", "main_page_join_conf", "main_page_close",
                                "end_page_open",    "end_page_close"};
  return std::string("MRAIGCButton.") + names[static_cast<int>(button)];
}

MRAIGCViewModel::~MRAIGCViewModel() {
  if (countdownTimer_) engine::Scheduler::current().cancel(countdownTimer_);
}

void MRAIGCViewModel::onReceivdChangeEventFromNA(const Json& message) {
  if (!message.is_object())
    throw MRAIGCMessageError("ai_insight_n2f: the message is no JSON object");
  const auto actionAt = message.find("action");
  if (actionAt == message.end() || !actionAt->is_string())
    throw MRAIGCMessageError("ai_insight_n2f: \"action\" is missing or no text");
  const std::string action = actionAt->get<std::string>();
  const auto dataAt = message.find("data");
  // A message without "data" is its own data: {"action":"set_conf_info","conf_name":"Flat",...} is
  // read from the top level.
  const Json& data = dataAt == message.end() ? message : *dataAt;
  // Each value is taken as it is read: one that fails leaves what came before it.
  if (action == "set_conf_info") {
    confName = requireText(data, "conf_name", action).get<std::string>();
    confRoomName = requireText(data, "conf_room_name", action).get<std::string>();
  } else if (action == "aigc_new") {
    refreshGenarating(true);
  } else if (action == "conf_end") {
    const auto record = data.find("enable_record");
    // Only the presence and kind of the value matter here; true and false both lead to the end
    // page.
    if (record == data.end() || !record->is_boolean())
      throw MRAIGCMessageError("conf_end: \"enable_record\" is missing or no truth value");
    pageName = "end";
  } else if (action == "fe_ready") {
    isLoading = false;
  } else if (action == "show_fold_bar") {
    winType = MRAIGCWinType::MRAIGCWinType_Hover;
  } else if (action == "show_fold_ball") {
    isFolded = true;
    winType = MRAIGCWinType::MRAIGCWinType_Min;
  } else if (action == "ask_page_trigger_close") {
    // Goes through the same path as the user's own close, so the host hears guide_page_close in
    // return and listeners are notified there and again below.
    closeAskPage();
  } else if (action == "show_normal") {
    showNormalPage();
  } else {
    log("onReceivdChangeEventFromNA: unknown action " + action);
  }
  notifyListeners();
}

void MRAIGCViewModel::viewContentPage() {
  onButtonClickToNA(MRAIGCButton::guide_page_open);
  pageName = "content";
  isLoading = true;
  notifyListeners();
}

void MRAIGCViewModel::closeAskPage() {
  onButtonClickToNA(MRAIGCButton::guide_page_close);
  pageName = "content";
  isLoading = true;
  notifyListeners();
}

void MRAIGCViewModel::foldPage() {
  // The fold is drawn before the host is told. From here, pointer reports are blocked for
  // kMouseBlockMs.
  isFolded = true;
  notifyListeners();
  startDelayResponseMouse();
  onButtonClickToNA(MRAIGCButton::main_page_fold);
}

void MRAIGCViewModel::epandPage() {
  isFolded = false;
  hasNewInsight = false;
  winType = MRAIGCWinType::MRAIGCWinType_Max;
  notifyListeners();
  onButtonClickToNA(MRAIGCButton::main_page_expand);
}

void MRAIGCViewModel::startDelayResponseMouse() {
  mouseBlocked = true;
  // weak_from_this is empty unless a shared_ptr owns the model; without one, the callback would
  // find nothing and mouseBlocked would stay true.
  auto self = weak();
  engine::Scheduler::current().singleShot(kMouseBlockMs, [self] {
    if (auto model = self.lock()) model->mouseBlocked = false;
  });
}

void MRAIGCViewModel::joinConf() { onButtonClickToNA(MRAIGCButton::main_page_join_conf); }

void MRAIGCViewModel::closeContentPage() {
  onButtonClickToNA(MRAIGCButton::main_page_close);
  notifyListeners();
}

void MRAIGCViewModel::viewRecord() { onButtonClickToNA(MRAIGCButton::end_page_open); }
void MRAIGCViewModel::closeEndPage() { onButtonClickToNA(MRAIGCButton::end_page_close); }

// Sets the same fields as epandPage but reports no button and leaves notifying to the caller,
// since here the host itself asked for the change.
void MRAIGCViewModel::showNormalPage() {
  isFolded = false;
  hasNewInsight = false;
  winType = MRAIGCWinType::MRAIGCWinType_Max;
}

void MRAIGCViewModel::refreshGenarating(bool flag) {
  hasNewInsight = flag;
  if (!flag) return;
  // The dot shows only on the folded icon.
  if (!isFolded) hasNewInsight = false;
  isGenerating = true;
  auto self = weak();
  engine::Scheduler::current().singleShot(kGeneratingMs, [self] {
    auto model = self.lock();
    // The model may still be owned after dispose(), so a live pointer alone is not enough to
    // notify.
    if (!model || model->isDisposed()) return;
    model->isGenerating = false;
    model->notifyListeners();
  });
}

void MRAIGCViewModel::showCloseTips(const QRectF& rect, const std::string& text) {
  // The guide stands in for the tooltip until it has been shown once. At first pending is true and
  // showing false, so the first hover asks for the guide; later hovers get the plain tooltip.
  if (closeGuideShowing || !closeGuidePending)
    DesktopChannelManager::instance().showToolTip(text, rect);
  else
    showCloseGuide(rect);
}

void MRAIGCViewModel::hideCloseTips() {
  // While the guide is pending, leaving the button sends nothing.
  if (!closeGuidePending) DesktopChannelManager::instance().hideToolTip();
}

void MRAIGCViewModel::showCloseGuide(const QRectF& rect) {
  // Starts the kCloseGuideMs delay after which the guide is taken down.
  if (closeGuidePending) {
    closeGuideShowing = true;
    auto self = weak();
    engine::Scheduler::current().singleShot(kCloseGuideMs, [self] {
      auto model = self.lock();
      if (model && !model->isDisposed()) model->closeGuide();
    });
  }
  aiInSightToNA("show_close_guide", Json{{"show", true},
                                         {"rect",
                                          {{"left", rect.left()},
                                           {"top", rect.top()},
                                           {"width", rect.width()},
                                           {"height", rect.height()}}}});
}

void MRAIGCViewModel::closeGuide() {
  // Before the guide has been asked for there is nothing to take down, and it stays pending for
  // the first hover.
  if (!closeGuideShowing) return;
  aiInSightToNA("show_close_guide", Json{{"show", false}});
  closeGuidePending = false;
}

void MRAIGCViewModel::startTimer() {
  // Cancels a timer still set, so two never count down at once.
  if (countdownTimer_) engine::Scheduler::current().cancel(countdownTimer_);
  auto self = weak();
  countdownTimer_ = engine::Scheduler::current().repeating(1000, [self] {
    if (auto model = self.lock()) model->timerCloseEndPage();
  });
}

void MRAIGCViewModel::timerCloseEndPage() {
  if (countdownPaused) return;
  // Zero is shown for a full second before the host hears the end: from 5, five ticks bring the
  // count to 0 and the sixth sends end_page_auto_close.
  if (closeCountdown < 1) {
    engine::Scheduler::current().cancel(countdownTimer_);
    countdownTimer_ = 0;
    aiInSightToNA("end_page_auto_close");
    return;
  }
  --closeCountdown;
  notifyListeners();
}

void MRAIGCViewModel::pauseTimer() {
  countdownPaused = true;
  if (countdownTimer_) engine::Scheduler::current().cancel(countdownTimer_);
  countdownTimer_ = 0;
}

void MRAIGCViewModel::resumeTimer() {
  // The count goes on from where it stopped, but the new timer begins a whole second, so part of a
  // second spent before the pause is not credited.
  countdownPaused = false;
  startTimer();
}

std::string MRAIGCViewModel::getDisplayText(const std::string& text) {
  // In UTF-32 each code point is one element. Fourteen U+1F389 are 28 units in a QString but 14
  // here, so 13 are kept and "..." follows.
  const std::u32string whole = QString::fromStdString(text).toStdU32String();
  if (whole.size() <= kDisplayChars) return text;
  return QString::fromStdU32String(whole.substr(0, kDisplayChars)).toStdString() + "...";
}

bool MRAIGCViewModel::longerThan(const std::string& text, size_t limit) {
  return QString::fromStdString(text).toStdU32String().size() > limit;
}

void MRAIGCViewModel::onButtonClickToNA(MRAIGCButton button) {
  const Json map{{"button", static_cast<int>(button)}};
  if (button == MRAIGCButton::main_page_fold || button == MRAIGCButton::main_page_expand ||
      button == MRAIGCButton::main_page_close || button == MRAIGCButton::main_page_join_conf)
    closeGuide();
  sendButtonClickMessageToNA(map);
}

void MRAIGCViewModel::sendButtonClickMessageToNA(const Json& map) {
  log("onButtonClick:" + bounded_json::dump(map));
  engine::detach(DesktopChannelManager::instance().sendMessage("conf_button_click", map));
}

void MRAIGCViewModel::aiInSightToNA(const std::string& action, std::optional<Json> data) {
  Json map{{"action", action}};
  // Without `data` the key is left out altogether rather than sent as null.
  if (data) map["data"] = std::move(*data);
  log("aiInSightToNA action:" + action);
  engine::detach(DesktopChannelManager::instance().sendMessage("ai_insight_f2n", std::move(map)));
}

void MRAIGCViewModel::dispose() {
  if (countdownTimer_) engine::Scheduler::current().cancel(countdownTimer_);
  // Zeroed so that the destructor, which also cancels, finds no timer left.
  countdownTimer_ = 0;
  ZelkMeetingBaseViewModel::dispose();
}
