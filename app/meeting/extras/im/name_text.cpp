#include "app/meeting/extras/im/name_text.h"

#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

std::optional<std::string> linkAddressOf(const QString& text) {
  const QString trimmed = text.trimmed();
  // A peer's text picks no other handler than the browser's: it opens only
  // under the http or https scheme, and otherwise exactly as written.
  if (!trimmed.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) &&
      !trimmed.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
    return std::nullopt;
  return trimmed.toStdString();
}

std::vector<DCInlinePiece> NameText::finishText() const {
  const QString text = toText();
  DCInlinePiece piece;
  const auto address = linkAddressOf(text);
  if (!address) {
    piece.text = text.toStdString();
    piece.style = style_;
    return {std::move(piece)};
  }
  piece.text = (text + QStringLiteral("   ")).toStdString();
  piece.style = style_;
  piece.style.fontSize = kLinkFontSize;
  piece.style.color = kLinkColor;
  piece.style.underline = true;
  piece.clickCursor = true;
  piece.onTap = [url = *address] { engine::detach(DesktopChannelManager::instance().openURL(url)); };
  return {std::move(piece)};
}
