// Helpers shared by the files of the open subsystem.
#pragma once

#include "platform/pmdef.h"

// Copies pszFrom into a CCHMAXPATH buffer; FALSE (buffer unchanged) when it
// does not fit, so that a long name is never cut to another file's name.
BOOL CopyPath(PSZ pszTo, PCSZ pszFrom);

// Why pszName cannot be shown, as the string id of the reason; 0 when it
// opens as the loader opens it. fLoadFailed: the loader refused it already,
// so a file that opens here lacked memory. *prc: the code for IDS_OPENERROR.
ULONG OpenProblem(PCSZ pszName, BOOL fLoadFailed, APIRET* prc);
// The box that names the file and the reason it cannot be shown.
void TellOpenProblem(HWND hwndOwner, PCSZ pszName, ULONG idsReason, APIRET rc);
