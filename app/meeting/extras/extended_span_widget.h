#pragma once
// The selectable text view of the meeting window's member panel and the
// markdown text: a styled text shown with an alignment and a scale, whose
// selectable content is built per run from the data map and the run's
// formatting, so that a selection across it can be turned back into rich
// content.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/im/cards/custom_raw_text_span_builder.h"

class ExtendedSpanWidget : public DCLiveText {
 public:
  ExtendedSpanWidget(nlohmann::ordered_json dataMap, std::string key, RawTextSpan textSpan,
                     std::string textAlign = "left", double textScaleFactor = 1.0);
  DCRichText content(double width) override;
  // The runs with their attributes, as a selection reads them.
  const std::vector<SelectableTextSpan>& selectable() const { return pieces_; }
  // The selectable content of the runs between two text positions (UTF-16,
  // zero-width spaces not counted): each run's text and attributes.
  nlohmann::ordered_json selection(int start, int end) const;

 private:
  std::string key_, align_;
  double scale_;
  std::vector<SelectableTextSpan> pieces_;
};
