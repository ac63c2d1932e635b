#include "app/shell/toolkit_localizations.h"

#include <cstring>

#include "app/l10n/window_text.h"

namespace {

struct ToolkitText {
  const char* source;
  const char* key;
};

// The entries of the text controls' standard menus, under the toolkit's
// own texts; the line field and the multi-line and read-only text views
// name them alike.
constexpr ToolkitText kMenuTexts[] = {
    {"&Undo", "toolkit_undo"},
    {"&Redo", "toolkit_redo"},
    {"Cu&t", "toolkit_cut"},
    {"&Copy", "toolkit_copy"},
    {"&Paste", "toolkit_paste"},
    {"Delete", "toolkit_delete"},
    {"Select All", "toolkit_select_all"},
    {"Copy &Link Location", "toolkit_copy_link_location"},
};

bool isTextControl(const char* context) {
  return std::strcmp(context, "QLineEdit") == 0 || std::strcmp(context, "QWidgetTextControl") == 0;
}

}  // namespace

QString ToolkitLocalizations::translate(const char* context, const char* sourceText,
                                        const char*, int) const {
  if (!context || !sourceText || !isTextControl(context)) return {};
  for (const ToolkitText& text : kMenuTexts) {
    if (std::strcmp(sourceText, text.source) == 0) return qWindowText(text.key, text.source);
  }
  return {};
}
