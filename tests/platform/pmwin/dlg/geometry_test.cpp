// Templates into windows: dialog units to pels with the origin at the lower
// left, presentation parameters, mnemonics and texts.
#include "dlg_fixture.h"

#include <QWindow>

#include "platform/pmgpi/gpi_for_platform.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace dlgtest;

TEST_F(DlgTest, TemplateUnitsBecomePelsFromTheLowerLeftRelativeToTheOwner) {
    ASSERT_TRUE(Load(IDD_GEOM));
    const QFontMetrics fm(WinInternalFontFromName("10.Helv"));
    const LONG ax = fm.averageCharWidth(), ay = fm.height();
    POINTL ptl{4, 8};
    ASSERT_TRUE(WinMapDlgPoints(hwndDlg, &ptl, 1, TRUE));
    EXPECT_EQ(ptl.x, ax);
    EXPECT_EQ(ptl.y, ay);

    // From the lower-left corner of the owner's window area. The template
    // sizes the area inside the decorations; the window's position and
    // size are its outer frame's, decorations included (here those of the
    // owner's window, as the platform decorates every window alike).
    POINTL ptlOwner{0, 0};
    WinMapWindowPoints(hwndOwner, HWND_DESKTOP, &ptlOwner, 1);
    const QMargins m = WinInternalWidget(hwndOwner)->windowHandle()->frameMargins();
    EXPECT_EQ(WinInternalWidget(hwndDlg)->size(), QSize(200 * ax / 4, 100 * ay / 8));
    SWP swpDlg{};
    WinQueryWindowPos(hwndDlg, &swpDlg);
    EXPECT_EQ(swpDlg.x, ptlOwner.x + 10 * ax / 4);
    EXPECT_EQ(swpDlg.y, ptlOwner.y + 20 * ay / 8);
    EXPECT_EQ(swpDlg.cx, 200 * ax / 4 + m.left() + m.right());
    EXPECT_EQ(swpDlg.cy, 100 * ay / 8 + m.top() + m.bottom());
    const QRect rcOuter = WinInternalWidget(hwndDlg)->frameGeometry();
    const RECTL rclOuter = WinInternalRectFromQt(HWND_DESKTOP, rcOuter);
    EXPECT_EQ(rclOuter.xLeft, swpDlg.x);
    EXPECT_EQ(rclOuter.yBottom, swpDlg.y);

    struct Case {
        USHORT id;
        LONG x, y, cx, cy;  // dialog units, as in the template
        LONG lMargin;       // pels added on every side
    } const aCases[] = {
        {ST_LEFT, 4, 80, 60, 8, 0},
        {ST_TITLE, 4, 60, 192, 18, 0},
        {DID_OK, 10, 5, 40, 14, 0},
        // An entry field's margin lies outside its template rectangle.
        {EF_NAME, 40, 40, 100, 8, 3},
    };
    const int cyDlg = WinInternalWidget(hwndDlg)->height();
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.id);
        const LONG x = c.x * ax / 4 - c.lMargin, y = c.y * ay / 8 - c.lMargin;
        const LONG cx = c.cx * ax / 4 + 2 * c.lMargin, cy = c.cy * ay / 8 + 2 * c.lMargin;
        SWP swp{};
        ASSERT_TRUE(WinQueryWindowPos(Item(c.id), &swp));
        EXPECT_EQ(swp.x, x);
        EXPECT_EQ(swp.y, y);
        EXPECT_EQ(swp.cx, cx);
        EXPECT_EQ(swp.cy, cy);
        // And in Qt's top-down system: y counts from the dialog's bottom.
        const QRect rc = Widget(c.id)->geometry();
        EXPECT_EQ(rc.top(), cyDlg - (y + cy));
        EXPECT_EQ(rc.left(), x);
    }

    // Back from pels to dialog units.
    POINTL ptlBack{40 * ax / 4, 80 * ay / 8};
    WinMapDlgPoints(hwndDlg, &ptlBack, 1, FALSE);
    EXPECT_EQ(ptlBack.x, 40);
    EXPECT_EQ(ptlBack.y, 80);
}

TEST_F(DlgTest, PresentationParametersSetFontAndColour) {
    ASSERT_TRUE(Load(IDD_GEOM));
    const QFont fTitle = Widget(ST_TITLE)->font();
    EXPECT_EQ(fTitle.pointSize(), 18);
    EXPECT_TRUE(fTitle.bold());
    EXPECT_TRUE(fTitle.italic());
    // "Helv" is the desktop's proportional font.
    EXPECT_EQ(fTitle.family(), WinInternalFontFromName("10.Helv").family());
    EXPECT_EQ(Widget(ST_TITLE)->palette().color(QPalette::WindowText), GpiInternalColor(CLR_RED));
    // Controls without parameters have the dialog font.
    EXPECT_EQ(Widget(ST_LEFT)->font().pointSize(), WinInternalFontFromName("10.Helv").pointSize());
    EXPECT_FALSE(Widget(ST_LEFT)->font().bold());

    auto* pTitle = dynamic_cast<QLabel*>(Widget(ST_TITLE));
    ASSERT_TRUE(pTitle);
    EXPECT_EQ(pTitle->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
}

// Set at run time on a control: each kind of parameter, and the sizes and
// ids it refuses without touching the control.
TEST_F(DlgTest, PresentationParametersSetAtRunTime) {
    ASSERT_TRUE(Load(IDD_GEOM));
    const HWND hwndLeft = WinWindowFromID(hwndDlg, ST_LEFT);
    QWidget* pLeft = Widget(ST_LEFT);

    LONG lIndex = CLR_BLUE;
    EXPECT_TRUE(WinSetPresParam(hwndLeft, PP_FOREGROUNDCOLORINDEX, sizeof lIndex, &lIndex));
    EXPECT_EQ(pLeft->palette().color(QPalette::WindowText), GpiInternalColor(CLR_BLUE));
    LONG lRgb = 0x00123456;
    EXPECT_TRUE(WinSetPresParam(hwndLeft, PP_FOREGROUNDCOLOR, sizeof lRgb, &lRgb));
    EXPECT_EQ(pLeft->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    lIndex = CLR_YELLOW;
    EXPECT_TRUE(WinSetPresParam(hwndLeft, PP_BACKGROUNDCOLORINDEX, sizeof lIndex, &lIndex));
    EXPECT_EQ(pLeft->palette().color(QPalette::Window), GpiInternalColor(CLR_YELLOW));
    EXPECT_TRUE(pLeft->autoFillBackground());
    lRgb = 0x00ABCDEF;
    EXPECT_TRUE(WinSetPresParam(hwndLeft, PP_BACKGROUNDCOLOR, sizeof lRgb, &lRgb));
    EXPECT_EQ(pLeft->palette().color(QPalette::Window), QColor(0xAB, 0xCD, 0xEF));
    // The font's text need not be terminated inside the given size.
    const char achFont[] = {'1', '4', '.', 'H', 'e', 'l', 'v', ' ', 'B', 'o', 'l', 'd', 'X'};
    EXPECT_TRUE(WinSetPresParam(hwndLeft, PP_FONTNAMESIZE, 12, const_cast<char*>(achFont)));
    EXPECT_EQ(pLeft->font().pointSize(), 14);
    EXPECT_TRUE(pLeft->font().bold());

    const QColor clrBefore = pLeft->palette().color(QPalette::WindowText);
    lIndex = CLR_RED;
    EXPECT_FALSE(WinSetPresParam(hwndLeft, PP_FOREGROUNDCOLORINDEX, sizeof lIndex - 1, &lIndex));
    EXPECT_FALSE(WinSetPresParam(hwndLeft, PP_FOREGROUNDCOLORINDEX, sizeof lIndex, nullptr));
    EXPECT_FALSE(WinSetPresParam(hwndLeft, 999, sizeof lIndex, &lIndex));
    EXPECT_FALSE(WinSetPresParam(NULLHANDLE, PP_FOREGROUNDCOLORINDEX, sizeof lIndex, &lIndex));
    EXPECT_EQ(pLeft->palette().color(QPalette::WindowText), clrBefore);
}

TEST_F(DlgTest, TextsKeepTheirTildesAndShowMnemonics) {
    ASSERT_TRUE(Load(IDD_GEOM));
    auto* pOk = dynamic_cast<QPushButton*>(Widget(DID_OK));
    auto* pLeft = dynamic_cast<QLabel*>(Widget(ST_LEFT));
    auto* pMnemonic = dynamic_cast<QLabel*>(Widget(ST_MNEMONIC));
    ASSERT_TRUE(pOk && pLeft && pMnemonic);
    EXPECT_EQ(pOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(ItemText(hwndDlg, DID_OK), "~OK");

    struct Case {
        const char* pszText;
        const char* pszButton;  // as a push button shows it (Qt's marks)
    } const aCases[] = {
        {"~Delete", "&Delete"},
        {"Fish & ~Chips", "Fish && &Chips"},
        {"a~~b", "a~b"},
        {"plain", "plain"},
    };
    for (const Case& c : aCases) {
        WinSetDlgItemText(hwndDlg, DID_OK, c.pszText);
        EXPECT_EQ(pOk->text(), QString::fromUtf8(c.pszButton)) << c.pszText;
        EXPECT_EQ(ItemText(hwndDlg, DID_OK), c.pszText);
        // A static text without a mnemonic style shows every character.
        WinSetDlgItemText(hwndDlg, ST_LEFT, c.pszText);
        EXPECT_EQ(pLeft->text(), QString::fromUtf8(c.pszText));
    }
    // A mnemonic in a static text leads to the control after it.
    EXPECT_EQ(pMnemonic->buddy(), Widget(EF_NAME));
    EXPECT_EQ(pMnemonic->text(), QStringLiteral("&Name:"));

    char sz[64];
    WinQueryWindowText(hwndDlg, sizeof sz, sz);
    EXPECT_STREQ(sz, "Geometry");
    EXPECT_EQ(WinInternalWidget(hwndDlg)->windowTitle(), QStringLiteral("Geometry"));
}

TEST_F(DlgTest, UnknownTemplateFails) {
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, 9999, nullptr),
              (ULONG)DID_ERROR);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, hwndOwner, TestDlgProc, NULLHANDLE, 9999, nullptr),
              NULLHANDLE);
}

// A template with a dialog border and neither a minimise nor a maximise
// button: the window manager is asked for a fixed size and neither button.
TEST_F(DlgTest, ADialogBorderIsAFixedSizeWithoutMinimiseOrMaximise) {
    ASSERT_TRUE(Load(IDD_GEOM));
    const QWidget* pw = WinInternalWidget(hwndDlg);
    EXPECT_EQ(pw->minimumSize(), pw->size());
    EXPECT_EQ(pw->maximumSize(), pw->size());
    const Qt::WindowFlags fl = pw->windowFlags();
    EXPECT_FALSE(fl & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(fl & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(fl & Qt::WindowTitleHint);
    EXPECT_TRUE(fl & Qt::WindowCloseButtonHint);
}

// A one-line text wider than its control shows its beginning, elided at
// the end, even where it is centred; the window keeps the whole text.
TEST_F(DlgTest, ATextTooWideForItsControlShowsItsBeginning) {
    ASSERT_TRUE(Load(IDD_GEOM));
    auto* pTitle = static_cast<QLabel*>(Widget(ST_TITLE));
    const std::string strLong = "BEGIN" + std::string(300, 'm') + "END";
    WinSetDlgItemText(hwndDlg, ST_TITLE, strLong.c_str());
    EXPECT_TRUE(pTitle->text().startsWith(QStringLiteral("BEGINmmm")));
    EXPECT_TRUE(pTitle->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(pTitle->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(pTitle->alignment() & Qt::AlignVCenter);
    EXPECT_LE(pTitle->fontMetrics().horizontalAdvance(pTitle->text()),
              pTitle->contentsRect().width());
    char sz[512];
    WinQueryDlgItemText(hwndDlg, ST_TITLE, sizeof sz, sz);
    EXPECT_EQ(std::string(sz), strLong);

    WinSetDlgItemText(hwndDlg, ST_TITLE, "short");
    EXPECT_EQ(pTitle->text(), QStringLiteral("short"));
    EXPECT_TRUE(pTitle->alignment() & Qt::AlignHCenter);
}
