#pragma once
// The boards' message bus as the dev host runs it: the project's message-bus
// broker over our QUIC on loopback, with a certificate authority made for
// this run whose root the board library of the host (and of every colleague
// it starts) trusts, and the scripted colleagues that share boards on it.
// A colleague is a process of its own (velacord-board-colleague) driven one
// line a command on its stdin; as a board's master it answers a joiner's
// request for the content.
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mqz_test {
class MqzTestBroker;
}

namespace devhost {

// What an export of a board's content holds of drawing: strokes, the shapes
// the tool bar's shape tool draws and its text boxes.
int drawnElements(const QByteArray& content);

class BoardBusError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A colleague's board process: commands go out in order, and every answer
// and callback line it prints is kept.
class BoardColleague : public QObject {
 public:
  BoardColleague(const QString& program, const std::string& rootsFile, const std::string& logFile);
  ~BoardColleague() override;

  // Sends one command line.
  void send(const std::string& line);
  // The lines it printed so far.
  const std::vector<std::string>& lines() const { return lines_; }
  // Whether a line holds `text`.
  bool heard(const std::string& text) const;
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // The strokes (shapes and text boxes too) the colleague's board holds,
  // counted in an export of its content into `folder`; `done` gets -1 when the export fails or the
  // process is gone.
  void countStrokes(const std::string& folder, std::function<void(int)> done);
  // Draws one stroke through these points, in board units.
  void draw(const std::vector<std::pair<int, int>>& points);
  // The pen its next stroke picks first: a joiner's board takes no tool
  // before the master's content is there.
  void penForNextStroke(std::string pen) { pen_ = std::move(pen); }

 private:
  void heardLine(const std::string& line);

  QProcess process_;
  QByteArray partial_;
  std::vector<std::string> lines_;
  struct Count {
    std::string file;
    std::function<void(int)> done;
  };
  std::vector<Count> counts_;  // in the order their exports were asked
  int exports_ = 0;
  std::string pen_;
};

class BoardBus {
 public:
  // The broker's address and the trust of its root in this process; throws
  // BoardBusError when the broker cannot bind or the root cannot be kept.
  // `colleagueProgram` is the colleague's binary. The bus keeps its files
  // (the root's certificate, the colleagues' exports) in a private folder
  // made in `parentFolder` (the host's temporary folder, under its data
  // folder), or in $TMPDIR (else /tmp) when that is empty; the folder goes
  // with the bus.
  explicit BoardBus(QString colleagueProgram, const std::string& parentFolder = {});
  ~BoardBus();
  BoardBus(const BoardBus&) = delete;
  BoardBus& operator=(const BoardBus&) = delete;

  // The broker's address in the board library's form, and its port.
  std::string url() const;
  uint16_t port() const;
  const std::string& rootsFile() const { return rootsFile_; }

  struct Share {
    int64_t cid = 0;
    std::string board;  // the rezizodivi id
    int64_t sponsor = 0;
    std::string nickname;  // the name the windows show, blanks and all
    int strokes = 3;       // drawn once the board is up
  };
  // A colleague starts and masters the board and draws its strokes; null
  // when the process cannot start.
  BoardColleague* share(const Share& share);
  // A colleague `uid` joins the board the user masters (`share.sponsor`)
  // and asks it for the content; it draws nothing until told. Null when the
  // process cannot start.
  BoardColleague* join(const Share& share, int64_t uid);
  // The stroke points a colleague draws: its `index`th stroke, in board
  // units, as "x y" pairs.
  static std::vector<std::pair<int, int>> strokePoints(int index);

  // What the broker took on the board's topic, in order.
  std::vector<std::string> publications(const std::string& board) const;
  // The colleague that shares `board`, null for none.
  BoardColleague* colleague(const std::string& board) const;
  // The bus's own folder, removed with it.
  const std::string& folder() const { return dir_; }

 private:
  // A colleague `uid` on the board: its master when it is the sponsor.
  BoardColleague* start(const Share& share, int64_t uid);

  QString program_;
  std::unique_ptr<mqz_test::MqzTestBroker> broker_;
  std::string dir_;
  std::string rootsFile_;
  std::vector<std::unique_ptr<BoardColleague>> colleagues_;
  std::vector<std::string> boards_;  // of each colleague
};

}  // namespace devhost
