// The pieces of the resource table, each defined in its own file.
#pragma once

#include "platform/pmwin/pmres.h"

extern const MENURES aresMenus[];
extern const ULONG cresMenus;
extern const ACCELTABLERES aresAccelTables[];
extern const ULONG cresAccelTables;
extern const STRINGRES aresStrings[];
extern const ULONG cresStrings;
extern const DLGTEMPLATERES aresDialogs[];
extern const ULONG cresDialogs;
extern const ICONRES aresIcons[];
extern const ULONG cresIcons;
extern const HELPTABLERES aresHelpTables[];
extern const ULONG cresHelpTables;
extern const HELPSUBTABLERES aresHelpSubtables[];
extern const ULONG cresHelpSubtables;
