#pragma once
// What the dev host answers for the cards, from fixture files: card actions
// ("dc_action": an interaction succeeds and the card's content then changes),
// card templates ("dc_get_template"), and the host's card messages it pushes
// ("dc_*", their parameters Base64-encoded as a host sends them). On a host
// it opens the drop-down selector a card asks for as a window of its own
// ("/DropDownListPage") and answers the card with the choice made there. The
// address a card opens ("open_browser") goes to the host's browser, which
// tells the card when it opened and closed ("dc_browser_event").
//
// The fixture folder holds "card_actions.json":
//   {"actions": {action: answer object, ...},
//    "templates": {engine key: template file name, ...},
//    "changed_cards": {msg unique key: card map file name, ...},
//    "chat_images": {picture digest and extension: picture file name, ...}}
// File names are bare names inside the folder. A changed card names the
// App's card resource folder unless its file names one.
#include <QJsonObject>
#include <QMetaObject>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/host_api/host_api_records.h"
#include "platform/host/browser_standin.h"
#include "platform/host/engine_id.h"
#include "platform/host/host_api_service.h"

namespace devhost {

class DevHost;

// The fixture folder cannot be read.
class CardFixtureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CardHostStandin {
 public:
  using Push = std::function<void(EngineId engine, const NA2FrontMessage& message)>;
  // Bounds of what the fixtures may hold.
  static constexpr qint64 kMaxFixtureBytes = 1024 * 1024;

  // Throws CardFixtureError for a folder without a readable fixture file.
  // Pushes go to the engines through `api` unless `push` is given.
  CardHostStandin(HostApiService& api, std::string fixtureDir, Push push = nullptr);
  ~CardHostStandin();

  // The fixture folder: VELACORD_CARD_FIXTURES, else the one of the sources.
  static std::string defaultFixtureDir();

  // Sends one host card message with its parameters Base64-encoded.
  void pushCardMessage(EngineId engine, const std::string& event,
                       const nlohmann::ordered_json& params);
  // The folders the cards keep their drafts in and save downloads to, made
  // when missing; answered where the fixtures name no folder of their own.
  void useFolders(const std::string& cache, const std::string& save);
  // Opens the drop-down selectors of the cards as windows on `host`; until
  // then the fixtures answer for them. The host outlives this stand-in.
  void openSelectorsOn(DevHost& host);
  // The browser the cards' addresses open in; its windows close there.
  BrowserStandin& browsers() { return *browsers_; }

 private:
  void install();
  void openDropDown(EngineId card, const nlohmann::ordered_json& request,
                    HostApiService::Completion done);
  void dropDownChosen(EngineId panel, const nlohmann::ordered_json& choice);
  std::optional<std::string> fixtureText(const std::string& name) const;
  nlohmann::ordered_json withFixturePaths(nlohmann::ordered_json answer, EngineId engine) const;

  HostApiService& api_;
  std::string dir_;
  std::string cacheDir_;
  std::string saveDir_;
  Push push_;
  nlohmann::ordered_json fixtures_;
  DevHost* host_ = nullptr;
  QMetaObject::Connection hostGone_;
  // The open drop-down windows, each with the card action it answers.
  std::map<EngineId, HostApiService::Completion> dropDowns_;
  std::unique_ptr<BrowserStandin> browsers_;
};

}  // namespace devhost
