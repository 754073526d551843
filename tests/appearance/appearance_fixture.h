// The main window with the helpers the appearance tests share.
#pragma once

#include "viewer_fixture.h"

#include "history/history.h"
#include "resources/ids.h"
#include "shell/shell.h"
#include "view/view.h"

#include "platform/pmwin/pmwin.h"
#include "platform/pmwin/win_for_platform.h"

#include <QImage>
#include <QWidget>

#include "support/testseam/testseam.h"
#include "support/viewer_state.h"

#include <cstring>

class AppearanceTest : public ViewerTest {
protected:
    // The whole binary runs in one process by hand: every test starts from
    // the defaults and forgets what the scripted user saw before.
    void SetUp() override {
        ViewerTest::SetUp();
        TestSeamReset();
        TestSeamResetFont();
        ResetSettings();
        HistoryClear();
    }
    void TearDown() override { EndApplication(); }

    // The whole client area as painted now.
    static QImage Grab() {
        QWidget* pw = WinInternalWidget(hwndClient);
        return pw->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Stores a Settings record with these values (no file list).
    static void StoreSettings(const FATTRS* pfat, USHORT usSize, LONG lFore = CLR_PALEGRAY,
                              LONG lBack = CLR_BLACK, USHORT usCp = 850, USHORT usTab = 8) {
        BYTE abFont[CB_FATTRS] = {};
        if (pfat)
            std::memcpy(abFont, pfat, CB_FATTRS);
        ASSERT_TRUE(WriteSettings(abFont, usSize, lFore, lBack, usCp, usTab, 0, 0));
    }

    struct Stored {
        FATTRS fat;
        USHORT usSize, usCp, usTab;
        LONG lFore, lBack, lMode;
        ULONG cbList;
    };
    static Stored ReadStored() {
        Stored s{};
        EXPECT_TRUE(ReadSettings(&s.fat, &s.usSize, &s.lFore, &s.lBack, &s.usCp, &s.usTab, &s.lMode,
                                 &s.cbList));
        return s;
    }

    // An outline font as the dialog would hand it out.
    static FATTRS Outline(const char* pszFace, USHORT usCp = 850) {
        FATTRS fat{};
        fat.usRecordLength = sizeof(FATTRS);
        std::strncpy(fat.szFacename, pszFace, FACESIZE - 1);
        fat.usCodePage = usCp;
        fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
        return fat;
    }

    // Ends the window after a save and starts the next one, with the
    // settings back at their defaults in between, as a new process has them.
    void SaveAndRestart(const std::vector<std::string>& args = {}) {
        Command(IDM_SAVE);
        EndApplication();
        ResetSettings();
        Start(args);
    }
};
