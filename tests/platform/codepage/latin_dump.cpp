// Prints every byte of the ISO 8859 and Windows pages as the code-page
// library decodes it, for latin_tables_test.py to compare with Python's
// codecs: one line per byte, "page byte searched shown" (hex).
#include "platform/codepage/codepage.h"

#include <cstdio>

int main() {
    const ULONG aulPages[] = {819, 912, 915, 923, 1250, 1251, 1252};
    for (ULONG ulCp : aulPages) {
        for (unsigned b = 0; b < 256; ++b) {
            const UCHAR by = static_cast<UCHAR>(b);
            ULONG ulSearched = 0, ulShown = 0;
            GpiDecodeCpToUtf32(ulCp, &by, 1, 0, &ulSearched);
            GpiDecodeCpToUtf32(ulCp, &by, 1, CPD_SHOWN, &ulShown);
            std::printf("%lu %02X %04lX %04lX\n", static_cast<unsigned long>(ulCp), b,
                        static_cast<unsigned long>(ulSearched),
                        static_cast<unsigned long>(ulShown));
        }
        std::printf("%lu keeps-ascii %d\n", static_cast<unsigned long>(ulCp),
                    GpiCpKeepsAscii(ulCp) ? 1 : 0);
    }
    return 0;
}
