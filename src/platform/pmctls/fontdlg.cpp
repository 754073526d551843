// The standard font dialog on Qt's font database. The styles offered are
// the four a FATTRS can describe (regular, bold, italic, bold italic), and
// only families whose names fit a FATTRS face name are listed, so the font
// handed out draws through the logical fonts exactly as it was chosen.
#include "platform/pmctls/fontdlg_internal.h"
#include "platform/pmctls/pmctls.h"
#include "platform/pmgpi/gpi_font.h"
#include "platform/pmgpi/gpi_for_platform.h"
#include "platform/pmwin/dlg/dlg_for_platform.h"
#include "platform/pmwin/win_for_platform.h"
#include "platform/pmwin/win_standins.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <map>

namespace kv::ctls {
const FontDlgStandIn* pFontDlgStandIn = nullptr;
}

namespace {

using kv::dlg::DialogState;

// The index is a bit mask of iBold and iItalic: 0 is regular, 1 bold, 2 italic and 3 both. The
// list in the dialog is filled in this order and its row number is stored as the style, so
// reordering the names would break ChosenFont and WriteRecord.
const char* const apszStyles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
constexpr int cStyles = 4;
constexpr int iBold = 1;
constexpr int iItalic = 2;

// Remembered for the run, as the user left it.
bool fFixedOnlyRun = false;

// Every family of the screen whose name fits a face name, once by its plain
// name (the font database lists a family again for each foundry, "C059
// [urw]" and "C059 [UKWN]": the plain name leaves the foundry to Qt's own
// choice), in the database's order, and whether it is fixed-pitch (asked
// once per run: measuring every family takes a moment).
struct Family {
    QString strName;
    bool fScalable;
    // Mutable because the measurement is made on demand through the const list that Families hands
    // out.
    mutable int iFixed = -1;  // -1 not measured yet
    bool Fixed() const {
        if (iFixed < 0) {
            QFont font(strName);
            font.setPointSize(12);
            iFixed = kv::gpi::FixedPitchFont(font) ? 1 : 0;
        }
        return iFixed == 1;
    }
};

// Built on the first call and left alone afterwards, so the pointers FindFamily returns into the
// vector stay valid for the run. fDone, not an empty vector, marks the work as done, so a screen
// without usable families is not searched again.
const std::vector<Family>& Families() {
    static std::vector<Family> families;
    static bool fDone = false;
    if (!fDone) {
        fDone = true;
        QSet<QString> seen;
        for (const QString& strListed : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(strListed))
                continue;
            const QString str = kv::gpi::PlainFamily(strListed);
            // The length is counted in UTF-8 bytes, not characters, and must stay below FACESIZE
            // to leave room for the terminating null. A name with accented letters reaches the
            // limit sooner than its length suggests.
            if (str.isEmpty() || str.toUtf8().size() >= FACESIZE)
                continue;
            // Case folding makes names that differ only in case one entry, which agrees with the
            // case-insensitive comparison in FindFamily.
            if (seen.contains(str.toCaseFolded()))
                continue;
            seen.insert(str.toCaseFolded());
            families.push_back(
                {str, QFontDatabase::isSmoothlyScalable(str) || QFontDatabase::isScalable(str)});
        }
    }
    return families;
}

// A family by its name, with or without a foundry.
const Family* FindFamily(const QString& strIn) {
    const QString str = kv::gpi::PlainFamily(strIn);
    for (const Family& f : Families())
        if (f.strName.compare(str, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The family listed for the font a FATTRS draws with: a face that is not
// installed (or is named with its foundry, or by one of the design
// platform's system names) opens on the family that stands in for it when
// the font is drawn, never on one that is not drawn.
QString ResolveFamily(const FATTRS& fat) {
    const QString strDrawn = kv::gpi::DrawnFamily(fat);
    if (const Family* f = FindFamily(strDrawn))
        return f->strName;
    // With nothing listed for the drawn family, the first listed one is taken. The drawn name
    // itself is returned only when the list is empty.
    return Families().empty() ? strDrawn : Families().front().strName;
}

// A family name alone is taken as a face drawn the same way.
QString ResolveFamily(const QString& strIn) {
    if (const Family* f = FindFamily(strIn))
        return f->strName;
    // A minimal outline record is made up around the name, so that it goes through the same
    // substitution as a record from the caller.
    FATTRS fat{};
    fat.usRecordLength = sizeof(FATTRS);
    kv::gpi::CopyName(strIn.trimmed(), fat.szFacename, FACESIZE);
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    return ResolveFamily(fat);
}

// Whole sizes carry no decimals: 100 gives "10" and 105 gives "10.5". FillSizes depends on this,
// since it looks for the text by exact match among list entries made from whole numbers.
QString SizeText(int iTenths) {
    return (iTenths % 10) ? QString::number(iTenths / 10.0, 'f', 1) : QString::number(iTenths / 10);
}

// A size typed or listed, in tenths of a point; 0 when it is none.
int ParseSize(const QString& strIn) {
    bool fOk = false;
    const double d = strIn.trimmed().toDouble(&fOk);
    // Written as !(d >= 1.0) so that a NaN is refused too. The limits give results from 10 to
    // 9990, the same range StartChoice accepts.
    if (!fOk || !(d >= 1.0) || d > 999.0)
        return 0;
    // Rounded to the nearest tenth: "10.5" gives 105, and "10.25" gives 103.
    return static_cast<int>(std::lround(d * 10));
}

// What the user has picked so far, with the size in tenths of a point. The comparison matters to
// WriteRecord, which hands the incoming record back untouched when nothing differs from the start.
struct Choice {
    QString strFamily;
    int iStyle = 0;
    int iTenths = 100;
    bool operator==(const Choice&) const = default;
};

// The fields of the record the dialog writes, as they went in: a Cancel
// puts them back.
struct Outputs {
    FATTRS fAttrs;
    FIXED fxPointSize;
    USHORT usWeight, usWidth;
    ULONG flType, flStyle;
    SHORT sNominalPointSize;
    LONG lEmHeight, lXHeight, lExternalLeading;
    std::vector<char> family;

    void Take(const FONTDLG& fd) {
        fAttrs = fd.fAttrs;
        fxPointSize = fd.fxPointSize;
        usWeight = fd.usWeight;
        usWidth = fd.usWidth;
        flType = fd.flType;
        flStyle = fd.flStyle;
        sNominalPointSize = fd.sNominalPointSize;
        lEmHeight = fd.lEmHeight;
        lXHeight = fd.lXHeight;
        lExternalLeading = fd.lExternalLeading;
        // The whole buffer is saved, not just the text up to its null, so the caller's buffer must
        // really hold usFamilyBufLen bytes. Without a buffer the vector stays empty and Put leaves
        // the name alone.
        if (fd.pszFamilyname && fd.usFamilyBufLen)
            family.assign(fd.pszFamilyname, fd.pszFamilyname + fd.usFamilyBufLen);
    }
    void Put(FONTDLG& fd) const {
        fd.fAttrs = fAttrs;
        fd.fxPointSize = fxPointSize;
        fd.usWeight = usWeight;
        fd.usWidth = usWidth;
        fd.flType = flType;
        fd.flStyle = flStyle;
        fd.sNominalPointSize = sNominalPointSize;
        fd.lEmHeight = lEmHeight;
        fd.lXHeight = lXHeight;
        fd.lExternalLeading = lExternalLeading;
        // Writes as many bytes as Take saved, whatever usFamilyBufLen says by now, so the buffer
        // must not have been replaced by a shorter one in between.
        if (fd.pszFamilyname && !family.empty())
            std::memcpy(fd.pszFamilyname, family.data(), family.size());
    }
};

// The window handle that belongs to this very widget. The check back from handle to widget rejects
// a handle that stands for another widget, and the caller then gets NULLHANDLE.
HWND OwnHwnd(const QWidget* pWidget) {
    const HWND hwnd = WinInternalHwndFromWidget(pWidget);
    return (hwnd && WinInternalWidget(hwnd) == pWidget) ? hwnd : NULLHANDLE;
}

// Draws the preview text in the font and colours last stored in its fields. Whoever changes them
// must call update(), as UpdateSample does.
class Sample : public QWidget {
public:
    using QWidget::QWidget;
    QString strText;
    QColor clrFore, clrBack;
    QFont fontSample;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), clrBack);
        p.setPen(clrFore);
        p.setFont(fontSample);
        p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter, strText);
    }
};

// The Qt side of the dialog. The list and field signals keep choice current, and UpdateSample
// draws from it. The buttons go through Command, which writes the caller's record and then sends a
// window message. Dismissal is left to the window procedure, so a procedure of the caller's sees
// each command first.
class FontDialog : public QDialog {
public:
    explicit FontDialog(const FONTDLG& fd);

    HWND hwnd = NULLHANDLE;
    PFONTDLG pfntd = nullptr;
    Choice choice;
    Choice choiceStart;  // what Reset goes back to
    // The record as it came in: an OK or Apply on the font of the
    // attributes the dialog opened with hands it back unchanged (a font the
    // dialog would describe otherwise, a face named with its foundry or not
    // installed, stays as it was).
    Outputs outputsStart;
    // Set by WinFontDlg when the record asked to start from its attributes and these were filled
    // in. Only then may WriteRecord put outputsStart back for an unchanged choice.
    bool fStartFromAttrs = false;
    // A font handed out instead of the one shown (the scripted user).
    bool fOverride = false;
    FATTRS fatOverride{};
    FIXED fxOverride = 0;

    QListWidget* plFamily = nullptr;
    QListWidget* plStyle = nullptr;
    QListWidget* plSizes = nullptr;
    QLineEdit* peSize = nullptr;
    QCheckBox* pcFixed = nullptr;
    Sample* pSample = nullptr;
    // Holds only the buttons the record's flags asked for, besides OK and Cancel, so a missing id
    // means the dialog has no such button.
    std::map<ULONG, QPushButton*> buttons;

    void Show(const Choice& c);
    void FillFamilies();
    void FillSizes();
    void UpdateSample();
    // Writes the font shown into the record; FALSE when the size field
    // holds no size.
    bool WriteRecord();
    void Command(ULONG id);

protected:
    // Qt ends up here for Escape, for instance. Once the dialog has a window handle, the request
    // becomes a WM_COMMAND and Qt's own closing is skipped, so that the window procedure decides.
    // Without a handle Qt closes the dialog itself.
    void done(int r) override {
        if (const HWND h = OwnHwnd(this)) {
            WinSendMsg(h, WM_COMMAND, MPFROMSHORT(r == QDialog::Accepted ? DID_OK : DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
            return;
        }
        QDialog::done(r);
    }
    void closeEvent(QCloseEvent* e) override {
        // Ignored so that Qt does not hide the window on its own. The WM_CLOSE sent next reaches
        // the window procedure, and the default one dismisses the dialog with DID_CANCEL.
        e->ignore();
        if (const HWND h = OwnHwnd(this))
            WinSendMsg(h, WM_CLOSE, MPVOID, MPVOID);
    }

private:
    // True while code, not the user, changes the lists, so that their signals do not write
    // half-filled state into choice. It is a plain flag and does not nest: a function that sets it
    // must clear it before calling another that does the same.
    bool m_fFilling = false;
};

FontDialog::FontDialog(const FONTDLG& fd) : QDialog(nullptr) {
    auto* pGrid = new QGridLayout;
    pGrid->addWidget(new QLabel(QStringLiteral("&Family:")), 0, 0);
    pGrid->addWidget(new QLabel(QStringLiteral("St&yle:")), 0, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("&Size:")), 0, 2);
    plFamily = new QListWidget;
    plStyle = new QListWidget;
    peSize = new QLineEdit;
    plSizes = new QListWidget;
    pcFixed = new QCheckBox(QStringLiteral("Fi&xed-width fonts only"));
    static_cast<QLabel*>(pGrid->itemAtPosition(0, 0)->widget())->setBuddy(plFamily);
    static_cast<QLabel*>(pGrid->itemAtPosition(0, 1)->widget())->setBuddy(plStyle);
    static_cast<QLabel*>(pGrid->itemAtPosition(0, 2)->widget())->setBuddy(peSize);
    auto* pValidator = new QDoubleValidator(1.0, 999.0, 1, peSize);
    pValidator->setNotation(QDoubleValidator::StandardNotation);
    // The C locale fixes the decimal point as the separator, which is what ParseSize reads
    // whatever language the system uses.
    pValidator->setLocale(QLocale::c());
    peSize->setValidator(pValidator);
    auto* pSizeColumn = new QVBoxLayout;
    pSizeColumn->addWidget(peSize);
    pSizeColumn->addWidget(plSizes);
    pGrid->addWidget(plFamily, 1, 0);
    pGrid->addWidget(plStyle, 1, 1);
    pGrid->addLayout(pSizeColumn, 1, 2);
    pGrid->addWidget(pcFixed, 2, 0, 1, 3);
    pGrid->setColumnStretch(0, 3);
    pGrid->setColumnStretch(1, 2);
    pGrid->setColumnStretch(2, 1);
    for (int i = 0; i < cStyles; ++i)
        plStyle->addItem(QString::fromLatin1(apszStyles[i]));

    pSample = new Sample;
    pSample->setMinimumHeight(64);
    pSample->strText = QString::fromUtf8(fd.pszPreview ? fd.pszPreview : "abcdABCD");
    pSample->clrFore = GpiInternalColor(fd.clrFore == CLR_DEFAULT ? CLR_NEUTRAL : fd.clrFore);
    pSample->clrBack = GpiInternalColor(fd.clrBack == CLR_DEFAULT ? CLR_BACKGROUND : fd.clrBack);

    auto* pButtons = new QHBoxLayout;
    auto addButton = [&](ULONG id, const char* pszText) {
        auto* pb = new QPushButton(QString::fromUtf8(pszText));
        // Qt would otherwise let Enter press whichever button has the focus. With this off, Enter
        // goes to OK, the one button made the default below.
        pb->setAutoDefault(false);
        buttons[id] = pb;
        pButtons->addWidget(pb);
        QObject::connect(pb, &QPushButton::clicked, this, [this, id] { Command(id); });
        return pb;
    };
    pButtons->addStretch(1);
    addButton(DID_OK, "OK")->setDefault(true);
    if (fd.fl & FNTS_APPLYBUTTON)
        addButton(DID_APPLY_BUTTON, "&Apply");
    if (fd.fl & FNTS_RESETBUTTON)
        addButton(DID_RESET_BUTTON, "&Reset");
    addButton(DID_CANCEL, "Cancel");
    if (fd.fl & FNTS_HELPBUTTON)
        addButton(DID_FONT_HELP, "&Help");

    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pGrid, 1);
    auto* pSampleLabel = new QLabel(QStringLiteral("Sample"));
    pMain->addWidget(pSampleLabel);
    pMain->addWidget(pSample);
    pMain->addLayout(pButtons);

    // Set before the signal is connected, so restoring the remembered state does not fill the
    // family list while choice is still empty.
    pcFixed->setChecked(fFixedOnlyRun);
    QObject::connect(pcFixed, &QCheckBox::toggled, this, [this](bool fOn) {
        fFixedOnlyRun = fOn;
        FillFamilies();
    });
    QObject::connect(plFamily, &QListWidget::currentTextChanged, this, [this](const QString& str) {
        if (m_fFilling || str.isEmpty())
            return;
        choice.strFamily = str;
        FillSizes();
        UpdateSample();
    });
    QObject::connect(plStyle, &QListWidget::currentRowChanged, this, [this](int i) {
        if (m_fFilling || i < 0)
            return;
        choice.iStyle = i;
        UpdateSample();
    });
    QObject::connect(plSizes, &QListWidget::currentTextChanged, this, [this](const QString& str) {
        if (m_fFilling || str.isEmpty())
            return;
        // Only the field is changed here. Its textChanged handler then updates choice and the
        // sample, so a listed size and a typed one take the same path.
        peSize->setText(str);
    });
    QObject::connect(peSize, &QLineEdit::textChanged, this, [this](const QString& str) {
        // Runs even while the lists are being filled. Text that is no size leaves the last good
        // value in choice, so the sample keeps drawing, while WriteRecord checks the field again
        // and refuses it.
        if (const int i = ParseSize(str))
            choice.iTenths = i;
        if (m_fFilling)
            return;
        // The list follows a typed size it holds.
        m_fFilling = true;
        const auto found = plSizes->findItems(str.trimmed(), Qt::MatchExactly);
        if (found.isEmpty()) {
            plSizes->clearSelection();
            plSizes->setCurrentRow(-1);
        } else {
            plSizes->setCurrentItem(found.front());
        }
        m_fFilling = false;
        UpdateSample();
    });
}

// Rebuilds the list under the current filter and keeps the chosen family selected if it is still
// there. When the filter leaves nothing, choice keeps its family although no row is selected.
void FontDialog::FillFamilies() {
    m_fFilling = true;
    plFamily->clear();
    int iCurrent = -1;
    for (const Family& f : Families()) {
        if (pcFixed->isChecked() && !f.Fixed())
            continue;
        plFamily->addItem(f.strName);
        if (f.strName == choice.strFamily)
            iCurrent = plFamily->count() - 1;
    }
    // A family the filter hides gives way to the first one listed.
    if (iCurrent < 0 && plFamily->count() > 0) {
        iCurrent = 0;
        choice.strFamily = plFamily->item(0)->text();
    }
    plFamily->setCurrentRow(iCurrent);
    if (iCurrent >= 0)
        plFamily->scrollToItem(plFamily->item(iCurrent));
    // Cleared before FillSizes, which sets and clears the same flag itself.
    m_fFilling = false;
    FillSizes();
    UpdateSample();
}

void FontDialog::FillSizes() {
    m_fFilling = true;
    plSizes->clear();
    const Family* f = FindFamily(choice.strFamily);
    // A family that does not scale offers just the sizes it has. Scalable and unknown families get
    // Qt's standard list.
    const QList<int> sizes = (f && !f->fScalable) ? QFontDatabase::pointSizes(choice.strFamily)
                                                  : QFontDatabase::standardSizes();
    for (int i : sizes)
        plSizes->addItem(QString::number(i));
    const QString str = SizeText(choice.iTenths);
    const auto found = plSizes->findItems(str, Qt::MatchExactly);
    if (!found.isEmpty()) {
        plSizes->setCurrentItem(found.front());
        plSizes->scrollToItem(found.front());
    }
    // The field is rewritten only when it means another size. A typed "12.0" stays as it is for
    // 120 tenths, while an empty field gets the last good size back.
    if (peSize->text() != str && ParseSize(peSize->text()) != choice.iTenths)
        peSize->setText(str);
    m_fFilling = false;
}

// Style and size go in with the signals muted, then FillFamilies selects the family and refreshes
// the sizes and the sample. Both the opening and Reset use it. If the filter hides the family,
// choice ends up different from the one passed in.
void FontDialog::Show(const Choice& c) {
    choice = c;
    m_fFilling = true;
    plStyle->setCurrentRow(choice.iStyle);
    peSize->setText(SizeText(choice.iTenths));
    m_fFilling = false;
    FillFamilies();
}

QFont ChosenFont(const Choice& c) {
    QFont font(c.strFamily);
    font.setBold(c.iStyle & iBold);
    font.setItalic(c.iStyle & iItalic);
    font.setPointSizeF(c.iTenths / 10.0);
    return font;
}

void FontDialog::UpdateSample() {
    pSample->fontSample = ChosenFont(choice);
    pSample->update();
}

bool FontDialog::WriteRecord() {
    FONTDLG& fd = *pfntd;
    // Saved first, because the whole fAttrs is replaced below and the code page the caller set has
    // to survive that.
    const USHORT usCodePage = fd.fAttrs.usCodePage;
    FATTRS fat{};
    FIXED fx = 0;
    if (fOverride) {
        fat = fatOverride;
        fx = fxOverride;
    } else {
        // The field is checked, not choice.iTenths, which still holds the last good size when the
        // field is empty.
        if (ParseSize(peSize->text()) == 0)
            return false;
        if (fStartFromAttrs && choice == choiceStart) {
            outputsStart.Put(fd);
            return true;
        }
        const QFont font = ChosenFont(choice);
        kv::gpi::AttrsFromFont(font, fat);
        // The face and style as chosen, not as the matching reported them.
        kv::gpi::CopyName(choice.strFamily, fat.szFacename, FACESIZE);
        fat.fsSelection = static_cast<USHORT>(((choice.iStyle & iBold) ? FATTR_SEL_BOLD : 0) |
                                              ((choice.iStyle & iItalic) ? FATTR_SEL_ITALIC : 0));
        // A FIXED has 16 fraction bits, so a point is 65536: 105 tenths become 688128, and
        // sNominalPointSize below turns that back into 105.
        fx = static_cast<FIXED>(std::lround(choice.iTenths * 65536.0 / 10));
    }
    fat.usCodePage = usCodePage;
    fd.fAttrs = fat;
    fd.fxPointSize = fx;
    fd.sNominalPointSize = static_cast<SHORT>(std::lround(fx * 10.0 / 65536));
    fd.usWeight = (fat.fsSelection & FATTR_SEL_BOLD) ? FWEIGHT_BOLD : FWEIGHT_NORMAL;
    fd.usWidth = FWIDTH_NORMAL;
    fd.flType = fat.fsFontUse & FATTR_FONTUSE_OUTLINE;
    fd.flStyle = fat.fsSelection & (FATTR_SEL_BOLD | FATTR_SEL_ITALIC);
    QFont font = kv::gpi::FontFromAttrs(fat);
    // An outline font takes its size from the point size field here, so it must be set before the
    // metrics are measured.
    if (fat.fsFontUse & FATTR_FONTUSE_OUTLINE)
        font.setPointSizeF(fx / 65536.0);
    const QFontMetrics fm(font);
    // The leading is taken off the height, and a negative one counts as zero. An ascent of 12, a
    // descent of 4 and a leading of 2 give 14.
    fd.lEmHeight = fm.ascent() + fm.descent() - std::max(0, fm.leading());
    fd.lXHeight = fm.xHeight();
    fd.lExternalLeading = std::max(0, fm.leading());
    if (fd.pszFamilyname && fd.usFamilyBufLen) {
        // One byte longer than the face name and zeroed, so the text is terminated even if the
        // name fills all FACESIZE bytes.
        char szFace[FACESIZE + 1] = {};
        std::memcpy(szFace, fat.szFacename, FACESIZE);
        kv::gpi::CopyName(QString::fromUtf8(szFace), fd.pszFamilyname, fd.usFamilyBufLen);
    }
    return true;
}

// The record is written before the message goes out, so the window procedure finds the new font in
// it on OK and Apply. Reset and Cancel write nothing. The message is sent last because its handler
// may dismiss the dialog.
void FontDialog::Command(ULONG id) {
    if (!hwnd)
        return;
    if (id == DID_FONT_HELP) {
        WinSendMsg(hwnd, WM_HELP, MPFROMSHORT(DID_FONT_HELP),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        return;
    }
    if ((id == DID_OK || id == DID_APPLY_BUTTON) && !WriteRecord()) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);  // no size to hand out
        peSize->setFocus();
        return;
    }
    fOverride = false;
    WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

struct FontDlgState : DialogState {
    FontDialog* pDlg = nullptr;
};

FontDlgState* FindFontDlg(HWND hwnd) {
    // The cast gives null for a dialog of another kind, so callers can pass a handle they are not
    // sure of.
    return dynamic_cast<FontDlgState*>(kv::dlg::FindDialog(hwnd));
}
FontDialog* DialogOf(HWND hwnd) {
    FontDlgState* st = FindFontDlg(hwnd);
    return st ? st->pDlg : nullptr;
}

// Where the dialog starts.
Choice StartChoice(const FONTDLG& fd) {
    Choice c;
    FIXED fx = fd.fxPointSize;
    if ((fd.fl & FNTS_INITFROMFATTRS) && fd.fAttrs.usRecordLength != 0) {
        c.strFamily = ResolveFamily(fd.fAttrs);
        c.iStyle = ((fd.fAttrs.fsSelection & FATTR_SEL_BOLD) ? iBold : 0) |
                   ((fd.fAttrs.fsSelection & FATTR_SEL_ITALIC) ? iItalic : 0);
        // Without a size, the size the attributes draw at (an image font's
        // own).
        if (fx == 0)
            fx = static_cast<FIXED>(
                std::lround(QFontInfo(kv::gpi::FontFromAttrs(fd.fAttrs)).pointSizeF() * 65536.0));
    } else {
        // Without attributes (or with an empty record) the family name and
        // the record's size, weight and style decide.
        QString str;
        if (fd.pszFamilyname && fd.usFamilyBufLen) {
            // The search for the null stays inside the buffer, and a name without one is taken at
            // the full buffer length.
            const void* pEnd = std::memchr(fd.pszFamilyname, '\0', fd.usFamilyBufLen);
            const size_t cch =
                pEnd ? static_cast<size_t>(static_cast<const char*>(pEnd) - fd.pszFamilyname)
                     : fd.usFamilyBufLen;
            str = QString::fromUtf8(fd.pszFamilyname, static_cast<qsizetype>(cch));
        }
        c.strFamily = ResolveFamily(str);
        c.iStyle = ((fd.usWeight >= 7 || (fd.flStyle & FATTR_SEL_BOLD)) ? iBold : 0) |
                   ((fd.flStyle & FATTR_SEL_ITALIC) ? iItalic : 0);
    }
    const int iTenths = static_cast<int>(std::lround(fx * 10.0 / 65536));
    // Sizes outside 1 to 999 points, and a record without a size, open at 10 points. An fx of
    // 786432 gives 120 tenths and is kept.
    c.iTenths = (iTenths >= 10 && iTenths <= 9990) ? iTenths : 100;
    return c;
}

std::vector<std::string> Items(const QListWidget* pl) {
    std::vector<std::string> v;
    for (int i = 0; i < pl->count(); ++i)
        v.push_back(pl->item(i)->text().toStdString());
    return v;
}

ULONG Rgb(const QColor& c) {
    return static_cast<ULONG>(c.rgb() & 0xFFFFFF);
}

// Matches the whole text without regard to case. Making the item current fires the same signals as
// a user's selection, so choice and the sample follow.
BOOL SelectIn(QListWidget* pl, const char* psz) {
    if (!pl || !psz)
        return FALSE;
    const auto found = pl->findItems(QString::fromUtf8(psz), Qt::MatchFixedString);
    if (found.isEmpty())
        return FALSE;
    pl->setCurrentItem(found.front());
    return TRUE;
}

}  // namespace

// The default procedure, also meant to be called by a caller's own procedure for what it does not
// handle. Messages that arrive before WinFontDlg has registered the dialog find no state and go to
// WinDefDlgProc.
MRESULT WinDefFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    FontDialog* pDlg = DialogOf(hwnd);
    if (!pDlg)
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_INITDLG:
        return MRFROMSHORT(FALSE);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            WinDismissDlg(hwnd, DID_OK);
            return 0;
        case DID_CANCEL:
            WinDismissDlg(hwnd, DID_CANCEL);
            return 0;
        case DID_RESET_BUTTON:
            // Only the display goes back. A record already written by Apply is left as it is until
            // the next OK, Apply or Cancel.
            pDlg->Show(pDlg->choiceStart);
            return 0;
        // Other ids end here and are not passed on, since in Presentation Manager WinDefDlgProc
        // dismisses a dialog on WM_COMMAND, and Apply has to leave it open.
        default:
            return 0;  // Apply: the record holds the font; the hook acts on it
        }
    case WM_CLOSE:
        WinDismissDlg(hwnd, DID_CANCEL);
        return 0;
    case WM_CHAR:
        return MRFROMSHORT(FALSE);  // the dialog's own keys are Qt's
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

namespace kv::ctls {

BOOL FontDlgQuery(HWND hwndFontDlg, FontDlgView& v) {
    FontDialog* p = DialogOf(hwndFontDlg);
    if (!p)
        return FALSE;
    v = FontDlgView{};
    v.strTitle = p->windowTitle().toStdString();
    v.families = Items(p->plFamily);
    v.styles = Items(p->plStyle);
    v.sizes = Items(p->plSizes);
    // Qt can keep an item current without it being selected, so both are asked for before a name
    // is reported.
    if (auto* pi = p->plFamily->currentItem(); pi && pi->isSelected())
        v.strFamily = pi->text().toStdString();
    if (auto* pi = p->plStyle->currentItem(); pi && pi->isSelected())
        v.strStyle = pi->text().toStdString();
    v.strSizeText = p->peSize->text().toStdString();
    v.fFixedOnly = p->pcFixed->isChecked();
    v.fOk = p->buttons.count(DID_OK);
    v.fApply = p->buttons.count(DID_APPLY_BUTTON);
    v.fReset = p->buttons.count(DID_RESET_BUTTON);
    v.fCancel = p->buttons.count(DID_CANCEL);
    v.fHelp = p->buttons.count(DID_FONT_HELP);
    v.strPreview = p->pSample->strText.toStdString();
    v.ulPreviewFore = Rgb(p->pSample->clrFore);
    v.ulPreviewBack = Rgb(p->pSample->clrBack);
    v.strPreviewFamily = p->pSample->fontSample.family().toStdString();
    v.lPreviewTenths = static_cast<LONG>(std::lround(p->pSample->fontSample.pointSizeF() * 10));
    v.fPreviewBold = p->pSample->fontSample.bold();
    v.fPreviewItalic = p->pSample->fontSample.italic();
    v.usWindowId = WinQueryWindowUShort(hwndFontDlg, QWS_ID);
    SWP swp{};
    WinQueryWindowPos(hwndFontDlg, &swp);
    v.x = swp.x;
    v.y = swp.y;
    v.cx = swp.cx;
    v.cy = swp.cy;
    return TRUE;
}

BOOL FontDlgSelectFamily(HWND h, const char* psz) {
    FontDialog* p = DialogOf(h);
    return p ? SelectIn(p->plFamily, psz) : FALSE;
}
BOOL FontDlgSelectStyle(HWND h, const char* psz) {
    FontDialog* p = DialogOf(h);
    return p ? SelectIn(p->plStyle, psz) : FALSE;
}
BOOL FontDlgSelectSize(HWND h, const char* psz) {
    FontDialog* p = DialogOf(h);
    return p ? SelectIn(p->plSizes, psz) : FALSE;
}
// Unlike FontDlgSelectSize this also reaches sizes the list does not hold. A refused character is
// dropped and the rest stays, so "12x" leaves "12".
BOOL FontDlgTypeSize(HWND h, const char* psz) {
    FontDialog* p = DialogOf(h);
    if (!p || !psz)
        return FALSE;
    // Typed as a user types: the field's validator decides what stays.
    p->peSize->setFocus();
    p->peSize->selectAll();
    p->peSize->del();
    for (const QChar ch : QString::fromUtf8(psz))
        p->peSize->insert(QString(ch));
    return TRUE;
}
BOOL FontDlgSetFixedOnly(HWND h, BOOL fOn) {
    FontDialog* p = DialogOf(h);
    if (!p)
        return FALSE;
    // Clicked, not set, and only if the state differs, so the change runs through the toggled
    // handler as a user's click would.
    if (p->pcFixed->isChecked() != static_cast<bool>(fOn))
        p->pcFixed->click();
    return TRUE;
}
BOOL FontDlgPress(HWND h, ULONG id) {
    FontDialog* p = DialogOf(h);
    if (!p)
        return FALSE;
    auto it = p->buttons.find(id);
    if (it == p->buttons.end() || !it->second->isEnabled())
        return FALSE;
    it->second->click();
    return TRUE;
}
// Hands out a font the lists need not offer. WriteRecord takes the override in place of the choice
// and ignores the size field, and the override is cleared before the message so that it serves
// this one command only.
BOOL FontDlgChooseAttrs(HWND h, const FATTRS& fat, FIXED fx, ULONG id) {
    FontDialog* p = DialogOf(h);
    if (!p || (id != DID_OK && id != DID_APPLY_BUTTON))
        return FALSE;
    p->fOverride = true;
    p->fatOverride = fat;
    p->fxOverride = fx;
    if (!p->WriteRecord())
        return FALSE;
    p->fOverride = false;
    WinSendMsg(h, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    return TRUE;
}

}  // namespace kv::ctls

HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfntd) {
    if (!pfntd)
        return NULLHANDLE;
    if (pfntd->cbSize < sizeof(FONTDLG)) {
        pfntd->lSRC = FNTS_ERR_BAD_PARAM;
        pfntd->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    pfntd->lSRC = FNTS_SUCCESSFUL;
    pfntd->lReturn = 0;
    if (!WinInitialize(0)) {
        pfntd->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    if (!hwndParent)
        hwndParent = HWND_DESKTOP;
    if (hwndOwner == HWND_DESKTOP)
        hwndOwner = NULLHANDLE;

    const kv::ctls::FontDlgStandIn* pSeam = kv::ctls::pFontDlgStandIn;
    std::function<void(HWND)> fnAnswer;
    // The answer is taken before the dialog is built, so a second font dialog opened from within
    // this one would ask for its own.
    const bool fAnswer = pSeam && pSeam->pfnTakeAnswer(fnAnswer);
    // Under the scripted user nothing modal waits for a person: without an
    // answer of its own the dialog is cancelled.
    const bool fScripted = pSeam || static_cast<bool>(pmwin::TheStandIns().fnDialog);

    Outputs before;
    // Taken before the window procedure can see the record, because an Apply may write to it
    // several times and a later Cancel must undo them all.
    before.Take(*pfntd);

    auto* pDlg = new FontDialog(*pfntd);
    pDlg->pfntd = pfntd;
    pDlg->setWindowTitle(pfntd->pszTitle ? QString::fromUtf8(pfntd->pszTitle)
                                         : QStringLiteral("Font"));
    pDlg->choiceStart = StartChoice(*pfntd);
    pDlg->outputsStart = before;
    pDlg->fStartFromAttrs = (pfntd->fl & FNTS_INITFROMFATTRS) && pfntd->fAttrs.usRecordLength != 0;
    // The font it opens on is shown even where the fixed-width filter
    // would hide it.
    if (pDlg->pcFixed->isChecked()) {
        const Family* f = FindFamily(pDlg->choiceStart.strFamily);
        // If the filter hid the family, Show would switch to another one. The choice would then
        // differ from choiceStart, and a plain OK would change the caller's font.
        if (f && !f->Fixed())
            pDlg->pcFixed->setChecked(false);
    }
    // Must follow the filter change above, whose handler fills the list while choice has no family
    // yet and so picks the first one.
    pDlg->Show(pDlg->choiceStart);

    WinCreateParams cp;
    cp.pWidget = pDlg;
    cp.strClass = WC_FRAME;
    cp.pfnwp = pfntd->pfnDlgProc ? pfntd->pfnDlgProc : WinDefFontDlgProc;
    cp.hwndParent = hwndParent;
    cp.hwndOwner = hwndOwner;
    cp.id = pfntd->usDlgId ? pfntd->usDlgId : DID_FONT_DIALOG;
    cp.strText = pDlg->windowTitle().toStdString();
    const HWND hwnd = WinInternalCreate(cp);
    if (!hwnd) {
        pfntd->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    // Until this is set, Command ignores the buttons.
    pDlg->hwnd = hwnd;
    WinInternalSetTextHooks(
        hwnd, [pDlg](const std::string& s) { pDlg->setWindowTitle(QString::fromUtf8(s)); },
        nullptr);
    // This local pointer keeps the state alive until the function returns, even if a handler
    // destroys the dialog meanwhile.
    auto pState = std::make_shared<FontDlgState>();
    pState->pDlg = pDlg;
    // Registered before WM_INITDLG is sent, because WinDefFontDlgProc recognises the dialog by
    // this state.
    kv::dlg::RegisterDialog(hwnd, pState);
    WinSetWindowPtr(hwnd, QWL_USER, pfntd);

    kv::dlg::SetTransientFor(hwnd, hwndOwner);
    // Each dimension is at least 560 by 420 but grows with the content: a hint of 600 by 300 gives
    // 600 by 420.
    pDlg->resize(pDlg->sizeHint().expandedTo(QSize(560, 420)));
    kv::dlg::PlaceDialog(hwnd, hwndOwner, pfntd->x, pfntd->y, (pfntd->fl & FNTS_CENTER) != 0);

    WinSendMsg(hwnd, WM_INITDLG, MPVOID, MPFROMP(pfntd));

    ULONG ulResult = DID_CANCEL;
    if (fScripted) {
        const size_t iShown = pSeam ? pSeam->pfnShown(hwnd, hwndOwner, *pfntd, fAnswer) : 0;
        // Looked up again after each call that runs outside code, since the dialog may be
        // dismissed or gone by then. WM_INITDLG may already have dismissed it as well.
        FontDlgState* st = FindFontDlg(hwnd);
        if (st && !st->fDismissed && fAnswer) {
            pDlg->setWindowModality(Qt::ApplicationModal);
            WinShowWindow(hwnd, TRUE);
            fnAnswer(hwnd);
        }
        st = FindFontDlg(hwnd);
        if (st && !st->fDismissed)
            WinDismissDlg(hwnd, DID_CANCEL);
        ulResult = st ? st->ulResult : DID_CANCEL;
        if (ulResult != DID_OK)
            before.Put(*pfntd);
        pfntd->lReturn = ulResult == DID_OK ? DID_OK : DID_CANCEL;
        if (pSeam)
            pSeam->pfnDone(iShown, *pfntd);
    } else {
        ulResult = WinProcessDlg(hwnd);
        if (ulResult != DID_OK)
            before.Put(*pfntd);
        pfntd->lReturn = ulResult == DID_OK ? DID_OK : DID_CANCEL;
    }
    // The dialog procedure may have destroyed the window already, so it is destroyed here only if
    // it still exists.
    if (WinInternalIsAlive(hwnd))
        WinDestroyWindow(hwnd);
    return hwnd;
}
