// The program's resource table and its registration.
#include "resources/resources.h"
#include "resources/res_internal.h"

// Gathers the arrays and counts of the other resource files into one table for the window layer.
const RESOURCETABLE resKivpm = {
    aresMenus,      cresMenus,      aresAccelTables,   cresAccelTables,   aresStrings,
    cresStrings,    aresDialogs,    cresDialogs,       aresIcons,         cresIcons,
    aresHelpTables, cresHelpTables, aresHelpSubtables, cresHelpSubtables,
};

void RegisterResources() {
    // The address stays valid for the whole run, as resKivpm has static storage.
    WinSetResources(&resKivpm);
}
