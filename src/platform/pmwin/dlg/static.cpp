// Static controls: texts, icons and group boxes.
#include "platform/pmwin/dlg/controls_internal.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace kv::dlg {
namespace {

// Builds the widgets behind static controls and connects them to the window layer. MakeStatic
// picks a text, an icon or a group box from the low four style bits and fills in the initial text.
// When WM_CREATE arrives, StaticProc installs hooks so that later text changes reach the same
// widget. A text control keeps its full string and recomputes what it shows whenever its text,
// size or font changes.
class StaticText : public QLabel {
public:
    StaticText(QWidget* pParent, ULONG flStyle) : QLabel(pParent), m_flStyle(flStyle) {
        // The flags start out empty, so exactly one horizontal and one vertical value end up in
        // them.
        Qt::Alignment al;
        if (flStyle & DT_CENTER)
            al |= Qt::AlignHCenter;
        else if (flStyle & DT_RIGHT)
            al |= Qt::AlignRight;
        else
            al |= Qt::AlignLeft;
        if (flStyle & DT_VCENTER)
            al |= Qt::AlignVCenter;
        else if (flStyle & DT_BOTTOM)
            al |= Qt::AlignBottom;
        else
            al |= Qt::AlignTop;
        m_al = al;
        setAlignment(al);
        setTextFormat(Qt::PlainText);
        setWordWrap((flStyle & DT_WORDBREAK) != 0);
        setFocusPolicy(Qt::NoFocus);
    }
    void SetText(const std::string& str) {
        // Only a mnemonic text turns "~" into an underlined letter; other
        // texts (file names among them) are shown exactly.
        if (m_flStyle & DT_MNEMONIC)
            m_str = MnemonicToQt(str.c_str());
        else
            m_str = QString::fromUtf8(str);
        Fit();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        Fit();
    }
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        // A new font changes the text's width while the control keeps its size, so no resize would
        // trigger the refit.
        if (e->type() == QEvent::FontChange)
            Fit();
    }

private:
    // A one-line text wider than its control shows its beginning, cut off
    // with an ellipsis, wherever it would otherwise be aligned.
    void Fit() {
        // Wrapped texts are exempt because they may use several lines, mnemonic ones because their
        // stored string has been through MnemonicToQt.
        if (!(m_flStyle & (DT_MNEMONIC | DT_WORDBREAK))) {
            const QFontMetrics fm(font());
            const int cx = contentsRect().width();
            if (fm.horizontalAdvance(m_str) > cx) {
                // Only the horizontal part is replaced: a DT_RIGHT | DT_VCENTER text 120 pels wide
                // in an 80 pel control becomes left-aligned but stays vertically centred.
                setAlignment((m_al & Qt::AlignVertical_Mask) | Qt::AlignLeft);
                setText(fm.elidedText(m_str, Qt::ElideRight, cx));
                return;
            }
        }
        // An earlier call may have forced left alignment and a shortened text, so both are
        // restored once the text fits again.
        setAlignment(m_al);
        setText(m_str);
    }

    ULONG m_flStyle;
    Qt::Alignment m_al;
    QString m_str;  // the text in full
};

class StaticIcon : public QWidget {
public:
    StaticIcon(QWidget* pParent, const std::string& strText) : QWidget(pParent) {
        setFocusPolicy(Qt::NoFocus);
        // "#1" names icon resource 1.
        if (strText.size() > 1 && strText[0] == '#') {
            const ULONG id = static_cast<ULONG>(std::strtoul(strText.c_str() + 1, nullptr, 10));
            // An unknown id or a missing image leaves the pixmap null, and paintEvent then draws
            // nothing.
            if (const ICONRES* pIcon = ResFindIcon(id); pIcon && pIcon->ppszXpm)
                m_pixmap = QPixmap(pIcon->ppszXpm);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_pixmap.isNull())
            return;
        QPainter painter(this);
        // Scales to the largest size that keeps the proportions, then centres it: a 32x32 image in
        // a 40x60 control becomes 40x40, drawn at (0, 10).
        const QPixmap pm = m_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
    }

private:
    QPixmap m_pixmap;
};

class GroupBox : public QGroupBox {
public:
    explicit GroupBox(QWidget* pParent) : QGroupBox(pParent) {
        setFocusPolicy(Qt::NoFocus);
        // Controls inside the frame are its siblings, drawn above it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

}  // namespace

QWidget* MakeStatic(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID) {
    // The higher bits hold DT_* flags: SS_TEXT | DT_RIGHT | DT_VCENTER is 0x0601, which masks to 1
    // and reaches the default case.
    switch (params.flStyle & 0x0F) {
    case SS_ICON:
    case SS_SYSICON:
        return new StaticIcon(pParent, params.strText);
    case SS_GROUPBOX: {
        auto* p = new GroupBox(pParent);
        p->setTitle(MnemonicToQt(params.strText.c_str()));
        return p;
    }
    default: {
        auto* p = new StaticText(pParent, params.flStyle);
        p->SetText(params.strText);
        return p;
    }
    }
}

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        QWidget* pWidget = WinInternalWidget(hwnd);
        // An icon matches neither cast and gets no hooks. The hooks hold plain widget pointers, so
        // they must not be called once the widget is gone.
        if (auto* p = dynamic_cast<StaticText*>(pWidget))
            WinInternalSetTextHooks(
                hwnd, [p](const std::string& s) { p->SetText(s); }, nullptr);
        else if (auto* g = dynamic_cast<GroupBox*>(pWidget))
            WinInternalSetTextHooks(
                hwnd, [g](const std::string& s) { g->setTitle(MnemonicToQt(s.c_str())); }, nullptr);
        // A nonzero result would make the creation fail.
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace kv::dlg
