// Helpers shared by the files of the open subsystem.
#pragma once

#include "platform/pmdef.h"

// Copies pszFrom into a CCHMAXPATH buffer; FALSE (buffer unchanged) when it
// does not fit, so that a long name is never cut to another file's name.
BOOL CopyPath(PSZ pszTo, PCSZ pszFrom);
