/*
 * Loads one JSON object of fixtures at construction, then registers handlers that look up an
 * engine's request in it and answer through the request's completion. Where a handler also has
 * news for the engine, it answers first and pushes a message afterwards, often from a zero timer
 * so the push comes in a later turn of the event loop. Drop-down selectors differ: their
 * completion is parked under the panel's engine id until a choice arrives or that engine goes.
 * This path needs openSelectorsOn() to have set the host; without it the request is looked up in
 * the fixtures like other actions.
 */
#include "platform/host/card_host_standin.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdlib>

#include "platform/host/card_resources.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/scenario_values.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using json = nlohmann::ordered_json;

// A fixture name must stay inside the fixture folder.
bool bareName(const std::string& name) {
  // Only the whole name is compared with the dot names, so "a..xml" passes while ".." and
  // "sub/a.xml" do not.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

// One line of JSON. Invalid UTF-8 is replaced, since the default handler of dump() would throw on
// it.
std::string compact(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Absent, malformed or non-object parameters ("[1]") all become an empty object, so handlers can
// call find() and value() on the result without checking its kind first.
json parsedParams(const Front2NAMessage& message) {
  const json parsed = json::parse(message.params.value_or(""), nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

// The Base64 panel data a card's "show_drop_down_selector" carries.
std::optional<std::string> dropDownData(const json& request) {
  const auto data = request.find("action_data");
  if (data == request.end() || !data->is_object()) return std::nullopt;
  // An empty string still counts as data: a card that sends "" gets a panel, one that sends no
  // "data" does not.
  const auto text = data->find("data");
  if (text == data->end() || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

// The address a card's "open_browser" asks to open, none when it names none.
std::optional<std::string> browserAddress(const json& request) {
  const auto data = request.find("action_data");
  if (data == request.end() || !data->is_object()) return std::nullopt;
  const auto url = data->find("url");
  if (url == data->end() || !url->is_string() || url->get<std::string>().empty())
    return std::nullopt;
  return url->get<std::string>();
}

}  // namespace

std::string CardHostStandin::defaultFixtureDir() {
  // A variable set to nothing counts as unset and leaves the folder compiled in.
  if (const char* given = std::getenv("VELACORD_CARD_FIXTURES"); given && *given) return given;
  return VELACORD_CARD_FIXTURE_DIR;
}

CardHostStandin::CardHostStandin(HostApiService& api, std::string fixtureDir, Push push)
    : api_(api), dir_(std::move(fixtureDir)), push_(std::move(push)) {
  // The fixtures are checked before any handler is registered, so a throw here leaves no handler
  // holding a pointer to an object that was never finished.
  const auto text = fixtureText("card_actions.json");
  if (!text) throw CardFixtureError("no readable card_actions.json in " + dir_);
  fixtures_ = json::parse(*text, nullptr, false);
  if (!fixtures_.is_object()) throw CardFixtureError("card_actions.json is no JSON object");
  if (!push_) {
    push_ = [this](EngineId engine, const NA2FrontMessage& message) {
      api_.toFrontMessage(engine, message);
    };
  }
  browsers_ = std::make_unique<BrowserStandin>([this](EngineId engine, const std::string& event) {
    pushCardMessage(engine, "dc_browser_event", json{{"event", event}});
  });
  // Last, because the handlers use the fixtures, the push function and the browser set up above.
  install();
}

std::optional<std::string> CardHostStandin::fixtureText(const std::string& name) const {
  if (!bareName(name)) return std::nullopt;
  QFile file(QString::fromStdString(dir_ + "/" + name));
  // A file of exactly kMaxFixtureBytes is still read; one byte more is refused. An empty file
  // gives an empty string, which callers can tell from none.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFixtureBytes) return std::nullopt;
  return file.readAll().toStdString();
}

void CardHostStandin::pushCardMessage(EngineId engine, const std::string& event,
                                      const json& params) {
  // The parameters {"a":1} leave as "eyJhIjoxfQ==". Messages sent with push_ directly carry plain
  // JSON text instead.
  const QByteArray encoded = QByteArray::fromStdString(compact(params)).toBase64();
  push_(engine, NA2FrontMessage{event, encoded.toStdString()});
}

void CardHostStandin::useFolders(const std::string& cache, const std::string& save) {
  // Both folders must exist before either is stored, so a failure keeps the folders used until
  // then.
  for (const std::string& dir : {cache, save}) {
    if (!QDir().mkpath(QString::fromStdString(dir)))
      throw CardFixtureError("cannot make the card folder " + dir);
  }
  cacheDir_ = cache;
  saveDir_ = save;
}

void CardHostStandin::openSelectorsOn(DevHost& host) {
  host_ = &host;
  // A selector closed without a choice answers its card with nothing.
  hostGone_ = QObject::connect(&host, &DevHost::engineGone, [this](qint64 id, const QString&) {
    // Told of every engine that goes, since any of them may have opened a browser window; only
    // then is it checked for being a panel.
    browsers_->openerGone(id);
    auto it = dropDowns_.find(id);
    if (it == dropDowns_.end()) return;
    // The completion leaves the map before it runs, so it is answered once, even if the call leads
    // back into this object.
    auto done = std::move(it->second);
    dropDowns_.erase(it);
    done(EncodableValue(), std::nullopt);
  });
}

// The connected function holds a bare pointer to this object and the host lives longer, so the
// connection has to be cut here. Without a host the handle is empty and this does nothing.
CardHostStandin::~CardHostStandin() { QObject::disconnect(hostGone_); }

void CardHostStandin::openDropDown(EngineId card, const json& request,
                                   HostApiService::Completion done) {
  // The panel's data as the card encoded it, handed on in the route.
  const std::string data = dropDownData(request).value_or("");
  const EngineLink* link = host_->engine(card);
  // Base64 may hold "+", "/" and "=", which a query would misread, so "a+b=" travels as
  // "a%2Bb%3D".
  const EngineId panel = host_->openWindow(
      "/DropDownListPage?data=" + QByteArray::fromStdString(data).toPercentEncoding().toStdString(),
      link ? link->info().lang : "zh");
  // The card's request stays open from here until dropDownChosen() or the host's engineGone signal
  // takes the entry out.
  dropDowns_[panel] = std::move(done);
}

void CardHostStandin::dropDownChosen(EngineId panel, const json& choice) {
  auto it = dropDowns_.find(panel);
  // A choice from an engine with no open selector, or a second one from the same panel, is
  // ignored.
  if (it == dropDowns_.end()) return;
  auto done = std::move(it->second);
  // Erased before the panel is closed below, so the engineGone that follows finds no entry and
  // does not answer the card again with nothing.
  dropDowns_.erase(it);
  // Only these four fields reach the card; one the panel left out gets an empty value, or 0 for
  // the index.
  const json answer{{"popoverId", choice.value("popoverId", std::string())},
                    {"text", choice.value("text", std::string())},
                    {"selectIndex", choice.value("selectIndex", 0)},
                    {"select", choice.value("select", json::object())}};
  done(EncodableValue(compact(answer)), std::nullopt);
  // The panel never closes itself: its window is the host's to close.
  host_->closeEngine(panel);
}

// The picker's files named by "fixture" are sample files of the fixture
// folder; the card gets their paths. A file is named as the user's files are
// in the asking window's language: its "en_name" in English windows.
json CardHostStandin::withFixturePaths(json answer, EngineId engine) const {
  auto files = answer.find("selected_files");
  if (files == answer.end() || !files->is_array()) return answer;
  // With no host or an unknown engine the window counts as not English and the files keep their
  // "name".
  const EngineLink* link = host_ ? host_->engine(engine) : nullptr;
  const bool en = link && link->info().lang == "en";
  for (auto& f : *files) {
    if (!f.is_object()) continue;
    if (f.contains("en_name")) {
      // Copied, because the erase that follows would end a reference. The key goes in any
      // language, so the card never sees it.
      const json english = f["en_name"];
      f.erase("en_name");
      if (en && english.is_string()) f["name"] = english;
    }
    if (!f.contains("fixture")) continue;
    const std::string name = f["fixture"].is_string() ? f["fixture"].get<std::string>() : "";
    f.erase("fixture");
    if (bareName(name)) f["path"] = "file://" + dir_ + "/" + name;
  }
  return answer;
}

void CardHostStandin::install() {
  api_.setEventHandler("dc_action", [this](EngineId engine, const Front2NAMessage& m,
                                           HostApiService::Completion done) {
    const json request = parsedParams(m);
    const std::string action = request.value("action", std::string());
    // Without a host or panel data the request falls through to the fixture answer below.
    if (action == "show_drop_down_selector" && host_ && dropDownData(request)) {
      openDropDown(engine, request, std::move(done));
      return;
    }
    const std::string key = request.value("msg_unique_key", std::string());
    const json& actions = fixtures_.value("actions", json::object());
    // The card key is demanded for every action that gets here, though only a changed card uses it
    // further down.
    if (action.empty() || key.empty() || !actions.contains(action)) {
      done({}, HostApiError{"bad_arguments", "dc_action needs a known action and a card key", {}});
      return;
    }
    // A copy, so the paths and folders filled in below never alter the fixtures.
    json answer = actions[action];
    if (action == "open_file_selector") answer = withFixturePaths(std::move(answer), engine);
    // The host's own folders where the fixtures name none: a folder shared by
    // every run would hand a card the drafts another run left. Fixtures that
    // name a folder (a test's own) keep it.
    auto named = [&answer](const char* field) {
      return answer.contains(field) && answer[field].is_string() &&
             !answer[field].get<std::string>().empty();
    };
    if (action == "get_file_cache_path" && !cacheDir_.empty() && !named("path"))
      answer["path"] = cacheDir_;
    // The save folder is given with a closing slash, "/tmp/s" as "/tmp/s/"; the cache folder above
    // is given as it stands.
    if (action == "get_file_save_path" && !saveDir_.empty() && !named("save_path"))
      answer["save_path"] = saveDir_ + "/";
    done(EncodableValue(compact(answer)), std::nullopt);
    // The host opens the address in its browser, which tells the card's
    // engine when the window opened and when it closed.
    if (action == "open_browser") {
      // A request without an address has already had its answer; no window opens.
      if (const auto address = browserAddress(request)) browsers_->open(engine, *address);
      return;
    }
    // A successful interaction changes the card; the host tells its view.
    if (action != "interact_event" || answer.value("code", 0) != 200) return;
    const json& changed = fixtures_.value("changed_cards", json::object());
    if (!changed.contains(key) || !changed[key].is_string()) return;
    const auto text = fixtureText(changed[key].get<std::string>());
    // A missing file gives null and a malformed one a discarded value; neither is an object, so
    // both end without a push.
    json card = text ? json::parse(*text, nullptr, false) : json();
    if (!card.is_object()) return;
    if (card.contains("msg_file") || card.contains("template_file")) {
      for (const auto& [field, file] :
           {std::pair{"msg", "msg_file"}, std::pair{"template", "template_file"}}) {
        if (!card.contains(file)) continue;
        const auto xml =
            card[file].is_string() ? fixtureText(card[file].get<std::string>()) : std::nullopt;
        // One unreadable part drops the whole change, so a card is never pushed half filled.
        if (!xml) return;
        card[field] = *xml;
        card.erase(file);
      }
    }
    // Overwrites any key in the file, so the change names the card that asked and one file can
    // serve several cards.
    card["msg_unique_key"] = key;
    card = withCardResourceDir(std::move(card));
    // After the answer has reached the card.
    QTimer::singleShot(
        0, [this, engine, card] { pushCardMessage(engine, "dc_content_changed", card); });
  });
  // Links the host recognises: their title and icon from "identified_links",
  // answered as the host's own message.
  api_.setEventHandler("identify_words_by_url", [this](EngineId engine, const Front2NAMessage& m,
                                                       HostApiService::Completion done) {
    // The request itself is answered with nothing; the links found follow as a push, and none is
    // sent when no link is known.
    done(EncodableValue(), std::nullopt);
    const json request = parsedParams(m);
    const json& known = fixtures_.value("identified_links", json::object());
    json entries = json::array();
    if (auto urls = request.find("url"); urls != request.end() && urls->is_array()) {
      for (const auto& url : *urls) {
        if (!url.is_string() || !known.contains(url.get<std::string>())) continue;
        const json& link = known[url.get<std::string>()];
        if (!link.is_object()) continue;
        entries.push_back(json{{"url", url},
                               {"name", link.value("name", std::string())},
                               {"icon", link.value("icon", std::string())}});
      }
    }
    if (entries.empty()) return;
    QTimer::singleShot(0, [this, engine, entries] {
      push_(engine, NA2FrontMessage{"identify_words_by_url", compact(entries)});
    });
  });
  // The host's person, group and user lookups: the records that "people",
  // "groups" and "users" hold for the asked ids, in the asked order.
  auto lookup = [this](const char* table, const json& ids) {
    const json& known = fixtures_.value(table, json::object());
    json records = json::array();
    if (!ids.is_array()) return records;
    for (const auto& id : ids) {
      // A numeric id is looked up by its text, so 42 and "42" find the same record. Unknown ids
      // are skipped, which can make the answer shorter than the request.
      const std::string key = id.is_string() ? id.get<std::string>() : id.dump();
      if (known.contains(key)) records.push_back(known[key]);
    }
    return records;
  };
  api_.setEventHandler("get_user_msg", [this, lookup](EngineId, const Front2NAMessage& m,
                                                      HostApiService::Completion done) {
    json ids = json::array();
    const json request = parsedParams(m);
    if (auto persons = request.find("person"); persons != request.end() && persons->is_array()) {
      for (const auto& p : *persons)
        if (p.is_object() && p.contains("id")) ids.push_back(p["id"]);
    }
    done(EncodableValue(compact(lookup("people", ids))), std::nullopt);
  });
  api_.setEventHandler("get_group_info", [this, lookup](EngineId, const Front2NAMessage& m,
                                                        HostApiService::Completion done) {
    done(EncodableValue(compact(lookup("groups", parsedParams(m).value("gids", json::array())))),
         std::nullopt);
  });
  // This lookup is answered with the list of records itself, not its text.
  api_.setEventHandler("get_user_msg_by_user_id", [this, lookup](EngineId, const Front2NAMessage& m,
                                                                 HostApiService::Completion done) {
    done(encodableOf(lookup("users", parsedParams(m).value("user_ids", json::array()))),
         std::nullopt);
  });
  // Chat pictures by digest: the file named in "chat_images", its path
  // pushed back as the host's download message.
  api_.setEventHandler("download_image", [this](EngineId engine, const Front2NAMessage& m,
                                                HostApiService::Completion done) {
    done(EncodableValue(), std::nullopt);
    const json request = parsedParams(m);
    const std::string md5 = request.value("md5", std::string());
    const json& images = fixtures_.value("chat_images", json::object());
    if (md5.empty() || !images.contains(md5) || !images[md5].is_string()) return;
    const std::string file = images[md5].get<std::string>();
    // The contents are read only to prove the file is there and within the size bound; the message
    // carries its path. The chat id and type are returned in the JSON type they came in.
    if (!bareName(file) || !fixtureText(file)) return;
    json answer{{"type", request.value("type", std::string())},
                {"chat_id", request.value("chat_id", json(0))},
                {"chat_type", request.value("chat_type", json(0))},
                {"md5", md5},
                {"file_path", dir_ + "/" + file}};
    QTimer::singleShot(0, [this, engine, answer] {
      push_(engine, NA2FrontMessage{"download_image", compact(answer)});
    });
  });
  // A drop-down panel's choice; not awaited by the panel.
  api_.setEventHandler("drop_down_call_back", [this](EngineId engine, const Front2NAMessage& m,
                                                     HostApiService::Completion done) {
    done(EncodableValue(), std::nullopt);
    dropDownChosen(engine, parsedParams(m));
  });
  api_.setEventHandler("dc_get_template", [this](EngineId, const Front2NAMessage& m,
                                                 HostApiService::Completion done) {
    const json request = parsedParams(m);
    auto text = [&](const char* name) {
      auto it = request.find(name);
      return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // The three parts are joined without a separator: "a", "1" and "2" look up "a12". A missing
    // part adds nothing.
    const std::string engineKey = text("n") + text("v") + text("ts");
    const json& templates = fixtures_.value("templates", json::object());
    // A template the fixtures do not list is answered with an empty text, as a success; one that
    // is listed but whose file cannot be read is an error.
    if (!templates.contains(engineKey) || !templates[engineKey].is_string()) {
      done(EncodableValue(std::string()), std::nullopt);
      return;
    }
    const auto xml = fixtureText(templates[engineKey].get<std::string>());
    if (!xml) {
      done({}, HostApiError{"not_found", "template fixture missing", {}});
      return;
    }
    json answer{{"card_id", text("card_id")}, {"template_content", *xml}};
    done(EncodableValue(compact(answer)), std::nullopt);
  });
}

}  // namespace devhost
