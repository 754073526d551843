// A main window on a file of the test's own, the Filter dialog answered by
// the scripted user, and waits for a filter window's scan.
#pragma once

#include "filter/filter.h"
#include "filter/filter_internal.h"

#include "shell/shell_fixture.h"
#include "view/view.h"

#include <fstream>
#include <string>
#include <vector>

#include "platform/doscalls/doscalls.h"

// Drives the application's own windows in the test's thread, by sent messages and scripted dialog
// answers. StartOn comes first, since the helpers after it work on the main window and its loaded
// document. A filter run then goes from FilterBy through the dialog to Newest, which serves the
// message queue until the scan ends. Only then is the list that Rows copies complete.
class FilterTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetReadPace(0, FALSE);
        fHitMarked = FALSE;
        ullHitRow = 0;
    }

    // Binary mode keeps CR, LF and code-page bytes as given; a second call with the same name
    // replaces the file.
    std::string WriteFile(const std::string& strBytes, const std::string& strName = "f.txt") {
        const std::string path = (dirTemp / strName).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << strBytes;
        return path;
    }

    void StartOn(const std::string& path) {
        Start({path});
        WinSetWindowPos(hwndFrame, NULLHANDLE, 20, 100, 700, 500, SWP_MOVE | SWP_SIZE);
        Settle();
    }
    // Polls for about 20 s at most, then goes on without failing. The loading timer's message is
    // sent by hand, so the window need not wait for the next tick.
    static void Settle() {
        for (int i = 0; i < 20000; ++i) {
            BOOL f = FALSE;
            ULONG w;
            ULONGLONG r;
            if (QueryDocExtent(&r, &w, &f) == 0 && f)
                break;
            DosSleep(1);
        }
        WinSendMsg(hwndClient, WM_TIMER, MPFROMSHORT(TID_LOADING), MPVOID);
        WinUpdateWindow(hwndClient);
    }
    static ULONGLONG DocRows() {
        ULONGLONG r = 0;
        ULONG w;
        BOOL f;
        QueryDocExtent(&r, &w, &f);
        return r;
    }

    // Tests fill this by position, so the order of the flags matters: {"warn", true, false, true}
    // is case and invert, with marks left off.
    struct Ask {
        std::string strTarget;
        bool fCase = false, fRegExp = false, fInvert = false, fMarks = false;
    };
    // A press toggles the box, so it is pressed only when its state differs from the one wanted.
    static void SetCheck(HWND hwndDlg, USHORT id, bool f) {
        if ((TestSeamSnapshot(hwndDlg).Control(id)->usCheck == 1) != f)
            TestSeamPress(hwndDlg, id);
    }
    // The Filter dialog: types the target, sets the flags, presses OK.
    static void AnswerFilter(const Ask& a) {
        // Captured by value: the answer runs later, when the dialog opens.
        TestSeamOnDialog([=](HWND hwndDlg) {
            const HWND hwndField = WinWindowFromID(hwndDlg, EF_FILTERTEXT);
            WinSetWindowText(hwndField, "");
            TestSeamType(hwndField, a.strTarget.c_str());
            SetCheck(hwndDlg, CB_FILTERCASE, a.fCase);
            SetCheck(hwndDlg, CB_FILTERREGEXP, a.fRegExp);
            SetCheck(hwndDlg, CB_FILTERNOT, a.fInvert);
            SetCheck(hwndDlg, CB_FILTERMARKS, a.fMarks);
            TestSeamPress(hwndDlg, DID_OK);
        });
    }
    // Ctrl+F in the main window, answered; the newest filter window once
    // its scan has ended.
    static FilterWindow* FilterBy(const Ask& a) {
        // Must come before the command, which is sent, not posted, and so is handled before the
        // call returns.
        AnswerFilter(a);
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FILTER),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return Newest();
    }
    static FilterWindow* Newest() {
        auto v = FilterWindows();
        if (v.empty())
            return nullptr;
        WaitFor(v.back());
        return v.back();
    }
    // The window's queue served until its scan has ended (at most 20 s).
    static void WaitFor(FilterWindow* pfw) {
        for (int i = 0; i < 20000 && FilterRunning(pfw); ++i) {
            WinProcessPending(hab);
            DosSleep(1);
        }
        // Serves what was queued as the scan ended.
        WinProcessPending(hab);
    }
    static std::vector<ULONGLONG> Rows(const FilterWindow* pfw) {
        std::vector<ULONGLONG> v;
        for (ULONGLONG i = 0; i < pfw->list.Count(); ++i)
            v.push_back(pfw->list.At(i));
        return v;
    }
    static std::string Title(const FilterWindow* pfw) {
        char sz[512] = "";
        WinQueryWindowText(pfw->hwndFrame, sizeof sz, sz);
        return sz;
    }
    // The key code goes in the high half of the second parameter; CtrlLetter puts its character in
    // the low half.
    static void Key(HWND hwnd, USHORT vk, USHORT fs = 0) {
        WinSendMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY | fs, 1, 0), MPFROM2SHORT(0, vk));
    }
    static void CtrlLetter(HWND hwnd, char c) {
        WinSendMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_CTRL, 1, 0), MPFROM2SHORT(c, 0));
    }
    static void MainCommand(USHORT usCmd) {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(usCmd),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    }
};
