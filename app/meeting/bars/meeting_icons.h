#pragma once
// The small meeting icons of video tiles and member rows, 14 x 14 pictures
// under "images/meeting/basic/".
#include <QString>
#include <QWidget>

#include "app/meeting/model/data/meeting_enums.h"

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
