#pragma once
// The user's name tiled at a slant over a shared screen while the meeting
// has watermarking on, so a captured picture shows who was watching.
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/meeting/model/data/meeting_enums.h"

class ConfMainContentStateChangeNotifier;

class ConfWatermarkWidget : public QWidget {
 public:
  static constexpr double kFontSize = 13;
  static constexpr double kAngleDegrees = 30;
  static constexpr double kMinCellWidth = 160;
  static constexpr double kMinCellHeight = 100;
  static constexpr double kColumnGap = 80;
  static constexpr double kRowGap = 32;

  // The cell a label of the given laid-out size needs once turned by 30°.
  static QSizeF cellFor(QSizeF text);
  struct Tiling {
    int columns = 0;
    int rows = 0;
  };
  static Tiling tilingFor(double area, QSizeF cell);

  // `area`: the side of the square tiled, centred on the widget.
  ConfWatermarkWidget(double area, std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                      QWidget* parent = nullptr);
  ~ConfWatermarkWidget() override;

  QSizeF cell() const { return cell_; }
  bool tiled() const { return tiled_; }
  QString label() const { return label_; }
  // The labels' centres in widget coordinates; empty while not tiled.
  std::vector<QPointF> labelCentres() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Watched {
    ZelkMeetingForceMasterType type;
    ZelkShareState state;
    bool on;
    bool operator==(const Watched&) const = default;
  };
  Watched watched() const;
  void rebuild();

  double area_;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QSizeF cell_;
  Watched seen_{};
  bool tiled_ = false;
  QString label_;
};
