// The country's date and time conventions, from the locale set through Qt.
#include "platform/doscalls/doscalls.h"
#include "support/testseam/testseam.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <string>

namespace {

// Checks that DosQueryCtryInfo derives its fields from Qt's default locale at the time of the
// call, and that it refuses bad requests. Each case sets the locale, asks for country 0, the
// current one, and compares the fields. Date order is 0 for month first, 1 for day first and 2 for
// year first; the time format is 0 for a 12-hour and 1 for a 24-hour clock.
struct CountryCase {
    const char* pszLocale;
    ULONG fsDateFmt;
    const char* pszDateSep;
    const char* pszTimeSep;
    UCHAR fsTimeFmt;
    const char* pszThousandsSep;
};

TEST(DosQueryCtryInfo, TakesOrderSeparatorsAndClockFromTheLocale) {
    const CountryCase aCases[] = {
        {"C", 0, "/", ":", 1, ","},
        {"en_US", 0, "/", ":", 0, ","},
        {"de_DE", 1, ".", ":", 1, "."},
        {"en_GB", 1, "/", ":", 1, ","},
        {"sv_SE", 2, "-", ":", 1, "\u00a0"},
        {"ja_JP", 2, "/", ":", 1, ","},
        {"ko_KR", 2, ". ", ":", 0, ","},        // "yy. M. d." and "AP h:mm"
        {"fr_CA", 2, "-", " h ", 1, "\u00a0"},  // "HH 'h' mm": the quoted letter is text
    };
    for (const CountryCase& c : aCases) {
        // This default belongs to the whole process and stays set after the loop, so a later test
        // should not count on a particular locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.pszLocale)));
        COUNTRYCODE cc = {0, 0};
        COUNTRYINFO ci = {};
        ULONG cb = 0;
        ASSERT_EQ(DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb), NO_ERROR) << c.pszLocale;
        EXPECT_EQ(cb, sizeof ci);
        EXPECT_EQ(ci.fsDateFmt, c.fsDateFmt) << c.pszLocale;
        EXPECT_STREQ(ci.szDateSeparator, c.pszDateSep) << c.pszLocale;
        EXPECT_STREQ(ci.szTimeSeparator, c.pszTimeSep) << c.pszLocale;
        EXPECT_EQ(ci.fsTimeFmt, c.fsTimeFmt) << c.pszLocale;
        EXPECT_STREQ(ci.szThousandsSeparator, c.pszThousandsSep) << c.pszLocale;
    }
}

TEST(DosQueryCtryInfo, RefusesOtherCountriesSmallBuffersAndCanBeMadeToFail) {
    // An explicit country is refused; the information is offered for country 0.
    COUNTRYCODE cc = {49, 0};
    COUNTRYINFO ci = {};
    ULONG cb = 0;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb), ERROR_NLS_NO_CTRY_CODE);
    cc.country = 0;
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci - 1, &cc, &ci, &cb), ERROR_INVALID_PARAMETER);
    // The forced code stays in effect until NO_ERROR is set, so the reset below is part of the
    // test.
    DosTestFailCountryInfo(ERROR_NLS_NO_CTRY_CODE);
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb), ERROR_NLS_NO_CTRY_CODE);
    DosTestFailCountryInfo(NO_ERROR);
    EXPECT_EQ(DosQueryCtryInfo(sizeof ci, &cc, &ci, &cb), NO_ERROR);
}

}  // namespace
