#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/report/meeting_log.h"

void ZelkSmartRecord::resetState() {
  MeetingLog::waring("ZelkSmartRecord", MeetingContext::smartRecord, "resetState");
  isRecording = false;
  isRequesting = false;
  aiRecordState = false;
}
