#include "platform/host/card_resources.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdlib>

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kCardPage[] = "DynamicCard";
constexpr char kResourceKey[] = "engine_res_path";

// A query value as the App's router reads it: "+" is a blank.
QByteArray formDecoded(QByteArray text) {
  text.replace('+', ' ');
  return QByteArray::fromPercentEncoding(text);
}

// Adds the folder to `card` when it names none; true when it did.
bool addTo(Json& card, const std::string& dir) {
  if (!card.is_object() || card.contains(kResourceKey)) return false;
  card[kResourceKey] = dir;
  return true;
}

bool addResourceDir(Json& card, const std::string& dir) {
  if (!card.is_object()) return false;
  // A card list shows its cards each from its own entry (the list's own keys
  // other than its key and chat info do not reach them).
  const auto list = card.find("card_info");
  if (!card.contains("business_type") && list != card.end() && list->is_array()) {
    bool added = false;
    for (Json& entry : *list) added = addTo(entry, dir) || added;
    return added;
  }
  return addTo(card, dir);
}

}  // namespace

std::string appAssetRoot() {
  if (const char* given = std::getenv("VELACORD_ASSETS"); given && *given) return given;
  return VELACORD_HOST_ASSET_ROOT;
}

std::string cardResourceDir() { return appAssetRoot() + "/dynamic_card"; }

Json withCardResourceDir(Json card, const std::string& dir) {
  addResourceDir(card, dir);
  return card;
}

std::string cardRouteWithResourceDir(const std::string& route, const std::string& dir) {
  const QString whole = QString::fromStdString(route);
  // What follows "#" is no part of the query.
  const qsizetype hash = whole.indexOf('#');
  const QString fragment = hash < 0 ? QString() : whole.mid(hash);
  const QString rest = hash < 0 ? whole : whole.left(hash);
  const qsizetype question = rest.indexOf('?');
  if (question < 0 ||
      QByteArray::fromPercentEncoding(rest.left(question).toUtf8()) != QByteArray(kCardPage))
    return route;
  QStringList items = rest.mid(question + 1).split('&');
  for (QString& item : items) {
    if (!item.startsWith(QLatin1String("data="))) continue;
    const auto decoded = QByteArray::fromBase64Encoding(
        formDecoded(item.mid(5).toUtf8()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return route;
    Json card = Json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (!addResourceDir(card, dir)) return route;
    const QByteArray encoded =
        QByteArray::fromStdString(card.dump(-1, ' ', false, Json::error_handler_t::replace))
            .toBase64();
    item = QStringLiteral("data=") + QString::fromLatin1(QUrl::toPercentEncoding(encoded));
    return (rest.left(question + 1) + items.join('&') + fragment).toStdString();
  }
  return route;
}

}  // namespace devhost
