#pragma once
// The small meeting icons of video tiles and member rows, 14 x 14 pictures
// under "images/meeting/basic/".
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/member_network_quality.h"

QString _getImageBasePath(const QString& name);

// By the status's position: good, medium, bad, disconnected, else unknown.
QString networkStatusIconPath(int statusIndex);
QWidget* buildNetworkStatusIcon(MemberNetworkStatus status, QWidget* parent = nullptr);
QWidget* buildNetworkStatusIcon(int statusIndex, QWidget* parent = nullptr);
QWidget* buildDingIcon(bool isBlue = true, QWidget* parent = nullptr);
QWidget* buildShareIcon(QWidget* parent = nullptr);
// A closed microphone red (or grey); an open one speaking carries the
// host-drawn speaking animation over it.
QWidget* buildMicIcon(DeviceState state, bool speaking, bool isOffRed = true,
                      QWidget* parent = nullptr);
QWidget* buildMicErrorIcon(QWidget* parent = nullptr);
QWidget* buildCameraIcon(DeviceState state, QWidget* parent = nullptr);
QWidget* buildAttendeeIcon(QWidget* parent = nullptr);

// The bars' network mark for the own member's quality: the picture's name
// under "images/meeting/basic/" (with "_h" for hover) and its tooltip.
struct NetworkLook {
  const char* name;
  std::string tip;
};
NetworkLook networkLook(const std::optional<MemberNetworkQuality>& quality);
