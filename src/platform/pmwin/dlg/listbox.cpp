// List boxes (single selection).
#include "platform/pmwin/dlg/controls_internal.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

namespace kv::dlg {
namespace {

// Keeps a list of texts, each with an optional pointer-sized handle, in a Qt list widget and
// serves it through the LM_ messages. ListBoxProc decodes the index once, then reads or changes
// the widget. WM_CREATE must arrive before the owner can hear of selections, because it connects
// the signal. Insertions and deletions run under a Quiet guard that holds back LN_SELECT, while
// LM_SELECTITEM does not, so selecting by message notifies the owner as a click does.
constexpr int ROLE_HANDLE = Qt::UserRole;
constexpr int CITEMS_MAX = 32767;  // indexes are 16-bit signed

class ListBox : public QListWidget {
public:
    ListBox(QWidget* pParent, ULONG flStyle) : QListWidget(pParent) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy((flStyle & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Long items are clipped or scrolled to, never shortened.
        setTextElideMode(Qt::ElideNone);
        setFocusPolicy(ControlFocusPolicy(flStyle, true));
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    void Connect() {
        connect(this, &QListWidget::itemSelectionChanged, this, [this] {
            if (m_cQuiet == 0)
                ControlNotify(this, LN_SELECT);
        });
    }
    // Insertions and deletions are no selection by the user.
    struct Quiet {
        // A count rather than a flag, so that guards may nest: notifications resume when the last
        // one goes out of scope.
        explicit Quiet(ListBox* p) : m_p(p) { ++m_p->m_cQuiet; }
        ~Quiet() { --m_p->m_cQuiet; }
        ListBox* m_p;
    };

protected:
    // An ignored key event travels on to the parent widget, which is how the dialog comes to see
    // Enter. Neither case reaches the base class.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // A dialog that acts on the list's Enter has had it; one that
            // leaves it alone gets the key, which presses its default button.
            if (ControlNotifyAnswered(this, LN_ENTER))
                e->accept();
            else
                e->ignore();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidget::mouseDoubleClickEvent(e);
        // A double click on the empty area below the last item is no choice, hence the test with
        // itemAt.
        if (e->button() == Qt::LeftButton && itemAt(e->position().toPoint()))
            ControlNotify(this, LN_ENTER);
    }

private:
    int m_cQuiet = 0;
};

// Finds the place for str by a linear scan that stops at the first item belonging after it, so the
// list must already be in that order. Ascending, "Pear" goes to index 2 of "Apple", "pear": the
// equal text does not stop the scan. The result fits a SHORT because the caller has checked
// CITEMS_MAX.
SHORT SortedIndex(const QListWidget* p, const QString& str, bool fAscending) {
    const int n = p->count();
    int i = 0;
    // Equal texts keep their order of insertion.
    while (i < n) {
        const int c = QString::compare(p->item(i)->text(), str, Qt::CaseInsensitive);
        if (fAscending ? c > 0 : c < 0)
            break;
        ++i;
    }
    return static_cast<SHORT>(i);
}

// LSS_SUBSTRING wins when LSS_PREFIX is set too, and with neither the whole text must match. An
// empty str matches every item as a substring or prefix, but only an empty item otherwise.
bool Matches(const QString& strItem, const QString& str, USHORT fs) {
    const Qt::CaseSensitivity cs =
        (fs & LSS_CASESENSITIVE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (fs & LSS_SUBSTRING)
        return strItem.contains(str, cs);
    if (fs & LSS_PREFIX)
        return strItem.startsWith(str, cs);
    return QString::compare(strItem, str, cs) == 0;
}

}  // namespace

QWidget* MakeListBox(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID) {
    return new ListBox(pParent, params.flStyle);
}

MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* p = dynamic_cast<ListBox*>(WinInternalWidget(hwnd));
    if (!p)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    const int n = p->count();
    // The word is read as signed so that it can be compared with the LIT_ values; 0xFFFF becomes
    // -1, which is no item and leaves pItem null. LM_SEARCHSTRING carries its flags in this word,
    // so sIndex and pItem mean nothing there.
    const SHORT sIndex = static_cast<SHORT>(SHORT1FROMMP(mp1));
    QListWidgetItem* pItem = (sIndex >= 0 && sIndex < n) ? p->item(sIndex) : nullptr;
    switch (msg) {
    case WM_CREATE:
        p->Connect();
        return 0;
    case LM_QUERYITEMCOUNT:
        return MRFROMSHORT(n);
    case LM_INSERTITEM: {
        const QString str = QString::fromUtf8(mp2 ? static_cast<PCSZ>(mp2) : "");
        // Checked before any index is worked out: a full list has 32767 items, so its count and
        // its last index, 32766, still fit a signed 16-bit reply.
        if (n >= CITEMS_MAX)
            return MRFROMSHORT(static_cast<USHORT>(LIT_MEMERROR));
        SHORT i;
        if (sIndex == LIT_END)
            i = static_cast<SHORT>(n);
        else if (sIndex == LIT_SORTASCENDING)
            i = SortedIndex(p, str, true);
        else if (sIndex == LIT_SORTDESCENDING)
            i = SortedIndex(p, str, false);
        else if (sIndex >= 0 && sIndex <= n)
            i = sIndex;
        else
            return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        ListBox::Quiet q(p);
        p->insertItem(i, str);
        return MRFROMSHORT(i);
    }
    case LM_DELETEITEM: {
        if (pItem) {
            ListBox::Quiet q(p);
            // takeItem hands ownership to the caller, so the item has to be deleted here.
            delete p->takeItem(sIndex);
        }
        // Counted afresh because n dates from before the deletion: removing one of 5 items answers
        // 4. A bad index answers the unchanged count.
        return MRFROMSHORT(p->count());
    }
    case LM_DELETEALL: {
        ListBox::Quiet q(p);
        p->clear();
        return MRFROMSHORT(TRUE);
    }
    case LM_SELECTITEM: {
        const bool fSelect = SHORT1FROMMP(mp2) != 0;
        if (sIndex == LIT_NONE && !fSelect) {
            p->clearSelection();
            return MRFROMSHORT(TRUE);
        }
        if (!pItem)
            return MRFROMSHORT(FALSE);
        if (fSelect) {
            p->setCurrentItem(pItem, QItemSelectionModel::ClearAndSelect);
            p->scrollToItem(pItem);
        } else {
            pItem->setSelected(false);
        }
        return MRFROMSHORT(TRUE);
    }
    case LM_QUERYSELECTION: {
        // Starts after the given index, so a caller can loop: with item 3 selected, LIT_FIRST
        // finds 3 and asking again from 3 finds LIT_NONE. The test i >= 0 keeps a negative start
        // from reaching item().
        for (int i = (sIndex == LIT_FIRST) ? 0 : sIndex + 1; i >= 0 && i < n; ++i)
            if (p->item(i)->isSelected())
                return MRFROMSHORT(i);
        return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
    }
    case LM_SETITEMTEXT:
        if (!pItem)
            return MRFROMSHORT(FALSE);
        // The item keeps its place even in a sorted list; later sorted insertions compare against
        // the new text.
        pItem->setText(QString::fromUtf8(mp2 ? static_cast<PCSZ>(mp2) : ""));
        return MRFROMSHORT(TRUE);
    case LM_QUERYITEMTEXTLENGTH:
        if (!pItem)
            return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        // Bytes of UTF-8 without the terminator, so a buffer for LM_QUERYITEMTEXT needs one more.
        return MRFROMSHORT(static_cast<USHORT>(pItem->text().toUtf8().size()));
    case LM_QUERYITEMTEXT: {
        const LONG cb = SHORT2FROMMP(mp1);
        if (!pItem) {
            // Copying an empty text leaves the caller a terminated buffer instead of its old
            // contents.
            CopyText(std::string(), static_cast<PSZ>(mp2), cb);
            return MRFROMSHORT(0);
        }
        return MRFROMSHORT(CopyText(pItem->text().toStdString(), static_cast<PSZ>(mp2), cb));
    }
    case LM_SETITEMHANDLE:
        if (!pItem)
            return MRFROMSHORT(FALSE);
        // Kept pointer-sized: a handle may be a reference to the owner's data.
        pItem->setData(ROLE_HANDLE, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(mp2)));
        return MRFROMSHORT(TRUE);
    case LM_QUERYITEMHANDLE:
        if (!pItem)
            return MRFROMP(nullptr);
        // An item that never got a handle holds an empty QVariant, which reads as 0, so the reply
        // is null just as for a bad index.
        return MRFROMP(reinterpret_cast<void*>(pItem->data(ROLE_HANDLE).value<quintptr>()));
    case LM_SEARCHSTRING: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const SHORT sStart = static_cast<SHORT>(SHORT2FROMMP(mp1));
        if (!mp2)
            return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        if (n == 0)
            return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
        if (sStart != LIT_FIRST && (sStart < 0 || sStart >= n))
            return MRFROMSHORT(static_cast<USHORT>(LIT_ERROR));
        const QString str = QString::fromUtf8(static_cast<PCSZ>(mp2));
        // From the item after the start round to the start itself.
        const int iFirst = (sStart == LIT_FIRST) ? 0 : sStart + 1;
        for (int k = 0; k < n; ++k) {
            // With 5 items and a start of 3 the order is 4, 0, 1, 2, 3. The start comes last, so a
            // lone match is found again when the search is repeated from it.
            const int i = (iFirst + k) % n;
            if (Matches(p->item(i)->text(), str, fs))
                return MRFROMSHORT(i);
        }
        return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
    }
    case LM_SETTOPINDEX:
        if (!pItem)
            return MRFROMSHORT(FALSE);
        p->scrollToItem(pItem, QAbstractItemView::PositionAtTop);
        return MRFROMSHORT(TRUE);
    case LM_QUERYTOPINDEX: {
        if (n == 0)
            return MRFROMSHORT(static_cast<USHORT>(LIT_NONE));
        // A point just inside the viewport's corner lies on the topmost visible row.
        const QModelIndex idx = p->indexAt(QPoint(1, 1));
        return MRFROMSHORT(idx.isValid() ? idx.row() : 0);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace kv::dlg
