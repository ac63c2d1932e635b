#include "platform/host/host_boards.h"

#include <QFile>
#include <QImage>
#include <cmath>
#include <cstdio>

#include "platform/channels/encodable_value.h"
#include "platform/host/board_bus.h"
#include "platform/host/board_standin.h"
#include "platform/host/own_board_window.h"
#include "platform/host/rtc_standin_host.h"

namespace devhost {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// The user's pen: black, as the tool bar's default pen draws.
constexpr char kUserPen[] = R"({"stroke":"#000000","stroke-width":6.0,"graph":"freehand"})";

bool succeeded(const EncodableValue& v) {
  return (v.is<int32_t>() || v.is<int64_t>()) && v.longValue() == 0;
}

}  // namespace

void HostBoards::colleagueShares(const BoardShare& share) {
  if (!bus_.share({share.cid, share.board, share.sponsor, share.nickname, share.strokes})) return;
  rtc_.standin().boardStarted(share.cid, share.board, share.sponsor);
}

bool HostBoards::userBoardShown() const {
  const BoardStandin* board = rtc_.board();
  return board && board->hasWindow() && board->framesSent() > 0;
}

bool HostBoards::userDraws(const std::vector<std::pair<double, double>>& points) {
  BoardStandin* board = rtc_.board();
  if (!board || !board->hasWindow() || points.empty()) return false;
  const auto [width, height] = board->windowSize();
  auto at = [&, w = width, h = height](size_t i) {
    return EncodableMap{{"x", std::round(points[i].first * w)},
                        {"y", std::round(points[i].second * h)},
                        {"modifierKey", int64_t{0}}};
  };
  if (!succeeded(board->hostCall("drawing", {{"json", kUserPen}}))) return false;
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

int64_t HostBoards::userBoardTexture() const {
  const BoardStandin* board = rtc_.board();
  return board ? board->texture() : 0;
}

int HostBoards::userStrokes() {
  BoardStandin* board = rtc_.board();
  if (!board) return -1;
  const QString file = QString::fromStdString(bus_.folder() + "/user-export-" +
                                              std::to_string(exports_++) + ".xml");
  if (board->exportContent(file.toStdString()) != 0) return -1;
  QFile in(file);
  const int strokes = in.open(QIODevice::ReadOnly) ? static_cast<int>(in.readAll().count("<path")) : -1;
  in.close();
  in.remove();
  return strokes;
}

void HostBoards::colleagueDraws(const std::string& board, int index) {
  if (BoardColleague* colleague = bus_.colleague(board)) colleague->draw(BoardBus::strokePoints(index));
}

void HostBoards::colleagueStrokes(const std::string& board, std::function<void(int)> done) {
  BoardColleague* colleague = bus_.colleague(board);
  if (!colleague) return done(-1);
  colleague->countStrokes(bus_.folder(), std::move(done));
}

std::pair<std::string, int64_t> HostBoards::userOwnBoard() const {
  if (!own_ || own_->board().empty()) return {};
  return {own_->board(), own_->cid()};
}

void HostBoards::colleagueJoins(const BoardShare& share, int64_t uid) {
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
  const QImage image(bgra.data(), width, height, width * 4, QImage::Format_ARGB32);
  if (image.save(QString::fromStdString(picture_))) {
    std::printf("velacord-host: wrote the user's board window %s\n", picture_.c_str());
    std::fflush(stdout);
  }
}

}  // namespace devhost
