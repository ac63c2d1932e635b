#pragma once
// The toolkit's own texts in the window's language: the standard menus of
// text fields and selectable texts, which the toolkit builds itself, read
// their entries here, from the app's window texts.
#include <QTranslator>

class ToolkitLocalizations : public QTranslator {
  Q_OBJECT

 public:
  explicit ToolkitLocalizations(QObject* parent = nullptr) : QTranslator(parent) {}

  bool isEmpty() const override { return false; }
  // A null text for what the toolkit says in no view of the app: it keeps
  // its own.
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
};
