#pragma once
// The meeting-room device's AI-insights window: which of its three pages
// shows, the folded or expanded content window, the close guide and the end
// page's countdown. The host drives it with "ai_insight_n2f" messages and
// hears every button as "conf_button_click" and "ai_insight_f2n".
#include <QRectF>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "platform/engine/scheduler.h"

enum class MRAIGCWinType { MRAIGCWinType_Min, MRAIGCWinType_Hover, MRAIGCWinType_Max };
std::string toString(MRAIGCWinType type);

enum class MRAIGCButton {
  guide_page_open = 0,
  guide_page_close = 1,
  main_page_fold = 2,
  main_page_expand = 3,
  main_page_join_conf = 4,
  main_page_close = 5,
  end_page_open = 6,
  end_page_close = 7,
};
std::string toString(MRAIGCButton button);

// A host message that is no JSON object, lacks "action", or carries a value
// of the wrong kind; nothing of it was applied.
class MRAIGCMessageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class MRAIGCViewModel : public ZelkMeetingBaseViewModel,
                        public std::enable_shared_from_this<MRAIGCViewModel> {
 public:
  static constexpr char kTag[] = "ConfSettingViewModel";
  static constexpr int kCountdownStart = 5;
  static constexpr int kGeneratingMs = 1000;
  static constexpr int kMouseBlockMs = 2000;
  static constexpr int kCloseGuideMs = 5000;
  static constexpr size_t kDisplayChars = 13;

  std::string runtimeType() const override { return "MRAIGCViewModel"; }
  ~MRAIGCViewModel() override;

  std::string pageName = "ask";
  std::string confName;
  std::string confRoomName;
  int closeCountdown = kCountdownStart;
  bool countdownPaused = false;
  MRAIGCWinType winType = MRAIGCWinType::MRAIGCWinType_Min;
  bool isGenerating = false;
  bool hasNewInsight = false;
  bool isLoading = true;
  bool isFolded = false;
  bool closeGuideShowing = false;
  bool closeGuidePending = true;
  bool mouseBlocked = false;
  bool countdownRunning() const { return countdownTimer_ != 0; }

  // Applies one host message and notifies; a malformed one raises
  // MRAIGCMessageError and changes nothing.
  void onReceivdChangeEventFromNA(const nlohmann::ordered_json& data);

  void viewContentPage();
  void closeAskPage();
  void foldPage();
  void epandPage();
  void startDelayResponseMouse();
  void joinConf();
  void closeContentPage();
  void viewRecord();
  void closeEndPage();
  void showNormalPage();
  void refreshGenarating(bool flag);

  void showCloseTips(const QRectF& rect, const std::string& text);
  void hideCloseTips();
  void showCloseGuide(const QRectF& rect);
  void closeGuide();

  void startTimer();
  void pauseTimer();
  void resumeTimer();
  void timerCloseEndPage();

  // At most 13 characters, then "...". Characters, not UTF-16 units: a name
  // with emoji is neither cut short nor split inside one.
  static std::string getDisplayText(const std::string& text);
  // Whether the text is longer than `limit` characters (as counted above).
  static bool longerThan(const std::string& text, size_t limit);

  void onButtonClickToNA(MRAIGCButton button);
  void aiInSightToNA(const std::string& action,
                     std::optional<nlohmann::ordered_json> data = std::nullopt);
  void dispose() override;

 private:
  void sendButtonClickMessageToNA(const nlohmann::ordered_json& map);
  std::weak_ptr<MRAIGCViewModel> weak() { return weak_from_this(); }

  engine::TimerId countdownTimer_ = 0;
};
