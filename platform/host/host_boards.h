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
class RtcStandinHost;

class HostBoards : public ScenarioBoards {
 public:
  // Neither is owned; both outlive this.
  HostBoards(BoardBus& bus, RtcStandinHost& rtc) : bus_(bus), rtc_(rtc) {}

  void colleagueShares(const BoardShare& share) override;
  bool userBoardShown() const override;
  bool userDraws(const std::vector<std::pair<double, double>>& points) override;
  int userStrokes() override;
  void colleagueDraws(const std::string& board, int index) override;
  void colleagueStrokes(const std::string& board, std::function<void(int)> done) override;

 private:
  BoardBus& bus_;
  RtcStandinHost& rtc_;
  int exports_ = 0;
};

}  // namespace devhost
