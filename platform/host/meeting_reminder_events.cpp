/*
 * Sends a sample reminder to the reminder window once its page is ready, built from the current
 * time and the window's language. The window's three answers are printed and completed, and
 * nothing else follows from them. The scenario at the end just opens the window; the card reaches
 * it through the pageReady connection, so a MeetingReminderEvents must already be listening to the
 * same WindowEvents. The reminder nests formats: XML and JSON, both as text, inside one JSON
 * object.
 */
#include "platform/host/meeting_reminder_events.h"

#include <QDateTime>
#include <cstdio>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/called_reply_events.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// The reminder card: a title line, the subject, the time, the place, the
// countdown and the three buttons bound to the window's local actions.
constexpr char kTemplate[] = R"(<template><engine n="meeting_remind" v="1" t="vcengine">
<layout><flexbox id="root" direction="column" background_color="#FFFFFF">
<item id="i_tips" view="tips" margin_left="16" margin_top="14" margin_right="16"/>
<item id="i_subject" view="subject" margin_left="16" margin_top="8" margin_right="16"/>
<item id="i_time" view="time" margin_left="16" margin_top="8" margin_right="16"/>
<item id="i_location" view="location" margin_left="16" margin_top="4" margin_right="16"/>
<item id="i_counter" view="counter" margin_left="16" margin_top="8" margin_right="16"/>
<flexbox id="buttons" direction="row" margin_left="16" margin_top="14" margin_right="16" margin_bottom="16">
<item id="i_detail" view="detail" grow="1"/><item id="i_close" view="close" margin_left="8" grow="1"/><item id="i_join" view="join" margin_left="8" grow="1"/>
</flexbox></flexbox></layout>
<views>
<label id="tips" text="${tips.content}" color="#8F959E" font="12"/>
<label id="subject" text="${subject.content}" font="16" bold="true" max_lines="2"/>
<label id="time" text="${detail_time.content}" color="#1F2329" font="13"/>
<label id="location" text="${detail_location.content}" color="#646A73" font="13"/>
<label id="counter" text="${time_counter_str.content}" color="#3370FF" font="13" bold="true"/>
<button id="detail" click="ev_detail"><normal title="${detail.content}"/></button>
<button id="close" click="ev_close"><normal title="${button_close.content}"/></button>
<button id="join" click="ev_join"><normal title="${button_join.content}"/></button>
</views>
<events>
<local_event id="ev_detail" action="show_detail_meeting_remind"/>
<local_event id="ev_close" action="close_meeting_remind"/>
<local_event id="ev_join" action="join_meeting_remind"/>
</events>
</engine></template>)";

// Gives the machine's local time on a 24-hour clock, without the date: a meeting across midnight
// reads as 23:30-00:30.
std::string clock(int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("HH:mm")).toStdString();
}

}  // namespace

Json MeetingReminderEvents::reminder(const std::string& lang, int64_t start, int64_t end) {
  // Just the exact value "en" selects English; any other language gets the Chinese texts.
  const bool en = lang == "en";
  const std::string subject = en ? "Q3 planning review" : "第三季度规划评审";
  // The text ids are what the template's placeholders refer to: "subject" here fills
  // ${subject.content} there, so the two must be renamed together. The engine's t, n and v
  // likewise repeat those in kTemplate. The words are pasted into XML attributes as they are, so a
  // new one must not hold a raw quote, ampersand or angle bracket.
  const std::string msg =
      std::string("<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" "
                  "n=\"meeting_remind\" v=\"1\"/></engines><contents>") +
      "<text id=\"tips\" c=\"" + (en ? "Meeting reminder" : "会议提醒") + "\"/>" +
      "<text id=\"subject\" c=\"" + subject + "\"/>" + "<text id=\"detail\" c=\"" +
      (en ? "Details" : "详情") + "\"/>" +
      "</contents><tags><tag name=\"card_id\" value=\"meeting-reminder\"/></tags></text></msg>";
  // Kept as an object of its own because it goes into the reminder as a string:
  // "vcengine_strong_remind_calendar" holds dumped JSON, not a nested object. Its start and end
  // stay in seconds, while "timeStr" carries the same span as readable text.
  const Json calendar{{"subject", subject},
                      {"location", en ? "Room 3F-Orion" : "3楼猎户座会议室"},
                      {"bz_type", 1},
                      {"start", start},
                      {"end", end}};
  // "msg_unique_key" repeats the card_id tag inside the message. Both are fixed, so each reminder
  // sent carries the same identity.
  return Json{{"business_type", 2},
              {"msg_unique_key", "meeting-reminder"},
              {"event_id", "dev-meeting-event-1"},
              {"template", kTemplate},
              {"business_data",
               {{"msg", msg},
                {"vcengine_strong_remind_calendar", calendar.dump()},
                {"confCount", "1"},
                {"timeStr", clock(start) + "-" + clock(end)}}}};
}

MeetingReminderEvents::MeetingReminderEvents(DevHost& host, HostApiService& api,
                                             WindowEvents& windows) {
  for (const char* answer :
       {"meeting_reminder_join", "meeting_reminder_show_detail", "meeting_reminder_close"}) {
    // The handler owns a copy of the name, as it runs long after this loop has ended.
    const std::string name = answer;
    api.setEventHandler(name, [name](EngineId, const Front2NAMessage&,
                                     HostApiService::Completion done) {
      std::fprintf(stderr, "velacord-host: the reminder window asked for %s\n", name.c_str());
      done(channels::EncodableValue(), std::nullopt);
    });
  }
  // The handler below outlives this constructor call, so it captures plain pointers; `api` and
  // `host` must live as long as the connection does.
  HostApiService* service = &api;
  DevHost* devHost = &host;
  // context_ bounds the connection: when this object is destroyed, its member goes too and Qt
  // disconnects the handler.
  QObject::connect(&windows, &WindowEvents::pageReady, &context_,
                   [service, devHost](qint64 engine, const QString& page) {
                     // A prefix test, so a page path with something after kPage is accepted as
                     // well.
                     if (!page.startsWith(QLatin1String(kPage))) return;
                     const EngineLink* link = devHost->engine(engine);
                     // The time is read anew whenever the page gets ready, so a reloaded window
                     // again sees a meeting five minutes away. It lasts an hour, 3900 - 300 = 3600
                     // seconds: ready at 09:55, the card says 10:00-11:00.
                     const int64_t now = QDateTime::currentSecsSinceEpoch();
                     const Json data =
                         reminder(link ? link->info().lang : "zh", now + 300, now + 3900);
                     service->toFrontMessage(
                         engine, NA2FrontMessage{"event_meeting_reminder", data.dump()});
                   });
}

void addMeetingReminderScenarios(HostScenarios& scenarios) {
  // The result of openingFrame is dereferenced unchecked, so MultiWindowService must keep an
  // opening frame for kPage. The size is looked up for "zh", whatever language the window runs in.
  scenarios.add({"meeting-reminder",
                 "meeting reminder window (--page /MeetingReminderPage) at its own size",
                 [](ScenarioContext& c) {
                   playSideWindow(c, MeetingReminderEvents::kPage,
                                  *MultiWindowService::openingFrame(MeetingReminderEvents::kPage, "zh"));
                 },
                 {{"DCCardView"}, "the reminder's card"}});
}

}  // namespace devhost
