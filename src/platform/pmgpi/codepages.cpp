// The decoding of a row's bytes for display into a QString: the display
// table of the page (platform/codepage/pages.cpp), UTF-8 (1208) sequence by
// sequence with an invalid byte shown as in 850.
#include "platform/pmgpi/codepages_internal.h"

namespace kv::gpi {

void DecodeForDisplay(unsigned uCodePage, const unsigned char* pb, std::size_t cb, QString& str) {
    const char16_t* pTable = DisplayTable(uCodePage);
    if (!pTable)
        return;
    if (uCodePage != CP_UTF8) {
        qsizetype base = str.size();
        str.resize(base + static_cast<qsizetype>(cb));
        QChar* pOut = str.data() + base;
        for (std::size_t i = 0; i < cb; ++i)
            pOut[i] = QChar(pTable[pb[i]]);
        return;
    }
    str.reserve(str.size() + static_cast<qsizetype>(cb));
    std::size_t i = 0;
    while (i < cb) {
        char32_t cp = 0;
        std::size_t n = Utf8Sequence(pb + i, cb - i, cp);
        if (n <= 1) {
            // ASCII and bytes that are not valid UTF-8: as in code page 850.
            str.append(QChar(pTable[pb[i]]));
            ++i;
            continue;
        }
        if (cp < 0x10000) {
            str.append(QChar(ShowControl(static_cast<char16_t>(cp))));
        } else {
            str.append(QChar(QChar::highSurrogate(cp)));
            str.append(QChar(QChar::lowSurrogate(cp)));
        }
        i += n;
    }
}

}  // namespace kv::gpi
