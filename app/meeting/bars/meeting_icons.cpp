/*
 * Builds the 14 x 14 meeting pictures: a builder picks a file name, and the picture loaded from
 * the base path becomes a widget with that file name as its object name, so it can be found by its
 * picture. The network state is served in two forms: a finished widget chosen by position in a
 * table, or a name without its extension plus a tooltip, chosen by a switch.
 */
#include "app/meeting/bars/meeting_icons.h"

#include "app/l10n/s.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/native_lottie.h"

namespace {

constexpr double kIcon = 14;

QWidget* icon(const QString& name, QWidget* parent) {
  QWidget* view = ImageLoader::fromPath(_getImageBasePath(name), kIcon, kIcon).build(parent);
  view->setObjectName(name);
  return view;
}

}  // namespace

QString _getImageBasePath(const QString& name) { return "images/meeting/basic/" + name; }

QString networkStatusIconPath(int statusIndex) {
  static const char* const kNames[] = {"conf_network_good.svg", "conf_network_medium.svg",
                                       "conf_network_bad.svg", "conf_network_disconnected.svg"};
  // An index outside 0 to 3, negative ones included, gets the unknown picture instead of a read
  // past the table: 2 gives conf_network_bad.svg, 4 gives conf_network_unknown.svg.
  const bool known = statusIndex >= 0 && statusIndex < 4;
  return _getImageBasePath(known ? kNames[statusIndex] : "conf_network_unknown.svg");
}

QWidget* buildNetworkStatusIcon(int statusIndex, QWidget* parent) {
  QWidget* view = ImageLoader::fromPath(networkStatusIconPath(statusIndex), kIcon, kIcon).build(parent);
  // Keeps what follows the last slash, so the widget is named conf_network_good.svg without its
  // folders, as icon() does.
  view->setObjectName(networkStatusIconPath(statusIndex).section('/', -1));
  return view;
}

QWidget* buildNetworkStatusIcon(MemberNetworkStatus status, QWidget* parent) {
  // The cast relies on the enum's order matching the table in networkStatusIconPath; reordering
  // either one changes the pictures.
  return buildNetworkStatusIcon(static_cast<int>(status), parent);
}

QWidget* buildDingIcon(bool isBlue, QWidget* parent) {
  return icon(isBlue ? "conf_member_top_pin_blue.svg" : "conf_member_top_pin_gray.svg", parent);
}

QWidget* buildShareIcon(QWidget* parent) { return icon("conf_member_sharescreen.svg", parent); }

// `speaking` counts only for an open microphone, `isOffRed` only for one that isn't.
QWidget* buildMicIcon(DeviceState state, bool speaking, bool isOffRed, QWidget* parent) {
  if (state != DeviceState::open) {
    return icon(isOffRed ? "conf_member_mic_off_red.svg" : "conf_member_mic_off.svg", parent);
  }
  QWidget* mic = icon("conf_member_mic_on.svg", parent);
  if (speaking) {
    NativeLottie wave{"images/meeting/memberlist/conf_memberlist_speaking.json", kIcon, kIcon, {}};
    // A child of the microphone picture, so the animation moves with it and is deleted with it.
    QWidget* over = wave.createState(mic);
    over->setObjectName(QStringLiteral("conf_memberlist_speaking"));
    over->setGeometry(0, 0, static_cast<int>(kIcon), static_cast<int>(kIcon));
  }
  return mic;
}

QWidget* buildMicErrorIcon(QWidget* parent) { return icon("conf_member_mic_error.svg", parent); }

QWidget* buildCameraIcon(DeviceState state, QWidget* parent) {
  return icon(state == DeviceState::open ? "conf_member_camera_on.svg" : "conf_member_camera_off.svg",
              parent);
}

QWidget* buildAttendeeIcon(QWidget* parent) { return icon("conf_member_attendee.svg", parent); }

NetworkLook networkLook(const std::optional<MemberNetworkQuality>& quality) {
  // No quality at all and a quality without a status both count as unKnow and end in the default.
  switch (quality && quality->status ? *quality->status : MemberNetworkStatus::unKnow) {
    case MemberNetworkStatus::good:
      return {"conf_network_good", S().conf_titlebar_network_good()};
    case MemberNetworkStatus::medium:
      return {"conf_network_medium", S().conf_titlebar_network_medium()};
    case MemberNetworkStatus::bad:
      return {"conf_network_bad", S().conf_titlebar_network_bad()};
    case MemberNetworkStatus::disconnect:
      return {"conf_network_disconnected", S().conf_titlebar_network_disconnected()};
    default:
      return {"conf_network_unknown", S().conf_titlebar_network_unknown()};
  }
}
