// The checked-in case-folding table against Qt's own folding: it fails when
// a Qt update changes Unicode and the table is stale (rewrite it with the
// casefold_table target).
#include "platform/pmgpi/pmgpi.h"

#include <gtest/gtest.h>

#include <QChar>

TEST(CaseFold, TableAgreesWithQtForEveryCodePoint) {
    ULONG cWrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const ULONG ulQt = QChar::toCaseFolded(c);
        if (GpiFoldCase(c) != ulQt && cWrong++ < 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned long>(c) << " folds to "
                          << GpiFoldCase(c) << ", Qt says " << ulQt;
    }
    EXPECT_EQ(cWrong, 0u);
}
