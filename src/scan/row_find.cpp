// Every occurrence of a target in one row as the view draws it, with the
// bytes of the row each occupies: what the painter highlights. The row is
// matched as the scan's matcher matches it (the formatter's text as ASCII,
// the file's bytes through the code page); a row of ASCII in a page that
// keeps ASCII is matched in its own bytes, any other row decoded with a
// map back to its bytes.
#include "scan/scan.h"
#include "scan/scan_internal.h"

#include <cstring>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/utf8cut.h"

struct ShownRowFinder::Impl {
    SearchTarget tgt;
    ULONG ulCodePage = 850;
    ViewMode lMode = VIEW_TEXT;
    std::shared_ptr<REGEXP> spCompiled;
    // The row decoded: UTF-8 (or folded characters) and, for each of its
    // bytes (characters) and one past the end, the row's byte it came from.
    std::string strUtf8;
    std::vector<ULONG> vulChars;
    std::vector<ULONG> vibMap;

    // The length of the character at pch as the painter splits the row.
    ULONG CharLength(const CHAR* pch, ULONG cb) const {
        const BYTE b = static_cast<BYTE>(pch[0]);
        if (ulCodePage != CP_UTF8 || lMode == VIEW_HEX || b < 0xC2 || b > 0xF4)
            return 1;
        const ULONG n = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n > cb)
            return 1;
        for (ULONG i = 1; i < n; ++i)
            if (!kv::Utf8IsContinuation(static_cast<BYTE>(pch[i])))
                return 1;
        return n;
    }

    // Calls fn(ib, cch, fFile) for each character of the row: the
    // formatter's text outside the file's span is ASCII.
    template <typename Fn>
    void EachChar(const CHAR* pch, ULONG cch, Fn fn) const {
        ULONG ichFile = 0, cchFile = 0;
        SearchFileSpan(lMode, pch, cch, &ichFile, &cchFile);
        for (ULONG ib = 0; ib < cch;) {
            const bool fFile = ib >= ichFile && ib < ichFile + cchFile;
            const ULONG n = fFile ? CharLength(pch + ib, ichFile + cchFile - ib) : 1;
            fn(ib, n, fFile);
            ib += n;
        }
    }

    ULONG Flags() const { return lMode == VIEW_HEX ? CPD_SINGLEBYTE : 0; }

    void DecodeUtf8(const CHAR* pch, ULONG cch) {
        strUtf8.resize(3ul * cch + 4);
        vibMap.resize(3ul * cch + 5);
        ULONG cb = 0;
        EachChar(pch, cch, [&](ULONG ib, ULONG n, bool fFile) {
            ULONG cbOut = 1;
            if (fFile)
                cbOut = GpiDecodeCpToUtf8(ulCodePage, reinterpret_cast<const UCHAR*>(pch + ib), n,
                                          Flags(), strUtf8.data() + cb);
            else
                strUtf8[cb] = pch[ib];
            for (ULONG k = 0; k < cbOut; ++k)
                vibMap[cb + k] = ib;
            cb += cbOut;
        });
        vibMap[cb] = cch;
        strUtf8.resize(cb);
    }

    void DecodeFolded(const CHAR* pch, ULONG cch) {
        vulChars.resize(cch + 1);
        vibMap.resize(cch + 2);
        ULONG c = 0;
        EachChar(pch, cch, [&](ULONG ib, ULONG n, bool fFile) {
            ULONG ul = static_cast<BYTE>(pch[ib]);
            if (fFile && GpiDecodeCpToUtf32(ulCodePage, reinterpret_cast<const UCHAR*>(pch + ib), n,
                                            Flags(), &ul) != 1)
                ul = static_cast<BYTE>(pch[ib]);
            vulChars[c] = GpiFoldCase(ul);
            vibMap[c] = ib;
            ++c;
        });
        vibMap[c] = cch;
        vulChars.resize(c);
    }
};

ShownRowFinder::ShownRowFinder() = default;
ShownRowFinder::~ShownRowFinder() = default;

BOOL ShownRowFinder::Prepare(const ScanJob& job) {
    m_p.reset();
    if (job.strTarget.empty())
        return FALSE;
    auto p = std::make_unique<Impl>();
    if (job.fRegExp) {
        PREGEXP pre = RegCompile(job.strTarget.c_str());
        if (!pre)
            return FALSE;
        p->spCompiled = std::shared_ptr<REGEXP>(pre, RegRelease);
    }
    PrepareTarget(p->tgt, job.strTarget.c_str(), job.fRegExp, job.fCaseSensitive, p->spCompiled);
    p->ulCodePage = job.ulCodePage;
    p->lMode = job.lMode;
    m_p = std::move(p);
    return TRUE;
}

BOOL ShownRowFinder::Ready() const {
    return m_p != nullptr;
}

void ShownRowFinder::FindAll(const CHAR* pch, ULONG cch, FoundFn pfn, PVOID pv) {
    if (!m_p || cch == 0)
        return;
    Impl& im = *m_p;
    const SearchTarget& tgt = im.tgt;
    const bool fRaw =
        GpiCpKeepsAscii(im.ulCodePage) && !HasHighByteSpan(reinterpret_cast<const BYTE*>(pch), cch);
    if (tgt.fRegExp) {
        REGEXP* pre = im.spCompiled.get();
        const CHAR* pchText = pch;
        ULONG cbText = cch;
        if (!fRaw) {
            im.DecodeUtf8(pch, cch);
            pchText = im.strUtf8.data();
            cbText = static_cast<ULONG>(im.strUtf8.size());
        }
        auto at = [&](ULONG ib) { return fRaw ? ib : im.vibMap[ib]; };
        ULONG ibFrom = 0;
        while (ibFrom <= cbText && RegExecuteFrom(pre, pchText, cbText, ibFrom, 0)) {
            const ULONG ib = static_cast<ULONG>(pre->pchMatch - pchText);
            const ULONG cb = pre->cbMatch;
            if (cb == 0) {
                // Past the character the empty match stands before.
                ibFrom = ib + 1;
                while (ibFrom < cbText &&
                       kv::Utf8IsContinuation(static_cast<BYTE>(pchText[ibFrom])))
                    ++ibFrom;
                continue;
            }
            if (!pfn(pv, at(ib), at(ib + cb) - at(ib)))
                return;
            ibFrom = ib + cb;
        }
        return;
    }
    if (tgt.fCaseSensitive || (fRaw && tgt.fAscii)) {
        // Bytes against bytes: the row's own, or decoded with the map.
        const CHAR* pchText = pch;
        ULONG cbText = cch;
        if (!fRaw) {
            im.DecodeUtf8(pch, cch);
            pchText = im.strUtf8.data();
            cbText = static_cast<ULONG>(im.strUtf8.size());
        }
        auto at = [&](ULONG ib) { return fRaw ? ib : im.vibMap[ib]; };
        const ULONG cbT = static_cast<ULONG>(tgt.strText.size());
        for (ULONG ib = 0; ib + cbT <= cbText;) {
            LONG l;
            if (tgt.fCaseSensitive) {
                const char* pHit = FindBytes(pchText + ib, cbText - ib, tgt.strText);
                l = pHit ? static_cast<LONG>(pHit - pchText) : -1;
            } else {
                l = FindNoCaseAscii(pchText + ib, cbText - ib, tgt.strLowerAscii.data(), cbT);
                if (l >= 0)
                    l += static_cast<LONG>(ib);
            }
            if (l < 0)
                return;
            const ULONG ibHit = static_cast<ULONG>(l);
            if (!pfn(pv, at(ibHit), at(ibHit + cbT) - at(ibHit)))
                return;
            ib = ibHit + cbT;
        }
        return;
    }
    // Case ignored beyond ASCII: folded characters.
    im.DecodeFolded(pch, cch);
    const ULONG cchT = static_cast<ULONG>(tgt.vulFolded.size());
    const ULONG cchText = static_cast<ULONG>(im.vulChars.size());
    for (ULONG ich = 0; ich + cchT <= cchText;) {
        const LONG l =
            FindNoCase(im.vulChars.data() + ich, cchText - ich, tgt.vulFolded.data(), cchT);
        if (l < 0)
            return;
        const ULONG ichHit = ich + static_cast<ULONG>(l);
        if (!pfn(pv, im.vibMap[ichHit], im.vibMap[ichHit + cchT] - im.vibMap[ichHit]))
            return;
        ich = ichHit + cchT;
    }
}
