// Drags made without a drag source, for the tests of drop targets.
#include "support/testseam/testseam.h"

#include "platform/pmwin/win_drag.h"

PDRAGINFO DrgTestCreateDraginfo(const char* const* apszPaths, ULONG cPaths, USHORT usOperation) {
    std::vector<drg::ItemSource> items;
    for (ULONG i = 0; i < cPaths; ++i) {
        drg::ItemSource src;
        src.fLocal = apszPaths[i][0] == '/';
        src.strPath = apszPaths[i];
        items.push_back(std::move(src));
    }
    return (new drg::DragSession(items, usOperation))->info();
}

void DrgTestDestroyDraginfo(PDRAGINFO pdinfo) {
    delete drg::DragSession::find(pdinfo);
}
