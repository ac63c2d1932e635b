#pragma once
// The window-level requests of the device pages: the title bar's colour,
// closing the window, the privacy policy, and the smart-device events that
// open a member's card or share a meeting.
#include <string>

struct MeetingDetailEntity;

namespace device_link {

class ConferenceMember;

class DesktopSmartDeviceDelegate {
 public:
  // The static-content server that serves the privacy-policy page.
  static constexpr char kStaticContentHost[] = "https://static.velacord.com";

  static DesktopSmartDeviceDelegate& instance();

  // "page_change" {"page": page}: "home" on the entrance page, "conf" on the
  // manage-meeting page.
  void changePageTitleBarColor(const std::string& page);
  void closeWindow();
  void openPrivacyPolicy();
  static std::string privacyPolicyUrl();
  void showMemberDetail(const ConferenceMember& member);
  void shareMeeting(const MeetingDetailEntity& detail);

 private:
  DesktopSmartDeviceDelegate() = default;
};

}  // namespace device_link
