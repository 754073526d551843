// Accelerator tables: loaded from the resources for a frame made with
// FCF_ACCELTABLE, looked up by the message loop for every key before the
// focus window sees it.
#include "platform/pmwin/win_core_internal.h"

#include <QChar>

#include <map>
#include <vector>

namespace {

struct AccelTables {
    std::map<HACCEL, std::vector<ACCEL>> tables;
    HACCEL next = 0x100;
};

AccelTables& Accels() {
    static AccelTables a;
    return a;
}

}  // namespace

using namespace pmwin;

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG idAccelTable) {
    const ACCELTABLERES* pres = ResFindAccelTable(idAccelTable);
    if (!pres)
        return NULLHANDLE;
    auto& a = Accels();
    HACCEL h = a.next++;
    a.tables[h].assign(pres->paccel, pres->paccel + pres->cAccel);
    return h;
}

namespace pmwin {

USHORT AccelLookup(HACCEL haccel, USHORT fsKey, USHORT usVk, USHORT usChar) {
    auto it = Accels().tables.find(haccel);
    if (it == Accels().tables.end())
        return 0;
    USHORT fsMods =
        (USHORT)(((fsKey & KC_SHIFT) ? AF_SHIFT : 0) | ((fsKey & KC_CTRL) ? AF_CONTROL : 0) |
                 ((fsKey & KC_ALT) ? AF_ALT : 0));
    for (const ACCEL& a : it->second) {
        USHORT fsWant = a.fs & (AF_SHIFT | AF_CONTROL | AF_ALT);
        if (fsWant != fsMods)
            continue;
        if (a.fs & AF_VIRTUALKEY) {
            if ((fsKey & KC_VIRTUALKEY) && usVk == a.key)
                return a.cmd;
        } else if (fsKey & KC_CHAR) {
            QChar c1(usChar), c2(a.key);
            if (c1.toLower() == c2.toLower())
                return a.cmd;
        }
    }
    return 0;
}

}  // namespace pmwin
