// The window layer's door into drag-and-drop: WinInitialize installs one
// application-wide event filter that turns Qt's drag events on any widget
// that has an HWND into DM_DRAGOVER, DM_DRAGLEAVE and DM_DROP sent to that
// window's current procedure. Nothing in the viewer includes this header.
#pragma once

void DrgInternalInstallFilter();
