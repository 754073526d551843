// Presentation parameters: fonts and colours set on a window.
#include "platform/pmwin/win_core_internal.h"
#include "platform/pmgpi/gpi_for_platform.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>

#include <cstring>
#include <sstream>

// Applies fonts and colours to a window's Qt widget. WinSetPresParam checks the buffer, then
// either passes font text to WinInternalFontFromName, which parses a size, a face and trailing
// style words, or reads a colour and writes it to several palette roles. Nothing is kept here
// between calls: the widget itself holds the result.
QFont WinInternalFontFromName(PCSZ pszNameSize) {
    QFont font = QApplication::font();
    if (!pszNameSize || !*pszNameSize)
        return font;
    std::string s = pszNameSize;
    double dPoints = 0;
    size_t dot = s.find('.');
    if (dot != std::string::npos) {
        try {
            // Only the part before the first dot is converted, so "10.Helv" gives 10 points and
            // leaves "Helv" as the name.
            dPoints = std::stod(s.substr(0, dot));
        } catch (...) {
            dPoints = 0;
        }
        s = s.substr(dot + 1);
    }
    std::vector<std::string> words;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        words.push_back(w);
    bool fBold = false, fItalic = false, fUnder = false, fStrike = false;
    // Works backwards so that a face of several words survives: "System Monospaced Bold" loses
    // "Bold", stops at "Monospaced" and keeps the first two words.
    while (!words.empty()) {
        const std::string& w = words.back();
        if (w == "Bold")
            fBold = true;
        else if (w == "Italic")
            fItalic = true;
        else if (w == "Underscore")
            fUnder = true;
        else if (w == "Strikeout")
            fStrike = true;
        else if (w != "Outline")
            break;
        words.pop_back();
    }
    std::string face;
    // Rejoining with single spaces evens out extra blanks, which the exact comparisons below rely
    // on.
    for (auto& w : words)
        face += (face.empty() ? "" : " ") + w;
    if (face == "Helv" || face == "System Proportional" || face == "Helvetica" || face.empty()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
    } else if (face == "System Monospaced" || face == "Courier") {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        font.setFamily(QString::fromUtf8(face.c_str()));
    }
    // A size of 0, left by missing or unreadable digits, is skipped here and the chosen font keeps
    // its own.
    if (dPoints > 0 && dPoints < 1000)
        font.setPointSizeF(dPoints);
    font.setBold(fBold);
    font.setItalic(fItalic);
    font.setUnderline(fUnder);
    font.setStrikeOut(fStrike);
    return font;
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    QWidget* w = WinInternalWidget(hwnd);
    if (!w || !pbParam || cbParam == 0)
        return FALSE;
    QPalette pal = w->palette();
    auto setFore = [&](const QColor& c) {
        // Different widgets draw their text with different roles, so the colour goes to all three.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, c);
        w->setPalette(pal);
    };
    auto setBack = [&](const QColor& c) {
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            pal.setColor(role, c);
        w->setPalette(pal);
        // Makes Qt paint the Window role behind the widget before its own painting.
        w->setAutoFillBackground(true);
    };
    LONG l = 0;
    if (id != PP_FONTNAMESIZE) {
        if (cbParam < sizeof(LONG))
            return FALSE;
        std::memcpy(&l, pbParam, sizeof l);
    }
    switch (id) {
    case PP_FONTNAMESIZE: {
        // Never read past the given size, terminated or not.
        std::string s(static_cast<const char*>(pbParam),
                      strnlen(static_cast<const char*>(pbParam), cbParam));
        w->setFont(WinInternalFontFromName(s.c_str()));
        return TRUE;
    }
    case PP_FOREGROUNDCOLORINDEX:
        setFore(GpiInternalColor(l));
        return TRUE;
    case PP_FOREGROUNDCOLOR:
        setFore(QColor::fromRgb((QRgb)l));
        return TRUE;
    case PP_BACKGROUNDCOLORINDEX:
        setBack(GpiInternalColor(l));
        return TRUE;
    case PP_BACKGROUNDCOLOR:
        setBack(QColor::fromRgb((QRgb)l));
        return TRUE;
    default:
        // An unknown id changes nothing on the widget.
        return FALSE;
    }
}
