#pragma once
// The round picture of a person: a local file, else a web picture, else
// the default head (also while a web picture loads and when it fails).
#include <QString>
#include <QWidget>

class ZelkPersonAvatar : public QWidget {
 public:
  enum class Source { defaultHead, file, network };
  static constexpr char kDefaultHead[] = "images/head/default_headicon_online.svg";

  ZelkPersonAvatar(const QString& path, double width, double height, QWidget* parent = nullptr);
  // Where a path's picture comes from.
  static Source sourceOf(const QString& path);
  Source source() const { return source_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Source source_;
};
