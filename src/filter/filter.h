// The Filter: every line of the shown file that matches a target, listed in
// a window of its own beside the main window, kept up to date while the
// file grows, filtered again in a chained window, and stepped through from
// the main window with F8 and Shift+F8.
#pragma once

#include "platform/pmdef.h"

// IDM_FILTER from the main window: the Filter dialog, then a new filter
// window. TRUE when usCmd is it.
BOOL FilterCommand(HWND hwndClient, USHORT usCmd);
// F8 (fForward) or Shift+F8 in the main window: while a filter window is
// open and was the last thing used, the main view goes to the filter's
// next or previous line and TRUE is returned; otherwise FALSE, and the keys
// keep their search meaning.
BOOL FilterStep(HWND hwndClient, BOOL fForward);
// A Text Search was started: F8 belongs to the search again.
void FilterYieldKeys();
// The main window's document may have changed (its watch or its loading
// timer): new rows are filtered, a document opened afresh restarts every
// filter.
void FilterDocumentChanged();
// The main window's font, colours or view changed: the filter windows
// draw their rows again.
void FilterRepaint();
// The main window goes: every filter window is closed, its scan stopped.
void CloseFilterWindows();
