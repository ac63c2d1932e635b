#include "platform/host/called_reply_events.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/host/dev_host.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"

namespace devhost {
namespace {

constexpr const char* kPage = "ConfCalledReplyWindow";
// The size the main engine opens the window at.
constexpr double kLeft = 1500;
constexpr double kTop = 120;
constexpr double kWidth = 350;
constexpr double kHeight = 230;
// Long enough for the window to draw what a step changed.
constexpr int kSettleMs = 800;

// Sizes the first reject-reply window as its opener would and, with
// `sendReply`, taps its first quick reply; the picture waits for both.
void playCalledReply(ScenarioContext& context, bool sendReply) {
  DevHost* host = &context.host;
  WindowEvents* windows = &context.windows;
  MultiWindowService* multiWindows = context.multiWindows;
  auto engineSeen = std::make_shared<EngineId>(0);
  QObject::connect(windows, &WindowEvents::pageReady, windows,
                   [host, windows, multiWindows, engineSeen, sendReply](qint64 engine,
                                                                        const QString& page) {
    if (*engineSeen || !page.startsWith(QString::fromLatin1(kPage))) return;
    *engineSeen = engine;
    auto input = std::make_shared<WindowInput>(*host);
    input->send(engine, "hold");
    // A window without a title bar, where the incoming-call window stood.
    if (multiWindows && multiWindows->window(engine))
      multiWindows->placeHostWindow(engine, WindowFrame{kLeft, kTop, kWidth, kHeight}, true);
    auto release = [input, engine, windows] {
      QTimer::singleShot(kSettleMs, windows, [input, engine] { input->send(engine, "release"); });
    };
    if (!sendReply) {
      release();
      return;
    }
    QTimer::singleShot(kSettleMs, windows, [input, engine, release] {
      input->tap(engine, "ZelkReplyItem", [release](bool tapped) {
        if (!tapped) std::fprintf(stderr, "velacord-host: the reject window has no quick reply\n");
        release();
      });
    });
  });
}

}  // namespace

CalledReplyEvents::CalledReplyEvents(HostApiService& api) {
  keepEvents(api, {"declined_reply_send_message"}, replies_, kMaxKept, kMaxParamsBytes);
}

void addCalledReplyScenarios(HostScenarios& scenarios) {
  scenarios.add({"called-reply",
                 "reject-reply window (--page ConfCalledReplyWindow?data=…): the quick replies "
                 "at the window's 350 x 230",
                 [](ScenarioContext& c) { playCalledReply(c, false); }});
  scenarios.add({"called-reply-sent",
                 "reject-reply window (--page ConfCalledReplyWindow?data=…): the first quick "
                 "reply sent, the confirmation counting down",
                 [](ScenarioContext& c) { playCalledReply(c, true); }});
}

}  // namespace devhost
