#include "platform/host/card_scenarios.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/card_file_store.h"

namespace devhost {
namespace {

// Long enough for the card to lay itself out after a change.
constexpr int kSettleMs = 600;
constexpr int kPollMs = 100;
constexpr int kMaxPolls = 300;

// The picker's sample files (the card stand-in's "open_file_selector"): the
// spreadsheet's upload is held at the store, the missing picture fails and
// the PDF is stored. The picker names them in the window's language.
constexpr char kHeldUpload[] = "行程明细.xlsx";
constexpr char kHeldUploadEnglish[] = "Itinerary.xlsx";

// The card may still be laying itself out: the control is tried again until
// it is shown, for a while.
void tapWhenShown(DevHost& host, WindowInput& input, EngineId engine, std::string name,
                  std::function<void(bool)> done, int tries = 0) {
  input.tap(engine, name, [&host, &input, engine, name, done, tries](bool tapped) {
    if (tapped) return done(true);
    if (tries >= kMaxPolls) {
      std::fprintf(stderr, "velacord-host: no view %s to tap\n", name.c_str());
      return done(false);
    }
    QTimer::singleShot(kPollMs, &host, [&host, &input, engine, name, done, tries] {
      tapWhenShown(host, input, engine, name, done, tries + 1);
    });
  });
}

// Card scenarios play in a card page and say so when started on another.
bool isCardPage(const QString& page) {
  if (page.startsWith(QStringLiteral("DynamicCard"))) return true;
  std::fprintf(stderr, "velacord-host: this scenario plays in a card page, not in %s\n",
               page.left(40).toLocal8Bit().constData());
  return false;
}

// Taps one control of a card page and shows what it opened.
class TapOpen : public std::enable_shared_from_this<TapOpen> {
 public:
  TapOpen(ScenarioContext& context, std::string control)
      : host_(context.host), input_(context.host), control_(std::move(control)) {}

  void start(WindowEvents& windows) {
    auto self = shared_from_this();
    QObject::connect(&windows, &WindowEvents::windowShown, &windows,
                     [self](qint64 engine, const QString& page) { self->onReady(engine, page); });
  }

 private:
  void onReady(EngineId engine, const QString& page) {
    if (engine_ || page.isEmpty()) return;
    if (!isCardPage(page)) return;
    engine_ = engine;
    input_.send(engine_, "hold");
    auto self = shared_from_this();
    QTimer::singleShot(kSettleMs, &host_, [self] {
      tapWhenShown(self->host_, self->input_, self->engine_, self->control_, [self](bool) {
        QTimer::singleShot(kSettleMs, &self->host_,
                           [self] { self->input_.send(self->engine_, "release"); });
      });
    });
  }

  DevHost& host_;
  WindowInput input_;
  std::string control_;
  EngineId engine_ = 0;
};

class AddFiles : public std::enable_shared_from_this<AddFiles> {
 public:
  AddFiles(ScenarioContext& context, std::string addControl)
      : host_(context.host),
        input_(context.host),
        files_(context.cardFiles),
        addControl_(std::move(addControl)) {}

  void start(WindowEvents& windows) {
    auto self = shared_from_this();
    QObject::connect(&windows, &WindowEvents::windowShown, &windows,
                     [self](qint64 engine, const QString& page) { self->onReady(engine, page); });
  }

 private:
  void onReady(EngineId engine, const QString& page) {
    if (engine_) return;
    if (page.isEmpty()) return;  // a window not routed yet
    if (!isCardPage(page)) return;
    if (!files_) {
      std::fprintf(stderr, "velacord-host: this host has no card file store\n");
      return;
    }
    engine_ = engine;
    const EngineLink* link = host_.engine(engine);
    files_->holdUploadsOf(link && link->info().lang == "en" ? kHeldUploadEnglish : kHeldUpload);
    storedBefore_ = files_->files().size();
    input_.send(engine_, "hold");
    auto self = shared_from_this();
    later(kSettleMs, [self] { self->tapAdd(); });
  }

  void tapAdd() {
    auto self = shared_from_this();
    tapWhenShown(host_, input_, engine_, addControl_, [self](bool tapped) {
      if (tapped) return self->waitForUploads(0);
      self->input_.send(self->engine_, "release");
    });
  }

  // The held upload has reached the store and the PDF is stored.
  void waitForUploads(int polls) {
    auto self = shared_from_this();
    const bool arrived = files_->heldUploads() > 0 && files_->files().size() > storedBefore_;
    if (!arrived && polls < kMaxPolls) {
      later(kPollMs, [self, polls] { self->waitForUploads(polls + 1); });
      return;
    }
    if (!arrived) std::fprintf(stderr, "velacord-host: the card's uploads did not arrive\n");
    later(kSettleMs, [self] { self->input_.send(self->engine_, "release"); });
  }

  void later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, &host_, std::move(fn)); }

  DevHost& host_;
  WindowInput input_;
  service::CardFileStore* files_;
  std::string addControl_;
  EngineId engine_ = 0;
  size_t storedBefore_ = 0;
};

}  // namespace

void addCardScenarios(HostScenarios& scenarios) {
  scenarios.add({"card-files-adding",
                 "card page (--page DynamicCard?data=... of the files card): files just added to "
                 "its first list, one uploading, one failed and one done",
                 [](ScenarioContext& c) {
                   std::make_shared<AddFiles>(c, "empty_files_add")->start(c.windows);
                 },
                 {{"file_busy_icon"}, "the added files in the card, one of them uploading"}});
  scenarios.add({"card-search-open",
                 "card page (--page DynamicCard?data=... of the form card): its project search "
                 "tapped open, the list of projects over the card",
                 [](ScenarioContext& c) {
                   std::make_shared<TapOpen>(c, "search_project")->start(c.windows);
                 },
                 {{"DCOverlayPanel"}, "the project search's list over the card"}});
}

}  // namespace devhost
