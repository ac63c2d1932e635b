#pragma once
// The reject-reply window's page: a few quick replies and a text field for
// the caller of a declined call, then a short confirmation that closes the
// window. Left alone it closes after the reply interval; the pointer on the
// window holds it open.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/meeting/windows/called_reply/conf_reject_view_model.h"
#include "app/shell/controls/tap_slop.h"
#include "platform/engine/scheduler.h"

class QLineEdit;
class ZelkReplyItem;
class ZelkDeClinedToast;

// What the route hands the page: "" and 0 for what the map lacks; a value
// of another kind raises MeetingTypeError.
struct RejectPageData {
  std::string inviterName;
  int64_t inviterUid = 0;
  static RejectPageData fromJson(const nlohmann::ordered_json& map);
};

class ConfRejectWinodw : public QWidget {
 public:
  static constexpr int kTitleHeight = 30;
  static constexpr int kListMargin = 15;
  static constexpr int kReplyHeight = 32;
  static constexpr int kReplyGap = 11;
  static constexpr int kInputHeight = 32;
  static constexpr int kBottomMargin = 20;
  static constexpr int kToastHeight = 62;
  static constexpr int kInputLimit = 150;
  static constexpr int kSideMargin = 16;

  ConfRejectWinodw(std::string inviterName, int64_t inviterUid, QWidget* parent = nullptr);
  ~ConfRejectWinodw() override;
  // The page of the route "ConfCalledReplyWindow".
  static void registerPage();

  // The reply view's height for n quick replies; one row's worth is kept
  // for an empty list so the view never overlaps itself.
  static int replyViewHeight(size_t replies);

  ConfRejectViewModel& viewModel() const { return *viewModel_; }
  // The reply view's parts (empty while the toast shows) and the toast.
  const std::vector<ZelkReplyItem*>& replyItems() const { return items_; }
  QLineEdit* inputField() const { return input_; }
  QWidget* sendMark() const { return sendMark_; }
  QWidget* closeButton() const { return closeButton_; }
  QString titleText() const;
  ZelkDeClinedToast* toast() const { return toast_; }
  QWidget* toastCloseMark() const { return toastClose_; }
  bool sendEnabled() const { return sendEnabled_; }
  bool countingDown() const { return closeTimer_ != 0; }
  bool english() const;

  // Sends `text`, else the field's text, from `source` ("0" the field, "1"
  // the first quick reply, ...). Empty text sends nothing.
  void sendMsg(const std::string& source, std::optional<std::string> text = std::nullopt);

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent*) override;

 private:
  void rebuild();
  void _buildMessageReplyView();
  void _buildReplyToastView();
  // A later build of the shown toast: the text and the height again, its
  // countdown going on.
  void refreshReplyToastView();
  QString toastMessage() const;
  void clearView();
  void layoutReplyView();
  void setSendEnabled(bool enabled);
  // The start of a pan on the panel: the host moves the window, unless the
  // press was the input bar's.
  void _onPanDown();
  void _startCountDown();
  void _stopCountDown();

  std::shared_ptr<ConfRejectViewModel> viewModel_;
  int listenerId_ = 0;
  std::vector<ZelkReplyItem*> items_;
  QWidget* view_ = nullptr;
  QWidget* closeButton_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* inputBar_ = nullptr;
  QLineEdit* input_ = nullptr;
  QWidget* sendMark_ = nullptr;
  ZelkDeClinedToast* toast_ = nullptr;
  QWidget* toastClose_ = nullptr;
  bool sendEnabled_ = false;
  bool sending_ = false;
  bool _inputBarDown = false;
  // The quick reply or send mark a press went down on, and whether it is
  // still a tap.
  QObject* tapOn_ = nullptr;
  TapSlop tap_;
  bool builtEnglish_ = false;
  engine::TimerId closeTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
