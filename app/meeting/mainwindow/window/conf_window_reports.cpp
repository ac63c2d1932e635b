#include "app/meeting/mainwindow/window/conf_window_reports.h"

#include "app/meeting/model/report/feature_usage_reports.h"

void reportAudioDevice(ZelkAudioDeviceReportSource source, int64_t cid) {
  ZelkAudioDeviceReport::report(cid, nullptr, source);
}
