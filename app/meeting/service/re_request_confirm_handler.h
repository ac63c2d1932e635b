#pragma once
// Renews the meeting-room link after the service refused its token (a
// device event answered 402): authorise again with the stored device, then
// ask the device for its functions again. One run at a time; a refusal that
// arrives while one runs only logs.
#include <qcoro/qcorotask.h>

class ReRequestConfirmHandler {
 public:
  static constexpr char kTag[] = "ReRequestConfirmHandler";

  static QCoro::Task<void> reRequestConfirmTask();
  static bool isRunning();
  // Makes this the device link's answer to a 402 (the engine's start-up).
  static void install();
};
