#pragma once
// What the main window's state asks of the tool bar's state: the hang-up,
// the member button and the right panel. The tool bar installs itself; until
// it has, the window state logs the request and does nothing.
#include <qcoro/qcorotask.h>

class ConfWindowToolBar {
 public:
  virtual ~ConfWindowToolBar() = default;

  // The hang-up button's action (with its confirmation when `showTips`).
  // True when it ended or left a conference; false when the user dismissed
  // the question or there was nothing to end.
  virtual QCoro::Task<bool> hangupAction(bool showTips) = 0;
  // Leaves the current conference (no question).
  virtual QCoro::Task<void> leaveConference() = 0;

  virtual bool isMemberButtonSelected() const = 0;
  virtual void pressMemberButton() = 0;
  virtual void syncRightPanelToNative() = 0;
  // Whether the right-hand panel is open: it widens the minimum size.
  virtual bool showRightPanel() const = 0;

  virtual void onConferenceInfoChanged() {}
  virtual void onBookingInfoChanged() {}
  virtual void refreshLumShareGuide() {}
  virtual void setupWaitingRoomDevices() {}
  virtual void openMeetingTemplate() {}
  // Clears the tool bar's own dialog mark, notifying its views when it was
  // set.
  virtual void takeDialogInUse() {}
  // The small and screen-share styles hide the tool bar: its guides go.
  virtual void closeAllGuides() {}
};
