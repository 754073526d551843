// The country's date and time conventions, read from the locale data of the
// toolkit (QLocale follows LC_ALL, LC_TIME and LANG, and knows every locale
// without generated C library locales).
#include "platform/doscalls/doscalls.h"
#include "platform/doscalls/dos_standins.h"

#include <QLocale>
#include <QString>

#include <atomic>
#include <cstring>

namespace {

bool IsField(QChar c) {
    return c.isLetter();
}

// The literal text between the first run of one of pszFirst's letters and
// the next field, quotes removed; fFound false when there is no such pair.
QString SeparatorAfter(const QString& strFormat, const char* pszFirst, bool& fFound) {
    fFound = false;
    qsizetype i = 0;
    bool fQuoted = false;
    // Find the first field of the wanted letters outside quotes.
    for (; i < strFormat.size(); ++i) {
        const QChar c = strFormat[i];
        if (c == u'\'') {
            fQuoted = !fQuoted;
            continue;
        }
        if (!fQuoted && c.isLetter() && std::strchr(pszFirst, c.toLatin1()))
            break;
    }
    if (i >= strFormat.size())
        return {};
    const QChar cField = strFormat[i];
    while (i < strFormat.size() && strFormat[i] == cField)
        ++i;
    QString strSep;
    fQuoted = false;
    for (; i < strFormat.size(); ++i) {
        const QChar c = strFormat[i];
        if (c == u'\'') {
            if (i + 1 < strFormat.size() && strFormat[i + 1] == u'\'') {
                strSep += u'\'';
                ++i;
            } else {
                fQuoted = !fQuoted;
            }
            continue;
        }
        if (!fQuoted && IsField(c)) {
            fFound = true;
            return strSep;
        }
        strSep += c;
    }
    return {};
}

// 0 month-day-year, 1 day-month-year, 2 year-month-day, -1 none of these.
int DateOrder(const QString& strFormat) {
    qsizetype iDay = -1, iMonth = -1, iYear = -1;
    bool fQuoted = false;
    for (qsizetype i = 0; i < strFormat.size(); ++i) {
        const QChar c = strFormat[i];
        if (c == u'\'') {
            fQuoted = !fQuoted;
            continue;
        }
        if (fQuoted)
            continue;
        if (c == u'd' && iDay < 0)
            iDay = i;
        else if (c == u'M' && iMonth < 0)
            iMonth = i;
        else if (c == u'y' && iYear < 0)
            iYear = i;
    }
    if (iDay < 0 || iMonth < 0 || iYear < 0)
        return -1;
    if (iMonth < iDay && iDay < iYear)
        return 0;
    if (iDay < iMonth && iMonth < iYear)
        return 1;
    if (iYear < iMonth && iMonth < iDay)
        return 2;
    return -1;
}

bool HasAmPm(const QString& strFormat) {
    bool fQuoted = false;
    for (QChar c : strFormat) {
        if (c == u'\'')
            fQuoted = !fQuoted;
        else if (!fQuoted && (c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

bool CopySeparator(const QString& str, CHAR* psz, std::size_t cb) {
    const QByteArray ab = str.toUtf8();
    if (static_cast<std::size_t>(ab.size()) + 1 > cb)
        return false;
    std::memcpy(psz, ab.constData(), static_cast<std::size_t>(ab.size()) + 1);
    return true;
}

}  // namespace

std::atomic<unsigned long> kv::dos::g_rcRefuseCountryInfo{NO_ERROR};

APIRET DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual) {
    if (pcbActual)
        *pcbActual = 0;
    if (!pcc || !pci || cb < sizeof(COUNTRYINFO))
        return ERROR_INVALID_PARAMETER;
    if (pcc->country != 0 || pcc->codepage != 0)
        return ERROR_NLS_NO_CTRY_CODE;
    if (const APIRET rc = kv::dos::g_rcRefuseCountryInfo.load(); rc != NO_ERROR)
        return rc;

    COUNTRYINFO ci{};
    const QLocale loc;  // the default: the system's, or what the program set
    const QString strDate = loc.dateFormat(QLocale::ShortFormat);
    const QString strTime = loc.timeFormat(QLocale::ShortFormat);
    if (loc.language() == QLocale::C && strDate == QLocale::c().dateFormat(QLocale::ShortFormat)) {
        // The C locale's own format names the month ("1 Jan 2004"); its
        // numeric conventions are the POSIX ones.
        ci.fsDateFmt = 0;
        std::strcpy(ci.szDateSeparator, "/");
        std::strcpy(ci.szTimeSeparator, ":");
        std::strcpy(ci.szThousandsSeparator, ",");
        ci.fsTimeFmt = 1;
    } else {
        const int iOrder = DateOrder(strDate);
        bool fDateSep = false, fTimeSep = false;
        const QString strDateSep = SeparatorAfter(strDate, "dMy", fDateSep);
        const QString strTimeSep = SeparatorAfter(strTime, "hH", fTimeSep);
        if (iOrder < 0 || !fDateSep || !fTimeSep ||
            !CopySeparator(strDateSep, ci.szDateSeparator, sizeof ci.szDateSeparator) ||
            !CopySeparator(strTimeSep, ci.szTimeSeparator, sizeof ci.szTimeSeparator))
            return ERROR_NLS_NO_CTRY_CODE;
        // A separator that does not fit leaves the digits ungrouped.
        if (!CopySeparator(loc.groupSeparator(), ci.szThousandsSeparator,
                           sizeof ci.szThousandsSeparator))
            ci.szThousandsSeparator[0] = '\0';
        ci.fsDateFmt = static_cast<ULONG>(iOrder);
        ci.fsTimeFmt = HasAmPm(strTime) ? 0 : 1;
    }
    *pci = ci;
    if (pcbActual)
        *pcbActual = sizeof ci;
    return NO_ERROR;
}
