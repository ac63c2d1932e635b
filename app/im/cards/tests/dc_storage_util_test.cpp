#include "app/im/cards/dc_storage_util.h"

#include <QDir>
#include <QFile>

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "platform/engine/future.h"

namespace {

class DCStorageUtilTest : public CardTest {
 protected:
  DCStorageUtilTest() {
    cacheDir = dir.path().toStdString() + "/cache";
    answerCacheFolder(cacheDir);
  }
  void openBox() { openDraftBox(logic); }
  // A new window engine: empty memory, box closed.
  void restart() {
    DynamicEngineLogic::resetForTesting();
    DCStorageUtil::instance().close();
  }
  json boxFile(const char* name = "DCStorageUtil.gs") {
    return json::parse(readFile(cacheDir + "/" + name));
  }

  std::string cacheDir;
  DynamicCardLogic logic;
};

TEST_F(DCStorageUtilTest, PersistentDraftSurvivesARestartOnlyWhenAskedPersistently) {
  openBox();
  auto& logic1 = DynamicEngineLogic::getInstance();
  logic1.saveOrUpdateInputDraft("card-1", "tf", R"({"user_input_text":"hi"})", true);
  logic1.saveOrUpdateInputDraft("card-1", "memory_only", "x", false);
  logic1.saveOrUpdateInputDraft(std::nullopt, "tf", "dropped", true);
  EXPECT_EQ(logic1.queryInputDraft(std::nullopt, "tf", true), std::nullopt);

  const auto stored = json::parse(boxFile()["card-1"].get<std::string>());
  std::vector<std::string> keys;
  for (const auto& [k, v] : stored.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"cardId", "inputContents", "saveTime"}));
  EXPECT_EQ(stored["saveTime"], clock.now());

  restart();
  openBox();
  auto& logic2 = DynamicEngineLogic::getInstance();
  EXPECT_EQ(logic2.queryInputDraft("card-1", "tf", false), std::nullopt);
  EXPECT_EQ(logic2.queryInputDraft("card-1", "tf", true), R"({"user_input_text":"hi"})");
  EXPECT_EQ(logic2.queryInputDraft("card-1", "tf", false), R"({"user_input_text":"hi"})");
  // Saved after the last persistent write, the memory-only draft is gone.
  EXPECT_EQ(logic2.queryInputDraft("card-1", "memory_only", true), std::nullopt);
}

TEST_F(DCStorageUtilTest, NonPersistentDraftsNeverTouchTheBox) {
  openBox();
  const std::string before = readFile(cacheDir + "/DCStorageUtil.gs");
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-9", "tf", "x", false);
  EXPECT_EQ(readFile(cacheDir + "/DCStorageUtil.gs"), before);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("card-9", "tf", false), "x");
}

TEST_F(DCStorageUtilTest, RemovingADraftWritesTheRecordBack) {
  openBox();
  auto& logic1 = DynamicEngineLogic::getInstance();
  logic1.saveOrUpdateInputDraft("card-1", "a", "1", true);
  logic1.saveOrUpdateInputDraft("card-1", "b", "2", false);
  logic1.removeInputDraftCache("card-1", "a");
  auto stored = json::parse(boxFile()["card-1"].get<std::string>());
  EXPECT_EQ(stored["inputContents"], json({{"b", "2"}}));
  logic1.removeInputDraftCache("card-1", "absent");
  stored = json::parse(boxFile()["card-1"].get<std::string>());
  EXPECT_EQ(stored["inputContents"], json({{"b", "2"}}));
}

// At start an element may store its draft before the host has named the
// box's folder: the card's other drafts kept by the last run are still read,
// and the next write keeps them in the file.
TEST_F(DCStorageUtilTest, ADraftStoredBeforeTheBoxOpensKeepsTheCardsStoredDrafts) {
  openBox();
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "a", "kept a", true);
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "b", "kept b", true);
  restart();
  auto& logic2 = DynamicEngineLogic::getInstance();
  logic2.saveOrUpdateInputDraft("card-1", "b", "new b", true);
  EXPECT_EQ(logic2.queryInputDraft("card-1", "a", true), std::nullopt) << "the box is closed";
  openBox();
  EXPECT_EQ(logic2.queryInputDraft("card-1", "a", true), "kept a");
  EXPECT_EQ(logic2.queryInputDraft("card-1", "b", true), "new b");
  logic2.saveOrUpdateInputDraft("card-1", "c", "new c", true);
  const auto stored = json::parse(boxFile()["card-1"].get<std::string>());
  EXPECT_EQ(stored["inputContents"], json({{"a", "kept a"}, {"b", "new b"}, {"c", "new c"}}));

  // The first thing after the opening is a write, or a removal.
  for (const bool removal : {false, true}) {
    SCOPED_TRACE(removal ? "removal" : "write");
    restart();
    auto& logic3 = DynamicEngineLogic::getInstance();
    logic3.saveOrUpdateInputDraft("card-1", "d", "early d", false);
    openBox();
    if (removal) {
      logic3.removeInputDraftCache("card-1", "c");
    } else {
      logic3.saveOrUpdateInputDraft("card-1", "c", "later c", true);
    }
    const auto inputs = json::parse(boxFile()["card-1"].get<std::string>())["inputContents"];
    EXPECT_EQ(inputs["a"], "kept a");
    EXPECT_EQ(inputs["b"], "new b");
    EXPECT_EQ(inputs.contains("c"), !removal);
    EXPECT_EQ(inputs["d"], "early d");
  }
}

TEST_F(DCStorageUtilTest, TwoEnginesWritingDifferentCardsBothSurvive) {
  openBox();
  // A second engine has opened the same box (its own memory copy).
  DCBox other(cacheDir);
  other.open();
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-a", "tf", "from a", true);
  other.write("card-b", DCInputContentTuple{"card-b", {{"tf", "from b"}}, 1}.toJsonString());
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-a", "tf2", "more a", true);
  const auto box = boxFile();
  ASSERT_TRUE(box.contains("card-a"));
  ASSERT_TRUE(box.contains("card-b"));
  EXPECT_EQ(json::parse(box["card-b"].get<std::string>())["inputContents"]["tf"], "from b");
  EXPECT_EQ(json::parse(box["card-a"].get<std::string>())["inputContents"].size(), 2u);
  EXPECT_EQ(boxFile("DCStorageUtil.bak"), box);
}

TEST_F(DCStorageUtilTest, TornFileIsRestoredFromTheBackup) {
  openBox();
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "tf", "kept", true);
  {
    QFile torn(QString::fromStdString(cacheDir + "/DCStorageUtil.gs"));
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly | QIODevice::Truncate));
    torn.write("{\"card-1\":\"{\\\"cardId");
  }
  restart();
  openBox();
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "tf", true), "kept");
  EXPECT_TRUE(boxFile().contains("card-1"));  // written back
  // Both files unusable: the box starts empty.
  for (const char* name : {"/DCStorageUtil.gs", "/DCStorageUtil.bak"}) {
    QFile f(QString::fromStdString(cacheDir + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[1,2");
  }
  restart();
  openBox();
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "tf", true), std::nullopt);
  EXPECT_EQ(boxFile(), json::object());
}

// However many drafts the box holds, they are read back: a box of more than
// 16 MiB is neither dropped nor written over with its copy.
TEST_F(DCStorageUtilTest, ALargeBoxIsReadBackWhole) {
  openBox();
  const std::string big(17 * 1024 * 1024, 'x');
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("card-1", "tf", big, true);
  restart();
  openBox();
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "tf", true), big);
  EXPECT_EQ(json::parse(boxFile()["card-1"].get<std::string>())["inputContents"]["tf"], big);
}

// A stored entry that is no record fails the draft query; an empty record is none.
TEST_F(DCStorageUtilTest, AStoredDraftThatIsNoRecordFailsTheQuery) {
  for (const char* entry : {"not json", "[1]", "{}"}) {
    SCOPED_TRACE(entry);
    restart();
    {
      QDir().mkpath(QString::fromStdString(cacheDir));
      QFile file(QString::fromStdString(cacheDir + "/DCStorageUtil.gs"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(json{{"card-1", entry}}.dump().c_str());
    }
    openBox();
    if (std::string(entry) == "{}") {
      EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "tf", true),
                std::nullopt);
    } else {
      EXPECT_ANY_THROW(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "tf", true));
    }
  }
}

TEST_F(DCStorageUtilTest, OldBoxFilesMoveOutOfTheDocumentsFolderOnce) {
  const std::string docs = DCStorageUtil::documentsDirectory()();
  QDir().mkpath(QString::fromStdString(docs));
  const std::string record = DCInputContentTuple{"old", {{"tf", "legacy"}}, 5}.toJsonString();
  for (const char* name : {"/DCStorageUtil.gs", "/DCStorageUtil.bak"}) {
    QFile f(QString::fromStdString(docs + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json{{"old", record}}.dump().c_str());
  }
  openBox();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(docs + "/DCStorageUtil.gs")));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(docs + "/DCStorageUtil.bak")));
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("old", "tf", true), "legacy");
  restart();
  openBox();
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("old", "tf", true), "legacy");
}

// Without a folder from the host the old files are still looked for: the
// move to no folder fails, they stay where they are, and the box stays closed.
TEST_F(DCStorageUtilTest, NoCachePathLeavesTheBoxClosed) {
  const std::string docs = DCStorageUtil::documentsDirectory()();
  QDir().mkpath(QString::fromStdString(docs));
  {
    QFile f(QString::fromStdString(docs + "/DCStorageUtil.gs"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
  }
  host.answerHostEvent("dc_action", Value());
  auto done = engine::toFuture(DCStorageUtil::instance().init(logic));
  clock.flush();
  done.get();
  EXPECT_FALSE(DCStorageUtil::instance().isOpen());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(docs + "/DCStorageUtil.gs")));
  std::vector<std::string> lines;
  for (const auto& m : host.sentMessages("log_event")) {
    const std::string line = json::parse(*m.params).value("msg", "");
    if (line.rfind("[DCStorageUtil]", 0) == 0) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines.back());
  EXPECT_EQ(lines[0], "[DCStorageUtil]--DCStorageUtil.gs existsSync document: " + docs +
                          " newFilePath: ");
  EXPECT_EQ(lines[1].rfind("[DCStorageUtil]--DCStorageUtil::move error ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("[DCStorageUtil]--DCStorageUtil::init ", 0), 0u) << lines[2];
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("c", "tf", "x", true);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("c", "tf", true), "x");
}

// A host that refuses to name the folder ends the opening as a missing
// folder does: logged, the box closed, drafts kept in memory.
TEST_F(DCStorageUtilTest, ARefusedCachePathLeavesTheBoxClosed) {
  host.failHostEvent("dc_action", "E_FAIL", "no folder");
  auto done = engine::toFuture(DCStorageUtil::instance().init(logic));
  clock.flush();
  ASSERT_TRUE(done.isCompleted());
  EXPECT_NO_THROW(done.get());
  EXPECT_FALSE(DCStorageUtil::instance().isOpen());
  EXPECT_TRUE(uncaught.empty());
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("c", "tf", "x", true);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("c", "tf", true), "x");
}

// The box is asked for again by the next element's loading step: a host that
// names no folder at first does not keep the drafts out of the box for good.
TEST_F(DCStorageUtilTest, TheNextInitAfterAMissingCachePathOpensTheBox) {
  int asked = 0;
  host.answerHostEvent("dc_action", [&](const Front2NAMessage&) {
    ++asked;
    return asked == 1 ? Value() : Value(std::string(json{{"path", cacheDir}}.dump()));
  });
  for (int i = 0; i < 3; ++i) {
    auto done = engine::toFuture(DCStorageUtil::instance().init(logic));
    clock.flush();
    done.get();
    EXPECT_EQ(DCStorageUtil::instance().isOpen(), i > 0) << i;
  }
  EXPECT_EQ(asked, 2) << "an open box is not asked for again";
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("c", "tf", "x", true);
  restart();
  openBox();
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("c", "tf", true), "x");
}

}  // namespace
