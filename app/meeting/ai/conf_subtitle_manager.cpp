/*
 * Keeps one separate caption window in step with the running conference. Show and close requests
 * go through a task queue, and the window's own calls come back through a method handler tied to
 * its id. While the window exists, the manager listens to the smart record and conference services
 * and forwards caption lines, history pages, tags and renames to it. Closing only asks the window
 * to go; the handle, listeners and handler are dropped when the window reports "window_release".
 * The handle, isShowing_, listening_ and captionFlagsAtOpen_ are the state these paths share.
 */
#include "app/meeting/ai/conf_subtitle_manager.h"

#include <algorithm>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/model_text.h"
#include "app/meeting/model/data/zelk_smart_record_desk_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/multi_window_param.h"
#include "app/shell/window_controller.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

std::shared_ptr<ConfSubtitleManager>& held() {
  static std::shared_ptr<ConfSubtitleManager> manager;
  return manager;
}

std::function<QRectF()>& shareScreenRectSource() {
  static std::function<QRectF()> source;
  return source;
}

void info(const std::string& text) {
  MeetingLog::info(ConfSubtitleManager::kTag, MeetingContext::smartRecord, text);
}

std::shared_ptr<ZelkMeetingSmartRecordService> smartRecord() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
}

std::shared_ptr<Conference> currentConference() { return ZelkMeetingBaseService::currentConf(); }

bool sharesScreen(const std::shared_ptr<Conference>& conference) {
  return conference && conference->shareData.shareType == ZelkMeetingShareType::screen;
}

// The captions switched without waiting: the window does not hold its
// opening or release for the RTC engine's answer.
void switchCaptions(bool on) {
  if (auto service = smartRecord()) engine::detach(service->updateASRCaptionsStatus(on));
}

void syncShareBar(bool show) {
  if (auto& bar = ConfEngineStateUtil::instance().deskTopBar) bar->syncSubtitleState(show);
}

// A member's shown name; " " for nobody or no name, as the window expects.
std::string shownName(const Conference& conference, int64_t uid) {
  const MemberPtr member = conference.getMemberById(uid);
  const std::string name = member ? member->_getShowName() : std::string();
  return name.empty() ? " " : name;
}

// A history item's "text_id": decimal text, 0 when absent. An item that is
// no map, or whose id is no decimal text, names no caption.
std::optional<int64_t> itemTextId(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  const Json* id = model_json::setValue(item, "text_id");
  if (!id) return 0;
  return id->is_string() ? model_text::parseDecimal(id->get_ref<const std::string&>())
                         : std::nullopt;
}

// The integer under `key` of a window's map argument; a call without one fails.
int64_t intAt(const Json& args, const char* key) {
  // The exception leaves through the handler that received the window's call, so a malformed call
  // stops before any service is touched.
  const auto value = optInt(args, key);
  if (!value) throw HostMessageFormatError(std::string("\"") + key + "\" is missing");
  return *value;
}

}  // namespace

// Built on first use, and again after resetForTest. It must live in a shared_ptr: the methods call
// weak_from_this and shared_from_this, which yield an empty pointer or throw without an owning
// one.
ConfSubtitleManager& ConfSubtitleManager::instance() {
  auto& manager = held();
  if (!manager) manager.reset(new ConfSubtitleManager());
  return *manager;
}

// Listeners and the method handler are detached before the instance is dropped, because both steps
// need its window handle and listening_ flag. The window itself is not asked to close.
void ConfSubtitleManager::resetForTest() {
  auto& manager = held();
  if (manager) {
    manager->stopListening();
    if (manager->subtitleWindow_)
      MultiWindowManager::setMethodHandler(manager->subtitleWindow_->windowId(), nullptr);
  }
  manager.reset();
  shareScreenRectSource() = nullptr;
}

// The hooks look up instance() on each call instead of capturing a pointer, so they still reach
// the current manager after resetForTest has replaced it.
void ConfSubtitleManager::installCommands() {
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  hooks.subtitle = [](bool open, int64_t source, int64_t from) {
    engine::detach(instance().subtitleCommand(open, source, from));
  };
  hooks.closeSubtitleWindow = [] { instance().closeSubtitleWindow(); };
}

void ConfSubtitleManager::uninstallCommands() {
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  hooks.subtitle = nullptr;
  hooks.closeSubtitleWindow = nullptr;
}

void ConfSubtitleManager::setShareScreenRectSource(std::function<QRectF()> source) {
  shareScreenRectSource() = std::move(source);
}

ConfSubtitleManager::~ConfSubtitleManager() = default;

std::optional<int64_t> ConfSubtitleManager::windowId() const {
  if (!subtitleWindow_) return std::nullopt;
  return subtitleWindow_->windowId();
}

// Centres the window horizontally and rests it kBottomMargin above the lower edge. The frame's own
// origin counts, so other screens work: with left 1920 and width 1600 the centre is 2720, and the
// window starts half of kCompactWidth before it. Nothing is clamped, so a frame narrower than
// kCompactWidth gives a window that sticks out on both sides.
QRectF ConfSubtitleManager::placement(const QRectF& frame) {
  return QRectF(frame.left() + frame.width() / 2 - kCompactWidth / 2,
                frame.top() + frame.height() - kCompactHeight - kBottomMargin, kCompactWidth,
                kCompactHeight);
}

EncodableMap ConfSubtitleManager::windowOptions(const QRectF& rect, bool sharesScreen) {
  Json options = floatingPanelOptions(kRouteName, rect, sharesScreen);
  options["win"] = {{"windowOrder", -1}, {"transparent", 1}, {"windowFilter", 1}};
  return std::get<EncodableMap>(toEncodable(options));
}

// Gives the text ids the user has marked, without repeats and in order of first appearance. Marks
// by others and marks without a text id are skipped: own marks on 7, 9, 7 give 7, 9. No conference
// gives an empty list.
std::vector<int64_t> ConfSubtitleManager::_getTagIds() {
  std::vector<int64_t> ids;
  const auto conference = currentConference();
  if (!conference) return ids;
  for (const auto& message : conference->smartRecord.manualMarkRecords) {
    if (!message || message->selfMarkTag != true || !message->textId) continue;
    if (std::find(ids.begin(), ids.end(), *message->textId) == ids.end())
      ids.push_back(*message->textId);
  }
  return ids;
}

// Takes only the ids and their order from the answer; the lines themselves come from the
// conference's asrRecordsMap. Ids not in the map are dropped and repeats are kept: "12", "15",
// "12" with only 12 in the map gives record 12 twice. An answer without a data.result array gives
// an empty list.
std::vector<SmartRecordMessagePtr> ConfSubtitleManager::_historyRecords(const Json& answer) {
  std::vector<SmartRecordMessagePtr> records;
  const auto conference = currentConference();
  const Json* data = model_json::setValue(answer, "data");
  const Json* result = data ? model_json::setValue(*data, "result") : nullptr;
  if (!conference || !result || !result->is_array()) return records;
  const auto& captions = conference->smartRecord.asrRecordsMap;
  for (const Json& item : *result) {
    const auto id = itemTextId(item);
    const auto it = id ? captions.find(*id) : captions.end();
    if (it != captions.end()) records.push_back(it->second);
  }
  return records;
}

void ConfSubtitleManager::showSubtitleWindow() {
  // The queued task holds the manager weakly, so waiting work does not keep it alive; if it is
  // gone when the task runs, nothing happens.
  std::weak_ptr<ConfSubtitleManager> weak = weak_from_this();
  taskQueue_.addTask<void>([weak]() -> QCoro::Task<void> {
    if (auto self = weak.lock()) co_await self->_showSubtitleWindow();
  });
}

void ConfSubtitleManager::closeSubtitleWindow() {
  std::weak_ptr<ConfSubtitleManager> weak = weak_from_this();
  taskQueue_.addTask<void>([weak]() -> QCoro::Task<void> {
    if (auto self = weak.lock()) co_await self->_closeSubtitleWindow();
  });
}

// Unlike closeSubtitleWindow, this turns the captions off whatever their state was when the window
// opened. The switch does not wait for the queued close.
void ConfSubtitleManager::closeDesktopSubtitleWindow() {
  closeSubtitleWindow();
  switchCaptions(false);
}

QCoro::Task<void> ConfSubtitleManager::subtitleCommand(bool open, int64_t source, int64_t from) {
  const auto keep = shared_from_this();
  // The share bar only moves the window: the captions are not switched here, and useDesktopWindow_
  // is not consulted.
  if (from == kFromShareBar) {
    if (open)
      showSubtitleWindow();
    else
      closeSubtitleWindow();
    co_return;
  }
  // The captions switch first, so the window finds them as the user left them.
  if (auto service = smartRecord()) co_await service->updateASRCaptionsStatus(open, source);
  // Both flags are read after the wait, so a layout change or a close that happened meanwhile is
  // taken into account.
  if (open && useDesktopWindow_) showSubtitleWindow();
  if (!open && isShowing_) closeSubtitleWindow();
}

void ConfSubtitleManager::contentLaidOut(double width) {
  // A width equal to kDesktopWindowBelowWidth already counts as wide, and so needs no separate
  // window. Repeated layouts are harmless, since a show that finds isShowing_ set returns at once.
  useDesktopWindow_ = width < kDesktopWindowBelowWidth;
  if (!useDesktopWindow_) {
    if (isShowing_) closeSubtitleWindow();
    return;
  }
  const auto conference = currentConference();
  if (conference && conference->smartRecord.showCaptions) showSubtitleWindow();
}

QCoro::Task<void> ConfSubtitleManager::_showSubtitleWindow() {
  const auto keep = shared_from_this();
  if (isShowing_) co_return;
  // Set before the first wait, so that a second show arriving while the window is still being made
  // does not make another.
  isShowing_ = true;
  try {
    QRectF frame = co_await DesktopChannelManager::instance().getVisibleFrameOfScreen();
    if (sharesScreen(currentConference()) && shareScreenRectSource()) {
      const QRectF shared = shareScreenRectSource()();
      // A width of 0, as in a default QRectF, means no usable share rectangle; the screen's
      // visible frame then stays in use.
      if (shared.width() != 0) frame = shared;
    }
    const QRectF rect = placement(frame);
    // Listeners and caption flags are set up only for a new window. One that was asked to close
    // but has not yet reported its release still has them, so it is just moved and shown again.
    if (!subtitleWindow_) {
      co_await _initSubtitleWindow(rect);
      _processSubtitleForShow();
    } else {
      // A copy is used across the wait because a release in the meantime resets subtitleWindow_
      // and would destroy the object being called.
      const WindowControllerImpl window = *subtitleWindow_;
      co_await window.setFrame(rect, true);
    }
    const WindowControllerImpl window = *subtitleWindow_;
    co_await window.show();
  } catch (...) {
    // A show the host refused leaves nothing shown, so the next show tries again.
    isShowing_ = false;
    throw;
  }
}

QCoro::Task<void> ConfSubtitleManager::_initSubtitleWindow(QRectF rect) {
  const auto keep = shared_from_this();
  if (subtitleWindow_) co_return;
  const WindowControllerImpl made = co_await MultiWindowManager::createWindow(
      windowOptions(rect, sharesScreen(currentConference())));
  subtitleWindow_ = std::make_unique<WindowControllerImpl>(made);
  const int64_t id = made.windowId();
  info("subtitle window " + std::to_string(id) + " created");
  // The handler holds the manager weakly and remembers the id it was made for, which lets
  // _revDataFromSubtitleWindow tell calls of an older window from those of the current one.
  std::weak_ptr<ConfSubtitleManager> weak = weak_from_this();
  MultiWindowManager::setMethodHandler(
      id, [weak, id](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        auto self = weak.lock();
        if (!self) co_return EncodableValue();
        co_return co_await self->_revDataFromSubtitleWindow(id, std::move(method), std::move(args));
      });
}

void ConfSubtitleManager::_processSubtitleForShow() {
  startListening();
  const auto conference = currentConference();
  // Remembered from before the switch below, because release decides by it. With 0, or no
  // conference, captions go on here and off at release; with 2 they were already on for another
  // reason and are left alone both times.
  captionFlagsAtOpen_ = conference ? conference->smartRecord.captionFlags : 0;
  // Captions off for every reason: the window is their reason now.
  if (captionFlagsAtOpen_ == 0) switchCaptions(true);
  syncShareBar(true);
}

QCoro::Task<EncodableValue> ConfSubtitleManager::_revDataFromSubtitleWindow(int64_t windowId,
                                                                            std::string method,
                                                                            EncodableValue args) {
  const auto keep = shared_from_this();
  // Calls of a window already released change nothing.
  if (windowId != this->windowId()) co_return EncodableValue();
  const Json value = fromEncodable(args);
  info("收到独立字幕窗口请求通知:" + method + ", value:" + bounded_json::dump(value));
  if (method == "subtitle_load") {
    _processLoadSubtitle(value);
  } else if (method == "subtitle_tag") {
    _processTagSubtitle(value);
  } else if (method == "close_window") {
    closeSubtitleWindow();
  } else if (method == "close_desktopWindow") {
    closeDesktopSubtitleWindow();
  } else if (method == "window_release") {
    _processSubtitleForRelease();
  }
  co_return EncodableValue();
}

void ConfSubtitleManager::_processLoadSubtitle(const Json& args) {
  // intAt runs before the coroutine starts, so a missing "textId" fails the window's call itself
  // and not the detached load.
  engine::detach(_loadSubtitlePage(intAt(args, "textId")));
}

QCoro::Task<void> ConfSubtitleManager::_loadSubtitlePage(int64_t textId) {
  const auto keep = shared_from_this();
  auto service = smartRecord();
  if (!service) co_return;
  // A load that fails on its way tells the listeners nothing, so the window
  // hears nothing of it either; the failure goes on to the engine's report.
  co_await service->loadRecordData(ZelkLoadRecordListDirection::backward, kLoadCount, textId);
}

void ConfSubtitleManager::_processTagSubtitle(const Json& args) {
  // Both arguments are checked before the service is asked, so a bad call changes no tag. "isTag"
  // true adds the mark and false cancels it.
  const int64_t textId = intAt(args, "textId");
  const auto tag = optBool(args, "isTag");
  if (!tag) throw HostMessageFormatError("subtitle_tag: \"isTag\" is missing");
  if (auto service = smartRecord())
    engine::detach(service->setupTag(
        textId, ZelkSmartRecordTagType::manualMark,
        *tag ? ZelkSmartRecordActionType::add : ZelkSmartRecordActionType::cancel));
}

void ConfSubtitleManager::_processSubtitleForRelease() {
  // Listening ends first, so no further updates are directed at the window. The handler must be
  // cleared before the handle is reset, because its id comes from that handle.
  stopListening();
  if (subtitleWindow_) MultiWindowManager::setMethodHandler(subtitleWindow_->windowId(), nullptr);
  info("subtitle window released");
  subtitleWindow_.reset();
  // A released window shows nothing; the next show makes a new one.
  isShowing_ = false;
  if (captionFlagsAtOpen_ == 0) switchCaptions(false);
  syncShareBar(false);
}

QCoro::Task<void> ConfSubtitleManager::_closeSubtitleWindow() {
  const auto keep = shared_from_this();
  // Cleared even when there is no window. The handle stays until "window_release" arrives, and
  // _processSubtitleForRelease then does the rest.
  isShowing_ = false;
  if (!subtitleWindow_) co_return;
  const WindowControllerImpl window = *subtitleWindow_;
  co_await window.close();
}

// Without a window the message is dropped, so listener callbacks need no check of their own. The
// call is detached, and they do not wait for the window's answer.
void ConfSubtitleManager::send(const std::string& method, Json args) {
  if (!subtitleWindow_) return;
  engine::detach(MultiWindowManager::invokeSubWindowMethod(subtitleWindow_->windowId(), method,
                                                           toEncodable(args)));
}

void ConfSubtitleManager::startListening() {
  // The flag makes registration happen once per start, and lets stopListening be called from both
  // release and resetForTest without unregistering twice.
  if (listening_) return;
  listening_ = true;
  if (auto service = smartRecord()) service->registerListener(shared_from_this());
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->registerListener(shared_from_this());
}

void ConfSubtitleManager::stopListening() {
  if (!listening_) return;
  listening_ = false;
  if (auto service = smartRecord()) service->unregisterListener(this);
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->unregisterListener(this);
}

// The window is told even when the line is unknown: for a textId of 42 that is not in the map, it
// gets 42 with a null subtitle and " " as the name.
void ConfSubtitleManager::onCaptionsChangeForDesktop(int64_t textId) {
  const auto conference = currentConference();
  Json subtitle = nullptr;
  std::string name = " ";
  if (conference) {
    const auto& captions = conference->smartRecord.asrRecordsMap;
    if (auto it = captions.find(textId); it != captions.end()) {
      subtitle = smart_record_desk_json::toDeskJson(it->second.get());
      // A line without its speaker's uid names no member.
      if (it->second->speakerUid) name = shownName(*conference, *it->second->speakerUid);
    }
  }
  send("subtitle_realtime", {{"textId", textId}, {"subtitle", subtitle}, {"displayName", name}});
}

void ConfSubtitleManager::onSmartRecordListChangedForDesktop(const std::optional<Json>& answer,
                                                             bool loaded) {
  if (!answer || !loaded) {
    send("subtitle_load", {{"success", false}});
    return;
  }
  // Starting from explicit empty containers makes a page without known lines go out as an empty
  // list and an empty map, not as null, and still as a success.
  Json subtitles = Json::array();
  Json names = Json::object();
  for (const SmartRecordMessagePtr& record : _historyRecords(*answer)) {
    subtitles.push_back(smart_record_desk_json::toDeskJson(record.get()));
    // Only a line's member has a name to pass; the window names the others
    // as unknown.
    if (const MemberPtr& member = record->member) {
      const std::string name = member->_getShowName();
      // JSON object keys are text, so uid 7 is stored under "7"; several lines of one member share
      // that entry.
      names[std::to_string(member->uid)] = name.empty() ? " " : name;
    }
  }
  send("subtitle_load",
       {{"success", true}, {"subtitles", subtitles}, {"tagIds", _getTagIds()}, {"nameMap", names}});
}

// Sends the whole current list of own marks, not just the change, so removing the last one sends
// an empty list.
void ConfSubtitleManager::onSmartRecordManualTagChanged() { send("subtitle_tag", _getTagIds()); }

void ConfSubtitleManager::onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                                    std::optional<DeviceState>,
                                                    std::optional<std::string> customName,
                                                    std::optional<bool>,
                                                    std::optional<MemberNetworkStatus>) {
  // customName only signals that a rename took place. The name sent is read from the conference's
  // own member entry, and a member it does not know is ignored.
  if (conference.clientStatus() != ConfClientStatus::onGoing || !customName || !member) return;
  const MemberPtr known = conference.getMemberById(member->uid);
  if (!known) return;
  send("member_rename", {{"uid", known->uid}, {"displayName", known->_getShowName()}});
}
