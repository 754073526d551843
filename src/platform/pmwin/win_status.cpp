// The status line: a frame control (FID_STATUSLINE) below the client and the
// horizontal scroll bar, one row of text in the desktop's font. Its owner
// sets the text with WinSetWindowText; the same text again costs nothing,
// and another is drawn by one short repaint of the line alone.
#include "platform/pmwin/win_core_internal.h"

#include <QPaintEvent>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace pmwin {
namespace {

class StatusLineWidget : public QWidget {
public:
    using QWidget::QWidget;

    void SetText(const std::string& str) {
        const QString strNew = QString::fromUtf8(str.data(), static_cast<qsizetype>(str.size()));
        if (strNew == m_strText)
            return;
        m_strText = strNew;
        update();
    }
    QSize sizeHint() const override { return {0, fontMetrics().height() + 2 * kMargin + 1}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& pal = palette();
        painter.fillRect(rect(), pal.color(QPalette::Window));
        // A line above separates it from the scroll bar.
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(rect().adjusted(2 * kMargin, 1, -2 * kMargin, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strText);
    }

private:
    static constexpr int kMargin = 2;
    QString m_strText;
};

}  // namespace

HWND StatusLineCreate(HWND hwndFrame, ULONG id, QWidget* pParentWidget) {
    auto* pLine = new StatusLineWidget(pParentWidget);
    pLine->setFocusPolicy(Qt::NoFocus);
    pLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    WinCreateParams p;
    p.pWidget = pLine;
    p.strClass = WC_STATUSLINE;
    p.pfnwp = WinDefWindowProc;
    p.hwndParent = hwndFrame;
    p.hwndOwner = hwndFrame;
    p.id = id;
    p.flStyle = WS_VISIBLE;
    const HWND hwnd = WinInternalCreate(p);
    WinInternalSetTextHooks(
        hwnd, [pLine](const std::string& str) { pLine->SetText(str); }, nullptr);
    return hwnd;
}

}  // namespace pmwin
