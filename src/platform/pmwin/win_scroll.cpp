// Scroll bars as controls. The bar never moves by itself: every user action
// (arrows, page areas, dragging the slider, the navigation keys sent to it)
// becomes WM_VSCROLL/WM_HSCROLL to its owner, which answers with SBM_SETPOS.
// Positions and ranges take the whole unsigned 16-bit span.
#include "platform/pmwin/win_core_internal.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <climits>

namespace pmwin {
namespace {

// A bar that repaints on a new position only where the slider was and now
// is, and not at all while it stays on the same pixels; reaching or leaving
// an end (whose arrow looks different) repaints it whole. A one-line step in
// a long document mostly leaves the slider where it was, and a whole bar's
// paint costs more than the view's own scroll.
class ScrollBarWidget : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override {
        if (change == SliderValueChange && m_fPainted) {
            const SliderLook look = Look();
            if (look == m_lookPainted)
                return;
            if (look.fAtFirst == m_lookPainted.fAtFirst && look.fAtLast == m_lookPainted.fAtLast) {
                // A margin for a style that draws a frame or shadow around it.
                update(look.rcSlider.united(m_lookPainted.rcSlider).adjusted(-2, -2, 2, 2));
                return;
            }
        }
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* pEvent) override {
        m_lookPainted = Look();
        m_fPainted = true;
        QScrollBar::paintEvent(pEvent);
    }
    void changeEvent(QEvent* pEvent) override {
        // Another style, font or state may draw the same position otherwise.
        m_fPainted = false;
        QScrollBar::changeEvent(pEvent);
    }
    void resizeEvent(QResizeEvent* pEvent) override {
        m_fPainted = false;
        QScrollBar::resizeEvent(pEvent);
    }

private:
    struct SliderLook {
        QRect rcSlider;
        bool fAtFirst = false;
        bool fAtLast = false;
        bool operator==(const SliderLook&) const = default;
    };
    SliderLook Look() const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return {
            style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
            opt.sliderValue == opt.minimum, opt.sliderValue == opt.maximum};
    }
    SliderLook m_lookPainted;
    bool m_fPainted = false;
};

ScrollData* Data(HWND hwnd) {
    WindowRecord* rec = Find(hwnd);
    return rec ? rec->pScroll.get() : nullptr;
}

QScrollBar* Bar(HWND hwnd) {
    return qobject_cast<QScrollBar*>(WinInternalWidget(hwnd));
}

void Apply(HWND hwnd) {
    ScrollData* sd = Data(hwnd);
    QScrollBar* bar = Bar(hwnd);
    if (!sd || !bar)
        return;
    bar->blockSignals(true);
    bar->setRange(sd->usFirst, sd->usLast);
    // Qt draws the thumb as page / (range + page); the owner gives visible
    // and total, in units that need not be the range's.
    long long range = (long long)sd->usLast - sd->usFirst;
    long long page = 1;
    if (sd->usTotal > sd->usVisible && sd->usVisible > 0)
        page = range * sd->usVisible / (sd->usTotal - sd->usVisible);
    else if (sd->usVisible > 0)
        page = std::max<long long>(range, 1) * 16;
    page = std::clamp<long long>(page, 1, 1 << 20);  // Qt multiplies it by the groove length
    bar->setPageStep((int)page);
    bar->setSingleStep(1);
    bar->setValue(sd->usPos);
    bar->setSliderPosition(sd->usPos);
    bar->blockSignals(false);
}

USHORT Clamp(ScrollData* sd, long long pos) {
    return (USHORT)std::clamp<long long>(pos, sd->usFirst, sd->usLast);
}

}  // namespace

void ScrollBarNotify(HWND hwndBar, USHORT usCmd, USHORT usPos) {
    WindowRecord* rec = Find(hwndBar);
    if (!rec || !rec->pScroll)
        return;
    ULONG msg = rec->pScroll->fVert ? WM_VSCROLL : WM_HSCROLL;
    WinSendMsg(rec->hwndOwner, msg, MPFROMSHORT(rec->id), MPFROM2SHORT(usPos, usCmd));
}

HWND ScrollBarCreate(HWND hwndParent, HWND hwndOwner, ULONG id, ULONG flStyle,
                     QWidget* pParentWidget) {
    bool fVert = flStyle & SBS_VERT;
    auto* bar = new ScrollBarWidget(fVert ? Qt::Vertical : Qt::Horizontal, pParentWidget);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setTracking(true);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    WinCreateParams p;
    p.pWidget = bar;
    p.strClass = WC_SCROLLBAR;
    p.pfnwp = ScrollBarWndProc;
    p.hwndParent = hwndParent;
    p.hwndOwner = hwndOwner;
    p.id = id;
    p.flStyle = flStyle;
    HWND hwnd = WinInternalCreate(p);
    WindowRecord* rec = Find(hwnd);
    rec->pScroll = std::make_unique<ScrollData>();
    rec->pScroll->fVert = fVert;
    Apply(hwnd);

    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [hwnd](int action) {
        ScrollData* sd = Data(hwnd);
        QScrollBar* b = Bar(hwnd);
        if (!sd || !b)
            return;
        bool fMove = false;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            ScrollBarNotify(hwnd, SB_LINEUP, sd->usPos);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            ScrollBarNotify(hwnd, SB_LINEDOWN, sd->usPos);
            break;
        case QAbstractSlider::SliderPageStepSub:
            ScrollBarNotify(hwnd, SB_PAGEUP, sd->usPos);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            ScrollBarNotify(hwnd, SB_PAGEDOWN, sd->usPos);
            break;
        case QAbstractSlider::SliderMove:
            fMove = true;
            ScrollBarNotify(hwnd, SB_SLIDERTRACK, Clamp(sd, b->sliderPosition()));
            break;
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum: {
            USHORT pos = action == QAbstractSlider::SliderToMinimum ? sd->usFirst : sd->usLast;
            ScrollBarNotify(hwnd, SB_SLIDERTRACK, pos);
            if ((sd = Data(hwnd)) != nullptr)
                ScrollBarNotify(hwnd, SB_SLIDERPOSITION, pos);
            break;
        }
        default:
            break;
        }
        // Where the slider sits is the owner's word (SBM_SETPOS), except
        // while it is being dragged, when it follows the pointer.
        if ((sd = Data(hwnd)) != nullptr && (b = Bar(hwnd)) != nullptr &&
            !(fMove && b->isSliderDown()))
            b->setSliderPosition(sd->usPos);
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [hwnd] {
        ScrollData* sd = Data(hwnd);
        QScrollBar* b = Bar(hwnd);
        if (!sd || !b)
            return;
        ScrollBarNotify(hwnd, SB_SLIDERPOSITION, Clamp(sd, b->sliderPosition()));
        if (Data(hwnd))
            ScrollBarNotify(hwnd, SB_ENDSCROLL, Data(hwnd)->usPos);
        if ((sd = Data(hwnd)) != nullptr && (b = Bar(hwnd)) != nullptr)
            b->setSliderPosition(sd->usPos);
    });
    return hwnd;
}

MRESULT EXPENTRY ScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ScrollData* sd = Data(hwnd);
    if (!sd)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case SBM_SETSCROLLBAR: {
        USHORT first = SHORT1FROMMP(mp2), last = SHORT2FROMMP(mp2);
        if (first > last)
            std::swap(first, last);
        sd->usFirst = first;
        sd->usLast = last;
        sd->usPos = Clamp(sd, SHORT1FROMMP(mp1));
        Apply(hwnd);
        return (MRESULT)TRUE;
    }
    case SBM_SETPOS:
        sd->usPos = Clamp(sd, SHORT1FROMMP(mp1));
        Apply(hwnd);
        return (MRESULT)TRUE;
    case SBM_QUERYPOS:
        return MRFROMSHORT(sd->usPos);
    case SBM_QUERYRANGE:
        return MRFROM2SHORT(sd->usFirst, sd->usLast);
    case SBM_SETTHUMBSIZE:
        sd->usVisible = SHORT1FROMMP(mp1);
        sd->usTotal = SHORT2FROMMP(mp1);
        Apply(hwnd);
        return (MRESULT)TRUE;
    case WM_CHAR: {
        // The keys a focused bar answers, as the same scroll messages a
        // click gives; key releases do nothing.
        USHORT fs = SHORT1FROMMP(mp1);
        USHORT vk = SHORT2FROMMP(mp2);
        if (!(fs & KC_VIRTUALKEY))
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        USHORT cmd = 0;
        if (sd->fVert) {
            cmd = vk == VK_UP         ? SB_LINEUP
                  : vk == VK_DOWN     ? SB_LINEDOWN
                  : vk == VK_PAGEUP   ? SB_PAGEUP
                  : vk == VK_PAGEDOWN ? SB_PAGEDOWN
                                      : 0;
        } else {
            cmd = vk == VK_LEFT       ? SB_LINELEFT
                  : vk == VK_RIGHT    ? SB_LINERIGHT
                  : vk == VK_PAGEUP   ? SB_PAGELEFT
                  : vk == VK_PAGEDOWN ? SB_PAGERIGHT
                                      : 0;
        }
        if (!cmd)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        if (!(fs & KC_KEYUP))
            ScrollBarNotify(hwnd, cmd, sd->usPos);
        return (MRESULT)TRUE;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pmwin
