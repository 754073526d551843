// The clipboard: open, empty, set and close as for any format; the text is
// copied at the set, and the clipboard and the primary selection are apart.
#include "pmwin_fixture.h"

#include <string>

namespace {

std::string Read(ULONG ulFmt) {
    EXPECT_TRUE(WinOpenClipbrd(NULLHANDLE));
    const ULONG_PTR ul = WinQueryClipbrdData(NULLHANDLE, ulFmt);
    std::string str = ul ? reinterpret_cast<const char*>(ul) : "(none)";
    WinCloseClipbrd(NULLHANDLE);
    return str;
}

TEST(Clipboard, TextGoesToTheClipboardOrThePrimarySelectionAndReadsBack) {
    WinInitialize(0);
    // Not open: nothing is set.
    std::string str = "first \xC3\xA9";
    EXPECT_FALSE(WinSetClipbrdData(NULLHANDLE, reinterpret_cast<ULONG_PTR>(str.c_str()), CF_TEXT,
                                   CFI_POINTER));
    ASSERT_TRUE(WinOpenClipbrd(NULLHANDLE));
    EXPECT_FALSE(WinOpenClipbrd(NULLHANDLE));  // once at a time
    EXPECT_TRUE(WinEmptyClipbrd(NULLHANDLE));
    EXPECT_TRUE(WinSetClipbrdData(NULLHANDLE, reinterpret_cast<ULONG_PTR>(str.c_str()), CF_TEXT,
                                  CFI_POINTER));
    std::string strPrimary = "second";
    EXPECT_TRUE(WinSetClipbrdData(NULLHANDLE, reinterpret_cast<ULONG_PTR>(strPrimary.c_str()),
                                  CF_PRIMARY, CFI_POINTER));
    EXPECT_FALSE(WinSetClipbrdData(NULLHANDLE, reinterpret_cast<ULONG_PTR>(str.c_str()), 77,
                                   CFI_POINTER));  // an unknown format
    EXPECT_FALSE(WinSetClipbrdData(NULLHANDLE, 0, CF_TEXT, CFI_POINTER));
    EXPECT_TRUE(WinCloseClipbrd(NULLHANDLE));
    EXPECT_FALSE(WinCloseClipbrd(NULLHANDLE));
    str = "changed";  // the clipboard holds its own copy
    strPrimary = "changed";
    EXPECT_EQ(Read(CF_TEXT), "first \xC3\xA9");
    EXPECT_EQ(Read(CF_PRIMARY), "second");
    EXPECT_EQ(WinQueryClipbrdData(NULLHANDLE, CF_TEXT), 0u);  // not open
}

}  // namespace
