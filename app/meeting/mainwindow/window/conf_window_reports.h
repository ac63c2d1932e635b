#pragma once
// The main window's reports, apart: the report records and the signalling
// records each declare the check-notify types, so they meet in no file.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"

// The audio-device report of a conference; the audio manager's current
// input route is not kept here yet, so it goes without a device.
void reportAudioDevice(ZelkAudioDeviceReportSource source, int64_t cid);

// A screenshot for the AI minutes, taken by the button or the shortcut.
void reportScreenShot(int64_t cid, bool shortcut);

// The noise-reduction mode of a conference that ends, when the switch is
// offered: "4" advanced, "3" normal; the user's own choice, else the A/B
// default.
QCoro::Task<void> reportNoiseReductionMode(std::string cid);
