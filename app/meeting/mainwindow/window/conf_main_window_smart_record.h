#pragma once

// Installs the captions' overlay of the content area and the smart-record
// privacy notice into the main meeting window's AI view slots.
void installConfMainWindowSmartRecordViews();
