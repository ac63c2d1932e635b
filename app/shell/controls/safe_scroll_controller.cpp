/*
 * Moves the scroll bars of all attached lists together, either in one jump or step by step. Both
 * commands return early without a live list. Otherwise they retire the runs in progress, so that
 * one animation at most writes to the bars, and then set the same rounded value on each bar. A run
 * stays in runs_, even once it has ended, until the next effective command or the destructor
 * removes it.
 */
#include "app/shell/controls/safe_scroll_controller.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/engine/scheduler.h"

// One animation towards an offset; it settles its future when it ends, when a
// later command replaces it, or when the controller goes.
struct SafeScrollController::Run {
  AnimationController controller;
  engine::Completer<void> done;
  double from = 0;
  double to = 0;
  Curve curve;
  int listener = 0;
  int statusListener = 0;

  explicit Run(double durationMs) : controller(durationMs) {}
  ~Run() { finish(); }
  // Reached from the completed status, from retireRuns and from the destructor, so one run may
  // come here several times; the check lets the future complete only once.
  void finish() {
    if (!done.isCompleted()) done.complete();
  }
};

SafeScrollController::SafeScrollController() = default;

// Runs settle their futures as they go.
SafeScrollController::~SafeScrollController() { runs_.clear(); }

// A command may come from a list that follows the running animation's own
// step, so the runs it replaces stop now and go in a later turn.
void SafeScrollController::retireRuns() {
  // A moved-from vector has no guaranteed content, hence the explicit clear.
  auto retired = std::move(runs_);
  runs_.clear();
  for (auto& run : retired) {
    run->controller.stop();
    run->finish();
  }
  // The posted closure owns the last references, so each Run and the listener that may be
  // executing right now outlive this call.
  if (!retired.empty()) engine::post([retired = std::move(retired)] {});
}

void SafeScrollController::attach(QAbstractScrollArea* list, Qt::Orientation orientation) {
  if (!list) return;
  prune();
  for (const Client& c : clients_) {
    // Attaching a list again keeps its first entry, including the orientation given then.
    if (c.list == list) return;
  }
  clients_.push_back(Client{list, orientation});
}

void SafeScrollController::detach(QAbstractScrollArea* list) {
  // Entries whose list has been destroyed go as well, so a null argument removes just those.
  std::erase_if(clients_, [list](const Client& c) { return !c.list || c.list == list; });
}

void SafeScrollController::prune() {
  std::erase_if(clients_, [](const Client& c) { return !c.list; });
}

bool SafeScrollController::hasClients() const {
  return std::any_of(clients_.begin(), clients_.end(),
                     [](const Client& c) { return !c.list.isNull(); });
}

// The pointers are for immediate use. Animation steps ask again each time, so a list attached
// midway joins in and a destroyed one drops out.
std::vector<QScrollBar*> SafeScrollController::bars() const {
  std::vector<QScrollBar*> out;
  for (const Client& c : clients_) {
    if (!c.list) continue;
    out.push_back(c.orientation == Qt::Vertical ? c.list->verticalScrollBar()
                                                : c.list->horizontalScrollBar());
  }
  return out;
}

double SafeScrollController::offset() const {
  const auto all = bars();
  return all.empty() ? 0 : all.front()->value();
}

void SafeScrollController::jumpTo(double offset) {
  if (!hasClients()) return;
  retireRuns();
  // QScrollBar clamps the value to its own range, so lists of different length may stop at
  // different places.
  for (QScrollBar* bar : bars()) bar->setValue(static_cast<int>(std::lround(offset)));
}

engine::Future<void> SafeScrollController::animateTo(double offset, double durationMs,
                                                     Curve curve) {
  if (!hasClients()) {
    engine::Completer<void> done;
    done.complete();
    return done.future();
  }
  // Retiring comes before the offset is read, so the new run starts where the interrupted one
  // stopped.
  retireRuns();
  auto run = std::make_shared<Run>(durationMs);
  // The first list gives the start for all: with bars at 100 and 300, the second joins the first
  // one's path at the first step.
  run->from = this->offset();
  run->to = offset;
  run->curve = curve ? std::move(curve) : Curve(Curves::linear);
  Run* raw = run.get();
  // The listener holds a raw pointer because the run owns the controller, and a shared one would
  // keep the run alive forever. Going from 100 to 300, a curve value of 0.25 sets the bars to 150.
  raw->listener = raw->controller.addListener([this, raw] {
    const double t = raw->curve(raw->controller.value());
    const int value = static_cast<int>(std::lround(raw->from + (raw->to - raw->from) * t));
    for (QScrollBar* bar : bars()) bar->setValue(value);
  });
  raw->statusListener = raw->controller.addStatusListener([raw](AnimationStatus status) {
    if (status != AnimationStatus::completed) return;
    raw->finish();
  });
  engine::Future<void> future = raw->done.future();
  // Stored before forward(), so a command issued from within a step finds this run and can retire
  // it.
  runs_.push_back(run);
  raw->controller.forward();
  return future;
}
