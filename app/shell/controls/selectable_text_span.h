#pragma once

#include <QTextCharFormat>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A run of rich text whose copy keeps its formatting: its selected part is
// copied as the JSON-info text of its info map with "text" set to that part.
// Its display text carries a zero-width space after every character so that
// long runs wrap anywhere.
class SelectableTextSpan {
 public:
  explicit SelectableTextSpan(std::optional<std::string> text = std::nullopt,
                              nlohmann::ordered_json info = nlohmann::ordered_json::object());

  // The text as shown: the source text with its zero-width spaces.
  const std::optional<std::string>& text() const { return text_; }
  // The text the selection maps its offsets onto.
  std::string actualText() const { return text_.value_or(std::string()); }
  const nlohmann::ordered_json& info() const { return info_; }

  // The copy of `selectedPart` (a non-empty part of the display text). Keeps the
  // part without its zero-width spaces under "text" in the info map.
  std::string getSelectedContent(std::string_view selectedPart);

  // Settings of the rich-text selection machinery.
  std::string markerText = "I";
  bool richSelectable = true;
  bool copiesInfo = true;

  std::vector<SelectableTextSpan> children;
  QTextCharFormat style;
  std::function<void()> onTap;
  std::optional<Qt::CursorShape> mouseCursor;
  std::function<void()> onEnter;
  std::function<void()> onExit;
  std::optional<std::string> semanticsLabel;

 private:
  std::optional<std::string> text_;
  nlohmann::ordered_json info_;
};
