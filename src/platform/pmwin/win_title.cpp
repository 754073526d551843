// Title bars: the program's bytes shown as they are.
#include "platform/pmwin/win_for_platform.h"

#include <QString>
#include <QWidget>

namespace {

// The length of the valid UTF-8 sequence at p (at most cb bytes), 0 when
// the byte there does not start one. Overlong forms, surrogates and values
// above U+10FFFF are not valid.
size_t Utf8SequenceLength(const unsigned char* p, size_t cb) {
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    size_t n;
    char32_t cMin, c;
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        c = b & 0x1F;
        cMin = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        c = b & 0x0F;
        cMin = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        c = b & 0x07;
        cMin = 0x10000;
    } else
        return 0;
    if (n > cb)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < cMin || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

QString WinInternalTitleText(const std::string& strText) {
    const auto* p = reinterpret_cast<const unsigned char*>(strText.data());
    const size_t cb = strText.size();
    QString str;
    str.reserve(static_cast<qsizetype>(cb));
    for (size_t i = 0; i < cb;) {
        const size_t n = Utf8SequenceLength(p + i, cb - i);
        if (n == 0) {
            str += QString::asprintf("\\x%02X", p[i]);
            ++i;
            continue;
        }
        str += QString::fromUtf8(strText.data() + i, static_cast<qsizetype>(n));
        i += n;
    }
    // Qt takes "[*]" for the place of a "modified" mark and drops it; doubled,
    // it shows once.
    str.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    return str;
}

void WinInternalSetTitle(QWidget* pWidget, const std::string& strText) {
    if (pWidget)
        pWidget->setWindowTitle(WinInternalTitleText(strText));
}
