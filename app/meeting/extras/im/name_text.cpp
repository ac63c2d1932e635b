#include "app/meeting/extras/im/name_text.h"

#include <QUrl>

#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

std::optional<std::string> linkAddressOf(const QString& text) {
  const QString trimmed = text.trimmed();
  // Only the scheme and the host decide: a "%" that starts no escape, a
  // "#" or an "&" of the peer's text go to the host as they stand.
  const QUrl url(trimmed, QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  if (url.host().isEmpty()) return std::nullopt;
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
