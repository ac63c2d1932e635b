#include "platform/host/host_boards.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/channels/encodable_value.h"
#include "platform/host/board_bus.h"
#include "platform/host/board_standin.h"
#include "platform/host/own_board_window.h"
#include "platform/host/rtc_standin.h"
#include "platform/host/rtc_standin_host.h"

namespace devhost {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// The user's pen: black, as the tool bar's default pen draws.
constexpr char kUserPen[] = R"({"stroke":"#000000","stroke-width":6.0,"graph":"freehand"})";

// The tool bar's window floats this far above the bottom of the screen.
constexpr int kOverlayBottomGap = 24;

// Only an integer 0 is success. Null, a string or a boolean false counts as failure, and the type
// is tested first so that longValue is asked of integers only.
bool succeeded(const EncodableValue& v) {
  return (v.is<int32_t>() || v.is<int64_t>()) && v.longValue() == 0;
}

}  // namespace

void HostBoards::colleagueShares(const BoardShare& share) {
  // The media room hears of the board only after the bus has accepted the share, so a refused
  // share is not announced there.
  if (!bus_.share({share.cid, share.board, share.sponsor, share.nickname, share.strokes})) return;
  rtc_.standin().boardStarted(share.cid, share.board, share.sponsor);
}

bool HostBoards::userBoardShown() const {
  const BoardStandin* board = rtc_.board();
  // One frame is not enough: the board must also paint at the window's present size, or a picture
  // could catch it before it has adapted.
  return board && board->hasWindow() && board->framesSent() > 0 && board->paintsWindowSize();
}

// Sets the pen, then draws with userPointer; if the pen is refused, no pointer input is sent. The
// points are checked here as well, so that an empty stroke does not change the pen.
bool HostBoards::userDraws(const std::vector<std::pair<double, double>>& points) {
  BoardStandin* board = rtc_.board();
  if (!board || !board->hasWindow() || points.empty()) return false;
  return succeeded(board->hostCall("drawing", {{"json", kUserPen}})) && userPointer(points);
}

// Presses at the first point, moves through the rest and releases at the last. Three points give a
// press at 0, moves to 1 and 2, and a release at 2; a single point is a click without a move.
bool HostBoards::userPointer(const std::vector<std::pair<double, double>>& points) {
  BoardStandin* board = rtc_.board();
  if (!board || !board->hasWindow() || points.empty()) return false;
  const auto [width, height] = board->windowSize();
  // Scales to whole pixels: (0.25, 0.5) in a window of 800 by 600 becomes (200, 300). The sizes
  // are captured as copies under new names because C++17 lambdas cannot capture structured
  // bindings directly.
  auto at = [&, w = width, h = height](size_t i) {
    return EncodableMap{{"x", std::round(points[i].first * w)},
                        {"y", std::round(points[i].second * h)},
                        {"modifierKey", int64_t{0}}};
  };
  // State 1 is the press and 0 the release.
  auto button = [&](size_t i, int64_t state) {
    EncodableMap args = at(i);
    args[EncodableValue("button")] = int64_t{1};
    args[EncodableValue("state")] = state;
    args[EncodableValue("clicks")] = int64_t{1};
    return succeeded(board->hostCall("onMouseButton", std::move(args)));
  };
  if (!button(0, 1)) return false;
  for (size_t i = 1; i < points.size(); ++i)
    if (!succeeded(board->hostCall("onMouseMotion", at(i)))) return false;
  return button(points.size() - 1, 0);
}

bool HostBoards::userTypes(const std::string& text) {
  BoardStandin* board = rtc_.board();
  return board && board->hasWindow() && succeeded(board->hostCall("onTextInput", {{"text", text}}));
}

int64_t HostBoards::userBoardTexture() const {
  const BoardStandin* board = rtc_.board();
  return board ? board->texture() : 0;
}

// Counts by exporting the board to a file, reading that and deleting it. The result -1 means no
// board, a failed export or an unreadable file, while 0 is a board with nothing drawn.
int HostBoards::userStrokes() {
  BoardStandin* board = rtc_.board();
  if (!board) return -1;
  // The counter gives each export its own name, so a file left over from an earlier call is not
  // counted again.
  const QString file = QString::fromStdString(bus_.folder() + "/user-export-" +
                                              std::to_string(exports_++) + ".xml");
  if (board->exportContent(file.toStdString()) != 0) return -1;
  QFile in(file);
  const int strokes = in.open(QIODevice::ReadOnly) ? drawnElements(in.readAll()) : -1;
  in.close();
  in.remove();
  return strokes;
}

void HostBoards::colleagueDraws(const std::string& board, int index) {
  if (BoardColleague* colleague = bus_.colleague(board)) colleague->draw(BoardBus::strokePoints(index));
}

void HostBoards::colleagueStrokes(const std::string& board, std::function<void(int)> done) {
  BoardColleague* colleague = bus_.colleague(board);
  // An unknown board is answered at once, before this returns.
  if (!colleague) return done(-1);
  colleague->countStrokes(bus_.folder(), std::move(done));
}

std::pair<std::string, int64_t> HostBoards::userOwnBoard() const {
  // The empty pair, "" and 0, stands for no board of the user's own.
  if (!own_ || own_->board().empty()) return {};
  return {own_->board(), own_->cid()};
}

void HostBoards::colleagueJoins(const BoardShare& share, int64_t uid) {
  // The stroke count is passed as 0 whatever `share` says: this colleague joins a board and brings
  // no drawing.
  bus_.join({share.cid, share.board, share.sponsor, share.nickname, 0}, uid);
}

bool HostBoards::colleagueHasContent(const std::string& board) const {
  const BoardColleague* colleague = bus_.colleague(board);
  return colleague && colleague->heard("cb on_content_loaded");
}

void HostBoards::keepUserBoardPicture() {
  BoardStandin* board = rtc_.board();
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  if (picture_.empty() || !board || !board->hostPicture(width, height, bgra)) return;
  // QImage uses the buffer without copying it, so `bgra` must outlive the image. ARGB32 is a
  // 32-bit word, which on a little-endian machine lies in memory as B, G, R, A.
  const QImage image(bgra.data(), width, height, width * 4, QImage::Format_ARGB32);
  if (image.save(QString::fromStdString(picture_))) {
    std::printf("velacord-host: wrote the user's board window %s\n", picture_.c_str());
    // Stdout is buffered when it goes to a pipe; the flush lets a reader see the line at once.
    std::fflush(stdout);
  }
}

bool HostBoards::openUserBoard(const BoardShare& share, bool annotate) {
  BoardStandin* board = rtc_.board();
  if (!board) return false;
  const int64_t user = rtc_.standin().hostUid();
  // The user's own board runs in the media room once the user starts it.
  if (share.sponsor == user && !rtc_.standin().boardInfoOf(share.board))
    rtc_.standin().boardStarted(share.cid, share.board, user);
  // Looked up again because boardStarted may just have added it. A colleague's board is not
  // started here, so it has to be running already.
  const auto info = rtc_.standin().boardInfoOf(share.board);
  if (!info) {
    std::fprintf(stderr, "velacord-host: board %s is not running in the media room\n",
                 share.board.c_str());
    return false;
  }
  std::string config;
  try {
    // An info the config cannot be built from throws; that is reported and turned into false, so
    // the scenario hears of it as an ordinary failure.
    config = OwnBoardWindow::boardConfig(info->second, own_ ? own_->nickname() : "Me", annotate);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "velacord-host: board %s: %s\n", share.board.c_str(), e.what());
    return false;
  }
  return board->openHostBoard(config, bus_.url(), OwnBoardWindow::kWidth,
                              OwnBoardWindow::kHeight) >= 0;
}

void HostBoards::onUserBoardDepths(std::function<void(int64_t undo, int64_t redo)> heard) {
  BoardStandin* board = rtc_.board();
  if (!board) return;
  if (!heard) return board->setHostListener(nullptr);
  // Replaces the page state's JSON text by two numbers; calls of other methods and states that are
  // not a JSON object are passed over. The state {"undo stack size": 2} gives heard(2, 0), as a
  // missing or non-integer depth counts as 0.
  board->setHostListener(
      [heard = std::move(heard)](const std::string& method, const EncodableValue& args) {
        if (method != "onPageState") return;
        const auto* map = args.getIf<EncodableMap>();
        const EncodableValue* state = map ? map->find(EncodableValue("state")) : nullptr;
        if (!state || !state->is<std::string>()) return;
        // With false as the last argument, bad JSON yields a discarded value instead of an
        // exception, and is_object is false for it.
        const auto json = nlohmann::json::parse(state->as<std::string>(), nullptr, false);
        if (!json.is_object()) return;
        auto depth = [&](const char* key) -> int64_t {
          const auto it = json.find(key);
          return it != json.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
        };
        heard(depth("undo stack size"), depth("redo stack size"));
      });
}

// Paints three layers: the background, the board, then the tool bar's picture. An `overlay` that
// is not a readable PNG still leaves a picture without the bar on disk, but the result is false.
bool HostBoards::keepUserBoardPictureUnder(const std::string& overlay, bool annotation) {
  BoardStandin* board = rtc_.board();
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  if (picture_.empty() || !board || !board->hostPicture(width, height, bgra)) return false;
  // The view draws premultiplied pixels; an annotation's are clear where
  // nothing is drawn.
  const QImage drawn(bgra.data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
  QImage screen(width, height, QImage::Format_ARGB32_Premultiplied);
  if (annotation) {
    // What the user shares is what the media engine sends of it: its test pattern.
    const std::vector<uint8_t> shared = testPatternFrame(0, 0, width, height);
    // The copy is needed because `shared` ends with this block and the image only points into it.
    screen = QImage(shared.data(), width, height, width * 4, QImage::Format_ARGB32).copy();
    screen = screen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    screen.fill(Qt::white);
  }
  QImage bar;
  const bool hasBar = bar.loadFromData(reinterpret_cast<const uchar*>(overlay.data()),
                                       static_cast<int>(overlay.size()), "PNG");
  if (hasBar) {
    // The engine's picture fills the window with its window colour where the
    // screen's window is clear (around the bar): that colour lets the board through.
    bar = bar.convertToFormat(QImage::Format_ARGB32);
    // The top left pixel is taken as the window colour, so the bar must not reach into that
    // corner. Only exact matches are cleared; blended edge pixels stay.
    const QRgb clear = bar.pixel(0, 0);
    for (int y = 0; y < bar.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(bar.scanLine(y));
      for (int x = 0; x < bar.width(); ++x)
        if (row[x] == clear) row[x] = 0;
    }
  }
  QPainter p(&screen);
  p.drawImage(0, 0, drawn);
  if (hasBar)
    p.drawImage((width - bar.width()) / 2, height - kOverlayBottomGap - bar.height(), bar);
  // Painting has to be finished before the image is saved.
  p.end();
  if (!screen.save(QString::fromStdString(picture_))) return false;
  std::printf("velacord-host: wrote the user's board window %s\n", picture_.c_str());
  std::fflush(stdout);
  return hasBar;
}

}  // namespace devhost
