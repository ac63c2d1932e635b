#pragma once
// Gives the main meeting window its docked AI-minutes bar and the guide
// that offers to switch the AI minutes on. Kept apart from
// the page so the page does not depend on the AI-minutes views.

// Installs their makers in the main window's AI views.
void installConfMainWindowAigcBar();
