/*
 * Runs the emoticon catalogue through its startup load, lookups, recent list and JSON form,
 * against asset files written to a temporary directory and an in-memory preference store. The
 * fixture puts the store in front of the scripted host, sets user 42 as current and writes three
 * small groups before a test touches the manager. Asking for the manager's instance starts a load
 * that finishes in later turns, so the tests drain the virtual clock before they look at results.
 * Manager, bundle root and messenger are process-wide, which is why the destructor puts them back
 * and why looping tests reset the manager for each case.
 */
#include "app/services/emotions_manager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/services/asset_bundle.h"
#include "app/services/tests/services_fixture.h"
#include "app/services/user_manager.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/default_messenger.h"

namespace {

using Json = nlohmann::json;

// The host's shared preferences on their channel; everything else goes to the scripted host.
class PreferencesHost : public channels::BinaryMessenger {
 public:
  explicit PreferencesHost(channels::BinaryMessenger& rest) : rest_(rest) {}

  // Answers get and set for one channel from the map below and passes other channels on unchanged.
  // Replies are posted instead of called directly, so the caller sees its answer in a later turn,
  // as with a real host. The encoded bytes are captured by value because this call has returned by
  // the time the reply runs.
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply = nullptr) const override {
    if (channel != "velacord/key_value") return rest_.send(channel, message, size, reply);
    const auto call = codec_.decodeMethodCall(message, size);
    // Stays null when the key is absent, so a first start is a successful read of nothing and not
    // an error.
    channels::EncodableValue result;
    if (call.method == "get" && refuseReads) {
      auto refused = codec_.encodeErrorEnvelope({"store_error", "store locked", {}});
      engine::post([reply, refused] {
        if (reply) reply(refused.data(), refused.size());
      });
      return;
    }
    if (call.method == "get") {
      auto it = values.find(call.arguments.as<std::string>());
      if (it != values.end()) result = channels::EncodableValue(it->second);
    } else if (call.method == "set") {
      // A refused write returns before the map and the counter are touched, so writes counts
      // accepted saves and the old value stays stored.
      if (refuseWrites) {
        auto refused = codec_.encodeErrorEnvelope({"store_error", "disk full", {}});
        engine::post([reply, refused] {
          if (reply) reply(refused.data(), refused.size());
        });
        return;
      }
      // The arguments of a set are a list of two strings, the key first and the value second.
      const auto& args = call.arguments.as<channels::EncodableList>();
      values[args[0].as<std::string>()] = args[1].as<std::string>();
      ++writes;
    }
    auto bytes = codec_.encodeSuccessEnvelope(result);
    engine::post([reply, bytes] {
      if (reply) reply(bytes.data(), bytes.size());
    });
  }
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override {
    rest_.setMessageHandler(channel, std::move(handler));
  }

  // send is const in the interface, so the state it changes has to be mutable. Tests also seed and
  // read this map directly, without passing through the channel.
  mutable std::map<std::string, std::string> values;
  mutable int writes = 0;
  bool refuseWrites = false;
  bool refuseReads = false;

 private:
  channels::BinaryMessenger& rest_;
  channels::StandardMethodCodec codec_;
};

class Listener : public EmotionsManagerListener {
 public:
  void emotionResourcesLoadedComplete() override { ++loaded; }
  void recentEmotionsChanged() override { ++changed; }
  int loaded = 0, changed = 0;
};

// Builds the text form of one group file: a list of one-key objects, each key being the bracketed
// name. With count 2 and prefix o the list is [o2] with order 2, then [o1] with order 1. The
// extension decides whether the icon is given as a still or an animated image.
Json group(int count, const std::string& prefix, const std::string& ext = ".png") {
  Json list = Json::array();
  // Written in reverse order, so sorting by order matters.
  for (int i = count; i >= 1; --i) {
    Json element = Json::object();
    element["[" + prefix + std::to_string(i) + "]"] =
        Json{{"id", prefix + std::to_string(i)}, {"order", i}, {"icon", prefix + std::to_string(i) + ext}};
    list.push_back(element);
  }
  return Json{{"emotion", list}};
}

class EmotionsTest : public ServicesTest {
 protected:
  EmotionsTest() : prefs(host) {
    // The messenger is replaced before the user manager or the emotion manager is asked for, so
    // their channel traffic already goes through the preference store.
    engine::setDefaultMessenger(&prefs);
    // The recent list belongs to the current user.
    UserManager::instance();
    // Work queued by creating the user manager is run off here, before the current user is
    // assigned, so none of it can run after the assignment.
    clock.runUntilIdle();
    User me;
    me.imid = 42;
    UserManager::instance().current = me;
    // A manager left by an earlier test would still hold that test's groups. The reset comes
    // before the files are written, and the new instance is created by the test itself.
    EmotionsManager::resetForTest();
    AssetBundle::setRoot(assets.path());
    write(EmotionType::normal, group(12, "n").dump());
    write(EmotionType::bear, group(3, "b", ".gif").dump());
    write(EmotionType::bearInOffice, group(2, "o").dump());
  }
  // Pending turns are drained while the listener, the directory and the store still exist. The
  // messenger must go back to the host here, since prefs is a member and is destroyed right after
  // this body.
  ~EmotionsTest() override {
    clock.runUntilIdle();
    EmotionsManager::resetForTest();
    AssetBundle::setRoot({});
    engine::setDefaultMessenger(&host);
  }
  void write(EmotionType type, const std::string& text) {
    const QString path = assets.filePath(QString::fromStdString(EmotionsManager::assetFileOf(type)));
    // The asset name may contain directories, which do not exist yet in a fresh temporary
    // directory.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(text));
  }
  void remove(EmotionType type) {
    QFile::remove(assets.filePath(QString::fromStdString(EmotionsManager::assetFileOf(type))));
  }
  // Adds the listener before draining the clock, so the completion call of this load is counted.
  // Nothing removes the listener again, so a test that loads repeatedly resets the manager before
  // each call.
  EmotionsManager& load() {
    auto& m = EmotionsManager::instance();
    m.listeners.push_back(&listener);
    clock.runUntilIdle();
    return m;
  }
  // Reads the group's recent items in their shown order. The group is dereferenced unchecked, so
  // the type must have loaded.
  std::vector<std::string> recentIds(EmotionType type) {
    std::vector<std::string> out;
    for (const auto& item : EmotionsManager::instance().fetchEmotionGroupWith(type)->recentItems) {
      out.push_back(item->id);
    }
    return out;
  }
  std::vector<std::string> errorLines() {
    std::vector<std::string> out;
    for (const auto& line : logLines()) {
      // A match at position 0 makes this a prefix test; the same text later in a line does not
      // count.
      if (line.rfind("[ResourcesManager]--", 0) == 0) out.push_back(line);
    }
    return out;
  }

  QTemporaryDir assets;
  PreferencesHost prefs;
  Listener listener;
  // Ends in 42, the imid the constructor gives the current user. A test that seeds the store under
  // this key reaches the list the manager will read.
  const std::string key = "front_recent_emotionsEmotionScene.live42";
};

TEST_F(EmotionsTest, LoadsGroupsInOrderAndTellsListenersOnce) {
  auto& m = EmotionsManager::instance();
  // The instance exists before its groups do: until the clock runs it is empty and not loaded.
  EXPECT_FALSE(m.isLoaded);
  EXPECT_TRUE(m.groupKeys().empty());
  m.listeners.push_back(&listener);
  clock.runUntilIdle();
  EXPECT_TRUE(m.isLoaded);
  EXPECT_EQ(listener.loaded, 1);
  EXPECT_EQ(m.groupKeys(), (std::vector<std::string>{"EmotionType.normal", "EmotionType.bear",
                                                     "EmotionType.bearInOffice"}));
  const EmotionGroup* normal = m.fetchEmotionGroupWith(EmotionType::normal);
  ASSERT_NE(normal, nullptr);
  ASSERT_EQ(normal->items.size(), 12u);
  EXPECT_EQ(normal->items.front()->id, "n1");
  EXPECT_EQ(normal->items.back()->order, 12);
  EXPECT_EQ(normal->items.front()->emotionName(), "[n1]");
  EXPECT_EQ(normal->items.front()->name, "n1");
  // The pattern keeps the file's order, o2 before o1, while the items above are sorted by their
  // order value. The brackets are escaped so that they match literally.
  EXPECT_EQ(m.fetchEmotionGroupWith(EmotionType::bearInOffice)->namePattern, "\\[o2\\]|\\[o1\\]");
  // First start of a user: each group's first ten by order.
  const std::vector<std::string> firstTen{"n1", "n2", "n3", "n4", "n5",
                                          "n6", "n7", "n8", "n9", "n10"};
  EXPECT_EQ(recentIds(EmotionType::normal), firstTen);
  // A group with fewer than ten items gives what it has, here three.
  EXPECT_EQ(recentIds(EmotionType::bear), (std::vector<std::string>{"b1", "b2", "b3"}));
  EXPECT_TRUE(errorLines().empty());
}

TEST_F(EmotionsTest, IconPathsAndLookups) {
  auto& m = load();
  const auto png = m.fetchEmotionItemWithId("n3");
  ASSERT_TRUE(png);
  // A still icon keeps its name and the animated path differs just in the extension. For an
  // animated icon the still path gets an _s suffix, so b2.gif goes with b2_s.png.
  EXPECT_EQ(png->iconPng, "images/emojis/resources/n3.png");
  EXPECT_EQ(png->iconGif, "images/emojis/resources/n3.gif");
  const auto gif = m.fetchEmotionItemWithId("b2");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->iconGif, "images/emojis/resources/b2.gif");
  EXPECT_EQ(gif->iconPng, "images/emojis/resources/b2_s.png");
  // Names are looked up with their brackets, so [b2] finds the very item that the id b2 finds,
  // while b2 without brackets finds nothing.
  EXPECT_EQ(m.fetchEmotionItemWithName("[b2]"), gif);
  EXPECT_EQ(m.fetchEmotionItemWithName("b2"), nullptr);
  EXPECT_EQ(m.fetchEmotionItemWithName(std::nullopt), nullptr);
  EXPECT_EQ(m.fetchEmotionItemWithId(std::nullopt), nullptr);
  EXPECT_EQ(m.fetchEmotionItemWithId("zz"), nullptr);
  // The name pattern cuts message text into emoticons.
  const QRegularExpression pattern(
      QString::fromStdString(m.fetchEmotionGroupWith(EmotionType::normal)->namePattern));
  QStringList found;
  // The closing bracket is part of each alternative, so [n11] is not cut short as [n1]. [x]
  // belongs to no item and stays plain text.
  for (auto it = pattern.globalMatch("hi [n2] and [n11][x]"); it.hasNext();) {
    found << it.next().captured();
  }
  EXPECT_EQ(found, (QStringList{"[n2]", "[n11]"}));
}

TEST_F(EmotionsTest, RecentListChangesAndIsSaved) {
  auto& m = load();
  const auto n1 = m.fetchEmotionItemWithId("n1");
  // Already first: nothing changes, nothing is saved.
  n1->updateRecent();
  clock.runUntilIdle();
  EXPECT_EQ(listener.changed, 0);
  EXPECT_EQ(prefs.writes, 0);
  // Third moves to the front, still ten.
  m.updateRecentEmotion(*m.fetchEmotionItemWithId("n3"));
  clock.runUntilIdle();
  EXPECT_EQ(recentIds(EmotionType::normal),
            (std::vector<std::string>{"n3", "n1", "n2", "n4", "n5", "n6", "n7", "n8", "n9", "n10"}));
  // A new one in a full list drops the last.
  m.updateRecentEmotion(*m.fetchEmotionItemWithId("n12"));
  clock.runUntilIdle();
  EXPECT_EQ(recentIds(EmotionType::normal).size(), 10u);
  EXPECT_EQ(recentIds(EmotionType::normal).front(), "n12");
  EXPECT_EQ(recentIds(EmotionType::normal).back(), "n9");
  EXPECT_EQ(listener.changed, 2);
  EXPECT_EQ(prefs.writes, 2);
  // One stored array holds the lists of all three groups one after another, normal first, then
  // bear, then bearInOffice. The ids alone are enough, because loading finds each item's group
  // again from its id.
  EXPECT_EQ(prefs.values[key],
            R"(["n12","n3","n1","n2","n4","n5","n6","n7","n8","n9","b1","b2","b3","o1","o2"])");
  // A copy passed back from the picker's page replaces, not duplicates.
  EmotionItem copy = EmotionItem::fromJson(m.fetchEmotionItemWithId("n2")->toJson());
  m.updateRecentEmotion(copy);
  clock.runUntilIdle();
  const auto ids = recentIds(EmotionType::normal);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "n2"), 1);
  EXPECT_EQ(ids.front(), "n2");
  // The list holds the catalogue's own item, not the copy that was passed in. The copy lacks the
  // bracketed name, which the JSON form does not carry.
  EXPECT_EQ(m.fetchEmotionGroupWith(EmotionType::normal)->recentItems.front(),
            m.fetchEmotionItemWithId("n2"));
}

// The save is not awaited: a store that refuses it reaches the engine's report of uncaught
// errors; the list in memory has changed all the same.
TEST_F(EmotionsTest, ARefusedSaveOfTheRecentListIsTheEnginesUncaughtError) {
  auto& m = load();
  prefs.refuseWrites = true;
  m.updateRecentEmotion(*m.fetchEmotionItemWithId("n3"));
  clock.runUntilIdle();
  EXPECT_EQ(recentIds(EmotionType::normal).front(), "n3");
  // The counter rises for accepted saves, so zero here means that the store kept nothing.
  EXPECT_EQ(prefs.writes, 0);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("disk full"), std::string::npos) << uncaught[0];
}

TEST_F(EmotionsTest, StoredRecentListsAreReadUntilAnUnknownId) {
  struct Case {
    std::string stored;
    std::vector<std::string> normal, bear;
  };
  // In the first case reading stops at zz, so n1 behind it is lost although it is a known id. In
  // the second the ids are sorted into their own groups. The last shows that a stored empty list
  // is not the same as no stored list: no defaults are filled in.
  const Case cases[] = {
      {R"(["n5","zz","n1"])", {"n5"}, {}},
      {R"(["b3","n2","o1"])", {"n2"}, {"b3"}},
      {"[]", {}, {}},
  };
  for (const Case& c : cases) {
    EmotionsManager::resetForTest();
    // Seeded after the reset and before the load, since the load is what reads it.
    prefs.values[key] = c.stored;
    load();
    EXPECT_EQ(recentIds(EmotionType::normal), c.normal) << c.stored;
    EXPECT_EQ(recentIds(EmotionType::bear), c.bear) << c.stored;
    // An empty recent list takes no changes.
    if (c.normal.empty()) {
      EmotionsManager::instance().updateRecentEmotion(
          *EmotionsManager::instance().fetchEmotionItemWithId("n1"));
      EXPECT_TRUE(recentIds(EmotionType::normal).empty());
    }
  }
}

// A recent list that cannot be read is the engine's uncaught error: the catalogue stays
// loading, and the stored list is not overwritten by defaults on the next choice.
TEST_F(EmotionsTest, ARecentListThatCannotBeReadIsTheEnginesUncaughtError) {
  struct Case {
    bool refuseRead;
    std::string stored, error;
  };
  // The cases are a failed read, text that does not parse, and valid JSON of the wrong shape. An
  // empty error text is found in every message, so for the parse failure just the number of errors
  // is checked.
  const Case cases[] = {
      {true, R"(["n5"])", "store locked"},
      {false, "{not json", ""},
      {false, R"({"n5": 1})", "not a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EmotionsManager::resetForTest();
    uncaught.clear();
    // Listener and store belong to the fixture and live through the whole loop, so their counters
    // are cleared for each case.
    listener.loaded = 0;
    prefs.writes = 0;
    prefs.refuseReads = c.refuseRead;
    prefs.values[key] = c.stored;
    auto& m = load();
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_NE(uncaught[0].find(c.error), std::string::npos) << uncaught[0];
    EXPECT_FALSE(m.isLoaded);
    EXPECT_EQ(listener.loaded, 0);
    // The groups are read before the recent list, so items can be looked up even though loading
    // did not complete.
    ASSERT_NE(m.fetchEmotionGroupWith(EmotionType::normal), nullptr);
    EXPECT_TRUE(recentIds(EmotionType::normal).empty());
    // The recent list is empty at this point, and an empty list takes no changes. That is what
    // keeps the stored text from being replaced.
    m.updateRecentEmotion(*m.fetchEmotionItemWithId("n3"));
    clock.runUntilIdle();
    EXPECT_EQ(prefs.writes, 0);
    EXPECT_EQ(prefs.values[key], c.stored);
  }
}

TEST_F(EmotionsTest, ABadGroupIsLeftOutAndTheRestLoads) {
  struct Case {
    std::string text;  // empty: no file
    bool logged;
  };
  // Failures range from a missing file to a single bad entry: an entry that is no object, a
  // numeric id, a missing order. One bad entry costs the whole group, not just that item.
  const Case cases[] = {
      {"", true},
      {"{not json", true},
      {"null", true},
      {"[1, 2]", false},  // a list: absent without a log line
      {R"({"emotion": [5]})", true},
      {R"({"emotion": [{"[a]": {"id": 1, "order": 1, "icon": "a.png"}}]})", true},
      {R"({"emotion": [{"[a]": {"id": "a", "icon": "a.png"}}]})", true},
  };
  for (const Case& c : cases) {
    EmotionsManager::resetForTest();
    // Exactly one error line is expected per case, so what earlier cases sent is dropped first.
    host.clearSent();
    if (c.text.empty()) {
      // The constructor wrote a good bear file, so the missing-file case has to delete it.
      remove(EmotionType::bear);
    } else {
      write(EmotionType::bear, c.text);
    }
    auto& m = load();
    EXPECT_EQ(m.fetchEmotionGroupWith(EmotionType::bear), nullptr) << c.text;
    EXPECT_NE(m.fetchEmotionGroupWith(EmotionType::bearInOffice), nullptr);
    EXPECT_TRUE(m.isLoaded);
    const auto errors = errorLines();
    if (c.logged) {
      ASSERT_EQ(errors.size(), 1u) << c.text;
      EXPECT_EQ(errors[0].rfind("[ResourcesManager]--读取表情配置失败 error:", 0), 0u);
      // The stack trace of the failure follows: frames of this program, each with its address.
      const auto stack = errors[0].find(" stack: ");
      ASSERT_NE(stack, std::string::npos);
      EXPECT_NE(errors[0].find(" [0x", stack), std::string::npos) << errors[0];
    } else {
      EXPECT_TRUE(errors.empty()) << c.text;
    }
  }
}

TEST_F(EmotionsTest, ItemJsonForm) {
  auto& m = load();
  const auto item = m.fetchEmotionItemWithId("b1");
  // The type is written as its number, 1 for bear, and the name without brackets. The keys are
  // compared in this exact sequence.
  EXPECT_EQ(item->toJson().dump(),
            R"({"type":1,"id":"b1","name":"b1","order":1,"pngPath":"images/emojis/resources/b1_s.png","gifPath":"images/emojis/resources/b1.gif"})");
  const EmotionItem back = EmotionItem::fromJson(item->toJson());
  EXPECT_EQ(back.type, EmotionType::bear);
  EXPECT_EQ(back.iconGif, item->iconGif);
  // The bracketed name is not part of the JSON, so an item read back has none, and asking for it
  // throws instead of giving an empty text.
  EXPECT_THROW(back.emotionName(), EmotionNameUnsetError);
  // Types run from 0 to 2, so 3 and -1 are both outside. id, name and order are required, and the
  // value must be an object. The two paths are missing here too, but they are optional, as the
  // next block shows.
  const char* bad[] = {R"({"type":3,"id":"a","name":"a","order":1})",
                       R"({"type":-1,"id":"a","name":"a","order":1})",
                       R"({"type":0,"name":"a","order":1})", R"({"type":0,"id":"a","order":1})",
                       R"({"type":0,"id":"a","name":"a"})", R"([1])"};
  for (const char* text : bad) {
    EXPECT_THROW(EmotionItem::fromJson(nlohmann::json::parse(text)), EmotionItemFormatError)
        << text;
  }
  EmotionItem nulls = EmotionItem::fromJson(
      nlohmann::json::parse(R"({"type":2,"id":"x","name":"x","order":4,"pngPath":null})"));
  EXPECT_FALSE(nulls.iconPng.has_value());
  // A path given as null and a path left out read the same way, and both are written back as
  // explicit nulls.
  EXPECT_EQ(nulls.toJson().dump(),
            R"({"type":2,"id":"x","name":"x","order":4,"pngPath":null,"gifPath":null})");
}

TEST_F(EmotionsTest, TheShippedCatalogueLoads) {
  // Undoes the constructor's temporary root before the load, so the small groups written there are
  // not the ones read.
  AssetBundle::setRoot({});
  auto& m = load();
  for (EmotionType type : {EmotionType::normal, EmotionType::bear, EmotionType::bearInOffice}) {
    const EmotionGroup* g = m.fetchEmotionGroupWith(type);
    ASSERT_NE(g, nullptr) << emotionTypeText(type);
    ASSERT_FALSE(g->items.empty());
    for (const auto& item : g->items) {
      // Each item needs a still image that exists on disk; for an animated icon this covers its _s
      // file as well.
      EXPECT_TRUE(QFile::exists(AssetBundle::filePath(QString::fromStdString(*item->iconPng))))
          << *item->iconPng;
    }
  }
  EXPECT_TRUE(errorLines().empty());
}

}  // namespace

namespace {

TEST_F(EmotionsTest, RecentListKeyIsTheCurrentUsersUid) {
  auto& m = load();
  EXPECT_EQ(m.recentKey(), key);
  User other;
  other.imid = 7;
  // The key is worked out from the current user at each call, so switching from 42 to 7 changes it
  // without a new load.
  UserManager::instance().current = other;
  EXPECT_EQ(m.recentKey(), "front_recent_emotionsEmotionScene.live7");
}

}  // namespace
