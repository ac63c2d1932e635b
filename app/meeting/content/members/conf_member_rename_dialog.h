#pragma once
// The float page in which the user changes the name they show under in the
// running meeting. The new name goes back to the main meeting engine, which
// asks the service for the change.
#include <QString>
#include <QWidget>
#include <functional>
#include <nlohmann/json_fwd.hpp>

class QLineEdit;
class QPushButton;
class GlobalFloatingPanelRoutes;

class ConfMemberRenameDialog : public QWidget {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 140;
  static constexpr int kMaxLength = 30;

  ConfMemberRenameDialog(QString initialName, std::function<void()> onCancel,
                         std::function<void(QString)> onConfirm, QWidget* parent = nullptr);
  ~ConfMemberRenameDialog() override;

  // From the float page's {"realName", "customName"}: the custom name when
  // there is one, else the display name. Cancel closes the float page;
  // confirm hands a changed name (an empty one too) to the opener first.
  static ConfMemberRenameDialog* instance(const nlohmann::ordered_json& params);

  const QString& initialName() const { return initialName_; }
  QLineEdit* field() const { return field_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* confirmButton() const { return confirm_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void styleField();

  QString initialName_;
  std::function<void()> onCancel_;
  std::function<void(QString)> onConfirm_;
  QLineEdit* field_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* confirm_ = nullptr;
};

// "conf_member_rename" of the floating panel.
void addMeetingContentFloatPages(GlobalFloatingPanelRoutes& routes);
