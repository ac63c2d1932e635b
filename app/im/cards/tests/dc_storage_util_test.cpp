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
    host.answerHostEvent("dc_action", [this](const Front2NAMessage& m) {
      if (json::parse(*m.params)["action"] == "get_file_cache_path") {
        return Value(json{{"path", cacheDir}}.dump());
      }
      return Value();
    });
  }
  void openBox() {
    auto done = engine::toFuture(DCStorageUtil::instance().init(logic));
    clock.flush();
    done.get();
    ASSERT_TRUE(DCStorageUtil::instance().isOpen());
  }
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

TEST_F(DCStorageUtilTest, NoCachePathLeavesTheBoxClosed) {
  host.answerHostEvent("dc_action", Value());
  auto done = engine::toFuture(DCStorageUtil::instance().init(logic));
  clock.flush();
  done.get();
  EXPECT_FALSE(DCStorageUtil::instance().isOpen());
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft("c", "tf", "x", true);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("c", "tf", true), "x");
}

}  // namespace
