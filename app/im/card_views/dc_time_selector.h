#pragma once
// The card's time field "time_selector": a rounded field with a calendar
// icon showing the chosen date (or date and time). A tap asks the host's
// date picker; the pick runs the select event, is reported and kept as a
// draft. The time is submitted as whole seconds since the epoch.
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_input_widget.h"

class QRectF;
class DCTimeSelectorField;

class DCTimeSelector : public DCInputWidget {
 public:
  // Milliseconds since the epoch; times outside the bounds are no time.
  static constexpr int64_t kLowerBound = -2145945600000;  // 1902-01-01 00:00 at UTC+8
  static constexpr int64_t kUpperBound = 2556115199000;   // 2050-12-31 23:59:59 at UTC+8
  static constexpr int64_t kNoTime = kLowerBound - 1;
  static bool isValid(int64_t ms) { return ms >= kLowerBound && ms <= kUpperBound; }
  // "yyyy-MM-dd HH:mm" (with `withTime`) or "yyyy-MM-dd" in local time; ""
  // (logged) for a time outside the bounds.
  static std::string formatDateTime(bool withTime, int64_t ms);

  explicit DCTimeSelector(CardXmlElement xml);
  ~DCTimeSelector() override;
  std::string getWidgetType() const override { return "time_selector"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  // The chosen time, else the preset; an empty list without either.
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int differKey, const DCContentMap& contents) const override;

  // {"selected_time": ms}.
  std::string _createDraftData() const;
  // Throws CardContentError for a draft that is no object or has no
  // integer "selected_time".
  void _restoreDraft(const std::string& draftText);
  void onRestoreDraft(const std::string& draftText);
  // The draft's time, once when the field first shows; none without a draft
  // (or with one that cannot be read, logged).
  QCoro::Task<std::optional<int64_t>> loadSelected(DynamicCardLogic* logic);
  // Asks the host's picker and completes with the element's time.
  QCoro::Task<int64_t> textSelectorTap(QRectF rect);
  // What the host picked.
  void onPicked(int64_t ms);

  int64_t selectedTime() const { return selectedTime_; }
  bool withTime() const { return selType_; }

 private:
  struct BuildContext;
  int64_t selectedTime_ = kNoTime;
  int64_t lastTimestamp_ = kNoTime;
  std::string placeholder_;
  bool selType_ = false;
  std::shared_ptr<BuildContext> build_;
  // The field of the last build at each place the element is shown at, by
  // instance key.
  std::map<std::string, std::shared_ptr<DCTimeSelectorField>> fields_;
};
