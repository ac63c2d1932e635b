#include "platform/host/card_host_standin.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/card_resources.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;
using json = nlohmann::ordered_json;

// What came back for one request. The done flag is separate because neither other field can tell
// an answer from no answer yet: a request may complete with a null result and no error, as a
// drop-down closed without a choice does.
struct Outcome {
  EncodableValue result;
  std::optional<HostApiError> error;
  bool done = false;
};

class CardHostStandinTest : public ::testing::Test {
 protected:
  CardHostStandinTest() {
    // Comes before any host object is made: the waits and the processEvents() calls in the tests
    // depend on a Qt application existing.
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    // The last argument takes the place of sending to a window. Pushes end up in pushed_ with
    // their target, so a test can ask as engine 3 or 4 without any such window being open.
    cards_ = std::make_unique<CardHostStandin>(*api_, CardHostStandin::defaultFixtureDir(),
                                               [this](EngineId engine, const NA2FrontMessage& m) {
                                                 pushed_.push_back({engine, m});
                                               });
  }

  // Sends the event in the name of the given engine, with the parameters as JSON text, and runs
  // the event loop until the reply is in. The callback holds the outcome through a shared pointer,
  // so a reply that comes after the wait has given up still writes to live memory. A timeout fails
  // the test but does not stop it; the caller then gets an outcome with done still false.
  Outcome ask(const std::string& event, const json& params, EngineId engine = 3) {
    auto out = std::make_shared<Outcome>();
    api_->toHostMessage(engine, Front2NAMessage{"front_msg_type_custom", event, params.dump()},
                        [out](EncodableValue r, std::optional<HostApiError> e) {
                          out->result = std::move(r);
                          out->error = std::move(e);
                          out->done = true;
                        });
    EXPECT_TRUE(waitUntil([&] { return out->done; })) << event;
    return *out;
  }
  // Card pushes carry their parameters as Base64 over JSON text, and this undoes both layers. The
  // pushes for identify_words_by_url and download_image are plain JSON, so their tests parse
  // params directly. A push without params ends in a parse exception, since an empty text is not
  // JSON.
  static json decoded(const NA2FrontMessage& m) {
    return json::parse(
        QByteArray::fromBase64(QByteArray::fromStdString(m.params.value_or(""))).toStdString());
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<CardHostStandin> cards_;
  std::vector<std::pair<EngineId, NA2FrontMessage>> pushed_;
};

// One request has two effects that are checked apart: the reply says only that the action was
// taken (code 200), and the card's new content follows as a dc_content_changed push to the engine
// that asked.
TEST_F(CardHostStandinTest, InteractionSucceedsAndThenTheCardChanges) {
  const Outcome out = ask("dc_action", json{{"msg_unique_key", "dev-card-approval"},
                                            {"action", "interact_event"},
                                            {"action_data", json{{"method", "approve"}}}});
  ASSERT_FALSE(out.error);
  // Replies to dc_action are JSON text inside a string value, so the string is taken out before
  // parsing. A result of another type makes std::get throw, which fails the test.
  EXPECT_EQ(json::parse(std::get<std::string>(out.result))["code"], 200);
  // An ASSERT, because the lines below index pushed_[0] and must not run on an empty list.
  ASSERT_TRUE(waitUntil([&] { return !pushed_.empty(); }));
  EXPECT_EQ(pushed_[0].first, 3);
  EXPECT_EQ(pushed_[0].second.event, "dc_content_changed");
  const json card = decoded(pushed_[0].second);
  EXPECT_EQ(card["msg_unique_key"], "dev-card-approval");
  EXPECT_NE(card["msg"].get<std::string>().find("ok_state"), std::string::npos);
  EXPECT_NE(card["template"].get<std::string>().find("<template>"), std::string::npos);
  // The pushed card holds its message as text under msg, so the msg_file key must not travel with
  // it.
  EXPECT_FALSE(card.contains("msg_file"));
  // Its file names no folder: the host names the App's card folder.
  EXPECT_EQ(card["engine_res_path"], cardResourceDir());
}

TEST_F(CardHostStandinTest, OtherActionsAnswerWithoutAChange) {
  const Outcome at =
      ask("dc_action", json{{"msg_unique_key", "k"}, {"action", "query_at_span_params"}});
  EXPECT_EQ(json::parse(std::get<std::string>(at.result))["show_name"], "李雷");
  // A card the fixtures do not change gets its 200 and nothing else.
  ask("dc_action", json{{"msg_unique_key", "other"}, {"action", "interact_event"}});
  // Three requests that must be refused: one without a card key, one without an action, and one
  // whose action is unknown. Each gets the error bad_arguments and no result to read.
  for (const auto& bad : {json{{"action", "interact_event"}}, json{{"msg_unique_key", "k"}},
                          json{{"msg_unique_key", "k"}, {"action", "no_such_action"}}}) {
    EXPECT_EQ(ask("dc_action", bad).error->code, "bad_arguments") << bad.dump();
  }
  // A push may still be queued when the reply arrives. Running the event loop once gives it the
  // chance to land before the list is declared empty.
  QCoreApplication::processEvents();
  EXPECT_TRUE(pushed_.empty());
}

// The cards' draft and download folders are the host's own, made when
// missing: a folder shared with other runs hands a card their drafts.
TEST_F(CardHostStandinTest, FileFoldersAreTheHostsOwnOnceGiven) {
  const std::string cache = data_.path().toStdString() + "/cache/cards";
  const std::string save = data_.path().toStdString() + "/downloads/cards";
  // This call must both create the two folders and change the answers below, so the loop checks
  // each path on disk as well as in the reply.
  cards_->useFolders(cache, save);
  // The two answers differ in form: the cache path comes back exactly as given, while the save
  // path gains a closing slash, so ".../downloads/cards" is answered as ".../downloads/cards/".
  struct Case {
    const char* action;
    const char* field;
    std::string path;
  } cases[] = {{"get_file_cache_path", "path", cache},
               {"get_file_save_path", "save_path", save + "/"}};
  for (const auto& c : cases) {
    const Outcome out = ask("dc_action", json{{"msg_unique_key", "k"}, {"action", c.action}});
    ASSERT_FALSE(out.error) << c.action;
    EXPECT_EQ(json::parse(std::get<std::string>(out.result))[c.field], c.path) << c.action;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(c.path)).isDir()) << c.path;
  }
  // A folder that cannot be made is said, not answered.
  EXPECT_THROW(cards_->useFolders("/proc/velacord-cards", save), CardFixtureError);

  // Fixtures that name a folder of their own (a test's) keep it.
  QTemporaryDir fixtures;
  ASSERT_TRUE(fixtures.isValid());
  const QDir from(QString::fromStdString(CardHostStandin::defaultFixtureDir()));
  for (const QString& name : from.entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(from.filePath(name), fixtures.filePath(name))) << name.toStdString();
  QFile actionsFile(fixtures.filePath("card_actions.json"));
  ASSERT_TRUE(actionsFile.open(QIODevice::ReadOnly));
  json actions = json::parse(actionsFile.readAll().toStdString());
  actionsFile.close();
  actions["actions"]["get_file_cache_path"] = json{{"path", "/fixture/cache"}};
  actions["actions"]["get_file_save_path"] = json{{"save_path", "/fixture/save/"}};
  // Truncating matters because the new text may be shorter than the old; leftover bytes at the end
  // would make the file invalid JSON.
  ASSERT_TRUE(actionsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
  actionsFile.write(QByteArray::fromStdString(actions.dump()));
  actionsFile.close();
  cards_.reset();
  cards_ = std::make_unique<CardHostStandin>(*api_, fixtures.path().toStdString(),
                                             [](EngineId, const NA2FrontMessage&) {});
  // Offers the same folders as before. The answers now have to stay the fixture's, which shows
  // that a path named there wins over one given here.
  cards_->useFolders(cache, save);
  const struct {
    const char* action;
    const char* field;
    const char* path;
  } named[] = {{"get_file_cache_path", "path", "/fixture/cache"},
               {"get_file_save_path", "save_path", "/fixture/save/"}};
  for (const auto& c : named) {
    const Outcome out = ask("dc_action", json{{"msg_unique_key", "k"}, {"action", c.action}});
    ASSERT_FALSE(out.error) << c.action;
    EXPECT_EQ(json::parse(std::get<std::string>(out.result))[c.field], c.path) << c.action;
  }
}

// The contact field's lookups answer the known ids in the asked order and
// skip the others; a malformed request gets an empty list.
TEST_F(CardHostStandinTest, PersonGroupAndUserLookupsAnswerFromFixtures) {
  auto list = [](const Outcome& o) { return json::parse(std::get<std::string>(o.result)); };
  // Id 9 is not among the fixtures: of the three ids asked, two records come back, 1002 before
  // 1001, so the order is that of the request and not of the numbers.
  const json persons = list(ask("get_user_msg", json{{"person", json::array({json{{"id", "1002"}},
                                                                             json{{"id", "9"}},
                                                                             json{{"id", "1001"}}})}}));
  ASSERT_EQ(persons.size(), 2u);
  EXPECT_EQ(persons[0]["name"], "韩梅梅");
  EXPECT_EQ(persons[1]["name"], "李雷");
  EXPECT_EQ(list(ask("get_group_info", json{{"gids", json::array({"501"})}}))[0]["name"], "差旅报销群");
  // The user-id lookup answers the list of records itself.
  const Outcome users = ask("get_user_msg_by_user_id", json{{"user_ids", json::array({"wang.fang"})}});
  // Unlike the lookups above, whose result is JSON text, this one is read as a list of maps.
  // Parsing it as a string would throw.
  const auto* records = users.result.getIf<channels::EncodableList>();
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  const auto* record = (*records)[0].getIf<channels::EncodableMap>();
  ASSERT_TRUE(record);
  const EncodableValue* imid = record->find(EncodableValue(std::string("imid")));
  ASSERT_TRUE(imid);
  EXPECT_EQ(*imid, EncodableValue(int64_t{1004}));
  // Malformed means here a string where the array of gids belongs, and in the next line an array
  // where the parameter object belongs. Both are answered with an empty list and not with an
  // error.
  EXPECT_EQ(list(ask("get_group_info", json{{"gids", "501"}})), json::array());
  EXPECT_EQ(list(ask("get_user_msg", json::array())), json::array());
  const json picked = json::parse(std::get<std::string>(
      ask("dc_action", json{{"msg_unique_key", "k"}, {"action", "show_contact_selector"}}).result));
  EXPECT_EQ(picked["contacts"].size(), 3u);
  // The picker's sample files lie in the fixture folder; other paths pass as they are.
  const json files = json::parse(std::get<std::string>(
      ask("dc_action", json{{"msg_unique_key", "k"}, {"action", "open_file_selector"}}).result))["selected_files"];
  ASSERT_EQ(files.size(), 3u);
  const std::string path = files[0]["path"];
  ASSERT_EQ(path.rfind("file://", 0), 0u);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path.substr(7))));
  EXPECT_EQ(files[0]["name"], "差旅报销单.pdf");
  // The fixture's own marker key must not reach the card.
  EXPECT_FALSE(files[0].contains("fixture"));
  // The third file does not exist and is still answered with its path unchanged, so the picker
  // does not check paths that lie outside the fixture folder.
  EXPECT_EQ(files[2]["path"], "file:///nonexistent/invoice_scan.png");
}

// The picker names the user's files in the asking window's language.
TEST_F(CardHostStandinTest, PickedFilesAreNamedInTheWindowsLanguage) {
  cards_->openSelectorsOn(*host_);
  const struct {
    const char* lang;
    std::vector<std::string> names;
  } cases[] = {
      {"zh", {"差旅报销单.pdf", "行程明细.xlsx", "发票扫描.png"}},
      {"en", {"Travel claim.pdf", "Itinerary.xlsx", "Invoice scan.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    // Registers a card window with its language and returns its id. Asking under this id, and not
    // the default 3, is what links the request to "zh" or "en".
    const EngineId card = host_->expectEngine("DynamicCard", c.lang);
    const Outcome out =
        ask("dc_action", json{{"msg_unique_key", "k"}, {"action", "open_file_selector"}}, card);
    ASSERT_FALSE(out.error);
    const json answer = json::parse(std::get<std::string>(out.result));
    std::vector<std::string> names;
    for (const json& f : answer["selected_files"]) {
      // A file without a name counts as an empty one, so it shows up as a difference in the list
      // compared below and does not throw here.
      names.push_back(f.value("name", ""));
      // The second name is used up in choosing and must be gone from the answer in both languages,
      // so that the card sees a single name for each file.
      EXPECT_FALSE(f.contains("en_name")) << f.dump();
    }
    EXPECT_EQ(names, c.names);
  }
}

// A template is looked up by the n of the request, and its answer repeats the asking card's
// card_id. An unknown name is no error: the result is then a string with nothing in it, not JSON,
// so callers must test for that before parsing.
TEST_F(CardHostStandinTest, TemplatesByEngineKey) {
  const Outcome found = ask(
      "dc_get_template",
      json{{"n", "approval"}, {"v", "1"}, {"ts", ""}, {"card_id", "c1"}, {"msg_unique_key", "k"}});
  const json answer = json::parse(std::get<std::string>(found.result));
  EXPECT_EQ(answer["card_id"], "c1");
  EXPECT_NE(answer["template_content"].get<std::string>().find("n=\"approval\""),
            std::string::npos);
  EXPECT_EQ(ask("dc_get_template", json{{"n", "missing"}}).result, EncodableValue(std::string()));
}

// These actions need no window or user in this set-up: each is answered straight from the
// fixtures. The link lookup at the end works differently, as its findings come in a push and the
// reply only has to be free of errors.
TEST_F(CardHostStandinTest, RichTextRequestsAnswerFromFixtures) {
  for (const char* action :
       {"query_at_span_params", "open_at_target", "show_drop_down_selector", "open_browser"}) {
    const Outcome out = ask("dc_action", json{{"msg_unique_key", "k"}, {"action", action}});
    EXPECT_FALSE(out.error) << action;
  }
  const Outcome at =
      ask("dc_action", json{{"msg_unique_key", "k"}, {"action", "query_at_span_params"}});
  EXPECT_EQ(json::parse(std::get<std::string>(at.result))["user_type"], 3);
  const Outcome drop =
      ask("dc_action", json{{"msg_unique_key", "k"}, {"action", "show_drop_down_selector"}});
  EXPECT_EQ(json::parse(std::get<std::string>(drop.result))["popoverId"], "approver");

  // Known links come back as the host's own message, unknown ones not at all.
  const Outcome asked = ask(
      "identify_words_by_url",
      json{{"url", json::array({"https://kb.velacord.example/help", "https://unknown.example"})}});
  ASSERT_FALSE(asked.error) << asked.error->code;
  EXPECT_TRUE(waitUntil([&] { return !pushed_.empty(); }));
  // Two addresses were asked in one request, and the known one comes back in one push with one
  // entry. The unknown address is left out and gets no entry of its own.
  ASSERT_EQ(pushed_.size(), 1u);
  EXPECT_EQ(pushed_[0].second.event, "identify_words_by_url");
  const json entries = json::parse(pushed_[0].second.params.value_or(""));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["url"], "https://kb.velacord.example/help");
  EXPECT_EQ(entries[0]["name"], "帮助中心 · Velacord");
  // Cleared so that the empty check below concerns only the next request. With no known address in
  // it there must be no push at all, not one with an empty list.
  pushed_.clear();
  ask("identify_words_by_url", json{{"url", json::array({"https://unknown.example"})}});
  QCoreApplication::processEvents();
  EXPECT_TRUE(pushed_.empty());
}

// A card's address opens in the host's browser window, which tells the
// card's engine when it opened and when it closed, once each; the answer to
// the request stays the fixture's.
TEST_F(CardHostStandinTest, TheBrowserTellsTheCardItOpenedAndClosed) {
  auto openBrowser = [&](const std::string& url, EngineId engine) {
    const Outcome out =
        ask("dc_action",
            json{{"msg_unique_key", "k"},
                 {"action", "open_browser"},
                 {"action_data",
                  json{{"id", nullptr}, {"url", url}, {"open_type", "N"}, {"agent_id", "77"}}}},
            engine);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(json::parse(std::get<std::string>(out.result))["code"], 200);
  };
  // Folds a push into its engine and one line of text, such as 3 and dc_browser_event
  // {"event":"opened"}, so that target, event name and full content are compared at once.
  auto told = [&](size_t i) {
    return std::pair{pushed_[i].first, pushed_[i].second.event.value_or("") + " " +
                                           decoded(pushed_[i].second).dump()};
  };
  // Qt takes the message handler as a plain function pointer, and a lambda that captures cannot
  // become one. The static pointer lets the handler reach this test's local list without a
  // capture.
  static std::vector<std::string>* lines;
  std::vector<std::string> logged;
  lines = &logged;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        lines->push_back(text.toStdString());
      });
  openBrowser("https://kb.example/doc?id=7&access_token=s3cret", 3);
  // Restored as soon as the request is done. The handler writes through a pointer to a local list,
  // so it must not stay installed past this test, and later messages need their usual output
  // again.
  qInstallMessageHandler(previous);
  const BrowserStandin::Window* window = cards_->browsers().windowOf(3);
  ASSERT_TRUE(window);
  // The window keeps the address whole, token included, since it has to load it; only the log text
  // is shortened.
  EXPECT_EQ(window->address, "https://kb.example/doc?id=7&access_token=s3cret");
  // Copied out because the window record is not to be used after the close below, while the id is
  // still needed to close a second time.
  const int64_t id = window->id;
  ASSERT_TRUE(waitUntil([&] { return !pushed_.empty(); }));
  ASSERT_EQ(pushed_.size(), 1u);
  EXPECT_EQ(told(0),
            (std::pair<EngineId, std::string>{3, R"(dc_browser_event {"event":"opened"})"}));
  // The address is logged, its secret not.
  bool addressLogged = false;
  // Each logged line is checked for the token, and one of them must hold the address up to id=7.
  // Without the second check, logging nothing at all would pass.
  for (const std::string& line : logged) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    addressLogged |= line.find("https://kb.example/doc?id=7") != std::string::npos;
  }
  EXPECT_TRUE(addressLogged);

  // The window's close: one "closed"; closing it again does nothing.
  EXPECT_TRUE(cards_->browsers().close(id));
  EXPECT_FALSE(cards_->browsers().windowOf(3));
  ASSERT_TRUE(waitUntil([&] { return pushed_.size() == 2; }));
  EXPECT_EQ(told(1),
            (std::pair<EngineId, std::string>{3, R"(dc_browser_event {"event":"closed"})"}));
  // An id that is already closed gives false. The event loop then runs once to show that no second
  // "closed" follows: the count stays at two.
  EXPECT_FALSE(cards_->browsers().close(id));
  QCoreApplication::processEvents();
  EXPECT_EQ(pushed_.size(), 2u);
}

// A second address before the window closes loads in the same window: the
// engine, which keeps the listener of its latest jump only, hears "opened"
// again and "closed" once. A close right after the open is heard after it,
// and another engine's browser is a window of its own.
TEST_F(CardHostStandinTest, ASecondAddressLoadsInTheOpenBrowserWindow) {
  auto openBrowser = [&](const std::string& url, EngineId engine = 3) {
    ask("dc_action",
        json{{"msg_unique_key", "k"}, {"action", "open_browser"}, {"action_data", {{"url", url}}}},
        engine);
  };
  // Reduces the recorded pushes to engine and event in order of arrival, so that a whole sequence
  // is compared in one step.
  auto events = [&] {
    std::vector<std::pair<EngineId, std::string>> out;
    for (const auto& [engine, m] : pushed_)
      out.emplace_back(engine, m.event.value_or("") + " " + decoded(m)["event"].get<std::string>());
    return out;
  };
  using Told = std::vector<std::pair<EngineId, std::string>>;
  openBrowser("https://a.example/");
  ASSERT_TRUE(cards_->browsers().windowOf(3));
  const int64_t id = cards_->browsers().windowOf(3)->id;
  openBrowser("https://b.example/");
  const BrowserStandin::Window* window = cards_->browsers().windowOf(3);
  ASSERT_TRUE(window);
  // Same id, new address and a load count of two: the window was used again, not closed and
  // replaced. A replacement would also have told the engine "closed" in between.
  EXPECT_EQ(window->id, id);
  EXPECT_EQ(window->address, "https://b.example/");
  EXPECT_EQ(window->loads, 2);
  openBrowser("https://c.example/", 4);
  ASSERT_TRUE(cards_->browsers().windowOf(4));
  EXPECT_NE(cards_->browsers().windowOf(4)->id, id);
  EXPECT_TRUE(cards_->browsers().close(id));
  // Four pushes are due: two opens for engine 3, one for engine 4 and one close for engine 3.
  // Waiting for the full count before comparing keeps the order check from running on a partial
  // list.
  ASSERT_TRUE(waitUntil([&] { return pushed_.size() == 4; }));
  EXPECT_EQ(events(), (Told{{3, "dc_browser_event opened"},
                            {3, "dc_browser_event opened"},
                            {4, "dc_browser_event opened"},
                            {3, "dc_browser_event closed"}}));
  EXPECT_TRUE(cards_->browsers().windowOf(4));

  // Opened and closed in one turn: in that order.
  pushed_.clear();
  openBrowser("https://d.example/");
  ASSERT_TRUE(cards_->browsers().windowOf(3));
  // Closes without first waiting for the "opened" push. Whichever way the two are delivered,
  // "closed" must not overtake it.
  EXPECT_TRUE(cards_->browsers().close(cards_->browsers().windowOf(3)->id));
  ASSERT_TRUE(waitUntil([&] { return pushed_.size() == 2; }));
  EXPECT_EQ(events(), (Told{{3, "dc_browser_event opened"}, {3, "dc_browser_event closed"}}));

  // A request without an address opens nothing and tells nothing.
  pushed_.clear();
  // Three ways of having no address: the key is absent, its text is empty, or it is a number.
  // Engine 5 is used because it has had no browser in this test, so finding no window for it
  // proves that none was opened.
  for (const json& data : {json::object(), json{{"url", ""}}, json{{"url", 5}}}) {
    ask("dc_action",
        json{{"msg_unique_key", "k"}, {"action", "open_browser"}, {"action_data", data}}, 5);
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(cards_->browsers().windowOf(5));
  EXPECT_TRUE(pushed_.empty());
}

// The reply says only that the request was taken. The path comes in a push of the same event name,
// which repeats md5 and chat_id unchanged, so an answer can be matched to its request.
TEST_F(CardHostStandinTest, ChatPicturesArePushedWithTheirPath) {
  const Outcome asked = ask("download_image", json{{"type", "chat_large"},
                                                   {"md5", "devimg01.png"},
                                                   {"chat_id", 5},
                                                   {"chat_type", 2}});
  ASSERT_FALSE(asked.error);
  EXPECT_TRUE(waitUntil([&] { return !pushed_.empty(); }));
  ASSERT_EQ(pushed_.size(), 1u);
  EXPECT_EQ(pushed_[0].second.event, "download_image");
  const json answer = json::parse(pushed_[0].second.params.value_or(""));
  EXPECT_EQ(answer["md5"], "devimg01.png");
  EXPECT_EQ(answer["chat_id"], 5);
  const std::string path = answer["file_path"];
  // Only the last part of the path is compared, as the folder depends on where the fixtures lie.
  // The file's name differs from the md5 asked for, so the request's key is looked up and not used
  // as a file name.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "dev_chat_image.png");
  pushed_.clear();
  // An unknown picture, or a name that leaves the folder, gets nothing.
  ask("download_image", json{{"md5", "unknown"}});
  ask("download_image", json{{"md5", "../etc/passwd"}});
  QCoreApplication::processEvents();
  EXPECT_TRUE(pushed_.empty());
}

// The push is checked without a wait, so pushCardMessage must hand the message on before it
// returns.
TEST_F(CardHostStandinTest, PushesEncodeTheirParameters) {
  cards_->pushCardMessage(7, "dc_card_max_width", json{{"width", 320}});
  ASSERT_EQ(pushed_.size(), 1u);
  // The exact text is fixed, not just what it decodes to: the 13 bytes of {"width":320} become 20
  // Base64 characters, two of them padding. Added spaces in the JSON or dropped padding would fail
  // here.
  EXPECT_EQ(pushed_[0].second.params, "eyJ3aWR0aCI6MzIwfQ==");
  EXPECT_EQ(decoded(pushed_[0].second), (json{{"width", 320}}));
}

TEST_F(CardHostStandinTest, AFolderWithoutFixturesIsAnError) {
  QTemporaryDir empty;
  EXPECT_THROW(CardHostStandin(*api_, empty.path().toStdString()), CardFixtureError);
}

// The browser window of an engine that is gone closes with it, telling no
// one; the address of a later engine opens a window of its own.
TEST_F(CardHostStandinTest, TheBrowserOfAGoneEngineClosesWithIt) {
  cards_.reset();
  api_.reset();
  host_ = std::make_unique<DevHost>(HostSettings{VELACORD_TEST_ENGINE, data_.path().toStdString()});
  api_ = std::make_unique<HostApiService>(*host_);
  cards_ = std::make_unique<CardHostStandin>(*api_, CardHostStandin::defaultFixtureDir(),
                                             [this](EngineId engine, const NA2FrontMessage& m) {
                                               pushed_.push_back({engine, m});
                                             });
  cards_->openSelectorsOn(*host_);
  // The signals are collected in sets so that each wait asks whether something has happened yet. A
  // signal that arrives before its wait begins is therefore not missed.
  std::set<qint64> connected, gone;
  QObject::connect(host_.get(), &DevHost::engineConnected,
                   [&](qint64 id) { connected.insert(id); });
  QObject::connect(host_.get(), &DevHost::engineGone,
                   [&](qint64 id, const QString&) { gone.insert(id); });
  const EngineId card = host_->openWindow("DynamicCard");
  ASSERT_TRUE(waitUntil([&] { return connected.count(card) > 0; }, 10000));
  ask("dc_action",
      json{{"msg_unique_key", "k"},
           {"action", "open_browser"},
           {"action_data", {{"url", "https://kb.example/"}}}},
      card);
  ASSERT_TRUE(cards_->browsers().windowOf(card));
  const int64_t window = cards_->browsers().windowOf(card)->id;
  // The "opened" push must be in before the engine is closed. The count of one at the end then
  // means that no "closed" followed, and not that a push was late.
  ASSERT_TRUE(waitUntil([&] { return pushed_.size() == 1; }));
  host_->closeEngine(card);
  ASSERT_TRUE(waitUntil([&] { return gone.count(card) > 0; }, 10000));
  EXPECT_FALSE(cards_->browsers().windowOf(card));
  // The id was valid until the engine went. False shows that the window was closed along with it,
  // not merely unlinked from the engine.
  EXPECT_FALSE(cards_->browsers().close(window));
  QCoreApplication::processEvents();
  EXPECT_EQ(pushed_.size(), 1u) << "nothing is told to a gone engine";
}

TEST_F(CardHostStandinTest, ADropDownOpensItsWindowAndTheChoiceAnswersTheCard) {
  // A host whose windows are real engines.
  cards_.reset();
  api_.reset();
  host_ = std::make_unique<DevHost>(HostSettings{VELACORD_TEST_ENGINE, data_.path().toStdString()});
  api_ = std::make_unique<HostApiService>(*host_);
  // No push recorder is passed this time, so pushed_ stays empty here. This test reads only the
  // replies to its requests.
  cards_ = std::make_unique<CardHostStandin>(*api_, CardHostStandin::defaultFixtureDir());
  cards_->openSelectorsOn(*host_);
  std::set<qint64> connected;
  QObject::connect(host_.get(), &DevHost::engineConnected,
                   [&](qint64 id) { connected.insert(id); });
  // What the card hands to its panel: two entries, with the first selected. It travels as Base64
  // text inside the request and must reach the panel's page unchanged.
  const json panel{{"selectIndex", 0},
                   {"select", json{{"eventId", "ev_pick"}, {"textKey", "text"}}},
                   {"data", json::array({json{{"text", "王芳"}}, json{{"text", "张伟"}}})},
                   {"popoverId", "approver"},
                   {"text", "请选择"}};
  // A card (engine 3 here) asks; the choice is made in the panel, or it is closed.
  for (const bool choose : {true, false}) {
    auto out = std::make_shared<Outcome>();
    // Sent directly and not through ask(), which would wait for the reply at once. This reply is
    // held back until the panel has a choice or is closed, and both happen further down in this
    // same turn.
    api_->toHostMessage(
        3,
        Front2NAMessage{
            "front_msg_type_custom", "dc_action",
            json{{"msg_unique_key", "dev-labels"},
                 {"action", "show_drop_down_selector"},
                 {"action_data",
                  json{{"position", json{{"left", 10}, {"top", 20}}},
                       {"data", QByteArray::fromStdString(panel.dump()).toBase64().toStdString()},
                       {"selector_id", "approver"}}}}
                .dump()},
        [out](EncodableValue r, std::optional<HostApiError> e) {
          out->result = std::move(r);
          out->error = std::move(e);
          out->done = true;
        });
    // The asking engine 3 has no window on this host, so the newest engine is the panel. The first
    // panel is waited out at the end of its turn, which keeps the second turn from picking it up
    // by mistake.
    ASSERT_TRUE(waitUntil(
        [&] { return !host_->engines().empty() && connected.count(host_->engines().back()); },
        10000));
    const EngineId id = host_->engines().back();
    // The panel's page gets the card's data in its route, as the router reads it.
    const std::string page = host_->engine(id)->info().page;
    const std::string prefix = "/DropDownListPage?data=";
    ASSERT_EQ(page.rfind(prefix, 0), 0u) << page;
    // Undone in the reverse order of encoding: percent signs first, then Base64. The outer layer
    // is needed because Base64 may contain +, / and =, which have meanings of their own in a
    // route.
    const QByteArray data =
        QByteArray::fromPercentEncoding(QByteArray::fromStdString(page.substr(prefix.size())));
    EXPECT_EQ(json::parse(QByteArray::fromBase64(data).toStdString()), panel);
    EXPECT_FALSE(out->done) << "the card waits for the choice";
    if (choose) {
      // The user's pick as the panel reports it: selectIndex 1 counts from zero and so names the
      // second entry, 张伟, where the panel opened with index 0.
      const json choice{{"select", panel["select"]},
                        {"popoverId", "approver"},
                        {"selectIndex", 1},
                        {"text", "张伟"}};
      bool answered = false;
      std::optional<HostApiError> error;
      api_->toHostMessage(
          id, Front2NAMessage{"front_msg_type_custom", "drop_down_call_back", choice.dump()},
          [&](EncodableValue, std::optional<HostApiError> e) {
            error = std::move(e);
            answered = true;
          });
      // Two replies are outstanding, the one to the panel's own message and the one held back for
      // the card. A single choice must complete both.
      ASSERT_TRUE(waitUntil([&] { return answered && out->done; }));
      EXPECT_FALSE(error) << error->code;
      ASSERT_FALSE(out->error);
      // Objects of this ordered JSON type compare their keys in sequence too, so the check also
      // fixes the order popoverId, text, selectIndex, select, which is not the order the choice
      // was sent in.
      EXPECT_EQ(json::parse(std::get<std::string>(out->result)),
                (json{{"popoverId", "approver"},
                      {"text", "张伟"},
                      {"selectIndex", 1},
                      {"select", panel["select"]}}));
    } else {
      // Closing the panel stands for a user who picks nothing. The held request must still
      // complete, or the card would wait for good; it does so with a null result, which a caller
      // must not read as a string.
      host_->closeEngine(id);
      ASSERT_TRUE(waitUntil([&] { return out->done; }));
      EXPECT_TRUE(out->result.isNull()) << "closed without a choice: no answer";
    }
    // The host closes the panel's window.
    EXPECT_TRUE(waitUntil([&] { return host_->engine(id) == nullptr; }));
  }
  // A panel no card opened still has its choice taken.
  const Outcome alone = ask("drop_down_call_back", json{{"popoverId", "x"}, {"selectIndex", 0}});
  EXPECT_FALSE(alone.error);
}

}  // namespace
}  // namespace devhost
