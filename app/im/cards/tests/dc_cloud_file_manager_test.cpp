/*
 * Exercises the cloud file transfers of cards against a local HTTP server: upload, download,
 * preview address, host choice and the name and type tables. The fixture scripts the host's
 * answers, points the production address at that server and replaces the current user. A test then
 * routes a path, starts a transfer, pumps the event loop until the callback arrives, and checks
 * the outcome, the requests received and the files on disk. Addresses and user source are shared
 * by the whole process, so the fixture puts them back. Time limits are tested by moving a scripted
 * clock, so handlers and timers need the loop to be pumped after each move.
 */
#include "app/im/cards/dc_cloud_file_manager.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/services/http.h"
#include "app/services/tests/http_fixture.h"
#include "platform/service/card_file_store.h"

namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// What one transfer's callback delivered. The flag is needed because a default result with no
// error would otherwise look the same as a callback that has not come yet.
struct Outcome {
  bool called = false;
  DCFileTransferResult result;
  std::optional<std::string> error;
};

// Saves the shared addresses and user source before replacing them, so tests can change hosts()
// freely in mid-test and rely on the destructor to restore it.
class DCCloudFileManagerTest : public HttpServicesTest {
 protected:
  DCCloudFileManagerTest() {
    // This environment selects the production address, which is set to the test server below. A
    // test that needs another environment answers the same event again.
    host.answerHostEvent("event_get_dynamic_config_env", Value(std::string("online")));
    // The host supplies the headers for store requests. The cookie is the mark by which tests tell
    // whether those headers went out with a request.
    host.answerHostEvent("event_get_http_head",
                         Value(channels::EncodableMap{{Value("Cookie"), Value("sid=7")}}));
    // Must come before the two assignments below, as hosts() hands out the shared object itself
    // and the old values would be lost.
    saved = DCCloudFileManager::hosts();
    DCCloudFileManager::hosts().production = server.baseUrl();
    // Nothing of the test listens here, so a transfer that picked the pre-release address by
    // mistake would fail instead of reaching the test server.
    DCCloudFileManager::hosts().preRelease = "http://127.0.0.1:1";
    savedUser = cardCurrentUser();
    // The id set here is the value expected as userId in the upload form and in the download and
    // preview queries.
    cardCurrentUser() = [] {
      CardUser u;
      u.staffUserId = "li.lei";
      return u;
    };
  }
  ~DCCloudFileManagerTest() override {
    DCCloudFileManager::hosts() = saved;
    cardCurrentUser() = savedUser;
  }

  // Names lie in a temporary directory of each test's own, so files such as report(0).pdf left by
  // one test cannot change the free name found in another.
  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  // Returns the path so that it can be passed straight to a transfer. The stream is a temporary,
  // closed at the end of its statement, so the content is on disk before the path is handed out.
  // The default content has 4 bytes, the size the uploads of it declare.
  std::string write(const std::string& name, const std::string& content = "data") const {
    std::ofstream(path(name)) << content;
    return path(name);
  }
  // A file that cannot be opened reads as an empty string, so comparing the content also catches a
  // missing file.
  static std::string read(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The returned callback refers to the outcome and does not own it, so the outcome must live
  // until the transfer has settled. A second call is reported as a test failure, since a transfer
  // has to answer exactly once.
  DCFileTransferCallback into(Outcome& outcome) {
    return [&outcome](const DCFileTransferResult& r, const std::optional<std::string>& e) {
      EXPECT_FALSE(outcome.called) << "a second callback";
      outcome.called = true;
      outcome.result = r;
      outcome.error = e;
    };
  }
  // Gives false when the callback has not come before until() gives up. Callers assert on it,
  // because the outcome holds nothing but defaults until then.
  bool settled(Outcome& outcome) {
    return until([&] { return outcome.called; });
  }

  QTemporaryDir dir;
  DCCloudFileManager::Hosts saved;
  std::function<CardUser()> savedUser;
};

// Covers the accepted upload from both sides: the result handed to the caller, and the multipart
// request as the server received it.
TEST_F(DCCloudFileManagerTest, UploadSendsTheFormAndReadsTheFileId) {
  server.route("/workflow/api/card/file/client/upload",
               [](auto ex) { ex->respondJson(200, R"({"code":200,"data":{"fileId":"F-1"}})"); });
  const std::string file = write("report.pdf", "PDFDATA");
  Outcome outcome;
  start(DCCloudFileManager::dcUploadCloudFile("report.pdf", 7, "PDF", "tok", "file://" + file,
                                              into(outcome)));
  ASSERT_TRUE(settled(outcome));
  // Comparing the dumped text of ordered JSON fixes the order of the keys as well as their values.
  // The size 7 passed in is not echoed: fileSize stays 0, as does requestId.
  EXPECT_EQ(outcome.result.toJson().dump(), json({{"transferType", 0},
                                                  {"fileName", "report.pdf"},
                                                  {"requestId", 0},
                                                  {"fid", "F-1"},
                                                  {"status", 5},
                                                  {"fileSize", 0},
                                                  {"localFilePath", file}})
                                                .dump());
  EXPECT_FALSE(outcome.error);
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Cookie").value_or(""), "sid=7");
  EXPECT_NE(request.header("Content-Type").value_or("").find("multipart/form-data"),
            std::string::npos);
  // The fields in their order, the file under its own name.
  std::vector<size_t> at;
  // Collects where each field first appears in the body. The order check alone is not enough,
  // because npos is the largest offset and a missing last field would still count as sorted; hence
  // the separate check of each position.
  for (const char* field : {"name=\"file\"; filename=\"report.pdf\"", "name=\"interactivityToken\"",
                            "name=\"name\"", "name=\"size\"", "name=\"type\"", "name=\"userId\""}) {
    at.push_back(request.body.find(field));
    EXPECT_NE(at.back(), std::string::npos) << field;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_NE(request.body.find("PDFDATA"), std::string::npos);
  EXPECT_NE(request.body.find("li.lei"), std::string::npos);
}

// Separates two kinds of failure. A refusal by the store comes without an error and keeps the file
// name; a failed request comes with an error and a result whose name is empty. Both report the
// failed status and no file id.
TEST_F(DCCloudFileManagerTest, UploadFailuresReportFailed) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    // Without a value the callback must carry no error at all.
    std::optional<std::string> error;  // the reported error; "*" for any
    // Placed last with a default so that rows may leave it out; just the final row sets it, to
    // send a fitting body under the wrong type.
    const char* contentType = "application/json";
  };
  // The code has to be the number 200: the text "200" is a refusal even with a file id beside it.
  // The HTTP status has to be 200 too: a 201 fails with the error "201" although its body says
  // 200.
  const Case cases[] = {
      {"refused by code", 200, R"({"code":500})", std::nullopt},
      {"a code that is the text 200", 200, R"({"code":"200","data":{"fileId":"F"}})",
       std::nullopt},
      {"other success status", 201, R"({"code":200})", "201"},
      {"error status", 500, "no", "*"},
      // Answers that do not fit are failures of the request.
      {"no file id", 200, R"({"code":200,"data":{}})", "*"},
      {"no data", 200, R"({"code":200})", "*"},
      {"a file id that is no text", 200, R"({"code":200,"data":{"fileId":7}})", "*"},
      {"a body that is no JSON", 200, R"({"code":200,"data":{"fileId":"F"}})", "*", "text/plain"},
  };
  const std::string file = write("a.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Routing the same path again replaces the answer of the previous row. The row is captured by
    // value, so the handler does not depend on the loop variable.
    server.route("/workflow/api/card/file/client/upload", [c](auto ex) {
      ex->respond(c.status, c.body, {{"Content-Type", c.contentType}});
    });
    Outcome outcome;
    start(DCCloudFileManager::dcUploadCloudFile("a.txt", 4, "TXT", "t", file, into(outcome)));
    ASSERT_TRUE(settled(outcome));
    EXPECT_EQ(outcome.result.status, DCFileTransferStatus::failed);
    EXPECT_EQ(outcome.result.fid, "");
    // Refusals are recognised by the absent error, and their result still names the file.
    if (!c.error) {
      EXPECT_FALSE(outcome.error);
      EXPECT_EQ(outcome.result.fileName, "a.txt");
    } else {
      ASSERT_TRUE(outcome.error);
      if (*c.error != "*") EXPECT_EQ(*outcome.error, *c.error);
      EXPECT_EQ(outcome.result.fileName, "");
    }
  }
  // A missing file, or a size of 0, never reaches the service.
  server.clearRequests();
  // The first pair has a good size but no file, the second a file but size 0. Both are expected to
  // give the same error text, and the requests were cleared above so that the final check counts
  // just these two.
  for (const auto& [local, size] :
       std::vector<std::pair<std::string, int64_t>>{{path("missing.txt"), 4}, {file, 0}}) {
    Outcome outcome;
    start(DCCloudFileManager::dcUploadCloudFile("x", size, "TXT", "t", local, into(outcome)));
    ASSERT_TRUE(settled(outcome));
    EXPECT_EQ(outcome.error, "file not exist");
    EXPECT_EQ(outcome.result.status, DCFileTransferStatus::failed);
  }
  EXPECT_TRUE(server.requests().empty());
}

// Sending the file has 60 s; once it is sent, the store's answer is waited
// for as long as it takes.
TEST_F(DCCloudFileManagerTest, UploadHasSixtySecondsToSendAndWaitsForTheAnswer) {
  // The file has to be too large for the connection's buffers to swallow; otherwise sending would
  // finish against a server that does not read, and the send limit could not be seen.
  const std::string big = path("big.bin");
  StalledUploadServer::writeLargeFile(big);
  StalledUploadServer stalled;
  DCCloudFileManager::hosts().production = stalled.url("");
  Outcome stuck;
  start(DCCloudFileManager::dcUploadCloudFile("big.bin", 32 << 20, "OTHER", "t", big,
                                              into(stuck)));
  // Real time for the upload to fill the buffers.
  until([] { return false; }, 300);
  // Stops one millisecond short of the limit, where the upload must still be pending; the single
  // step further on must end it. Together they pin the limit exactly. Draining first gives a timer
  // that fired too early the chance to show itself.
  clock.advance(DCCloudFileManager::kUploadSendTimeoutMs - 1);
  engine::testing::drainEvents();
  EXPECT_FALSE(stuck.called);
  clock.advance(1);
  ASSERT_TRUE(settled(stuck));
  EXPECT_EQ(stuck.result.status, DCFileTransferStatus::failed);
  ASSERT_TRUE(stuck.error);

  // The second half goes back to the server that reads requests, with a new outcome, because the
  // first one already holds its answer.
  DCCloudFileManager::hosts().production = server.baseUrl();
  // Keeping the exchange leaves the request unanswered. By the time the handler has it, the
  // request has arrived, so only the wait for the answer remains.
  std::shared_ptr<service::HttpExchange> held;
  server.route("/workflow/api/card/file/client/upload", [&](auto ex) { held = ex; });
  Outcome slow;
  start(DCCloudFileManager::dcUploadCloudFile("a.txt", 4, "TXT", "t", write("a.txt"), into(slow)));
  ASSERT_TRUE(until([&] { return held != nullptr; }));
  // Ten minutes is ten times the 60 s allowed for sending, so a limit still running after the file
  // was sent would show up here.
  clock.advance(10 * 60 * 1000);
  engine::testing::drainEvents();
  EXPECT_FALSE(slow.called);
  held->respondJson(200, R"({"code":200,"data":{"fileId":"F-9"}})");
  ASSERT_TRUE(settled(slow));
  EXPECT_EQ(slow.result.status, DCFileTransferStatus::done);
  EXPECT_EQ(slow.result.fid, "F-9");
}

// Checks the name chosen for a download, the query sent and the log, then an answer that is an
// error object although its HTTP status is 200.
TEST_F(DCCloudFileManagerTest, DownloadWritesAFreeNameAndDropsErrorObjects) {
  server.route("/workflow/api/card/file/client/download", [](auto ex) {
    // The cookie set by this answer is looked for in the log lines below, where it must not
    // appear.
    ex->respond(200, "FILEBYTES",
                {{"Content-Type", "application/octet-stream"}, {"Set-Cookie", "sid=s3cr3t-sid"}});
  });
  write("report.pdf", "old");
  // With report.pdf and report(0).pdf both taken, the first free candidate is report(1).pdf.
  write("report(0).pdf", "old");
  Outcome outcome;
  // No cancel token is passed. The id and token contain a space, an ampersand and a slash, which
  // would break the query if they were sent as they are.
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F 1&2", path("report.pdf"), "t/k",
                                                into(outcome)));
  ASSERT_TRUE(settled(outcome));
  EXPECT_EQ(outcome.result.status, DCFileTransferStatus::done);
  EXPECT_EQ(outcome.result.localFilePath, path("report(1).pdf"));
  EXPECT_EQ(outcome.result.fid, "F 1&2");
  EXPECT_EQ(read(path("report(1).pdf")), "FILEBYTES");
  // The file that already had the wanted name must keep its content.
  EXPECT_EQ(read(path("report.pdf")), "old");
  EXPECT_FALSE(fs::exists(path("report(1).pdf.part")));
  for (const std::string& line : logLines()) {
    EXPECT_EQ(line.find("s3cr3t-sid"), std::string::npos) << line;
  }
  ASSERT_EQ(server.requests().size(), 1u);
  // The slash becomes %2F, the space %20 rather than a plus, and the ampersand %26, so the id "F
  // 1&2" stays one parameter.
  EXPECT_EQ(server.requests()[0].query, "interactivityToken=t%2Fk&fileId=F%201%262&userId=li.lei");
  EXPECT_EQ(server.requests()[0].header("Cookie").value_or(""), "sid=7");

  server.route("/workflow/api/card/file/client/download", [](auto ex) {
    // A JSON content type marks the answer as an error object instead of file bytes. The charset
    // suffix is there because the type has to be recognised with parameters behind it.
    ex->respond(200, R"({"code":403})", {{"Content-Type", "application/json; charset=utf-8"}});
  });
  Outcome refused;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("new.pdf"), "t", into(refused)));
  ASSERT_TRUE(settled(refused));
  EXPECT_EQ(refused.result.status, DCFileTransferStatus::failed);
  EXPECT_FALSE(fs::exists(path("new.pdf")));
}

// Three redirect cases: within the store, to another origin, and without end. The difference
// between the first two is whether the host's headers travel along.
TEST_F(DCCloudFileManagerTest, ADownloadFollowsTheStoresRedirectsWithItsHeadersOnlyAtTheStore) {
  server.route("/workflow/api/card/file/client/download", [this](auto ex) {
    ex->respond(302, "moved", {{"Location", server.baseUrl() + "/store/blob/F"}});
  });
  server.route("/store/blob/F", [](auto ex) {
    ex->respond(200, "BLOB", {{"Content-Type", "application/octet-stream"}});
  });
  Outcome moved;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("moved.pdf"), "t", into(moved)));
  ASSERT_TRUE(settled(moved));
  EXPECT_EQ(moved.result.status, DCFileTransferStatus::done);
  EXPECT_EQ(read(path("moved.pdf")), "BLOB");
  // One request for the download address and one for the blob. The second stays on the store's
  // origin and therefore still carries the cookie.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].header("Cookie").value_or(""), "sid=7");

  // Another origin gets the file asked for, without the host's headers for the store.
  service::LoopbackHttpServer elsewhere;
  // This server has a port of its own, which is enough to make it a different origin although both
  // run locally.
  ASSERT_TRUE(elsewhere.listen());
  elsewhere.route("/blob", [](auto ex) {
    ex->respond(200, "FAR", {{"Content-Type", "application/octet-stream"}});
  });
  server.route("/workflow/api/card/file/client/download", [&elsewhere](auto ex) {
    ex->respond(302, "moved", {{"Location", elsewhere.baseUrl() + "/blob"}});
  });
  Outcome away;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("away.pdf"), "t", into(away)));
  ASSERT_TRUE(settled(away));
  EXPECT_EQ(away.result.status, DCFileTransferStatus::done);
  EXPECT_EQ(read(path("away.pdf")), "FAR");
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  // The header must be absent altogether, not merely empty.
  EXPECT_FALSE(elsewhere.requests()[0].header("Cookie"));

  // Redirects without end fail the download after the fifth, leaving no file.
  server.clearRequests();
  // The address redirects to itself, so only the limit on redirects can end the download.
  server.route("/workflow/api/card/file/client/download", [this](auto ex) {
    ex->respond(302, "again", {{"Location", server.baseUrl() + "/workflow/api/card/file/client/download"}});
  });
  Outcome loop;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("loop.pdf"), "t", into(loop)));
  ASSERT_TRUE(settled(loop));
  EXPECT_EQ(loop.result.status, DCFileTransferStatus::failed);
  EXPECT_TRUE(loop.error);
  // Six is the first request plus five redirects followed; the sixth answer asks for one more, and
  // the download gives up.
  EXPECT_EQ(server.requests().size(), 6u);
  EXPECT_FALSE(fs::exists(path("loop.pdf")));
}

// A cancelled download is reported as paused, which sets it apart from the failed status of a 404,
// though an error comes with it as well.
TEST_F(DCCloudFileManagerTest, CancelledDownloadIsPausedAndLeavesNoPart) {
  std::shared_ptr<service::HttpExchange> held;
  server.route("/workflow/api/card/file/client/download", [&](auto ex) {
    // The body is begun and one piece written but not ended, so the transfer is still running when
    // it is cancelled. The exchange is stored last, so once it is set the piece has been written.
    ex->begin(200, {{"Content-Type", "application/octet-stream"}});
    ex->writePiece("first part");
    held = ex;
  });
  auto cancel = std::make_shared<DCCancelToken>();
  Outcome outcome;
  start(DCCloudFileManager::dcDownloadCloudFile(cancel, "F", path("big.bin"), "t", into(outcome)));
  // Waiting for the part file as well as the exchange makes sure the client is already writing to
  // disk, so the cancel has something to clean up.
  ASSERT_TRUE(until([&] { return held && fs::exists(path("big.bin.part")); }));
  EXPECT_FALSE(fs::exists(path("big.bin"))) << "a part of the body already has the final name";
  cancel->cancel();
  ASSERT_TRUE(settled(outcome));
  EXPECT_EQ(outcome.result.status, DCFileTransferStatus::paused);
  EXPECT_TRUE(outcome.error);
  EXPECT_FALSE(fs::exists(path("big.bin")));
  EXPECT_FALSE(fs::exists(path("big.bin.part")));

  // The same call without a token and with an error status must give failed, not paused.
  server.route("/workflow/api/card/file/client/download",
               [](auto ex) { ex->respond(404, "gone"); });
  Outcome missing;
  start(
      DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("gone.bin"), "t", into(missing)));
  ASSERT_TRUE(settled(missing));
  EXPECT_EQ(missing.result.status, DCFileTransferStatus::failed);
}

// The interactivity token rides in the download's query; a failed download's text, which
// names the address, reaches the log and the caller without it.
TEST_F(DCCloudFileManagerTest, AFailedDownloadKeepsTheTokenOutOfTheLog) {
  // Several error statuses are tried, as each must yield a text with the token masked.
  const int statuses[] = {404, 500, 403};
  for (int status : statuses) {
    SCOPED_TRACE(status);
    server.route("/workflow/api/card/file/client/download",
                 [status](auto ex) { ex->respond(status, "no"); });
    Outcome outcome;
    start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F9", path("f.bin"), "card-tok-s3cr3t",
                                                  into(outcome)));
    ASSERT_TRUE(settled(outcome));
    EXPECT_EQ(outcome.result.status, DCFileTransferStatus::failed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->find("card-tok-s3cr3t"), std::string::npos) << *outcome.error;
    // The parameter has to be there with its value masked. This shows the text still names the
    // address, so the check above does not pass merely because the address was dropped.
    EXPECT_NE(outcome.error->find("interactivityToken=***"), std::string::npos) << *outcome.error;
    ASSERT_FALSE(server.requests().empty());
    // Masking concerns the text alone: the store must still receive the real token. The last
    // request is taken because requests add up over the rounds.
    EXPECT_EQ(server.requests().back().queryValue("interactivityToken"), "card-tok-s3cr3t");
    bool logged = false;
    // Every line is checked for the token, while the flag looks for the "download failed" text
    // (下载失败). Without the flag an empty log would pass.
    for (const std::string& line : logLines()) {
      EXPECT_EQ(line.find("card-tok-s3cr3t"), std::string::npos) << line;
      logged |= line.find("下载失败") != std::string::npos;
    }
    EXPECT_TRUE(logged) << "the failure was not logged";
  }
}

// A body cut off leaves neither the final name nor its part; one left by a
// crash is replaced, never taken for the file.
TEST_F(DCCloudFileManagerTest, ACutDownloadLeavesNothingThatLooksWhole) {
  // The leftover part exists before the download starts, so the final check covers both its
  // replacement and the removal of the new, incomplete one.
  write("cut.bin.part", "stale");
  server.route("/workflow/api/card/file/client/download", [](auto ex) {
    ex->begin(200, {{"Content-Type", "application/octet-stream"}});
    ex->writePiece("first part");
    // Ends the connection after some bytes of the body, so the client has data on disk but no
    // proper end.
    ex->abort();
  });
  Outcome cut;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("cut.bin"), "t", into(cut)));
  ASSERT_TRUE(settled(cut));
  EXPECT_EQ(cut.result.status, DCFileTransferStatus::failed);
  EXPECT_TRUE(cut.error);
  EXPECT_FALSE(fs::exists(path("cut.bin")));
  EXPECT_FALSE(fs::exists(path("cut.bin.part")));

  write("whole.bin.part", "stale");
  server.route("/workflow/api/card/file/client/download", [](auto ex) {
    ex->respond(200, "WHOLE", {{"Content-Type", "application/octet-stream"}});
  });
  Outcome whole;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("whole.bin"), "t", into(whole)));
  ASSERT_TRUE(settled(whole));
  EXPECT_EQ(whole.result.status, DCFileTransferStatus::done);
  // Had the download been appended to the leftover, the content would read staleWHOLE; the exact
  // text shows the part was started afresh.
  EXPECT_EQ(read(path("whole.bin")), "WHOLE");
  EXPECT_FALSE(fs::exists(path("whole.bin.part")));
}

// When the plain name and every numbered candidate are taken, the download has to fail before it
// asks the store anything.
TEST_F(DCCloudFileManagerTest, DownloadFailsRatherThanOverwriteWhenNoNameIsFree) {
  write("a.gz", "keep");
  // Takes a(0).gz up to the last number that is tried, kMaxNameTries - 1, so together with a.gz no
  // candidate remains.
  for (int i = 0; i < DCCloudFileManager::kMaxNameTries; ++i) {
    write("a(" + std::to_string(i) + ").gz", "keep");
  }
  // No free name is told by an empty optional, not by returning a name that is in use.
  EXPECT_FALSE(DCCloudFileManager::checkFilePath(path("a.gz")));
  Outcome outcome;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "F", path("a.gz"), "t", into(outcome)));
  ASSERT_TRUE(settled(outcome));
  EXPECT_EQ(outcome.result.status, DCFileTransferStatus::failed);
  EXPECT_TRUE(outcome.error);
  EXPECT_EQ(read(path("a.gz")), "keep");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DCCloudFileManagerTest, PreviewQueryIsEncodedAndTheAddressRead) {
  server.route("/workflow/api/card/file/client/preview", [](auto ex) {
    ex->respondJson(200, R"({"code":200,"data":"https://preview.example/x"})");
  });
  std::optional<std::string> url;
  bool called = false;
  start(DCCloudFileManager::dcPreviewUrlFetch("F1", "周报 a&b.pdf", 2048, "tok",
                                              [&](const std::optional<std::string>& u) {
                                                called = true;
                                                url = u;
                                              }));
  ASSERT_TRUE(until([&] { return called; }));
  EXPECT_EQ(url, "https://preview.example/x");
  ASSERT_EQ(server.requests().size(), 1u);
  // Each of the two Chinese characters becomes its three UTF-8 bytes, percent-encoded, followed by
  // %20 for the space and %26 for the ampersand. The size goes as plain digits.
  EXPECT_EQ(server.requests()[0].query,
            "interactivityToken=tok&fileId=F1&fileName=%E5%91%A8%E6%8A%A5%20a%26b.pdf"
            "&fileSize=2048&userId=li.lei");
  // A refusal or a failure gives nothing, as does an answer that does not fit.
  const std::pair<const char*, const char*> answers[] = {
      {R"({"code":500,"data":"x"})", "application/json"},
      {R"({"code":200})", "application/json"},
      {R"({"code":"200","data":"x"})", "application/json"},
      {R"({"code":200,"data":7})", "application/json"},
      {R"({"code":200,"data":"x"})", "text/plain"},
  };
  // An address is accepted just when the code is the number 200, the data is text and the content
  // type is JSON. Each row breaks one of these; the last has a fitting body under text/plain.
  for (const auto& answer : answers) {
    const char* body = answer.first;
    server.route("/workflow/api/card/file/client/preview", [answer](auto ex) {
      ex->respond(200, answer.first, {{"Content-Type", answer.second}});
    });
    called = false;
    // Starts from a value so that an empty result proves the callback delivered nothing, rather
    // than the variable having been empty all along.
    url = "unset";
    start(DCCloudFileManager::dcPreviewUrlFetch("F1", "n", 1, "t",
                                                [&](const std::optional<std::string>& u) {
                                                  called = true;
                                                  url = u;
                                                }));
    ASSERT_TRUE(until([&] { return called; }));
    EXPECT_FALSE(url) << body;
  }
}

// The preview address is waited for as long as the store takes.
TEST_F(DCCloudFileManagerTest, APreviewWaitsForASlowStore) {
  std::shared_ptr<service::HttpExchange> held;
  server.route("/workflow/api/card/file/client/preview", [&](auto ex) { held = ex; });
  std::optional<std::string> url;
  bool called = false;
  start(DCCloudFileManager::dcPreviewUrlFetch("F1", "a.pdf", 1, "t",
                                              [&](const std::optional<std::string>& u) {
                                                called = true;
                                                url = u;
                                              }));
  ASSERT_TRUE(until([&] { return held != nullptr; }));
  clock.advance(10 * 60 * 1000);
  // Lets any timer that came due run its handler before the callback flag is checked.
  engine::testing::drainEvents();
  EXPECT_FALSE(called);
  held->respondJson(200, R"({"code":200,"data":"https://preview.example/slow"})");
  ASSERT_TRUE(until([&] { return called; }));
  EXPECT_EQ(url, "https://preview.example/slow");
}

// Two environment names lead to the pre-release address; others, an unknown one like "x" included,
// fall back to production.
TEST_F(DCCloudFileManagerTest, PreReleaseEnvironmentsUseTheirHost) {
  // Each row: the host's configuration environment and the base address used.
  const std::vector<std::pair<std::string, bool>> envs = {
      {"rd-preonline", true}, {"dev", true}, {"online", false}, {"gray", false}, {"x", false}};
  for (const auto& [env, pre] : envs) {
    // The answer changes on each round, so the address must follow the host's current answer: one
    // remembered from "dev" would fail at "online".
    host.answerHostEvent("event_get_dynamic_config_env", Value(env));
    auto url = start(DCCloudFileManager::DCCloudUploadUrl());
    ASSERT_TRUE(settle(url));
    EXPECT_EQ(url.get(), (pre ? DCCloudFileManager::hosts().preRelease
                              : DCCloudFileManager::hosts().production) +
                             "/workflow/api/card/file/client/upload")
        << env;
  }
}

// Uploads, downloads and previews one file through a scripted store that keeps what it is given,
// so the id from the first step has to work in the following ones.
TEST_F(DCCloudFileManagerTest, RoundTripThroughTheScriptedStore) {
  service::CardFileStore store(server);
  // The length is given because the text contains a zero byte: 5 + 1 + 8 = 14 bytes. Without it
  // the string would end after "bytes", and the transfer would not be tested with binary data.
  const std::string file = write("周报.txt", std::string("bytes\0and more", 14));
  Outcome up;
  start(DCCloudFileManager::dcUploadCloudFile("周报.txt", 14, "TXT", "tok", file, into(up)));
  ASSERT_TRUE(settled(up));
  ASSERT_EQ(up.result.status, DCFileTransferStatus::done);
  ASSERT_FALSE(up.result.fid.empty());
  ASSERT_EQ(store.files().size(), 1u);
  EXPECT_EQ(store.files().begin()->second.name, "周报.txt");

  Outcome down;
  // The target is the path of the uploaded file itself, which still exists, so the download lands
  // beside it with (0) before the extension.
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, up.result.fid, path("周报.txt"), "tok",
                                                into(down)));
  ASSERT_TRUE(settled(down));
  EXPECT_EQ(down.result.status, DCFileTransferStatus::done);
  EXPECT_EQ(down.result.localFilePath, path("周报(0).txt"));
  EXPECT_EQ(read(down.result.localFilePath), std::string("bytes\0and more", 14));

  bool called = false;
  std::optional<std::string> preview;
  start(DCCloudFileManager::dcPreviewUrlFetch(up.result.fid, "周报.txt", 14, "tok",
                                              [&](const std::optional<std::string>& u) {
                                                called = true;
                                                preview = u;
                                              }));
  ASSERT_TRUE(until([&] { return called; }));
  EXPECT_TRUE(preview && preview->find(up.result.fid) != std::string::npos);

  // Unknown files and missing tokens come back as error objects.
  Outcome unknown;
  start(DCCloudFileManager::dcDownloadCloudFile(nullptr, "nope", path("x.bin"), "tok",
                                                into(unknown)));
  ASSERT_TRUE(settled(unknown));
  EXPECT_EQ(unknown.result.status, DCFileTransferStatus::failed);
  EXPECT_FALSE(fs::exists(path("x.bin")));
  Outcome noToken;
  // The file and size are good, so the empty token is what the store refuses.
  start(DCCloudFileManager::dcUploadCloudFile("a", 14, "TXT", "", file, into(noToken)));
  ASSERT_TRUE(settled(noToken));
  EXPECT_EQ(noToken.result.status, DCFileTransferStatus::failed);
}

// Needs no server or fixture, since these are table lookups and name checks on a local directory.
TEST(DCCloudFileTablesTest, TypesNamesAndTexts) {
  // Kinds such as video and image expand in place into their extensions, while entries like doc
  // pass through unchanged. So "image,pdf" becomes the seven image extensions followed by pdf.
  const std::vector<std::pair<std::string, std::string>> accepts = {
      {"video", "mp4,avi,webm"},
      {"doc,docx", "doc,docx"},
      {"", ""},
      {"image,pdf", "jpg,png,jpeg,gif,bmp,webp,svg,pdf"}};
  for (const auto& [accept, expanded] : accepts) {
    EXPECT_EQ(DCCloudFileManager::getAcceptType(accept), expanded) << accept;
  }
  EXPECT_EQ(DCCloudFileManager::getDCFileContentType("ZIP"), "application/octet-stream");
  EXPECT_EQ(DCCloudFileManager::getDCFileContentType("EXCEL"), "application/vnd.ms-excel");
  // Only the wildcard form leads back to a type here; the concrete image/png gives nothing.
  EXPECT_EQ(DCCloudFileManager::reverseFileType("image/*"), "IMAGE");
  EXPECT_FALSE(DCCloudFileManager::reverseFileType("image/png"));
  EXPECT_EQ(DCCloudFileManager::fileTypeOfExtension("jpe"), "IMAGE");
  // Extensions are compared as written, so capitals do not match the pdf entry and fall to OTHER.
  EXPECT_EQ(DCCloudFileManager::fileTypeOfExtension("PDF"), "OTHER");
  EXPECT_TRUE(DCCloudFileManager::isPreviewable("xltm"));
  EXPECT_FALSE(DCCloudFileManager::isPreviewable("txt"));

  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  std::ofstream(base + "/a.tar.gz") << "x";
  // The number goes between the text before the first dot and the last extension, so a.tar.gz
  // becomes a(0).gz. A free name comes back unchanged, and a name without a dot gets the number at
  // its end.
  EXPECT_EQ(DCCloudFileManager::checkFilePath(base + "/a.tar.gz"), base + "/a(0).gz");
  EXPECT_EQ(DCCloudFileManager::checkFilePath(base + "/free.txt"), base + "/free.txt");
  std::ofstream(base + "/noext") << "x";
  EXPECT_EQ(DCCloudFileManager::checkFilePath(base + "/noext"), base + "/noext(0)");

  // requestId and fileSize are left alone, so their default of 0 appears in the text. The enum
  // values are expected with their type name in front.
  DCFileTransferResult r;
  r.transferType = DCFileTransferType::download;
  r.fileName = "n";
  r.fid = "f";
  r.status = DCFileTransferStatus::done;
  r.localFilePath = "/p";
  EXPECT_EQ(r.toString(),
            "DCFileTransferResult{transferType: DCFileTransferType.download, fileName: n, "
            "requestId: 0, fid: f, status: DCFileTransferStatus.done, fileSize: 0, "
            "localFilePath: /p}");
}

}  // namespace
