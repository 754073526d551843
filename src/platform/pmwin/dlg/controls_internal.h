// Private to the dialog controls: what each kind's file offers to the class
// registration, and the helpers every kind uses.
#pragma once

#include "platform/pmwin/dlg/dlg_for_platform.h"
#include "platform/pmwin/pmres.h"
#include "platform/pmwin/win_for_platform.h"

#include <QtGlobal>

class QWidget;

namespace kv::dlg {

// The widget's own window: a widget made by a factory has none until the
// registry has taken it, and then it must not report its parent's.
HWND ControlHwnd(const QWidget* pWidget);
USHORT ControlId(HWND hwnd);
// Tells the control's owner: WM_CONTROL with the control's id and usCode.
void ControlNotify(const QWidget* pWidget, USHORT usCode);
// The same, and whether the owner answered it: false when its procedure
// left it to the default dialog procedure (or there is no owner).
bool ControlNotifyAnswered(const QWidget* pWidget, USHORT usCode);
// WS_TABSTOP makes a control reachable with Tab; some take focus on a click.
Qt::FocusPolicy ControlFocusPolicy(ULONG flStyle, bool fTakesClickFocus);

// Each kind: the widget factory and the class procedure.
QWidget* MakeStatic(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID);
MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
QWidget* MakeButton(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID);
MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
QWidget* MakeEntryField(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID);
MRESULT EXPENTRY EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
QWidget* MakeListBox(QWidget* pParent, const WinCreateParams& params, PVOID, PVOID);
MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace kv::dlg
