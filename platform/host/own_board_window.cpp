/*
 * Opens and closes the user's own board as share outcomes arrive, keeping at most one open.
 * onShareOutcome() reads the action and passes a start to open(), which checks the share text,
 * looks the board up, builds its configuration and opens it, and a cancel to close(). board_, cid_
 * and engine_ are set together after a successful open and cleared together, so an empty board_
 * means that no board is open.
 */
#include "platform/host/own_board_window.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/host/board_standin.h"
#include "rezizodivi/api/config_builder.h"

namespace devhost {

namespace {

// The board paints this often in the host's window.
constexpr int32_t kBoardFps = 30;
// A share text is a few ids and times; anything longer is no board's.
constexpr size_t kMaxShareText = 4096;

// The "|"-separated fields of a board's share text: its id, its kind, its
// sponsor, its start and its permissions.
std::vector<std::string> shareFields(const std::string& base64) {
  // An oversized text is refused before decoding. Like a text that is not base64, it gives no
  // fields, which open() turns away by its count.
  if (base64.size() > kMaxShareText) return {};
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  std::vector<std::string> fields;
  // split() keeps empty fields, so each field stays at its position: "a||c" gives three.
  for (const QByteArray& field : decoded.decoded.split('|')) fields.push_back(field.toStdString());
  return fields;
}

}  // namespace

OwnBoardWindow::OwnBoardWindow(Parts parts) : parts_(std::move(parts)) {}

std::string OwnBoardWindow::boardConfig(const std::string& info, const std::string& nickname,
                                        bool annotate) {
  rodezi::ConfigBuilder builder;
  builder.isFrontRender = true;
  builder.renderFps = kBoardFps;
  return builder.config(info.c_str(), nickname.c_str(), annotate);
}

void OwnBoardWindow::onShareOutcome(EngineId engine, const std::string& params) {
  const auto json = nlohmann::json::parse(params, nullptr, false);
  if (!json.is_object()) return;
  const auto action = json.find("action");
  if (action == json.end() || !action->is_string()) return;
  if (*action == "start_rezizodivi") {
    const auto data = json.find("base64ShareData");
    if (data != json.end() && data->is_string()) open(engine, data->get<std::string>());
  } else if (*action == "cancel_rezizodivi") {
    close(engine);
  }
}

void OwnBoardWindow::open(EngineId engine, const std::string& shareData) {
  const std::vector<std::string> fields = shareFields(shareData);
  // With userUid 10001, "b7|rezizodivi|10001" passes and "b7|rezizodivi|10002" is ignored as
  // another user's board.
  if (fields.size() < 3 || fields[1] != "rezizodivi" || fields[2] != std::to_string(parts_.userUid))
    return;
  const std::string& id = fields[0];
  // A repeated start for the open board neither reopens it nor sends the command again.
  if (id == board_) return;
  const auto info = parts_.boardInfo ? parts_.boardInfo(id) : std::nullopt;
  if (!info) {
    std::fprintf(stderr, "velacord-host: the user's board %s is not running in the media room\n",
                 id.c_str());
    return;
  }
  // Does nothing without an open board; otherwise the engine that started the earlier one hears
  // that it closed. A failure below then leaves no board open.
  close(engine_);
  std::string config;
  try {
    config = boardConfig(info->second, parts_.nickname, false);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "velacord-host: the user's board %s: %s\n", id.c_str(), e.what());
    return;
  }
  if (parts_.board->openHostBoard(config, parts_.busUrl, kWidth, kHeight) < 0) {
    std::fprintf(stderr, "velacord-host: the user's board %s did not open\n", id.c_str());
    return;
  }
  board_ = id;
  cid_ = info->first;
  engine_ = engine;
  std::printf("velacord-host: the user's board %s is open in the host's window\n", id.c_str());
  std::fflush(stdout);
  if (parts_.command) parts_.command(engine, "white_board_start_success");
}

void OwnBoardWindow::engineGone(EngineId engine) {
  // Only the engine that started the board takes it down; the departure of another changes
  // nothing.
  if (board_.empty() || engine != engine_) return;
  parts_.board->closeHostBoard();
  board_.clear();
  cid_ = 0;
  engine_ = 0;
}

void OwnBoardWindow::close(EngineId engine) {
  if (board_.empty()) return;
  parts_.board->closeHostBoard();
  board_.clear();
  cid_ = 0;
  engine_ = 0;
  if (parts_.command) parts_.command(engine, "white_board_close_success");
}

}  // namespace devhost
