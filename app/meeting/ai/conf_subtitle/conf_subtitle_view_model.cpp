/*
 * Keeps the caption lists, marks and speaker names behind a subtitle view and works the same lists
 * in either of two engines. In the main engine changes arrive as service and conference callbacks;
 * in the subtitle window's engine they arrive as named messages, and requests leave through
 * sendToParent. Both paths meet in _processSubtitleChange for one live caption and
 * _processSmartRecordList for a history page. The lists must stay ascending by text id, because
 * the lookup stops early on that order. State is changed before listeners are told, and coroutines
 * check it again after each wait that could have let it change.
 */
#include "app/meeting/ai/conf_subtitle/conf_subtitle_view_model.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "app/l10n/s.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/zelk_smart_record_desk_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/window_controller.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableValue;

// The window id given to both the controller and the message handler; dispose must clear the
// handler under the same id it was set with.
constexpr int64_t kOwnWindow = -1;

void info(const std::string& text) {
  MeetingLog::info(ConfSubtitleViewModel::kTag, MeetingContext::smartRecord, text);
}

// Looked up afresh on each call instead of being kept, so callers test the result for null each
// time.
std::shared_ptr<ZelkMeetingSmartRecordService> smartRecord() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
}

std::shared_ptr<Conference> currentConference() { return ZelkMeetingBaseService::currentConf(); }

// Null stands both for no running conference and for a caption the conference does not hold.
// Passed on to _processSubtitleChange, that null takes the caption out of the lists.
SmartRecordMessagePtr captionOf(int64_t textId) {
  const auto conference = currentConference();
  if (!conference) return nullptr;
  const auto& captions = conference->smartRecord.asrRecordsMap;
  const auto it = captions.find(textId);
  return it == captions.end() ? nullptr : it->second;
}

// A list of integer ids, as the main engine sends the marked captions.
std::set<int64_t> idSet(const Json& list, const char* what) {
  // The set is built completely before it is returned, so a bad entry throws before the caller can
  // assign anything. Repeated ids collapse: [7, 7, 9] gives {7, 9}.
  if (!list.is_array()) throw HostMessageFormatError(std::string(what) + " is no list");
  std::set<int64_t> ids;
  for (const Json& id : list) {
    // Checked before the conversion because a fractional number would otherwise be cut to an
    // integer and name a different caption.
    if (!id.is_number_integer())
      throw HostMessageFormatError(std::string(what) + " holds an id that is no integer");
    ids.insert(id.get<int64_t>());
  }
  return ids;
}

// The uid a name map's key names: its decimal text.
int64_t uidKey(const std::string& key) {
  int64_t uid = 0;
  // The whole key must be consumed: "42" gives 42, while "42a" stops at the letter and is refused.
  // A leading space, a plus sign, an empty key or a number beyond 64 bits is refused as well.
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), uid);
  if (ec != std::errc() || end != key.data() + key.size() || key.empty())
    throw HostMessageFormatError("nameMap: the key \"" + key + "\" is no uid");
  return uid;
}

// One slot for the whole process, so a probe set by a test serves every view model until it is
// replaced or reset. The function-local static is built on first use.
std::optional<ConfSubtitleViewModel::WindowProbe>& probeSlot() {
  static std::optional<ConfSubtitleViewModel::WindowProbe> probe;
  return probe;
}

QCoro::Task<QRectF> windowFrame() {
  if (probeSlot()) co_return co_await probeSlot()->frame();
  co_return co_await DesktopChannelManager::instance().getWindowFrameOnScreen();
}

QCoro::Task<QPointF> mouseLocation() {
  if (probeSlot()) co_return co_await probeSlot()->mouse();
  co_return co_await DesktopChannelManager::instance().getMouseLocation();
}

// A point on an edge counts as outside: for a frame from x 0 to 100, x 100 is out and x 99 may be
// in.
bool strictlyInside(const QRectF& frame, const QPointF& point) {
  return point.x() > frame.left() && point.x() < frame.right() && point.y() > frame.top() &&
         point.y() < frame.bottom();
}

// A null record and a record without an id give the same empty result, so callers need no separate
// null check.
std::optional<int64_t> textIdOf(const SmartRecordMessagePtr& record) {
  return record ? record->textId : std::nullopt;
}

}  // namespace

std::string toString(ConfSubtitleStyle style) {
  switch (style) {
    case ConfSubtitleStyle::noSpeak:
      return "ConfSubtitleStyle.noSpeak";
    case ConfSubtitleStyle::single:
      return "ConfSubtitleStyle.single";
    case ConfSubtitleStyle::multiple:
      return "ConfSubtitleStyle.multiple";
  }
  return "ConfSubtitleStyle.noSpeak";
}

int _getMsgIndex(int64_t textId, const std::vector<SmartRecordMessagePtr>& list) {
  // The list must be ascending for the early stop to be right. In [3, 5, 8], looking for 5 passes
  // 8 and returns index 1; looking for 4 passes 8 and 5, meets 3 and returns -1. Testing before
  // the decrement keeps the unsigned index from wrapping on an empty list.
  for (size_t i = list.size(); i-- > 0;) {
    const auto held = textIdOf(list[i]);
    if (held == textId) {
      // The first entry equal to it: equality is by text id.
      for (size_t j = 0; j <= i; ++j)
        if (textIdOf(list[j]) == textId) return static_cast<int>(j);
    }
    // An entry without an id counts as 0, so it ends the search for any positive id.
    if (held.value_or(0) < textId) return -1;
  }
  return -1;
}

std::shared_ptr<ConfSubtitleViewModel> ConfSubtitleViewModel::create() {
  // Setup is split from the constructor because shared_from_this and weak_from_this work only once
  // a shared_ptr owns the object. Listeners and the message handler go in before the first load,
  // so its answer finds them in place.
  std::shared_ptr<ConfSubtitleViewModel> model(new ConfSubtitleViewModel());
  model->_initConfig();
  model->_loadData();
  return model;
}

// The engine is told apart once, by the route it was started on, and the rest of the class
// branches on this flag.
ConfSubtitleViewModel::ConfSubtitleViewModel()
    : isMainEngine_(AppRuntime::instance().lastRoutePath != ConfSubtitleManager::kRouteName) {}

// Defined here because the header only forward-declares WindowControllerImpl, and destroying the
// unique_ptr needs the complete type.
ConfSubtitleViewModel::~ConfSubtitleViewModel() = default;

void ConfSubtitleViewModel::setWindowProbeForTest(std::optional<WindowProbe> probe) {
  probeSlot() = std::move(probe);
}

void ConfSubtitleViewModel::_initConfig() {
  if (isMainEngine_) {
    if (auto service = smartRecord()) service->registerListener(shared_from_this());
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
      service->registerListener(shared_from_this());
    return;
  }
  // Made only in the subtitle window's engine. In the main engine it stays null, which is why the
  // resize coroutines test it.
  windowController_ = std::make_unique<WindowControllerImpl>(multiWindowChannel(), kOwnWindow);
  std::weak_ptr<ConfSubtitleViewModel> weak = weak_from_this();
  // The handler holds the model weakly, so registering it does not keep the model alive; a message
  // that comes after the model is gone gets an empty reply.
  MultiWindowManager::setMethodHandler(
      kOwnWindow, [weak](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        if (auto self = weak.lock()) self->_revDataFromMainEngine(method, fromEncodable(args));
        co_return EncodableValue();
      });
}

void ConfSubtitleViewModel::_loadData() {
  if (!isMainEngine_) {
    // The first request carries 0 where loadMoreSubtitleList sends the oldest id held.
    sendToParent("subtitle_load", Json{{"textId", 0}});
    return;
  }
  const auto conference = currentConference();
  // Remembers which meeting the data belongs to; onConfGetMembersComplete compares against it to
  // find leftovers of another meeting.
  lastCid_ = conference ? conference->cid : 0;
  info("拉取字幕数据, cid:" + std::to_string(lastCid_) +
       ", hascode:" + std::to_string(reinterpret_cast<uintptr_t>(this)));
  auto service = smartRecord();
  if (!service) return;
  std::weak_ptr<ConfSubtitleViewModel> weak = weak_from_this();
  // The service and the weak pointer are parameters, not captures: parameters are copied into the
  // coroutine frame, while captures would die with the temporary lambda at the first suspension.
  // The awaited result is not used; the records come in through
  // onSmartRecordListChangedForDesktop.
  engine::detach([](std::shared_ptr<ZelkMeetingSmartRecordService> service,
                    std::weak_ptr<ConfSubtitleViewModel> weak) -> QCoro::Task<void> {
    try {
      co_await service->loadRecordData(ZelkLoadRecordListDirection::backward, kPageCount);
    } catch (...) {
      // The service tells its listeners nothing of a failed query: the
      // list stops waiting, and the failure goes on to the engine's report.
      if (auto self = weak.lock()) self->loadFinished();
      throw;
    }
  }(std::move(service), weak));
}

void ConfSubtitleViewModel::expandSubtitle() {
  // There is nothing to expand before someone has spoken; the first live caption moves the style
  // on to single.
  if (subtitleStyle_ == ConfSubtitleStyle::noSpeak) return;
  subtitleStyle_ = subtitleStyle_ == ConfSubtitleStyle::single ? ConfSubtitleStyle::multiple
                                                               : ConfSubtitleStyle::single;
  notifyListeners();
}

void ConfSubtitleViewModel::setSubtitleStyle(ConfSubtitleStyle style) {
  if (style == subtitleStyle_) return;
  subtitleStyle_ = style;
  notifyListeners();
}

void ConfSubtitleViewModel::setShowHover(bool show) {
  if (show == showHover_) return;
  // This changes what _getSubtitleHeight returns but resizes nothing; the mouse coroutines set the
  // frame afterwards.
  showHover_ = show;
  notifyListeners();
}

void ConfSubtitleViewModel::setShowGoBotton(bool show) {
  if (show == showGoBotton_) return;
  showGoBotton_ = show;
  notifyListeners();
}

void ConfSubtitleViewModel::resetData() {
  // The history, marks and names are kept; only the style and the live captions go back to the
  // start.
  subtitleStyle_ = ConfSubtitleStyle::noSpeak;
  realTimeList_.clear();
}

void ConfSubtitleViewModel::closeDesktopSubtitle() {
  if (!isMainEngine_) {
    sendToParent("close_desktopWindow", nullptr);
    return;
  }
  if (auto service = smartRecord()) engine::detach(service->updateASRCaptionsStatus(false));
}

void ConfSubtitleViewModel::loadMoreSubtitleList() {
  const auto oldest = recordList_.empty() ? std::nullopt : textIdOf(recordList_.front());
  // With an empty history, a first entry without an id, or a first id of 1, no request goes out.
  // The loading still has to end, or a page waiting for onLoadFinished would go on waiting.
  if (!oldest || *oldest == 1) {
    loadFinished();
    return;
  }
  const int64_t first = *oldest;
  if (!isMainEngine_) {
    // The answer comes back as a message of the same name, and _processLoadListFromMainEngine ends
    // the loading.
    sendToParent("subtitle_load", Json{{"textId", first}});
    return;
  }
  auto service = smartRecord();
  if (!service) {
    loadFinished();
    return;
  }
  std::weak_ptr<ConfSubtitleViewModel> weak = weak_from_this();
  // The oldest id is copied into the coroutine, so records that arrive while the query runs do not
  // alter what was asked. With 41 at the front of the history, the query is made backward from 41.
  engine::detach([](std::shared_ptr<ZelkMeetingSmartRecordService> service,
                    std::weak_ptr<ConfSubtitleViewModel> weak, int64_t first) -> QCoro::Task<void> {
    try {
      co_await service->loadRecordData(ZelkLoadRecordListDirection::backward, kPageCount, first);
    } catch (...) {
      if (auto self = weak.lock()) self->loadFinished();
      throw;
    }
  }(std::move(service), weak, first));
}

void ConfSubtitleViewModel::tagSubtitle(std::optional<int64_t> textId, bool isTag) {
  // A caption without an id cannot be marked. The local mark set is not touched here in either
  // engine: it changes when the service or the main engine reports the new marks, so the view
  // follows the confirmed state.
  if (!textId) return;
  if (!isMainEngine_) {
    sendToParent("subtitle_tag", Json{{"textId", *textId}, {"isTag", isTag}});
    return;
  }
  if (auto service = smartRecord())
    engine::detach(service->setupTag(
        *textId, ZelkSmartRecordTagType::manualMark,
        isTag ? ZelkSmartRecordActionType::add : ZelkSmartRecordActionType::cancel));
}

bool ConfSubtitleViewModel::isSelfTagged(std::optional<int64_t> textId) const {
  return textId && tagIds_.count(*textId) > 0;
}

std::string ConfSubtitleViewModel::getMemberName(std::optional<int64_t> uid) const {
  const std::string unknown = S().conf_unknown_member();
  if (!uid) return unknown;
  // The subtitle window's engine knows just the names it was sent, so a missing entry shows as
  // unknown. The main engine asks the conference each time and therefore picks up renames without
  // the map.
  if (!isMainEngine_) {
    const auto it = nameMap_.find(*uid);
    return it == nameMap_.end() ? unknown : it->second;
  }
  const auto conference = currentConference();
  const MemberPtr member = conference ? conference->getMemberById(*uid) : nullptr;
  return member ? member->_getShowName() : unknown;
}

double ConfSubtitleViewModel::_getSubtitleWidth() const {
  return subtitleStyle_ == ConfSubtitleStyle::noSpeak ? kCompactWidth : kWideWidth;
}

double ConfSubtitleViewModel::_getSubtitleHeight() const {
  switch (subtitleStyle_) {
    case ConfSubtitleStyle::noSpeak:
      return kCompactHeight;
    case ConfSubtitleStyle::single:
      // The height depends on both style and hover, so callers set these before they ask for it.
      return showHover_ ? kSingleHoverHeight : kSingleHeight;
    case ConfSubtitleStyle::multiple:
      return showHover_ ? kMultipleHoverHeight : kMultipleHeight;
  }
  return kCompactHeight;
}

QCoro::Task<void> ConfSubtitleViewModel::mouseEnterForWin() {
  // Holds the model alive across the waits, since the caller may let go of it meanwhile.
  auto keep = shared_from_this();
  if (showHover_) co_return;
  const QRectF frame = co_await windowFrame();
  const QPointF mouse = co_await mouseLocation();
  // The hover flag is tested again because another enter event may have finished during the waits,
  // and raising the frame twice would shift the window by two title heights.
  if (showHover_ || isDisposed() || !strictlyInside(frame, mouse)) co_return;
  setShowHover(true);
  if (!windowController_) co_return;
  // Read after the hover flag is set, so that the height includes the hover state. The top moves
  // up by the title height, from 500 to 470 for example, while the horizontal centre stays.
  const double width = _getSubtitleWidth();
  const QRectF rect(frame.center().x() - width / 2, frame.top() - kTitleHeight, width,
                    _getSubtitleHeight());
  co_await windowController_->setFrame(rect, true);
}

QCoro::Task<void> ConfSubtitleViewModel::mouseExitForWin() {
  auto keep = shared_from_this();
  if (!showHover_) co_return;
  // The frame is shrunk by 2 on each side before the test below. With a left edge at 100, a
  // pointer at x 101 counts as gone although it is still within the window, while one at 103, if
  // well inside vertically too, leaves the hover on.
  const QRectF frame = co_await windowFrame();
  const QPointF mouse = co_await mouseLocation();
  // An exit that the window's own resize caused: the pointer is still well inside.
  if (!showHover_ || isDisposed() || strictlyInside(frame.adjusted(2, 2, -2, -2), mouse)) co_return;
  setShowHover(false);
  if (!windowController_) co_return;
  // Undoes the shift made on entering: a top raised from 500 to 470 goes back to 500. The size is
  // read after the hover flag is cleared.
  const QRectF rect(frame.left(), frame.top() + kTitleHeight, _getSubtitleWidth(),
                    _getSubtitleHeight());
  co_await windowController_->setFrame(rect, true);
}

QCoro::Task<void> ConfSubtitleViewModel::_changeWinFrameWhenChangeStyle() {
  auto keep = shared_from_this();
  if (subtitleStyle_ == lastFrameStyle_) co_return;
  // Stored before the first wait, so a second call for the same style returns at once instead of
  // resizing again.
  lastFrameStyle_ = subtitleStyle_;
  const QRectF frame = co_await windowFrame();
  co_await mouseLocation();
  if (isDisposed() || !windowController_) co_return;
  // Size is read after the waits, so it fits the style as it is now. The bottom edge is the anchor
  // and the window grows upward: with the bottom at 800 and a height of 200, the top lands at 600.
  const double width = _getSubtitleWidth();
  const double height = _getSubtitleHeight();
  const QRectF rect(frame.center().x() - width / 2, frame.bottom() - height, width, height);
  co_await windowController_->setFrame(rect, true);
}

// ---- captions ------------------------------------------------------------------------

void ConfSubtitleViewModel::onCaptionsChangeForDesktop(int64_t textId) {
  _processSubtitleChange(textId, captionOf(textId));
}

// A null record means the caption is to be removed. Even then the style leaves noSpeak and
// onSubtitleChanged is called.
void ConfSubtitleViewModel::_processSubtitleChange(int64_t textId, SmartRecordMessagePtr record) {
  if (subtitleStyle_ != ConfSubtitleStyle::multiple) {
    // Live captions left from before the silence are dropped, so the one-line page starts with the
    // new one.
    if (subtitleStyle_ == ConfSubtitleStyle::noSpeak) realTimeList_.clear();
    if (subtitleStyle_ != ConfSubtitleStyle::single) {
      subtitleStyle_ = ConfSubtitleStyle::single;
      // Listeners hear of the new style before the caption is in the list; the notification
      // further down brings the text.
      notifyListeners();
    }
  }
  // The test comes before the new caption is added, so the list can reach 101 entries. The next
  // change then drops 95, keeps the newest 6 and, for a new caption, ends with 7.
  if (realTimeList_.size() > kRealTimeMax)
    realTimeList_.erase(realTimeList_.begin(), realTimeList_.begin() + kRealTimeDropped);
  _addToList(realTimeList_, textId, record);
  // Each style is notified right after the list its page shows has been updated: single after the
  // live list, multiple after the history. The other list is still filled, so switching style
  // finds it current.
  if (subtitleStyle_ == ConfSubtitleStyle::single) notifyListeners();
  _addToList(recordList_, textId, record);
  if (subtitleStyle_ == ConfSubtitleStyle::multiple) notifyListeners();
  if (onSubtitleChanged) onSubtitleChanged();
}

void ConfSubtitleViewModel::_addToList(std::vector<SmartRecordMessagePtr>& list, int64_t textId,
                                       const SmartRecordMessagePtr& record) {
  // A known id is replaced in place, or erased when the record is null. An unknown id is appended,
  // or ignored when null. Appending keeps the ascending order only while new captions carry higher
  // ids than those held.
  const int index = _getMsgIndex(textId, list);
  if (index >= 0) {
    if (record)
      list[index] = record;
    else
      list.erase(list.begin() + index);
  } else if (record) {
    list.push_back(record);
  }
}

void ConfSubtitleViewModel::onSmartRecordListChangedForDesktop(const std::optional<Json>& response,
                                                               bool success) {
  if (!response || !success) {
    loadFinished();
    return;
  }
  // Marks are refreshed before the records because adding the records notifies the page, whose
  // rows ask isSelfTagged as they are drawn.
  _updateTagList();
  _processSmartRecordList(ConfSubtitleManager::_historyRecords(*response));
}

void ConfSubtitleViewModel::_processSmartRecordList(std::vector<SmartRecordMessagePtr> records) {
  // A caption already held (a live one, or a page asked for twice) is kept once.
  std::set<std::optional<int64_t>> held;
  // The set starts with the ids already held and grows with the page, so it also catches repeats
  // within the page. With 21 to 40 held, a page of 19, 20 and 21 adds just 19 and 20. Records
  // without an id share one empty key, so at most one of them gets in.
  for (const auto& record : recordList_) held.insert(textIdOf(record));
  std::vector<SmartRecordMessagePtr> page;
  for (auto& record : records)
    if (record && held.insert(record->textId).second) page.push_back(std::move(record));
  // An absent text id sorts as 0.
  std::stable_sort(page.begin(), page.end(), [](const auto& a, const auto& b) {
    return a->textId.value_or(0) < b->textId.value_or(0);
  });
  // The page goes in front as one block and is not merged, so it must be older than what is held
  // for the list to stay ascending.
  recordList_.insert(recordList_.begin(), page.begin(), page.end());
  // The rows are announced before the loading ends, so whoever waits for onLoadFinished finds the
  // new records in the list.
  if (subtitleStyle_ == ConfSubtitleStyle::multiple) notifyListeners();
  loadFinished();
}

void ConfSubtitleViewModel::_updateTagList() {
  const auto ids = ConfSubtitleManager::_getTagIds();
  // Replaces the whole set, so cancelled marks disappear too.
  tagIds_ = std::set<int64_t>(ids.begin(), ids.end());
}

void ConfSubtitleViewModel::onSmartRecordManualTagChanged() {
  _updateTagList();
  if (subtitleStyle_ == ConfSubtitleStyle::multiple) notifyListeners();
}

void ConfSubtitleViewModel::onConferenceMemberChanged(Conference& conference,
                                                      const MemberPtr& member,
                                                      std::optional<DeviceState>,
                                                      std::optional<std::string> customName,
                                                      std::optional<bool>,
                                                      std::optional<MemberNetworkStatus>) {
  // The custom name serves just as the sign that a rename happened; the name stored is the one the
  // conference gives for the member.
  if (conference.clientStatus() != ConfClientStatus::onGoing || !customName || !member) return;
  // A member the meeting does not hold, or one without a name, stores
  // nothing; the rename is still logged and told.
  const MemberPtr known = conference.getMemberById(member->uid);
  const std::string name = known ? known->_getShowName() : std::string();
  if (!name.empty()) nameMap_[known->uid] = name;
  info("会中改名2：" + name);
  if (onNameChanged) onNameChanged();
}

void ConfSubtitleViewModel::onConfGetMembersComplete() {
  if (!isMainEngine_) return;
  const auto conference = currentConference();
  // An id of 0 or an unchanged one keeps everything. Data loaded under meeting 7 is cleared once
  // the current one is 9, and data loaded with no conference, recorded as 0, is cleared by any
  // real id.
  if (!conference || conference->cid == 0 || conference->cid == lastCid_) return;
  info("清除字幕脏数据, lastCid:" + std::to_string(lastCid_) +
       ", curCid:" + std::to_string(conference->cid) +
       ", hasCode:" + std::to_string(std::hash<const void*>{}(this)));
  _resetAllDataAndRefresh();
}

void ConfSubtitleViewModel::_resetAllDataAndRefresh() {
  // Names and style survive the reset. The loading is ended as well, since the records a page
  // waits for would belong to the old data.
  recordList_.clear();
  realTimeList_.clear();
  tagIds_.clear();
  if (subtitleStyle_ == ConfSubtitleStyle::multiple) notifyListeners();
  loadFinished();
}

void ConfSubtitleViewModel::loadFinished() {
  // The callback may be unset, and it can come when no load was asked for, as after a reset.
  if (onLoadFinished) onLoadFinished();
}

// ---- the subtitle window's engine -----------------------------------------------------

void ConfSubtitleViewModel::_revDataFromMainEngine(const std::string& method, const Json& args) {
  // A message can still arrive after disposal and must not change the lists or call back into
  // pages. Method names not listed below are ignored.
  if (isDisposed()) return;
  if (method == "subtitle_load")
    _processLoadListFromMainEngine(args);
  else if (method == "subtitle_realtime")
    _processRealTimeFromMainEngine(args);
  else if (method == "subtitle_tag")
    _processTagFromMainEngine(args);
  else if (method == "member_rename")
    _processRenameFromMainEngine(args);
}

void ConfSubtitleViewModel::_processLoadListFromMainEngine(const Json& args) {
  // The object test comes first because value() throws on other kinds of JSON. Only the boolean
  // true counts as success; 1 or "true" is a failure.
  const bool success = args.is_object() && args.value("success", Json()) == Json(true);
  if (!success) {
    loadFinished();
    return;
  }
  // Everything is read before anything changes. A page that does not read
  // is a failed request: the loading ends, the lists stay, and the error
  // goes on to the engine's report.
  std::vector<SmartRecordMessagePtr> records;
  std::map<int64_t, std::string> names;
  // Optional, to tell a message without marks from one with none set: without a list the current
  // marks stay, while an empty list clears them.
  std::optional<std::set<int64_t>> tags;
  try {
    // Entries that give no record are skipped and do not fail the page.
    if (const Json* list = model_json::setValue(args, "subtitles")) {
      for (const Json& entry : model_json::asList(*list, "subtitles"))
        if (auto record = smart_record_desk_json::fromDeskJson(entry))
          records.push_back(std::move(record));
    }
    if (const Json* map = model_json::setValue(args, "nameMap")) {
      for (const auto& [key, value] : model_json::asMap(*map, "nameMap").items())
        names[uidKey(key)] = model_json::asString(value, "nameMap");
    }
    if (const Json* ids = model_json::setValue(args, "tagIds")) tags = idSet(*ids, "tagIds");
  } catch (...) {
    loadFinished();
    throw;
  }
  // From here on nothing has to be parsed. Names are merged into those known, while marks are
  // replaced, and both go in before the records because adding those makes the page redraw.
  for (auto& [uid, name] : names) nameMap_[uid] = std::move(name);
  if (tags) tagIds_ = std::move(*tags);
  _processSmartRecordList(std::move(records));
}

void ConfSubtitleViewModel::_processRealTimeFromMainEngine(const Json& args) {
  // A message that does not read, its caption included, fails and changes nothing.
  const auto textId = optInt(args, "textId");
  // Without an id there is no telling which caption to replace or remove, so the message is
  // refused.
  if (!textId) throw HostMessageFormatError("subtitle_realtime without a textId");
  const SmartRecordMessagePtr record =
      smart_record_desk_json::fromDeskJson(args.value("subtitle", Json()));
  const auto name = optText(args, "displayName");
  // The name of a line's member is kept, so such a line must bring it.
  if (record && record->member && !name)
    throw HostMessageFormatError("subtitle_realtime without its displayName");
  // The name goes in first: the pages redraw as the line is applied, and a
  // new speaker would otherwise show as unknown.
  if (record && record->member) nameMap_[record->member->uid] = *name;
  _processSubtitleChange(*textId, record);
}

void ConfSubtitleViewModel::_processTagFromMainEngine(const Json& args) {
  // The message carries the full set of marks, not a change to it. If an entry is bad, idSet
  // throws before the assignment and the old marks stay.
  tagIds_ = idSet(args, "subtitle_tag");
  if (subtitleStyle_ == ConfSubtitleStyle::multiple) notifyListeners();
}

void ConfSubtitleViewModel::_processRenameFromMainEngine(const Json& args) {
  const auto uid = optInt(args, "uid");
  const auto name = optText(args, "displayName");
  // Both values are required before the map is touched, so a half-filled message cannot blank a
  // known name.
  if (!uid || !name) throw HostMessageFormatError("member_rename without its uid or name");
  nameMap_[*uid] = *name;
  info("会中改名1：" + *name);
  if (onNameChanged) onNameChanged();
}

void ConfSubtitleViewModel::sendToParent(const std::string& method, Json args) {
  std::weak_ptr<ConfSubtitleViewModel> weak = weak_from_this();
  // Method and arguments are taken by value because the caller's references may be gone when the
  // coroutine resumes. The weak pointer lets the model go while a call is under way, and a failure
  // of any method other than subtitle_load leaves the loading state alone.
  engine::detach([](std::string method, Json args,
                    std::weak_ptr<ConfSubtitleViewModel> weak) -> QCoro::Task<void> {
    try {
      co_await MultiWindowManager::invokeParentWindowMethod(method, toEncodable(args));
    } catch (...) {
      // A history request that never reached the main engine gets no answer:
      // the loading ends, and the failure goes on to the engine's report.
      if (auto self = weak.lock(); self && method == "subtitle_load") self->loadFinished();
      throw;
    }
  }(method, std::move(args), weak));
}

void ConfSubtitleViewModel::dispose() {
  // Makes a second call harmless, so the listeners and the handler are taken down once.
  if (isDisposed()) return;
  if (isMainEngine_) {
    if (auto service = smartRecord()) service->unregisterListener(this);
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
      service->unregisterListener(this);
  } else {
    // Clears the handler set in _initConfig, so that the window's messages no longer reach this
    // model.
    MultiWindowManager::setMethodHandler(kOwnWindow, nullptr);
  }
  ZelkMeetingBaseViewModel::dispose();
}
