// The program's resources (menus, accelerator tables, strings, dialog
// templates, icons, help tables) as the viewer registered them.
#include "platform/pmwin/win_core_internal.h"

#include <cstring>

namespace {

// Keeps one pointer to the registered resource table and answers lookups by id from it.
// WinSetResources stores only the pointer, so the table has to outlive its use here. The ResFind
// functions pick an array and its count from the table and scan it through FindIn; with no table
// registered they return null. WinLoadString goes through ResFindString and copies the text out to
// the caller.
const RESOURCETABLE*& Resources() {
    static const RESOURCETABLE* p = nullptr;
    return p;
}

// A linear scan in table order: of two entries with the same id the first is found, and a null
// array counts as empty whatever c says. The result points into the caller's array, not to a copy.
template <typename T, typename F>
const T* FindIn(const T* p, ULONG c, F key, ULONG id) {
    for (ULONG i = 0; p && i < c; ++i)
        if (key(p[i]) == id)
            return &p[i];
    return nullptr;
}

}  // namespace

void WinSetResources(const RESOURCETABLE* pres) {
    Resources() = pres;
}

const RESOURCETABLE* WinQueryResources() {
    return Resources();
}

const MENURES* ResFindMenu(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(
                   r->pMenus, r->cMenus, [](const MENURES& m) { return m.idMenu; }, id)
             : nullptr;
}

const ACCELTABLERES* ResFindAccelTable(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(
                   r->pAccelTables, r->cAccelTables,
                   [](const ACCELTABLERES& a) { return a.idAccelTable; }, id)
             : nullptr;
}

const STRINGRES* ResFindString(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(
                   r->pStrings, r->cStrings, [](const STRINGRES& s) { return s.idString; }, id)
             : nullptr;
}

const DLGTEMPLATERES* ResFindDialog(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(
                   r->pDialogs, r->cDialogs, [](const DLGTEMPLATERES& d) { return d.idDlg; }, id)
             : nullptr;
}

const ICONRES* ResFindIcon(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(
                   r->pIcons, r->cIcons, [](const ICONRES& i) { return i.idIcon; }, id)
             : nullptr;
}

const HELPTABLERES* ResFindHelpTable(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(
                   r->pHelpTables, r->cHelpTables,
                   [](const HELPTABLERES& h) { return (ULONG)h.idHelpTable; }, id)
             : nullptr;
}

const HELPSUBTABLERES* ResFindHelpSubtable(ULONG id) {
    const RESOURCETABLE* r = Resources();
    return r ? FindIn(
                   r->pHelpSubtables, r->cHelpSubtables,
                   [](const HELPSUBTABLERES& h) { return (ULONG)h.idSubtable; }, id)
             : nullptr;
}

LONG WinLoadString(HAB, HMODULE, ULONG id, LONG cchMax, PSZ pchBuffer) {
    // With no room even for the terminator the buffer is left untouched.
    if (!pchBuffer || cchMax <= 0)
        return 0;
    const STRINGRES* ps = ResFindString(id);
    if (!ps || !ps->pszText) {
        pchBuffer[0] = 0;
        return 0;
    }
    // One byte is kept for the terminator, which the result does not count: a text of 10 bytes
    // with cchMax 5 copies 4 bytes and returns 4.
    LONG cch = std::min<LONG>((LONG)std::strlen(ps->pszText), cchMax - 1);
    std::memcpy(pchBuffer, ps->pszText, cch);
    pchBuffer[cch] = 0;
    return cch;
}
