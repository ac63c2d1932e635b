#pragma once
// The incoming-call window's page: who invites, to a call or a meeting,
// with whom, the device choice for the answer, decline and accept.
#include <QWidget>
#include <memory>

#include "app/meeting/windows/called/conf_called_window_channel.h"

class CalledViewModel;

class CalledMainWindow : public QWidget {
 public:
  explicit CalledMainWindow(QWidget* parent = nullptr);
  ~CalledMainWindow() override;
  static void registerPage();

  CalledMainWindowState& state() { return *state_; }
  const std::shared_ptr<CalledViewModel>& viewModel() const { return state_->viewModel(); }
  // The views of the current build, for the tests.
  QWidget* micButton() const { return mic_; }
  QWidget* cameraButton() const { return camera_; }
  QWidget* declineButton() const { return decline_; }
  QWidget* acceptButton() const { return accept_; }
  QWidget* mainContent() const { return main_; }
  QWidget* membersBlock() const { return members_; }
  QString titleText() const { return title_; }
  QString memberLine(int line) const { return line == 0 ? firstLine_ : secondLine_; }
  QString invitationText() const { return invitation_; }
  QString subjectText() const { return subject_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  QWidget* buildTitle(QWidget* parent);
  QWidget* buildMainContent(QWidget* parent);
  QWidget* buildInvitationCard(QWidget* parent);
  // The bar is made once; each rebuild gives its buttons their new look in
  // place, so that a button held meanwhile keeps its press.
  QWidget* buildBottomBar(QWidget* parent);
  void updateBottomBar();
  bool english() const;

  std::unique_ptr<CalledMainWindowState> state_;
  int listener_ = -1;
  QWidget* content_ = nullptr;
  QWidget* titleRow_ = nullptr;
  QWidget* bar_ = nullptr;
  QWidget* main_ = nullptr;
  QWidget* members_ = nullptr;
  QWidget* mic_ = nullptr;
  QWidget* camera_ = nullptr;
  QWidget* decline_ = nullptr;
  QWidget* accept_ = nullptr;
  QString title_;
  QString invitation_;
  QString subject_;
  QString firstLine_;
  QString secondLine_;
  QString membersTip_;
  bool firstFrame_ = true;
};
