#include "app/meeting/mainwindow/window/conf_main_content.h"

#include <QPointer>

#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"

ConfMainContent::ConfMainContent(std::shared_ptr<ConfMainContentStateChangeNotifier> state,
                                 QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
  setObjectName(QStringLiteral("ConfMainContent"));
  if (!state_) return;
  // The state outlives the view and keeps its listeners: each call checks
  // that the view is still there.
  state_->addListener([view = QPointer<ConfMainContent>(this)] {
    if (!view) return;
    ++view->rebuilds_;
    view->update();
  });
}

ConfMainContent::~ConfMainContent() = default;
