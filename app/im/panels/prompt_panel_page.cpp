/*
 * Builds the prompt panel as a plain white widget and registers its builder with the router,
 * ignoring the route's arguments.
 */
#include "app/im/panels/prompt_panel_page.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "app/shell/desktop_sovik_router.h"

PromptPanelPage::PromptPanelPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PromptPanelPage"));
  // Without this a child widget would not fill itself with the palette's Window colour set below.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, Qt::white);
  setPalette(look);
  // The page starts its model; nothing keeps or hears it yet.
  PromptPanelViewModel model;
}

void PromptPanelPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("PromptPanelPage", [](const nlohmann::ordered_json&) {
    return std::unique_ptr<QWidget>(new PromptPanelPage());
  });
}
