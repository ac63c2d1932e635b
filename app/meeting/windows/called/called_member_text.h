#pragma once
// The texts of the incoming-call card: who hosts and who else is called,
// in two lines of at most 300 points, and the images by window language.
#include <QString>
#include <QStringList>
#include <functional>

// The width a text takes in one line of the card's small type.
using CalledTextWidth = std::function<double(const QString&)>;
// Font size 12, one line, at most 350 wide.
double _calcTextWidth(const QString& text);

// The first 13 characters and "..." for a longer name.
QString cutCalledName(const QString& name);

struct CalledMemberLines {
  QString first;
  QString second;
  // "n人" after the second line, empty unless that line is too wide.
  QString count;
};

// `hostLabel` is the localised "host"; `others` the shown names in order.
CalledMemberLines calledMemberLines(const QString& hostName, const QString& hostLabel,
                                    const QStringList& others,
                                    const CalledTextWidth& width = _calcTextWidth);
// The whole list for the tooltip: the host uncut, then every other name.
QString calledMembersTip(const QString& hostName, const QString& hostLabel,
                         const QStringList& others);

// "_en" before the last "." in an English window.
QString getLocalizedImagePath(const QString& path, bool english);
