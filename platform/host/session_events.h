#pragma once
// What the dev host answers for the session services of the engines: request
// heads and proxy, service hosts, the user, phone contacts,
// toasts and dialogs, the cards' cache, permissions, system information, audio devices, and
// the uploads of log archives. The model platform and the log service are
// the embedded web service on loopback; the engines learn its address and
// this run's credentials from their environment.
#include <QNetworkAccessManager>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/host/engine_id.h"
#include "platform/service/card_file_store.h"
#include "platform/service/embedded_web_service.h"
#include "platform/service/live_show_web_routes.h"
#include "platform/service/meeting_web_routes.h"
#include "platform/service/minutes_web_routes.h"

namespace service {
class DynamicConfig;
}

namespace devhost {

class HostApiService;

class SessionEvents {
 public:
  static constexpr qint64 kMaxUploadBytes = 64LL * 1024 * 1024;

  explicit SessionEvents(HostApiService& api);
  ~SessionEvents();

  service::EmbeddedWebService& web() { return web_; }
  service::CardFileStore& cardFiles() { return cardFiles_; }
  service::MinutesWebRoutes& minutesWeb() { return minutesWeb_; }
  service::LiveShowWebRoutes& liveShowWeb() { return liveShowWeb_; }
  // Writes the keys of the live-show and AI-minutes services (this run's)
  // into the configuration, where the engines read the keys they sign
  // those services' requests with.
  void publishServiceKeys(service::DynamicConfig& config) const;
  // The service hosts of one business kind ("fetch_dns_service_hosts")
  // from now on, instead of the embedded web service's.
  void setServiceHost(int bizType, const std::string& host, uint16_t port) {
    serviceHosts_[bizType] = {host, port};
  }
  // The host and port "fetch_dns_service_hosts" answers for one business kind.
  std::pair<std::string, uint16_t> serviceHost(int bizType) const;
  // The name of `uid` in the window of `engine`; "" for someone it does not know.
  using NameOf = std::function<std::string(EngineId engine, int64_t uid)>;
  // The names the user lookups ("event_get_user_infos") answer with from now
  // on. Everyone named also has a picture of their own, which the embedded
  // web service serves at kPicturePath; a user named "" keeps the stand-in's
  // name and picture.
  void setUserNames(NameOf nameOf) { nameOf_ = std::move(nameOf); }
  // The language ("zh" or "en") of the window of `engine`, in which the
  // lookups name the users they have no name for and the audio devices are
  // named; Chinese when not given.
  using LanguageOf = std::function<std::string(EngineId engine)>;
  void setWindowLanguages(LanguageOf languageOf) { languageOf_ = std::move(languageOf); }
  static constexpr const char* kPicturePath = "/devhost/people/picture";

 private:
  void install();
  HostApiService& api_;
  service::EmbeddedWebService web_;
  // The card file store and card search, on the embedded web service.
  service::CardFileStore cardFiles_{web_.server()};
  // Room search, AI-minutes screenshots and link shares of the meetings.
  service::MeetingWebRoutes meetingWeb_{web_.server()};
  // AI-minutes text, related items and tags, and caption pages.
  service::MinutesWebRoutes minutesWeb_{web_.server()};
  // The live-show service: a smart recording's live stream and the share of
  // a live broadcast.
  service::LiveShowWebRoutes liveShowWeb_{web_.server()};
  QNetworkAccessManager network_;
  // The cards' small cache ("dc_cache"), for this run only; the order list
  // holds its keys from the one written longest ago.
  struct CardCacheEntry {
    std::string text;
    std::list<std::string>::iterator order;
  };
  std::map<std::string, CardCacheEntry> cardCache_;
  std::list<std::string> cardCacheOrder_;
  std::map<int, std::pair<std::string, uint16_t>> serviceHosts_;
  NameOf nameOf_;
  LanguageOf languageOf_;
};

}  // namespace devhost
