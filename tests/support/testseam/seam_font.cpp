// The scripted user's answers for the font dialog.
#include "support/testseam/testseam.h"

#include <deque>

namespace {

// Scripts the user of the font dialog. Tests queue callbacks, the hooks in seamHooks hand them to
// the dialog code, and each dialog leaves a record. Activate installs the hooks and turns on the
// general seam; queuing an answer or reading the records calls it, while a reset empties this
// state but leaves the hooks in place. Shown returns the index of the record it adds, and Done
// uses that index to fill in the result.
struct FontSeam {
    std::deque<std::function<void(HWND)>> answers;
    std::vector<TestSeamFontDialog> shown;
};

FontSeam& S() {
    static FontSeam seam;
    return seam;
}

// Stops at cbMax even without a terminating null: "Arial" in a buffer of 4 gives "Aria". A null
// pointer gives an empty string.
std::string Terminated(const char* psz, size_t cbMax) {
    if (!psz)
        return {};
    size_t n = 0;
    while (n < cbMax && psz[n])
        ++n;
    return std::string(psz, n);
}

// False means nothing was queued and leaves fnAnswer untouched.
bool TakeAnswer(std::function<void(HWND)>& fnAnswer) {
    if (S().answers.empty())
        return false;
    fnAnswer = std::move(S().answers.front());
    S().answers.pop_front();
    return true;
}

size_t Shown(HWND hwnd, HWND hwndOwner, const FONTDLG& fd, bool fAnswered) {
    TestSeamFontDialog rec{};
    rec.hwnd = hwnd;
    rec.hwndOwner = hwndOwner;
    rec.fdIn = fd;
    rec.strFamilyIn = Terminated(fd.pszFamilyname, fd.usFamilyBufLen);
    rec.strPreviewIn = Terminated(fd.pszPreview, 4096);
    rec.strTitleIn = Terminated(fd.pszTitle, 4096);
    kv::ctls::FontDlgQuery(hwnd, rec.view);
    rec.fAnswered = fAnswered ? TRUE : FALSE;
    S().shown.push_back(std::move(rec));
    return S().shown.size() - 1;
}

// The index may be past the end if the answer called TestSeamResetFont while the dialog was open;
// the result is then dropped.
void Done(size_t i, const FONTDLG& fd) {
    if (i >= S().shown.size())
        return;
    S().shown[i].lReturn = fd.lReturn;
    S().shown[i].fdOut = fd;
    S().shown[i].strFamilyOut = Terminated(fd.pszFamilyname, fd.usFamilyBufLen);
}

const kv::ctls::FontDlgStandIn seamHooks = {TakeAnswer, Shown, Done};

void Activate() {
    TestSeamEnable();
    kv::ctls::pFontDlgStandIn = &seamHooks;
}

}  // namespace

void TestSeamOnFontDialog(std::function<void(HWND)> fnAnswer) {
    Activate();
    S().answers.push_back(std::move(fnAnswer));
}

void TestSeamAnswerFontDialog(const char* pszFamily, const char* pszStyle, const char* pszSize) {
    if (!pszFamily) {
        TestSeamOnFontDialog([](HWND h) { TestSeamFontPress(h, DID_CANCEL); });
        return;
    }
    // Copied into strings because the answer runs later, when the caller's pointers may be gone. A
    // null style or size falls back to the defaults the header declares.
    std::string strFamily = pszFamily, strStyle = pszStyle ? pszStyle : "Regular",
                strSize = pszSize ? pszSize : "10";
    TestSeamOnFontDialog([=](HWND h) {
        TestSeamFontSelectFamily(h, strFamily.c_str());
        TestSeamFontSelectStyle(h, strStyle.c_str());
        TestSeamFontTypeSize(h, strSize.c_str());
        TestSeamFontPress(h, DID_OK);
    });
}

const std::vector<TestSeamFontDialog>& TestSeamFontDialogsShown() {
    Activate();
    return S().shown;
}

// References from TestSeamFontDialogsShown still name the same vector afterwards, now empty.
void TestSeamResetFont() {
    S() = FontSeam{};
}

TestSeamFontView TestSeamFontSnapshot(HWND h) {
    TestSeamFontView v{};
    kv::ctls::FontDlgQuery(h, v);
    return v;
}
BOOL TestSeamFontSelectFamily(HWND h, const char* psz) {
    return kv::ctls::FontDlgSelectFamily(h, psz);
}
BOOL TestSeamFontSelectStyle(HWND h, const char* psz) {
    return kv::ctls::FontDlgSelectStyle(h, psz);
}
BOOL TestSeamFontSelectSize(HWND h, const char* psz) {
    return kv::ctls::FontDlgSelectSize(h, psz);
}
BOOL TestSeamFontTypeSize(HWND h, const char* psz) {
    return kv::ctls::FontDlgTypeSize(h, psz);
}
BOOL TestSeamFontSetFixedOnly(HWND h, BOOL fOn) {
    return kv::ctls::FontDlgSetFixedOnly(h, fOn);
}
BOOL TestSeamFontPress(HWND h, ULONG id) {
    return kv::ctls::FontDlgPress(h, id);
}
BOOL TestSeamFontChooseAttrs(HWND h, const FATTRS& fat, FIXED fx, ULONG id) {
    return kv::ctls::FontDlgChooseAttrs(h, fat, fx, id);
}
