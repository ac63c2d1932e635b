#pragma once
// The panel "You may want to send this webpage.": the link's icon and name,
// a close button and Send, built from the page's ZelkWebContextModule once
// at the start and once more when the host names the link.
#include <QWidget>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "app/im/panels/zelk_web_context_module.h"

class ZelkWebContextView : public QWidget {
 public:
  static constexpr int kWidth = 320;

  explicit ZelkWebContextView(const nlohmann::ordered_json& data, QWidget* parent = nullptr);
  ~ZelkWebContextView() override;

  ZelkWebContextModule& webContextModel() { return *module_; }
  QWidget* closeButton() const { return close_; }
  QWidget* sendButton() const { return send_; }
  QWidget* linkText() const { return link_; }
  // The text the link shows and whether it is underlined now.
  QString shownLink() const;
  bool isHovering() const { return hovering_; }
  // Times the content was built.
  int builds() const { return builds_; }

  void showToolTip(const QString& text, const QRectF& rect);
  void hideToolTip();
  void setHovering(bool hovering);
  static void registerPage();

 private:
  void build();

  std::unique_ptr<ZelkWebContextModule> module_;
  QWidget* box_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* close_ = nullptr;
  QWidget* send_ = nullptr;
  QWidget* link_ = nullptr;
  bool hovering_ = false;
  int builds_ = 0;
};
