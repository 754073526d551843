// Puts the viewer's static state back to what a fresh process has, so that
// a GUI test binary can run all its tests in one process (by hand, in a
// debugger) as well as one test per process under ctest.
#pragma once

// Ends a main window a test left behind, stops the reader, frees the
// document, empties the previous-file list, restores the shell state, the
// settings, the search hit and the view, and forgets the scripted user's
// answers and records. Fixtures call it first in SetUp.
void ResetViewerState();

// Puts the settings (colours, tab width, code page, view mode, font) back to
// their defaults, as not yet read, with no file loaded.
void ResetSettings();
