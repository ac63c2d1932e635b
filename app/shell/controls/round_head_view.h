#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/services/event_bus.h"
#include "app/shell/controls/top_conversation.h"

struct HeadUpdateEvent;

// Colour of a group or topic head by the last decimal digit of its id.
QColor getGroupTopicDefaultColor(int64_t chatId);
// The letter of a group's letter head: the first user-perceived character of
// the trimmed name, or the second when the filter holds the first.
QString getGroupDisplayNameFirstChar(const QString& displayName,
                                     const std::optional<QString>& filter);

// Layers of equal size, the first at the bottom; a layer may be clipped to a
// rounded rectangle.
class HeadStack : public QWidget {
 public:
  HeadStack(double width, double height, QWidget* parent = nullptr);
  void addLayer(QWidget* layer, std::optional<double> clipRadius = std::nullopt);
};

// The round avatar of a conversation, with its honour frame and golden-flower
// decoration, redrawn when the host reports a new picture.
class RoundHeadView : public QWidget {
 public:
  RoundHeadView(std::shared_ptr<TopConversation> conversation, double width, double height,
                QWidget* parent = nullptr);

  // Shows another conversation or size in this view (a reused list row).
  void rebuild(std::shared_ptr<TopConversation> conversation, double width, double height);
  // Builds again from the record as it is now.
  void refresh();

  const TopConversation& conversation() const { return *conversation_; }
  // The layers shown now.
  QWidget* content() const { return content_; }
  bool listening() const { return subscription_.active(); }

 private:
  void onHeadUpdate(const HeadUpdateEvent& event);
  QWidget* decorated();
  QWidget* framed();
  QWidget* picture();
  QWidget* defaultHead();
  QString placeholderPath() const;

  std::shared_ptr<TopConversation> conversation_;
  double width_;
  double height_;
  QWidget* content_ = nullptr;
  EventBus::Subscription subscription_;
};
