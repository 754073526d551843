// A UTF-16 log beside the same text in UTF-8, one file per run:
//   encoding_bench FILE [utf16le]
// prints, as "name value" lines, the index (open, the reader hurried until
// the last line is indexed) and a scan of every row for a literal that only
// the last line holds, each the best of three, in ms.
#include "scan/scan_internal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Complete() {
    ULONG ulWidth = 0;
    ULONGLONG ullRows = 0;
    BOOL fComplete = FALSE;
    QueryDocExtent(&ullRows, &ulWidth, &fComplete);
    return fComplete;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: encoding_bench FILE [utf16le]\n");
        return 2;
    }
    const bool fUtf16 = argc > 2 && std::strcmp(argv[2], "utf16le") == 0;
    SetDocEncoding(fUtf16 ? DOCENC_UTF16LE : DOCENC_BYTES, FALSE);
    SetReadPace(0, FALSE);
    double msIndex = 1e30, msScan = 1e30;
    ULONGLONG ullRows = 0, ullHit = 0;
    BOOL fFound = FALSE;
    for (int iRun = 0; iRun < 3; ++iRun) {
        const double t0 = Now();
        ULONGLONG ullReady = 0;
        if (OpenDocument(argv[1], 51, &ullReady) != 0) {
            std::fprintf(stderr, "cannot open %s\n", argv[1]);
            return 1;
        }
        HurryReader(TRUE);
        while (!Complete())
            DosSleep(0);
        HurryReader(FALSE);
        msIndex = std::min(msIndex, (Now() - t0) * 1000);
        ULONG ulWidth = 0;
        BOOL f = FALSE;
        QueryDocExtent(&ullRows, &ulWidth, &f);
        for (int iScan = 0; iScan < 3; ++iScan) {
            const double t1 = Now();
            ScanRun job;
            PrepareTarget(job.target, "XYZZY", FALSE, TRUE, nullptr);
            job.ulCodePage = CP_UTF8;
            job.lMode = VIEW_TEXT;
            RunScan(job);
            msScan = std::min(msScan, (Now() - t1) * 1000);
            fFound = job.fFound;
            ullHit = job.ullRow;
        }
    }
    std::printf("rows %llu\nfound %d\nhit_row %llu\nindex_ms %.1f\nscan_ms %.1f\n",
                static_cast<unsigned long long>(ullRows), fFound ? 1 : 0,
                static_cast<unsigned long long>(ullHit), msIndex, msScan);
    return 0;
}
