#pragma once
// The main window's reports, apart: the report records and the signalling
// records each declare the check-notify types, so they meet in no file.
#include <cstdint>

#include "app/meeting/model/data/meeting_enums.h"

// The audio-device report of a conference; the audio manager's current
// input route is not kept here yet, so it goes without a device.
void reportAudioDevice(ZelkAudioDeviceReportSource source, int64_t cid);
