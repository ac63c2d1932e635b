#pragma once
// The prompt panel ("/PromptPanel"): a window for a history of prompts and
// their responses. For now it prepares its view model and shows an empty
// surface; it sends nothing to the host and hears no host event.
#include <QObject>
#include <QWidget>
#include <vector>

struct PromptHistory {};
struct PromptResponse {};

class PromptPanelViewModel : public QObject {
  Q_OBJECT

 public:
  PromptPanelViewModel() = default;
  const std::vector<PromptHistory>& history() const { return history_; }
  const std::vector<PromptResponse>& responses() const { return responses_; }

 signals:
  void changed();

 private:
  std::vector<PromptHistory> history_;
  std::vector<PromptResponse> responses_;
};

class PromptPanelPage : public QWidget {
 public:
  explicit PromptPanelPage(QWidget* parent = nullptr);
  static void registerPage();
};
