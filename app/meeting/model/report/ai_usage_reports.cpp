/*
 * Maps usage events of AI minutes and smart recording to fixed event ids and passes them to
 * ZelkBaseReport::send with a small set of parameters. Nothing is stored and no call depends on an
 * earlier one; the report cid is looked up anew at each send.
 */
#include "app/meeting/model/report/ai_usage_reports.h"

#include "app/meeting/model/report/zelk_base_report.h"

void ZelkAIGCReport::aigcOpenReport() {
  ZelkBaseReport::send("12001.2.22", {{"id", ZelkBaseReport::getReportCid()}, {"resource", "2"}});
}

void ZelkAIGCReport::aigcPannelShowReport() {
  ZelkBaseReport::send("12001.2.24", {{"id", ZelkBaseReport::getReportCid()}, {"resource", "2"}});
}

void ZelkAIGCReport::aigcDetailShowReport() {
  ZelkBaseReport::send("12001.2.25", {{"id", ZelkBaseReport::getReportCid()}, {"resource", "2"}});
}

void ZelkAIGCReport::aigcExistContentReport() {
  ZelkBaseReport::send("12001.2.23", {{"id", ZelkBaseReport::getReportCid()}, {"resource", "2"}});
}

void ZelkAIGCReport::aigcEntryClickReport(const std::string& kind) {
  ZelkBaseReport::send("12001.2.26",
                       {{"id", ZelkBaseReport::getReportCid()}, {"resource", "2"}, {"type", kind}});
}

// The number travels as text: type 2 is sent as "2".
void SmartRecordReport::smartRecordClickDesktopReport(int64_t type) {
  ZelkBaseReport::send("20002.1.1",
                       {{"id", ZelkBaseReport::getReportCid()}, {"type", std::to_string(type)}});
}

void SmartRecordReport::captionsClickDesktopReport(int64_t source, int64_t type) {
  ZelkBaseReport::send("20002.1.2", {{"id", ZelkBaseReport::getReportCid()},
                                     {"source", std::to_string(source)},
                                     {"type", std::to_string(type)}});
}

// Unlike the other reports of this class, this one carries no "resource"; kind 3 goes out as
// "type" "3".
void ZelkAIGCReport::aigcPannelClickReport(int64_t kind) {
  ZelkBaseReport::send("20010.1.1",
                       {{"id", ZelkBaseReport::getReportCid()}, {"type", std::to_string(kind)}});
}

void SmartRecordReport::smartRecordSwitchReport(int64_t type) {
  ZelkBaseReport::send("20001.1.1",
                       {{"id", ZelkBaseReport::getReportCid()}, {"type", std::to_string(type)}});
}

// An automatic start has no switch position to tell, so the id is the whole record.
void SmartRecordReport::reportAutoStartRecord() {
  ZelkBaseReport::send("20003.9.45", {{"id", ZelkBaseReport::getReportCid()}});
}
