#pragma once
// The dial pad beside a control: a float page of the host that sends every
// key pressed on it back as a host event.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <functional>
#include <string>

class DialPopup {
 public:
  static QCoro::Task<void> show(QRectF anchor, std::string inputKeyNum,
                                std::function<void(const std::string& key)> onKey);
};
