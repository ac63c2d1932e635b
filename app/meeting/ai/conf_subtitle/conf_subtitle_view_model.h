#pragma once
// The data of one subtitle view: the live captions of the one-line page,
// the history of the multi-line page, the user's marks and the speakers'
// names. In the main meeting engine it reads the smart-record service and
// the conference; in the subtitle window's own engine it hears everything
// from the main engine's ConfSubtitleManager over multi-window calls and
// sends its requests back the same way.
#include <qcoro/qcorotask.h>

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/meeting/ai/conf_subtitle_manager.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"

class WindowControllerImpl;

enum class ConfSubtitleStyle { noSpeak, single, multiple };
std::string toString(ConfSubtitleStyle style);

class ConfSubtitleViewModel : public ZelkMeetingBaseViewModel,
                              public ZelkMeetingSmartRecordServiceDelegate,
                              public ZelkConferenceServiceDelegate,
                              public ConfSubtitleHeader,
                              public std::enable_shared_from_this<ConfSubtitleViewModel> {
 public:
  static constexpr char kTag[] = "字幕";
  static constexpr double kTitleHeight = 30;
  static constexpr double kBorderWidth = 2;
  static constexpr int kPageCount = 20;
  // Above this many live captions the oldest are dropped, keeping the newest few.
  static constexpr size_t kRealTimeMax = 100;
  static constexpr size_t kRealTimeDropped = 95;

  // The host's window frame and pointer, asked before each resize of the
  // subtitle window; tests give their own.
  struct WindowProbe {
    std::function<QCoro::Task<QRectF>()> frame;
    std::function<QCoro::Task<QPointF>()> mouse;
  };

  // Use `create`: the services hold the view model weakly.
  static std::shared_ptr<ConfSubtitleViewModel> create();
  ~ConfSubtitleViewModel() override;
  std::string runtimeType() const override { return "ConfSubtitleViewModel"; }

  bool isMainEngine() const { return isMainEngine_; }
  const std::vector<SmartRecordMessagePtr>& recordList() const { return recordList_; }
  const std::vector<SmartRecordMessagePtr>& realTimeList() const { return realTimeList_; }
  const std::set<int64_t>& tagIds() const { return tagIds_; }
  const std::map<int64_t, std::string>& nameMap() const { return nameMap_; }
  int64_t lastCid() const { return lastCid_; }
  ConfSubtitleStyle subtitleStyle() const { return subtitleStyle_; }
  ConfSubtitleStyle lastFrameStyle() const { return lastFrameStyle_; }
  bool showGoBotton() const { return showGoBotton_; }
  bool showHover() const { return showHover_; }
  // A history page asked for and not answered yet.

  std::function<void()> onSubtitleChanged;
  std::function<void()> onLoadFinished;
  std::function<void()> onNameChanged;

  void expandSubtitle();
  // Each stores and notifies only on a change.
  void setSubtitleStyle(ConfSubtitleStyle style);
  void setShowHover(bool show);
  void setShowGoBotton(bool show);
  // Back to noSpeak without a word, and no live captions.
  void resetData();
  void closeDesktopSubtitle();
  void loadMoreSubtitleList();
  void tagSubtitle(std::optional<int64_t> textId, bool isTag);
  bool isSelfTagged(std::optional<int64_t> textId) const;
  std::string getMemberName(std::optional<int64_t> uid) const;

  // The subtitle window's resizes (its own engine only).
  QCoro::Task<void> mouseEnterForWin();
  QCoro::Task<void> mouseExitForWin();
  QCoro::Task<void> _changeWinFrameWhenChangeStyle();
  double _getSubtitleWidth() const;
  double _getSubtitleHeight() const;
  static void setWindowProbeForTest(std::optional<WindowProbe> probe);

  // ---- smart-record service listener (main engine) ----------------------------------
  void onCaptionsChangeForDesktop(int64_t textId) override;
  void onSmartRecordListChangedForDesktop(const std::optional<Json>& response,
                                          bool success) override;
  void onSmartRecordManualTagChanged() override;
  // ---- conference-service listener (main engine) ------------------------------------
  void onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                 std::optional<DeviceState> camState,
                                 std::optional<std::string> customName,
                                 std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus> netStatus) override;
  void onConfGetMembersComplete() override;

  // The calls the main engine makes into the subtitle window.
  void _revDataFromMainEngine(const std::string& method, const Json& args);

  void dispose() override;

 private:
  ConfSubtitleViewModel();
  void _initConfig();
  void _loadData();
  void _processSubtitleChange(int64_t textId, SmartRecordMessagePtr record);
  void _addToList(std::vector<SmartRecordMessagePtr>& list, int64_t textId,
                  const SmartRecordMessagePtr& record);
  void _processSmartRecordList(std::vector<SmartRecordMessagePtr> records);
  void _updateTagList();
  void _processLoadListFromMainEngine(const Json& args);
  void _processRealTimeFromMainEngine(const Json& args);
  void _processTagFromMainEngine(const Json& args);
  void _processRenameFromMainEngine(const Json& args);
  void _resetAllDataAndRefresh();
  void loadFinished();
  void sendToParent(const std::string& method, Json args);

  bool isMainEngine_ = true;
  std::vector<SmartRecordMessagePtr> recordList_;
  std::vector<SmartRecordMessagePtr> realTimeList_;
  std::set<int64_t> tagIds_;
  std::map<int64_t, std::string> nameMap_;
  int64_t lastCid_ = 0;
  std::unique_ptr<WindowControllerImpl> windowController_;
  ConfSubtitleStyle subtitleStyle_ = ConfSubtitleStyle::noSpeak;
  ConfSubtitleStyle lastFrameStyle_ = ConfSubtitleStyle::noSpeak;
  bool showGoBotton_ = false;
  bool showHover_ = false;
};

// Where the caption `textId` stands in `list`, walking from the newest end
// and stopping at the first older caption; -1 when it is not held.
int _getMsgIndex(int64_t textId, const std::vector<SmartRecordMessagePtr>& list);
