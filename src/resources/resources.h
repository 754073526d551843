// The program's own resources, handed to the window layer once at start.
#pragma once

#include "platform/pmwin/pmres.h"

// The whole resource table: menus 1 and 2, accelerator table 1, the string
// table, the dialog templates, icon 1 and help table 1 with its subtables.
extern const RESOURCETABLE resKivpm;

// Registers resKivpm with the window layer (before the first lookup).
void RegisterResources();
