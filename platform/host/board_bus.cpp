#include "platform/host/board_bus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/x509.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>
#include <iterator>
#include <nlohmann/json.hpp>

#include "mqzclient/tests/mqz_test_broker.h"
#include "platform/host/own_board_window.h"
#include "quic/test_tools/test_certificates.h"

namespace devhost {

namespace {

// The colleague's pen: a blue that is told apart from the user's black.
constexpr char kColleaguePen[] = R"({"stroke":"#1F6FEB","stroke-width":4.0,"graph":"freehand"})";

void writePrivate(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw BoardBusError("cannot keep the bus's root at " + path + ": " + std::strerror(errno));
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!whole) throw BoardBusError("cannot write the bus's root at " + path);
}

}  // namespace

int drawnElements(const QByteArray& content) {
  int n = 0;
  for (const char* tag : {"<path", "<rect", "<ellipse", "<polygon", "<line ", "<paragraph"})
    n += static_cast<int>(content.count(tag));
  return n;
}

BoardColleague::BoardColleague(const QString& program, const std::string& rootsFile,
                               const std::string& logFile) {
  process_.setProgram(program);
  process_.setArguments({QStringLiteral("--trusted-roots"), QString::fromStdString(rootsFile)});
  // Its log lines, apart from its answers.
  process_.setStandardErrorFile(QString::fromStdString(logFile));
  QObject::connect(&process_, &QProcess::readyReadStandardOutput, this, [this] {
    partial_ += process_.readAllStandardOutput();
    int end;
    while ((end = partial_.indexOf('\n')) >= 0) {
      lines_.push_back(partial_.left(end).toStdString());
      partial_.remove(0, end + 1);
      heardLine(lines_.back());
    }
  });
  // Counts still waiting when the process ends are answered as failed.
  QObject::connect(&process_, &QProcess::finished, this, [this] {
    for (auto& count : std::exchange(counts_, {})) count.done(-1);
  });
  process_.start();
}

void BoardColleague::countStrokes(const std::string& folder, std::function<void(int)> done) {
  if (!running()) return done(-1);
  const std::string file = folder + "/colleague-export-" + std::to_string(exports_++) + ".xml";
  counts_.push_back({file, std::move(done)});
  send("export-content " + file);
}

void BoardColleague::draw(const std::vector<std::pair<int, int>>& points) {
  if (!pen_.empty()) send("drawing " + std::exchange(pen_, {}));
  for (size_t p = 0; p < points.size(); ++p) {
    const char* what = p == 0 ? "press " : (p + 1 == points.size() ? "release " : "move ");
    send(what + std::to_string(points[p].first) + " " + std::to_string(points[p].second));
  }
}

void BoardColleague::heardLine(const std::string& line) {
  // The colleague answers its commands in order, so each export's answer is
  // the oldest count's.
  const bool exported = line.rfind("ok export-content", 0) == 0;
  if (!exported && line.rfind("error export-content", 0) != 0) return;
  if (counts_.empty()) return;
  Count count = std::move(counts_.front());
  counts_.erase(counts_.begin());
  int strokes = -1;
  QFile in(QString::fromStdString(count.file));
  if (exported && line == "ok export-content 0" && in.open(QIODevice::ReadOnly)) {
    strokes = drawnElements(in.readAll());
    in.close();
  }
  in.remove();
  count.done(strokes);
}

BoardColleague::~BoardColleague() {
  if (process_.state() == QProcess::NotRunning) return;
  send("quit");
  process_.closeWriteChannel();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(2000);
  }
}

void BoardColleague::send(const std::string& line) {
  process_.write(QByteArray::fromStdString(line + "\n"));
}

bool BoardColleague::heard(const std::string& text) const {
  for (const auto& line : lines_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

BoardBus::BoardBus(QString colleagueProgram, const std::string& parentFolder)
    : program_(std::move(colleagueProgram)), broker_(std::make_unique<mqz_test::MqzTestBroker>()) {
  if (!broker_->Start()) throw BoardBusError("the board's message bus cannot bind on loopback");
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent =
      !parentFolder.empty() ? parentFolder : std::string(tmp && *tmp ? tmp : "/tmp");
  std::string pattern = parent + "/velacord-board-bus-XXXXXX";
  if (!mkdtemp(pattern.data()))
    throw BoardBusError("cannot make the bus's folder in " + parent);
  dir_ = pattern;
  rootsFile_ = dir_ + "/roots.pem";
  // The authority is made for this run, so nothing else is signed by it.
  const std::string root = net::test::DefaultTestAuthority().root_pem();
  writePrivate(rootsFile_, root);
  // The board library of this process verifies the bus with the system's
  // roots: for the rest of the run they are the system's bundle and this
  // root, so that other secure connections of the host still verify.
  const char* given = std::getenv("SSL_CERT_FILE");
  std::ifstream system(given && *given ? given : X509_get_default_cert_file(), std::ios::binary);
  std::string bundle((std::istreambuf_iterator<char>(system)), std::istreambuf_iterator<char>());
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  const std::string bundleFile = dir_ + "/trusted.pem";
  writePrivate(bundleFile, bundle + root);
  setenv("SSL_CERT_FILE", bundleFile.c_str(), 1);
}

BoardBus::~BoardBus() {
  colleagues_.clear();
  broker_.reset();
  if (!dir_.empty()) QDir(QString::fromStdString(dir_)).removeRecursively();
}

std::string BoardBus::url() const { return broker_->Url(); }

uint16_t BoardBus::port() const { return broker_->address().port(); }

std::vector<std::string> BoardBus::publications(const std::string& board) const {
  return broker_->Publications(board);
}

std::vector<std::pair<int, int>> BoardBus::strokePoints(int index) {
  // Waves one under the other, each a little to the right of the last.
  std::vector<std::pair<int, int>> points;
  const int top = 120 + 110 * (index % 4), left = 100 + 20 * (index % 4);
  for (int step = 0; step <= 12; ++step)
    points.emplace_back(left + 30 * step, top + (step % 2 == 0 ? 0 : 24));
  return points;
}

BoardColleague* BoardBus::start(const Share& s, int64_t uid) {
  // QProcess reports a failed start later; a program that is not there is told now.
  if (access(program_.toLocal8Bit().constData(), X_OK) != 0) {
    std::fprintf(stderr, "velacord-host: no board colleague at %s\n", qPrintable(program_));
    return nullptr;
  }
  const std::string log = dir_ + "/colleague-" + std::to_string(colleagues_.size()) + ".log";
  auto colleague = std::make_unique<BoardColleague>(program_, rootsFile_, log);
  const bool master = uid == s.sponsor;
  const std::string self = std::to_string(uid), sponsor = std::to_string(s.sponsor),
                    cid = std::to_string(s.cid);
  const nlohmann::ordered_json session{
      {"rezizodiviId", s.board}, {"localUserName", self}, {"sponsorUserName", sponsor},
      {"roomId", cid},           {"confId", cid},         {"confUserId", self},
      {"devType", "1"},          {"startService", master}};
  colleague->send("create-front 30 " + s.nickname + " " + session.dump());
  // The colleague's board view is a meeting window's, as large as the user's:
  // a master's page of another shape would reach the user between bands.
  colleague->send("window " + std::to_string(OwnBoardWindow::kWidth) + " " +
                  std::to_string(OwnBoardWindow::kHeight));
  // The master starts from the template page; a joiner is sent the content.
  if (master) colleague->send("load-content");
  colleague->send("transport " + url());
  if (master)
    colleague->send(std::string("drawing ") + kColleaguePen);
  else
    colleague->penForNextStroke(kColleaguePen);
  for (int i = 0; i < s.strokes; ++i) colleague->draw(strokePoints(i));
  colleagues_.push_back(std::move(colleague));
  boards_.push_back(s.board);
  return colleagues_.back().get();
}

BoardColleague* BoardBus::share(const Share& s) { return start(s, s.sponsor); }

BoardColleague* BoardBus::join(const Share& s, int64_t uid) {
  if (uid == s.sponsor) return nullptr;
  return start(s, uid);
}

BoardColleague* BoardBus::colleague(const std::string& board) const {
  for (size_t i = 0; i < boards_.size(); ++i)
    if (boards_[i] == board) return colleagues_[i].get();
  return nullptr;
}

}  // namespace devhost
