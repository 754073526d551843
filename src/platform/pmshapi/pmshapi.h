// The user profile: small binary records kept per user, addressed by an
// application name and a key. Stored as kivpm/profile.ini under the XDG
// config home, one section per application, one key per record, each value
// the record's bytes as lower-case hex.
#pragma once

#include "platform/pmdef.h"

// The only profile this program uses.
#define HINI_USERPROFILE ((HINI)0xFFFFFFFFu)

// Copies the record (pszApp, pszKey) into pBuffer. *pulBufferLength gives the
// buffer's size on entry and holds the number of bytes copied on return
// (never more than the buffer holds). TRUE when the record exists and
// decodes; a damaged record reads as absent.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                         PULONG pulBufferLength);

// The stored length of a record in bytes. TRUE when the record exists.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);

// The longest record (pszApp, pszKey) the profile can take as it is now:
// a profile file larger than the readers take is never written, so
// PrfWriteProfileData of a longer record fails. TRUE when it could be told.
BOOL PrfQueryProfileRoom(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pcbRoom);

// Stores cbData bytes as the record (pszApp, pszKey), replacing an earlier
// one; a null pData deletes the record. The profile file is replaced
// atomically under an exclusive lock, so a reader sees either the old or the
// new file and two writers never lose each other's records. FALSE when the
// profile could not be written, or would grow past what the readers take
// (nothing is changed then). A profile already too large to read (from a
// version without the limit) is kept as profile.ini.too-large and the write
// starts a new one.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cbData);

// Holds the profile's writers' lock until the matching PrfUnlockProfile:
// the writes of other processes (and of this process's other threads) wait
// meanwhile, so that records read under the lock and the writes made from
// them see no other writer in between. This thread's own writes go on
// under it. The calls nest. FALSE when the lock could not be had within
// the time a write waits for it (a write then tries on its own); call
// PrfUnlockProfile, on the same thread, once for each TRUE.
BOOL PrfLockProfile(HINI hini);
void PrfUnlockProfile(HINI hini);
