#pragma once
// The encryption mark in front of a meeting's title: enhanced or standard,
// with its tip shown by the host while the pointer is over it.
#include <QString>
#include <QWidget>
#include <optional>

struct EncryptIconWidget {
  bool enhanced = false;
  std::optional<QString> tip;

  QWidget* build(QWidget* parent = nullptr) const;
  static QString imagePath(bool enhanced);
};
