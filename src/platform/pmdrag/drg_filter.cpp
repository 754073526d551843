#include "platform/pmdrag/drg_internal.h"

// Replaced by the real filter once drag-and-drop is built.
void DrgInternalInstallFilter() {}
