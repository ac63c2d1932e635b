/*
 * Turns a status's duration or end time into display text, in English or Chinese.
 * workStatusTimeString() picks the source by customFlag and isChoiced: a preset's text from the
 * config, a ready-made description, or a stored time passed through workStatusFormatTimestamp().
 */
#include "app/workstatus/work_status_time.h"

#include <QDateTime>
#include <QLocale>
#include <charconv>

#include "app/l10n/s.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_info_item.h"
#include "app/workstatus/work_status_language.h"
#include "platform/engine/scheduler.h"

namespace {

// An unknown duration or a null entry gives an empty text rather than an error.
std::string presetText(const WorkStatusDynamicConfig& config, const WorkStatusInfoItem& item,
                       bool english) {
  auto it = config.durationDic.find(item.duration);
  if (it == config.durationDic.end() || !it->second) return "";
  return english ? it->second->textEn : it->second->textCn;
}

}  // namespace

// The whole text must be consumed: 12.5 passes, but 12a fails because parsing stops at the letter.
// A leading blank or plus sign fails as well, since from_chars accepts neither, and so does a
// number too large for a double.
bool isNumeric(const std::string& text) {
  if (text.empty()) return false;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

std::string workStatusFormatTimestamp(const std::string& time, bool english) {
  const auto number = decimalInteger(time);
  if (!number) return "";
  // The length decides the unit: 1700000000 has 10 characters, counts as seconds and becomes
  // 1700000000000, while a text of 13 digits is used as it is.
  const int64_t ms = time.size() == 10 ? *number * 1000 : *number;
  const QDateTime moment = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
  // Taken from the engine's clock and in local time like the moment itself, so both dates are
  // compared in the same zone.
  const QDate today = QDateTime::fromMSecsSinceEpoch(engine::now(), Qt::LocalTime).date();
  const QDate day = moment.date();
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  QString pattern;
  if (day == today) {
    pattern = english ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm");
  } else if (day.year() == today.year()) {
    pattern = english ? QStringLiteral("MMM d, h:mm AP") : QStringLiteral("M月d日 HH:mm");
  } else {
    pattern = english ? QStringLiteral("MMM d,yyyy,h:mm AP") : QStringLiteral("yyyy年M月d日 HH:mm");
  }
  // Fixed locales keep month names and AM/PM independent of the system's settings.
  return (english ? us : QLocale::c()).toString(moment, pattern).toStdString();
}

std::string workStatusTimeString(const WorkStatusDynamicConfig& config,
                                 const WorkStatusInfoItem& item, const QObject* context,
                                 bool durationStr) {
  const bool english = isEnglishContext(context);
  std::string text;
  // Flags 1 and 2 differ only in which stored time a chosen status shows, endTime or customTime;
  // when not chosen, both use the preset's text.
  if (item.customFlag == "1") {
    text = item.isChoiced ? workStatusFormatTimestamp(item.endTime, english)
                          : presetText(config, item, english);
  } else if (item.customFlag == "2") {
    text = item.isChoiced ? workStatusFormatTimestamp(item.customTime, english)
                          : presetText(config, item, english);
  } else if (item.customFlag == "3") {
    // Returns at once, so durationStr has no effect on a description.
    return english ? item.timeDesEN : item.timeDesCN;
  } else {
    text = presetText(config, item, english);
  }
  return durationStr ? S().Until(text) : text;
}
