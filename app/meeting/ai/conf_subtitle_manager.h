#pragma once
// The separate subtitle window of a running meeting, seen from the main
// meeting engine: the one place that creates, places, shows and closes it,
// feeds it the caption lines and marks, answers its requests and switches
// the captions on and off around it. The window runs in an engine of its
// own (route "ConfSubtitleMainPage") and is used while the main window's
// content is too narrow for the captions or while the screen is shared.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/services/serial_queue.h"
#include "platform/channels/encodable_value.h"

class WindowControllerImpl;

// The sizes of the subtitle window's styles.
struct ConfSubtitleHeader {
  static constexpr double kCompactWidth = 220;
  static constexpr double kCompactHeight = 30;
  static constexpr double kWideWidth = 510;
  static constexpr double kSingleHeight = 30;
  static constexpr double kSingleHoverHeight = 60;
  static constexpr double kMultipleHeight = 215;
  static constexpr double kMultipleHoverHeight = 245;
};

class ConfSubtitleManager : public ZelkMeetingSmartRecordServiceDelegate,
                            public ZelkConferenceServiceDelegate,
                            public ConfSubtitleHeader,
                            public std::enable_shared_from_this<ConfSubtitleManager> {
 public:
  static constexpr char kTag[] = "ConfSubtitleManager";
  static constexpr char kRouteName[] = "ConfSubtitleMainPage";
  // The window stands this far above the frame's bottom edge.
  static constexpr double kBottomMargin = 10;
  // Content narrower than this shows the captions in the separate window.
  static constexpr double kDesktopWindowBelowWidth = 800;
  // The sender of the subtitle commands that only shows or closes the
  // window: the screen-share bar.
  static constexpr int64_t kFromShareBar = 3;
  // Older lines asked for at a time.
  static constexpr int kLoadCount = 20;

  static ConfSubtitleManager& instance();
  // Forgets the window and the registrations, as a new engine starts.
  static void resetForTest();
  // Routes the main engine's "open_subtitle", "close_subtitle" and the
  // close after a share here; `uninstallCommands` undoes it.
  static void installCommands();
  static void uninstallCommands();
  // The screen area the main window shares (empty when it shares none).
  static void setShareScreenRectSource(std::function<QRectF()> source);
  ~ConfSubtitleManager() override;

  // Queue the show and the close; each runs after the requests before it
  // have ended, the awaited window creation included.
  void showSubtitleWindow();
  void closeSubtitleWindow();
  // The close, then the captions off (without waiting for the close).
  void closeDesktopSubtitleWindow();
  // "open_subtitle" (`open`) or "close_subtitle" from engine `from`, with
  // the source reported for the captions switch.
  QCoro::Task<void> subtitleCommand(bool open, int64_t source, int64_t from);
  // The main content was laid out `width` wide: narrow content moves the
  // shown captions to the separate window, wide content closes it.
  void contentLaidOut(double width);

  // The window's frame: centred on `frame`, 10 above its bottom edge.
  static QRectF placement(const QRectF& frame);
  // The window's creation options at `rect`.
  static channels::EncodableMap windowOptions(const QRectF& rect, bool sharesScreen);
  // The text ids of the lines this user marked, each once.
  static std::vector<int64_t> _getTagIds();
  // The current conference's caption records that a history answer's
  // "data"."result" items name by their "text_id" (decimal text, 0 when
  // absent), in order; items that name none are skipped.
  static std::vector<SmartRecordMessagePtr> _historyRecords(const Json& answer);

  bool isShowing() const { return isShowing_; }
  bool useDesktopWindow() const { return useDesktopWindow_; }
  void setUseDesktopWindow(bool use) { useDesktopWindow_ = use; }
  int captionFlagsAtOpen() const { return captionFlagsAtOpen_; }
  std::optional<int64_t> windowId() const;

  // ---- smart-record service listener -------------------------------------------------
  void onCaptionsChangeForDesktop(int64_t textId) override;
  void onSmartRecordListChangedForDesktop(const std::optional<Json>& answer, bool loaded) override;
  void onSmartRecordManualTagChanged() override;

  // ---- conference-service listener --------------------------------------------------
  void onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                 std::optional<DeviceState> camState,
                                 std::optional<std::string> customName,
                                 std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus> netStatus) override;

 private:
  ConfSubtitleManager() = default;
  QCoro::Task<void> _showSubtitleWindow();
  QCoro::Task<void> _initSubtitleWindow(QRectF rect);
  void _processSubtitleForShow();
  QCoro::Task<channels::EncodableValue> _revDataFromSubtitleWindow(int64_t windowId,
                                                                   std::string method,
                                                                   channels::EncodableValue args);
  void _processLoadSubtitle(const Json& args);
  QCoro::Task<void> _loadSubtitlePage(int64_t textId);
  void _processTagSubtitle(const Json& args);
  void _processSubtitleForRelease();
  QCoro::Task<void> _closeSubtitleWindow();
  void send(const std::string& method, Json args);
  void startListening();
  void stopListening();

  std::unique_ptr<WindowControllerImpl> subtitleWindow_;
  bool isShowing_ = false;
  bool useDesktopWindow_ = false;
  int captionFlagsAtOpen_ = 0;
  bool listening_ = false;
  SerialQueue taskQueue_;
};
