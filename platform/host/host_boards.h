#pragma once
// The boards the dev host's scenarios play with: colleagues' processes on
// the host's message bus, reported by the media stand-in, and the user's
// board in the host's board plugin, fed the window's pointer input.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_scenarios.h"

namespace devhost {

class BoardBus;
class OwnBoardWindow;
class RtcStandinHost;

class HostBoards : public ScenarioBoards {
 public:
  // None is owned; all outlive this. `own` is null in a host that opens no
  // board of the user's; `picture` is where the user's board window's picture
  // goes, empty for nowhere.
  HostBoards(BoardBus& bus, RtcStandinHost& rtc, const OwnBoardWindow* own = nullptr,
             std::string picture = {})
      : bus_(bus), rtc_(rtc), own_(own), picture_(std::move(picture)) {}

  void colleagueShares(const BoardShare& share) override;
  bool userBoardShown() const override;
  int64_t userBoardTexture() const override;
  bool userDraws(const std::vector<std::pair<double, double>>& points) override;
  int userStrokes() override;
  void colleagueDraws(const std::string& board, int index) override;
  void colleagueStrokes(const std::string& board, std::function<void(int)> done) override;
  std::pair<std::string, int64_t> userOwnBoard() const override;
  void colleagueJoins(const BoardShare& share, int64_t uid) override;
  bool colleagueHasContent(const std::string& board) const override;
  void keepUserBoardPicture() override;
  bool openUserBoard(const BoardShare& share, bool annotate) override;
  bool userPointer(const std::vector<std::pair<double, double>>& points) override;
  bool userTypes(const std::string& text) override;
  void onUserBoardDepths(std::function<void(int64_t undo, int64_t redo)> heard) override;
  bool keepUserBoardPictureUnder(const std::string& overlay, bool annotation) override;

 private:
  BoardBus& bus_;
  RtcStandinHost& rtc_;
  const OwnBoardWindow* own_;
  std::string picture_;
  int exports_ = 0;
};

}  // namespace devhost
