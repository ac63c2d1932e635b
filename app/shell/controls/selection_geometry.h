#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>
#include <string>
#include <vector>

enum class SelectionStatus { uncollapsed, collapsed, none };

enum class TextSelectionHandleType { left, right, collapsed };

// An end of a participant's selection, in the participant's coordinates.
struct SelectionPoint {
  QPointF localPosition;
  double lineHeight = 0;
  TextSelectionHandleType handleType = TextSelectionHandleType::collapsed;

  bool operator==(const SelectionPoint& o) const {
    return localPosition.x() == o.localPosition.x() && localPosition.y() == o.localPosition.y() &&
           lineHeight == o.lineHeight && handleType == o.handleType;
  }
};

// What a participant has selected, as the area and the highlight need it.
struct SelectionGeometry {
  std::optional<SelectionPoint> startSelectionPoint;
  std::optional<SelectionPoint> endSelectionPoint;
  SelectionStatus status = SelectionStatus::none;
  std::vector<QRectF> selectionRects;  // highlight rectangles, participant coordinates
  bool hasContent = true;

  bool hasSelection() const { return status != SelectionStatus::none; }
  bool operator==(const SelectionGeometry& o) const {
    return startSelectionPoint == o.startSelectionPoint &&
           endSelectionPoint == o.endSelectionPoint && status == o.status &&
           selectionRects == o.selectionRects && hasContent == o.hasContent;
  }
};

struct SelectedContent {
  std::string plainText;  // UTF-8
};
