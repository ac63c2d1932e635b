// The member panel's list in a 1000-member meeting: one update of the member
// list as the panel takes it (the view model's list version moves and the
// shown list follows, then the event loop's turn lays out, draws and deletes
// what the update left), against making the same list and rows from scratch.
// An update of one member is meant to stay within 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "app/shell/controls/group_list_view.h"
#include "app/meeting/content/members/zelk_conference_member_list.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_member_panel";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// A view model whose in-call section holds `count` members and whose
// not-in-call section holds a tenth as many.
std::shared_ptr<ConfMemberListViewModel> meetingOf(int count) {
  auto model = ConfMemberListViewModel::create();
  auto& inCall = model->inCallMemberState().members;
  auto& away = model->notInCallMemberState().members;
  inCall.clear();
  away.clear();
  for (int i = 0; i < count; ++i) {
    auto m = ConferenceMember::create(30000 + i, std::nullopt, "Member " + std::to_string(i));
    m->setStatus(i % 10 == 9 ? ConfMemberStatus::leave : ConfMemberStatus::inCall);
    (i % 10 == 9 ? away : inCall).push_back(m);
  }
  return model;
}

ConfMemberRowPanel panelOf(const std::shared_ptr<ConfMemberListViewModel>& model) {
  return ConfMemberRowPanel{model, [] { return false; }};
}

void BM_MemberListUpdate(benchmark::State& state) {
  app();
  const int count = static_cast<int>(state.range(0));
  auto model = meetingOf(count);
  ZelkConferenceMemberList list(panelOf(model), nullptr);
  list.resize(332, 700);
  list.show();
  QCoreApplication::processEvents();
  int turn = 0;
  for (auto _ : state) {
    // One member shown on the panel renamed: the list version moves and
    // the panel follows it.
    model->inCallMemberState().members[turn++ % 8]->displayName =
        "Renamed " + std::to_string(turn);
    ++model->memberListFlag;
    model->notifyListeners();
    // The event loop's turn after it is part of the update's cost: the
    // replaced row goes, the new one is laid out and drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(list.list().itemCount());
  }
  state.counters["rows"] = list.list().itemCount();
  model->dispose();
}
BENCHMARK(BM_MemberListUpdate)->Arg(1000)->Unit(benchmark::kMillisecond);

// A member far below what is shown renamed: no row of it is built.
void BM_MemberListUpdateOutOfSight(benchmark::State& state) {
  app();
  const int count = static_cast<int>(state.range(0));
  auto model = meetingOf(count);
  ZelkConferenceMemberList list(panelOf(model), nullptr);
  list.resize(332, 700);
  list.show();
  QCoreApplication::processEvents();
  auto& members = model->inCallMemberState().members;
  int turn = 0;
  for (auto _ : state) {
    members[members.size() - 1 - turn++ % 8]->displayName = "Renamed " + std::to_string(turn);
    ++model->memberListFlag;
    model->notifyListeners();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(list.list().itemCount());
  }
  state.counters["rows"] = list.list().itemCount();
  model->dispose();
}
BENCHMARK(BM_MemberListUpdateOutOfSight)->Arg(1000)->Unit(benchmark::kMillisecond);

// A member joins near the top, or leaves again: the rows below move, both
// sections' counts change.
void BM_MemberListJoinOrLeave(benchmark::State& state) {
  app();
  const int count = static_cast<int>(state.range(0));
  auto model = meetingOf(count);
  ZelkConferenceMemberList list(panelOf(model), nullptr);
  list.resize(332, 700);
  list.show();
  QCoreApplication::processEvents();
  auto& inCall = model->inCallMemberState().members;
  auto& away = model->notInCallMemberState().members;
  bool joined = false;
  for (auto _ : state) {
    if (joined) {
      away.push_back(inCall[3]);
      inCall.erase(inCall.begin() + 3);
    } else {
      inCall.insert(inCall.begin() + 3, away.back());
      away.pop_back();
    }
    joined = !joined;
    ++model->memberListFlag;
    model->notifyListeners();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(list.list().itemCount());
  }
  state.counters["rows"] = list.list().itemCount();
  model->dispose();
}
BENCHMARK(BM_MemberListJoinOrLeave)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MemberListFromScratch(benchmark::State& state) {
  app();
  const int count = static_cast<int>(state.range(0));
  auto model = meetingOf(count);
  int rows = 0;
  for (auto _ : state) {
    ZelkConferenceMemberList list(panelOf(model), nullptr);
    list.resize(332, 700);
    rows = list.list().itemCount();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = rows;
  model->dispose();
}
BENCHMARK(BM_MemberListFromScratch)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
