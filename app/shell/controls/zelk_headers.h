#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The runtime's standard green, behind phone-contact and web heads.
inline const QColor kStandardGreen{0xFF4CAF50};

// Default heads of meeting members, meeting rooms and phone contacts.
QWidget* zelkPersonDefaultHeader(double height, double width, QWidget* parent = nullptr);
QWidget* zelkSmartRoomHeader(double height, double width, QWidget* parent = nullptr);
QWidget* zelkPhoneContactHeader(const QString& name, const QString& phoneNumber, double fontSize,
                                double height, double width, bool isWeb = false,
                                QWidget* parent = nullptr);

// What the phone-contact head shows, and on which colour.
struct PhoneContactHeadText {
  QString text;
  QColor background;
  // The number shown for a name that is the number: cut with a fade when too wide.
  bool fadeWhenTooLong = false;
  bool operator==(const PhoneContactHeadText&) const = default;
};
PhoneContactHeadText phoneContactHeadText(const QString& name, const QString& phoneNumber,
                                          bool isWeb);
