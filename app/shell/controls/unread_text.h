#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/shell/controls/top_conversation.h"

// The count pill of a badge: the count (99+ from 100 on) in white on `colour`.
class UnreadCountBadge : public QWidget {
 public:
  UnreadCountBadge(int64_t count, QColor colour, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor colour_;
};

// A 12 x 12 icon on a 16 x 16 red disc.
class UnreadIconBadge : public QWidget {
 public:
  UnreadIconBadge(QString asset, QWidget* parent = nullptr);
  const QString& asset() const { return asset_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString asset_;
  QImage icon_;
};

// The grey dot of the public-account box and of folded box messages.
class UnreadGreyDot : public QWidget {
 public:
  explicit UnreadGreyDot(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage dot_;
};

// The badge of a conversation.
QWidget* getUnreadContent(const TopConversationDesktop& conversation, QWidget* parent = nullptr);

// Shows the badge of a conversation; `rebuild` shows another one.
class UnreadText : public QWidget {
 public:
  explicit UnreadText(std::shared_ptr<TopConversationDesktop> conversation,
                      QWidget* parent = nullptr);
  void rebuild(std::shared_ptr<TopConversationDesktop> conversation);
  QWidget* content() const { return content_; }

 private:
  std::shared_ptr<TopConversationDesktop> conversation_;
  QWidget* content_ = nullptr;
};
