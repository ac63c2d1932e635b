#pragma once
// The knowledge-share controls of the share bars: who shares, the notice
// button with its unread badge, follow or stop, and the back and refresh
// buttons of the shared document page. Each part follows its state holder
// and rebuilds only when the value it shows changes.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/bars/share_bar_context.h"

class QLabel;
class ZelkMeetingBaseViewModel;
class _CustomColorButtonState;
class _HoverTipImageState;

namespace lum_share_bar {
// Warning lines under "conf_lumshare_bar".
void log(const std::string& message);
}  // namespace lum_share_bar

// A base that calls `refresh` on every notification of the holders it
// watches, for as long as the widget lives.
class ShareBarPart : public QWidget {
 public:
  ShareBarPart(ShareBarContext context, QWidget* parent);

 protected:
  // Null holders are skipped.
  void watch(ZelkMeetingBaseViewModel* holder);
  virtual void refresh() = 0;
  ShareBarContext context_;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class LumShareNoticeWidget : public ShareBarPart {
 public:
  explicit LumShareNoticeWidget(ShareBarContext context, QWidget* parent = nullptr);
  _HoverTipImageState* button() const { return button_; }
  // Null while there is nothing unread.
  QLabel* badge() const { return badge_; }
  int64_t shownNumber() const { return number_.value_or(0); }

 protected:
  void refresh() override;

 private:
  std::optional<int64_t> number_;
  _HoverTipImageState* button_ = nullptr;
  QLabel* badge_ = nullptr;
};

class LumShareFollowWidget : public ShareBarPart {
 public:
  explicit LumShareFollowWidget(ShareBarContext context, QWidget* parent = nullptr);
  _CustomColorButtonState* button() const { return button_; }
  bool followEnabled() const { return enable_.value_or(false); }

 protected:
  void refresh() override;

 private:
  std::optional<bool> enable_;
  _CustomColorButtonState* button_ = nullptr;
};

class LUMShareEndWidget : public QWidget {
 public:
  explicit LUMShareEndWidget(ShareBarContext context, QWidget* parent = nullptr);
  _CustomColorButtonState* button() const { return button_; }

 private:
  _CustomColorButtonState* button_ = nullptr;
};

// Follow for viewers, stop for the sharer, nothing outside organisation 1.
class LumShareActionButton : public ShareBarPart {
 public:
  enum class Shown { nothing, follow, stop };
  explicit LumShareActionButton(ShareBarContext context, QWidget* parent = nullptr);
  Shown shown() const { return shown_; }
  QWidget* child() const { return child_; }

 protected:
  void refresh() override;

 private:
  bool built_ = false;
  Shown shown_ = Shown::nothing;
  QWidget* child_ = nullptr;
};

class LumShareBackWidget : public ShareBarPart {
 public:
  explicit LumShareBackWidget(ShareBarContext context, QWidget* parent = nullptr);
  _HoverTipImageState* button() const { return button_; }

 protected:
  void refresh() override;

 private:
  std::optional<bool> enable_;
  _HoverTipImageState* button_ = nullptr;
};

class LumShareRefreshWidget : public QWidget {
 public:
  explicit LumShareRefreshWidget(ShareBarContext context, QWidget* parent = nullptr);
  _HoverTipImageState* button() const { return button_; }

 private:
  _HoverTipImageState* button_ = nullptr;
};

// The notice slot: nothing without a share member, a gap of `otherGap`
// when another member shares, the notice button with 12 either side when
// the user of organisation 1 shares.
class LumShareNoticeSlot : public ShareBarPart {
 public:
  enum class Shown { nothing, gap, notice };
  LumShareNoticeSlot(ShareBarContext context, int otherGap, QWidget* parent = nullptr);
  Shown shown() const { return shown_; }
  LumShareNoticeWidget* notice() const { return notice_; }

 protected:
  void refresh() override;

 private:
  int gap_;
  bool built_ = false;
  Shown shown_ = Shown::nothing;
  LumShareNoticeWidget* notice_ = nullptr;
};

// The sentence, the notice slot, a gap of 4 and the action button, centred.
class LumShareInfoWidget : public ShareBarPart {
 public:
  explicit LumShareInfoWidget(ShareBarContext context, QWidget* parent = nullptr);
  QLabel* sentence() const { return sentence_; }
  LumShareNoticeSlot* noticeSlot() const { return slot_; }
  LumShareActionButton* actionButton() const { return action_; }

 protected:
  void refresh() override;

 private:
  std::optional<std::pair<int64_t, std::string>> shown_;
  QLabel* sentence_ = nullptr;
  LumShareNoticeSlot* slot_ = nullptr;
  LumShareActionButton* action_ = nullptr;
};
