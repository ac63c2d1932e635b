/*
 * Answers two host API events: a people search and native dialogs. The search builds its JSON list
 * afresh for each keyword and keeps no state, while the dialog handler takes its answers one by
 * one from a queue that lives as long as the handler. Both complete within the call that brings
 * the event. The world pointer is captured as it is, so a world passed in must outlive the
 * handlers.
 */
#include "platform/host/member_search_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

#include "platform/host/host_scenarios.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// Counted in UTF-8 bytes, not characters: at three bytes each, 85 Chinese characters fit.
constexpr size_t kMaxKeywordBytes = 256;

// Pieces that are no integer or lie outside -1 to 7 are dropped, and the later answers move up:
// "1,x,9,0" gives 1, 0.
std::vector<int64_t> answersFromEnvironment() {
  std::vector<int64_t> out;
  const char* text = std::getenv("VELACORD_DIALOG_ANSWERS");
  if (!text) return out;
  for (const QString& piece : QString::fromUtf8(text).split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int value = piece.trimmed().toInt(&ok);
    // -1 is a dialog closed without a button.
    if (ok && value >= -1 && value < 8) out.push_back(value);
  }
  return out;
}

}  // namespace

std::string searchMemberAnswer(const std::string& keyword, const service::ScenarioWorld* world) {
  const QString key = QString::fromStdString(keyword);
  const bool en = world && world->language() == "en";
  QJsonArray list;
  // Every name contains the empty text, so without this test an empty keyword would match
  // everyone; it gives "[]" instead.
  if (!key.isEmpty()) {
    // The world's colleagues, by the names they have in its language.
    for (int64_t uid = 10002; uid <= 10016; ++uid) {
      // With a world, uids it has no user for are skipped; without one the whole range is
      // searched.
      if (world && !world->user(uid)) continue;
      const QString name =
          QString::fromStdString(personName(world, uid));
      // The match is case-sensitive and may lie anywhere in the name.
      if (!name.contains(key)) continue;
      // Each occurrence of the keyword is marked: "a" in "Hannah" gives
      // "H<em>a</em>nn<em>a</em>h".
      list.append(QJsonObject{{"imid", static_cast<qint64>(uid)},
                              {"type", 0},
                              {"display_name", QString(name).replace(key, "<em>" + key + "</em>")},
                              {"department", en ? QStringLiteral("R&D") : QStringLiteral("研发部")},
                              {"email", QStringLiteral("dev%1@velacord.test").arg(uid)},
                              {"isLatest", uid == 10002}});
    }
    const QString room = en ? QStringLiteral("Meeting room A") : QStringLiteral("会议室 A");
    if (room.contains(key)) {
      list.append(QJsonObject{
          {"imid", 0},
          {"type", 1},
          {"display_name", QString(room).replace(key, "<em>" + key + "</em>")},
          {"room_info", QJsonObject{{"room_id", "dev-room-a"}, {"name", room}, {"quorb_uid", 5101}}}});
    }
  }
  return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

void installMemberSearchEvents(HostApiService& api, std::vector<int64_t> dialogAnswers,
                               const service::ScenarioWorld* world) {
  api.setEventHandler("search_member", [world](EngineId, const Front2NAMessage& m,
                                               HostApiService::Completion done) {
    // Absent or malformed parameters parse to an empty object, so they end as an empty keyword and
    // an empty list, not as an error.
    const QJsonObject params =
        QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or(""))).object();
    std::string keyword = params.value(QStringLiteral("keyword")).toString().toStdString();
    // A keyword over the limit is cleared, not cut short, so it finds nothing.
    if (keyword.size() > kMaxKeywordBytes) keyword.clear();
    done(channels::EncodableValue(searchMemberAnswer(keyword, world)), std::nullopt);
  });
  // The environment is read only when the caller gave no answers, and once, at installation.
  if (dialogAnswers.empty()) dialogAnswers = answersFromEnvironment();
  // Shared, so that copies of the handler draw from one queue and no answer is used twice.
  auto queue = std::make_shared<std::deque<int64_t>>(dialogAnswers.begin(), dialogAnswers.end());
  api.setEventHandler("event_show_native_dialog",
                      [queue](EngineId, const Front2NAMessage& m, HostApiService::Completion done) {
                        int64_t pressed = 0;
                        if (!queue->empty()) {
                          pressed = queue->front();
                          queue->pop_front();
                        }
                        std::fprintf(stderr, "velacord-host: dialog %s answered %lld\n",
                                     m.params.value_or("").c_str(),
                                     static_cast<long long>(pressed));
                        done(channels::EncodableValue(pressed), std::nullopt);
                      });
}

}  // namespace devhost
