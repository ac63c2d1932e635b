#pragma once

#include <QPointF>

enum class SelectionEventType {
  startEdgeUpdate,
  endEdgeUpdate,
  clear,
  selectAll,
  selectWord,
  selectParagraph,
  granularlyExtendSelection,
  directionallyExtendSelection,
};

// What a participant answers to an event: where the edge went relative to it.
enum class SelectionResult { none, previous, next, end };

enum class SelectionExtendDirection { previousLine, nextLine, forward, backward };

enum class TextGranularity { character, word, line, document };

// One step of the selection as the selection area hands it to its participants.
// Positions are global (screen) coordinates.
struct SelectionEvent {
  SelectionEventType type = SelectionEventType::clear;
  QPointF globalPosition;  // edge updates, select word and paragraph
  bool forward = false;    // granular extension
  bool isEnd = true;       // which edge an extension moves
  TextGranularity granularity = TextGranularity::character;
  double dx = 0;  // directional extension: global horizontal position
  SelectionExtendDirection direction = SelectionExtendDirection::forward;

  static SelectionEvent of(SelectionEventType type, QPointF globalPosition = {}) {
    SelectionEvent e;
    e.type = type;
    e.globalPosition = globalPosition;
    return e;
  }
  static SelectionEvent startEdgeUpdate(QPointF globalPosition) {
    return of(SelectionEventType::startEdgeUpdate, globalPosition);
  }
  static SelectionEvent endEdgeUpdate(QPointF globalPosition) {
    return of(SelectionEventType::endEdgeUpdate, globalPosition);
  }
  static SelectionEvent clear() { return of(SelectionEventType::clear); }
  static SelectionEvent selectAll() { return of(SelectionEventType::selectAll); }
  static SelectionEvent selectWord(QPointF globalPosition) {
    return of(SelectionEventType::selectWord, globalPosition);
  }
  static SelectionEvent selectParagraph(QPointF globalPosition) {
    return of(SelectionEventType::selectParagraph, globalPosition);
  }
  static SelectionEvent granularlyExtend(bool forward, bool isEnd,
                                         TextGranularity granularity = TextGranularity::character) {
    SelectionEvent e = of(SelectionEventType::granularlyExtendSelection);
    e.forward = forward;
    e.isEnd = isEnd;
    e.granularity = granularity;
    return e;
  }
  static SelectionEvent directionallyExtend(double dx, bool isEnd,
                                            SelectionExtendDirection direction) {
    SelectionEvent e = of(SelectionEventType::directionallyExtendSelection);
    e.dx = dx;
    e.isEnd = isEnd;
    e.direction = direction;
    return e;
  }
};
