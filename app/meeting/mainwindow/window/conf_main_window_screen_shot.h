#pragma once

// Installs the AI-minutes screenshot button and its hover tip into the main
// meeting window's AI view slots (ConfMainWindowAiViews).
void installConfMainWindowScreenShot();
