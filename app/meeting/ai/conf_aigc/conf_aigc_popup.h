#pragma once
// Opening the two AI-minutes pop-ups from the engine that shows the bar:
// the detail pop-up of one item ("conf_aigc_detail") and the list of the
// folded segments ("conf_aigc_more"). Both are float pages that the host
// opens at a screen rectangle directly above the hovered view. What they
// remember of the last opening (the rectangle, the item) outlives the page:
// the bar's leave checks read it to decide whether to close the page.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/model/data/aigc_content_records.h"

class QWidget;

// The parameters of a pop-up page lack a key or hold one of another kind.
class ConfAigcPopParamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ConfAigcPopParam {
  bool independent = true;
  std::string type;         // the item's type; "0" for the More list
  std::string jsonContent;  // the item's JSON, or the groups' JSON
  int64_t confBeginTime = 0;

  Json toJson() const;
  // Every key is required and of its kind (ConfAigcPopParamError).
  static ConfAigcPopParam fromJson(const Json& map);
};

using AigcGroups = std::vector<std::vector<AigcContentPtr>>;

class ConfAigcPopup {
 public:
  static constexpr char kPage[] = "conf_aigc_detail";
  static constexpr char kDetailMethod[] = "aigc_detail";
  static constexpr double kWidth = 247;
  static constexpr double kTextWidth = 220;
  static constexpr int kTextMaxLines = 3;
  static constexpr double kTextFontSize = 13;

  // Opens the detail page of `item` above `anchor` (window coordinates of
  // `context`'s window); "Detail" on the page runs `onDetail`. Nothing when
  // another float page of this engine is open.
  static QCoro::Task<void> show(QRectF anchor, std::function<void()> onDetail,
                                int64_t confBeginTime, QWidget* context, AigcContentPtr item,
                                std::string type);
  // Closes the page when it is this engine's current float page.
  static void close();
  static Json getItemJson(const QeBMConfAIGCContentBase& item) { return item.toJson(); }
  // The item a float page's JSON text holds: none for a kind the factory does
  // not know; text that is no JSON map, or an item of the wrong shape, throws.
  static AigcContentPtr itemFromJsonText(const std::string& text);
  static QString getJoinMidWaySummaryContent(const QeBMConfAIGCJoinMidWay& item);
  // The body text's height at 13 points, 3 lines and 220 wide at most.
  static double _calcTextHeight(const QeBMConfAIGCContentBase& item);
  // The page height for a text height; a height beyond three lines keeps
  // `current`.
  static double heightForText(double textHeight, bool screenshot, double current);

  // Whether the page shows `item`: the same record, or one with the same
  // local id (records rebuilt from JSON have none).
  static bool showsItem(const AigcContentPtr& item);
  // The pointer left a view of `item`: 200 ms later, unless `inside` was
  // set again, closes the page when it shows `item` and the pointer is not
  // on it. Holds no view, so the view may be gone by then.
  static QCoro::Task<void> closeAfterLeave(std::shared_ptr<bool> inside, AigcContentPtr item);

  static constexpr int kLeaveCheckMs = 200;
  static QRectF panelRect;
  static double currentHeight;
  static AigcContentPtr currentItem;
};

class ConfAigcMorePopup {
 public:
  static constexpr char kPage[] = "conf_aigc_more";
  static constexpr char kClickMethod[] = "aicg_click_item";
  static constexpr double kWidth = 280;
  static constexpr int kMaxRows = 10;

  // Opens the list of `groups` above `anchor`, aligned with its left edge;
  // an item picked there goes to `onClick` (null for one the reader does not
  // know).
  static QCoro::Task<void> show(QRectF anchor, std::function<void(AigcContentPtr)> onClick,
                                int64_t confBeginTime, AigcGroups groups);
  static void close();
  static double heightFor(size_t groups);
  // As the detail page's check, for the More button; `done` runs at the end
  // unless the pointer came back.
  static QCoro::Task<void> closeAfterLeave(std::shared_ptr<bool> inside,
                                          std::function<void()> done = {});
  static Json groupsJson(const AigcGroups& groups);

  static QRectF panelRect;
  static double currentHeight;
};

// The float pages open in this engine are ones the AI minutes may replace.
bool aigcPopupMayOpen();
