#pragma once
// The two AI-minutes float pages: the detail of one item
// ("conf_aigc_detail": its kind, time and text, with a Detail link that
// asks the opener to show the item in the notes) and the list of the
// segments the bar folded away ("conf_aigc_more").
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"
#include "app/shell/controls/tap_slop.h"

class AnimationController;
class GlobalFloatingPanelRoutes;
class QScrollArea;

class ConfAigcPopupView : public QWidget {
 public:
  explicit ConfAigcPopupView(ConfAigcPopParam param, QWidget* parent = nullptr);

  const AigcContentPtr& item() const { return item_; }
  const ConfAigcPopParam& param() const { return param_; }
  bool detailHovered() const { return detailHovered_; }

  QString _getPath() const;
  QString _getType() const;
  QString getTime() const;
  // "Key role" or "Follow's opinion" for a key point; empty otherwise.
  QString _getPointTag() const;
  QString getContent() const;
  // The Detail link, in the page's coordinates.
  QRectF detailRect() const;
  // The header's round icon, in the page's coordinates.
  QRectF iconRect() const;
  // The sign drawn on a screenshot's thumbnail: the loading sign while the
  // picture comes, the placeholder when it cannot be had; empty once it shows.
  QString thumbnailSign() const;
  // The body text's box: beside a screenshot's thumbnail it is centred on
  // the thumbnail, otherwise it starts at the top of its row.
  QRectF bodyTextRect() const;
  // The speaker's photo of a key point; none for an asset icon.
  QWidget* photo() const { return photo_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void paintHeader(QPainter& painter);
  void paintBody(QPainter& painter);
  void pointerEntered();
  void pointerLeft();

  ConfAigcPopParam param_;
  AigcContentPtr item_;
  bool detailHovered_ = false;
  // A press on the Detail link, a tap while it stays near.
  TapSlop detailTap_;
  // The pointer is over the page, as its enter and leave said last.
  bool pointerInside_ = false;
  QWidget* thumbnail_ = nullptr;
  QWidget* photo_ = nullptr;
};

class ConfAigcPopupMoreView : public QWidget {
 public:
  static constexpr int kScrollDelayMs = 100;
  static constexpr int kScrollMs = 200;

  explicit ConfAigcPopupMoreView(ConfAigcPopParam param, QWidget* parent = nullptr);
  ~ConfAigcPopupMoreView() override;

  const AigcGroups& groups() const { return groups_; }
  const std::vector<QString>& groupTypes() const { return groupTypes_; }
  int64_t confBeginTime() const { return confBeginTime_; }
  QScrollArea* list() const { return list_; }
  // Each group of the text with its items, rebuilt; the group's type is
  // that of its last item with a type.
  static void readGroups(const std::string& jsonContent, AigcGroups& groups,
                         std::vector<QString>& types);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scrollToEnd();

  AigcGroups groups_;
  std::vector<QString> groupTypes_;
  int64_t confBeginTime_ = 0;
  QScrollArea* list_ = nullptr;
  std::unique_ptr<AnimationController> scroll_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "conf_aigc_detail" and "conf_aigc_more" of the floating panel.
void addAigcFloatPages(GlobalFloatingPanelRoutes& routes);
