#pragma once

// Hears that howling suppression has succeeded: the service confirmed the
// meeting-room device for the conference.
class howlingListener {
 public:
  virtual ~howlingListener() = default;
  virtual void onHowlingSuppressing() = 0;
};
