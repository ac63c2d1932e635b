/*
 * Builds the breakable display text of a span and turns a selected part back into JSON-info text.
 */
#include "app/shell/controls/selectable_text_span.h"

#include "app/shell/controls/json_info_extend_text.h"

// Anything but an object becomes an empty one, because setting a string key on an array, for
// example, throws.
SelectableTextSpan::SelectableTextSpan(std::optional<std::string> text, nlohmann::ordered_json info)
    : info_(info.is_object() ? std::move(info) : nlohmann::ordered_json::object()) {
  if (text) text_ = StringExtension::breakString(*text);
}

std::string SelectableTextSpan::getSelectedContent(std::string_view selectedPart) {
  info_["text"] = StringExtension::unbreakString(selectedPart);
  return jsonInfoText(info_);
}
