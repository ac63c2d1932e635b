#pragma once
// Gives the main meeting window its docked AI-minutes bar. Kept apart from
// the page so the page does not depend on the AI-minutes views.

// Installs the bar's maker in the main window's AI views.
void installConfMainWindowAigcBar();
