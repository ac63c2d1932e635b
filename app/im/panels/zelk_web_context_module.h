#pragma once
// The suggestion beside a chat to send what the user just looked at
// ("QeOpenWebContextView"): a web link, sent back to the host, or a card an
// app prepared, pushed to the service. The module holds the link, asks the
// host for its name when none is given, sends once (a card again after a
// failure) and reports every show and click.
#include <QObject>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

#include "app/services/front_events.h"

enum class WebContextType { none, url, card };
std::string toString(WebContextType type);

class ZelkWebContextModule : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kPath = "/gecs/web-event-push";
  static constexpr const char* kLogTag = "ZelkWebContextModule";

  ZelkWebContextModule(std::string appname, std::string chatType, WebContextType type,
                       IdentifyWordsByUrlEntity link, std::string source,
                       std::optional<std::string> appId = std::nullopt,
                       std::optional<std::string> receiveUserId = std::nullopt,
                       std::optional<nlohmann::ordered_json> sendCardParams = std::nullopt);
  // The module of a view's route data (kind none without a usable context).
  static std::unique_ptr<ZelkWebContextModule> fromRouteData(const nlohmann::ordered_json& data);

  const IdentifyWordsByUrlEntity& link() const { return link_; }
  WebContextType type() const { return type_; }
  bool sending() const { return sending_; }
  // Set when the host's answer changed the link; the view clears it when it rebuilds.
  bool needsRebuild() const { return rebuild_; }
  void rebuilt() { rebuild_ = false; }
  // The link's text: its name, or the url without one.
  std::string linkText() const;

  QCoro::Task<void> updateIdentifyWordsByUrlEntity();
  void send(const std::string& url);
  QCoro::Task<void> sendCard(std::function<void()> onSuccess, std::function<void()> onFailure);
  QCoro::Task<std::string> vrxSendCardUrl();
  void pop(bool report = true);
  void uploadWebContextReport(const std::string& button = "");

 signals:
  void changed();

 private:
  void toHost(const char* msgType, const char* event, nlohmann::ordered_json params);

  IdentifyWordsByUrlEntity link_;
  bool rebuild_ = false;
  std::string chatType_;
  std::string source_;
  std::string appname_;
  std::optional<std::string> receiveUserId_;
  std::optional<std::string> appId_;
  std::optional<nlohmann::ordered_json> sendCardParams_;
  WebContextType type_;
  bool sending_ = false;
};
