#include "app/shell/pending_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/l10n/message_service.h"
#include "app/services/json_text.h"

QString PendingPage::notBuiltText(const std::string& pageClass) {
  const auto language = MessageService::shortLocale(MessageService::instance().currentLocale());
  const QString name = QString::fromStdString(pageClass);
  return language == "en" ? QStringLiteral("The page %1 is not built yet").arg(name)
                          : QStringLiteral("页面 %1 尚未构建").arg(name);
}

PendingPage::PendingPage(std::string pageClass, std::string routeName,
                         nlohmann::ordered_json arguments, QWidget* parent)
    : QWidget(parent),
      pageClass_(std::move(pageClass)),
      routeName_(std::move(routeName)),
      arguments_(std::move(arguments)) {
  setObjectName(QString::fromStdString(pageClass_));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xf5, 0xf6, 0xf7));
  setPalette(p);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->setSpacing(12);
  auto* title = new QLabel(QString::fromStdString(pageClass_), this);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  title->setFont(big);
  auto* route = new QLabel(QString::fromStdString(routeName_), this);
  route->setTextInteractionFlags(Qt::TextSelectableByMouse);
  route->setWordWrap(true);
  QPalette grey = route->palette();
  grey.setColor(QPalette::WindowText, QColor(0x64, 0x6a, 0x73));
  route->setPalette(grey);
  // In the window's language, and plainly: the page's own view is not part
  // of this build, so nothing is loading.
  auto* status = new QLabel(notBuiltText(pageClass_), this);
  status->setObjectName(QStringLiteral("status"));
  layout->addWidget(title);
  layout->addWidget(status);
  layout->addWidget(route);
  if (!arguments_.empty()) {
    auto* args = new QLabel(QString::fromStdString(toJsonText(arguments_)), this);
    args->setObjectName(QStringLiteral("arguments"));
    args->setWordWrap(true);
    args->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(args);
  }
  layout->addStretch(1);
}
