/*
 * Checks how a log folder becomes an archive and reaches the host: zipping, signing, the upload
 * message and the clean-up afterwards. The fixture fills a temporary folder and sets a token in
 * the shared ClientSettings, which it restores at the end. In the upload tests the host's handler
 * sees the message while the archive still exists. The tests then check the result, the recorded
 * message and the last log line.
 */
#include "app/services/qe_log_util.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <map>

#include "app/services/archive_file_manager.h"
#include "app/services/client_settings.h"
#include "app/services/tests/http_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

struct Entry {
  std::string data;
  uint16_t method;
};

// Reads an archive back: entry name to contents and compression method.
std::map<std::string, Entry> readZip(const std::string& path) {
  std::map<std::string, Entry> out;
  int error = 0;
  // ZIP_CHECKCONS adds libzip's consistency checks, so a damaged archive is refused here. A
  // failure is recorded and an empty map returned, which the callers' own checks then meet.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    ADD_FAILURE() << "cannot open " << path << " error " << error;
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    EXPECT_EQ(zip_fread(file, data.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(file);
    // The raw flag gives the name's bytes as stored, unconverted, so a non-ASCII name is compared
    // exactly. The name belongs to the archive and is copied into the map before zip_close.
    out[zip_get_name(archive, i, ZIP_FL_ENC_RAW)] = {data, st.comp_method};
  }
  zip_close(archive);
  return out;
}

void write(const QDir& dir, const std::string& name, const std::string& data) {
  // The temporary stream is closed at the end of the statement, so the file is complete on return.
  std::ofstream(dir.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary) << data;
}

class QELogUtilTest : public HttpServicesTest {
 protected:
  QELogUtilTest() {
    // Copied before the token is set, so that the destructor puts back the value from before the
    // test.
    saved = ClientSettings::instance();
    ClientSettings::instance().logUploadToken = "abcdefghij_klmnopqrs";
    folder = QDir(dir.path());
    write(folder, "a.txt", "alpha");
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    write(folder, "录音.log", std::string("b\0c", 3));
    folder.mkdir(QStringLiteral("sub"));
    write(QDir(folder.filePath(QStringLiteral("sub"))), "skipped.txt", "no");
  }
  ~QELogUtilTest() override { ClientSettings::instance() = saved; }

  ClientSettings saved;
  QTemporaryDir dir;
  QDir folder;
};

TEST(QELogUtilSignatureTest, MatchesFixedVectors) {
  struct Case {
    std::string token, nonce;
    int64_t timestamp;
    std::string signature;
  };
  // These vectors pin the signature down. The upload tests compare it with QELogUtil::signature
  // itself and would not notice a change in how it is made.
  const Case cases[] = {
      {"abcdefghij_klmnopqrs", "0123456789abcdef", 1767225600,
       "160eb73563b3e8885a6df397851225ed9373c5ed"},
      {"Zk_token_for_logsXYZ", "zzzzAAAA11119999", 1767225600,
       "32979d8db2edb4dbe2621a07d7dcb19d6ffc79b8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QELogUtil::signature(c.token, c.nonce, c.timestamp), c.signature);
  }
  const std::string nonce = QELogUtil::makeNonce();
  EXPECT_EQ(nonce.size(), 16u);
  EXPECT_EQ(nonce.find_first_not_of(
                "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            std::string::npos);
}

TEST_F(QELogUtilTest, ZipsTopLevelFilesStored) {
  // The archive is written into the very folder being zipped and must not take itself in. With the
  // subfolder skipped too, two entries remain.
  const std::string zip = dir.filePath(QStringLiteral("out.zip")).toStdString();
  ASSERT_TRUE(ArchiveFileManager::zipFileNow(zip, folder.path().toStdString()));
  const auto entries = readZip(zip);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("a.txt").data, "alpha");
  EXPECT_EQ(entries.at("录音.log").data, std::string("b\0c", 3));
  for (const auto& [name, e] : entries) EXPECT_EQ(e.method, ZIP_CM_STORE) << name;

  QTemporaryDir empty;
  const std::string emptyZip = dir.filePath(QStringLiteral("empty.zip")).toStdString();
  // A folder without files still has to give an archive that opens, as readZip records a failure
  // for a missing one. A missing folder gives false.
  EXPECT_TRUE(ArchiveFileManager::zipFileNow(emptyZip, empty.path().toStdString()));
  EXPECT_TRUE(readZip(emptyZip).empty());
  EXPECT_FALSE(ArchiveFileManager::zipFileNow(emptyZip, "/no/such/folder"));

  // Gives the names of files as well as folders, one level deep. They are sorted so that the check
  // does not depend on the order of the listing.
  auto names = ArchiveFileManager::listAllSubDirectories(folder.path().toStdString());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "empty.zip", "out.zip", "sub", "录音.log"}));
  EXPECT_TRUE(ArchiveFileManager::listAllSubDirectories("/no/such/folder").empty());
  // The folder still holds a file, so the removal has to be recursive. A path that does not exist
  // counts as deleted.
  EXPECT_TRUE(ArchiveFileManager::deleteFilePath(folder.filePath(QStringLiteral("sub")).toStdString()));
  EXPECT_FALSE(folder.exists(QStringLiteral("sub")));
  EXPECT_TRUE(ArchiveFileManager::deleteFilePath("/no/such/folder"));
}

TEST_F(QELogUtilTest, UploadsASignedArchiveThroughTheHostAndRemovesIt) {
  struct Case {
    Value answer;
    bool result;
  };
  // Only a boolean true is success. An answer of another type gives false, not an error thrown to
  // the caller.
  const Case cases[] = {{Value(true), true}, {Value(false), false}, {Value("ok"), false}};
  for (const auto& c : cases) {
    host.clearSent();
    std::map<std::string, Entry> uploaded;
    Json sent;
    host.answerHostEvent("upload_zip_files_voip", [&](const Front2NAMessage& m) {
      sent = Json::parse(*m.params);
      // Read inside the handler, as the archive is deleted once the host has answered.
      uploaded = readZip(sent.at("zipFilePath").get<std::string>());
      return c.answer;
    });
    auto result = start(QELogUtil().uploadVoIPRecordFiles(42, "42_9001_1767225600000", "mac",
                                                          folder.path().toStdString()));
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(result.get(), c.result);
    ASSERT_EQ(host.sentMessages("upload_zip_files_voip").size(), 1u);
    EXPECT_EQ(host.sentMessages("upload_zip_files_voip")[0].msgType, "front_msg_type_custom");
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"nonce", "version", "logname", "uid", "signature",
                                              "timestamp", "file_ext", "trace_id", "plat", "type",
                                              "zipFilePath"}));
    // The middle part of 42_9001_1767225600000 names both the log and the archive.
    EXPECT_EQ(sent["logname"], "9001");
    EXPECT_EQ(sent["uid"], 42);
    EXPECT_EQ(sent["timestamp"], clock.now() / 1000);
    EXPECT_EQ(sent["type"], "voip_feedback");
    // In an upload folder of its own, which goes with the archive.
    const QFileInfo zip(QString::fromStdString(sent["zipFilePath"].get<std::string>()));
    EXPECT_EQ(zip.fileName(), "9001.zip");
    EXPECT_TRUE(zip.dir().dirName().startsWith("velacord-upload-")) << zip.filePath().toStdString();
    EXPECT_EQ(QFileInfo(zip.dir().absolutePath()).absolutePath(), QDir::tempPath());
    EXPECT_FALSE(zip.dir().exists());
    EXPECT_EQ(sent["signature"],
              QELogUtil::signature("abcdefghij_klmnopqrs", sent["nonce"], sent["timestamp"]));
    EXPECT_EQ(uploaded.size(), 2u);
    EXPECT_EQ(uploaded["a.txt"].data, "alpha");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(sent["zipFilePath"].get<std::string>())));
    const std::string last = logLines().back();
    EXPECT_EQ(last, c.result ? "[QELogUtil]--上传完成 ret:true deleted:true"
                             : "[QELogUtil]--上传完成 失败 ret:" +
                                   std::string(c.answer.is<bool>() ? "false" : "ok") +
                                   " deleted:true");
  }
}

TEST_F(QELogUtilTest, RefusesAConferenceIdThatIsNoPlainName) {
  // The middle part becomes a file name, so it must be there and be plain. These have none, an
  // empty one, the parent folder and one with a separator, and nothing is sent for them.
  for (const std::string traceId : {"42", "42__1", "42_.._1", "42_a/b_1"}) {
    auto result =
        start(QELogUtil().uploadVoIPRecordFiles(42, traceId, "mac", folder.path().toStdString()));
    ASSERT_TRUE(settle(result));
    EXPECT_FALSE(result.get()) << traceId;
    EXPECT_TRUE(host.sentMessages("upload_zip_files_voip").empty());
  }
}

// The token is the client's setting, whatever it holds: without one the
// upload is signed with the empty token and the host's answer decides.
TEST_F(QELogUtilTest, AnEmptyTokenSettingSignsWithTheEmptyToken) {
  ClientSettings::instance().logUploadToken.clear();
  Json sent;
  host.answerHostEvent("upload_zip_files_voip", [&](const Front2NAMessage& m) {
    sent = Json::parse(*m.params);
    return Value(false);
  });
  auto result = start(QELogUtil().uploadVoIPRecordFiles(42, "42_9001_1767225600000", "mac",
                                                        folder.path().toStdString()));
  ASSERT_TRUE(settle(result));
  EXPECT_FALSE(result.get());
  // The message went out, so the false result is the host's answer and not a refusal beforehand.
  ASSERT_EQ(host.sentMessages("upload_zip_files_voip").size(), 1u);
  EXPECT_EQ(sent["signature"], QELogUtil::signature("", sent["nonce"], sent["timestamp"]));
  EXPECT_EQ(logLines().back(), "[QELogUtil]--上传完成 失败 ret:false deleted:true");
}

}  // namespace
