// The component on PCRE2's 8-bit library. Everything a match needs (match
// data, match context, JIT stack) is made with the record, never per text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/regexput/regexput.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Limits that keep one text from holding a scan: a base for short texts and
// an allowance that grows with the text, so long lines still match normally.
constexpr uint32_t kMatchLimitBase = 20000;
// A text of 100 bytes may use 20000 + 64 * 100 = 26400 steps; RegExecuteFrom works this out for
// each call.
constexpr uint32_t kMatchLimitPerByte = 64;
constexpr uint32_t kDepthLimit = 2000;
constexpr PCRE2_SIZE kHeapLimitKiB = 8192;
// A match that outgrows the largest JIT stack ends with PCRE2_ERROR_JIT_STACKLIMIT, which IsLimit
// counts as a limit.
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 1024 * 1024;

// Callers hold only the REGEXP base, which has no virtual destructor, so a record must be cast
// back to this type before it is deleted, as RegRelease does.
struct RegexpRecord : REGEXP {
    pcre2_code* pCode = nullptr;
    pcre2_match_data* pMatchData = nullptr;
    pcre2_match_context* pMatchContext = nullptr;
    pcre2_jit_stack* pJitStack = nullptr;
    bool fJit = false;
    // 0 is never a computed limit (the least is 20000), so the first match always sets one.
    uint32_t ulLimitSet = 0;  // the match limit the context holds
    std::mutex mtx;

    RegexpRecord() : REGEXP{nullptr, 0} {}
    // RegCompileEx also deletes half-built records, so any of these pointers may still be null.
    ~RegexpRecord() {
        if (pJitStack)
            pcre2_jit_stack_free(pJitStack);
        if (pMatchContext)
            pcre2_match_context_free(pMatchContext);
        if (pMatchData)
            pcre2_match_data_free(pMatchData);
        if (pCode)
            pcre2_code_free(pCode);
    }
};

struct LastError {
    bool fFailed = false;
    std::string strReason;
    ULONG ulOffset = 0;
};
thread_local LastError tlsError;
thread_local bool tlsLimit = false;

void SetError(int iCode, PCRE2_SIZE offset) {
    PCRE2_UCHAR buf[256];
    int n = pcre2_get_error_message(iCode, buf, sizeof buf);
    tlsError.fFailed = true;
    tlsError.strReason = n > 0 ? reinterpret_cast<const char*>(buf) : "unknown error";
    tlsError.ulOffset = static_cast<ULONG>(offset);
}

// Tells a match that gave up from a plain "no match"; both reach RegExecuteFrom as negative codes.
bool IsLimit(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
           rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
           rc == PCRE2_ERROR_NOMEMORY;
}

}  // namespace

PREGEXP RegCompile(PCSZ pszPattern) {
    return RegCompileEx(pszPattern, 0);
}

PREGEXP RegCompileEx(PCSZ pszPattern, ULONG flOptions) {
    // Cleared first, so that after a success RegQueryError does not report an older failure of
    // this thread.
    tlsError = LastError{};
    if (!pszPattern) {
        tlsError.fFailed = true;
        tlsError.strReason = "no pattern";
        return nullptr;
    }
    auto* p = new (std::nothrow) RegexpRecord;
    if (!p) {
        SetError(PCRE2_ERROR_NOMEMORY, 0);
        return nullptr;
    }
    int iError = 0;
    PCRE2_SIZE offError = 0;
    // Without PCRE2_UCP, classes such as \w and \d know only ASCII characters, which is enough
    // when the text holds nothing else.
    p->pCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pszPattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | ((flOptions & REG_ASCII_TEXT) ? 0 : PCRE2_UCP), &iError,
                             &offError, nullptr);
    if (!p->pCode) {
        SetError(iError, offError);
        delete p;
        return nullptr;
    }
    // JIT where the build has it; the interpreter otherwise (same answers).
    p->fJit = pcre2_jit_compile(p->pCode, PCRE2_JIT_COMPLETE) == 0;
    // Sized from the pattern, so the offsets of the whole match always have room.
    p->pMatchData = pcre2_match_data_create_from_pattern(p->pCode, nullptr);
    p->pMatchContext = pcre2_match_context_create(nullptr);
    if (p->fJit)
        p->pJitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (!p->pMatchData || !p->pMatchContext || (p->fJit && !p->pJitStack)) {
        SetError(PCRE2_ERROR_NOMEMORY, 0);
        delete p;
        return nullptr;
    }
    if (p->fJit)
        pcre2_jit_stack_assign(p->pMatchContext, nullptr, p->pJitStack);
    pcre2_set_depth_limit(p->pMatchContext, kDepthLimit);
    pcre2_set_heap_limit(p->pMatchContext, kHeapLimitKiB);
    return p;
}

USHORT RegExecute(PREGEXP pre, PCCH pchText, ULONG cbText, PUSHORT pusReserved1,
                  PUSHORT pusReserved2) {
    if (pusReserved1)
        *pusReserved1 = 0;
    if (pusReserved2)
        *pusReserved2 = 0;
    return RegExecuteFrom(pre, pchText, cbText, 0, 0);
}

USHORT RegExecuteFrom(PREGEXP pre, PCCH pchText, ULONG cbText, ULONG ibFrom, ULONG flOptions) {
    // Reset before the early returns, so that a refused call does not show the limit of an earlier
    // one.
    tlsLimit = false;
    // ibFrom equal to cbText is allowed: an empty match can still be found at the end.
    if (ibFrom > cbText)
        return 0;
    if (!pre || (!pchText && cbText))
        return 0;
    auto* p = static_cast<RegexpRecord*>(pre);
    // Static, because pchMatch may point at it after the call has returned.
    static const char chEmpty = 0;
    if (!pchText)
        pchText = &chEmpty;

    // Match data, context and JIT stack belong to the record, so the lock must cover setting the
    // limit, the match and reading its offsets.
    std::lock_guard<std::mutex> lock(p->mtx);
    // Computed in 64 bits and then capped: from 67108552 bytes on, the sum no longer fits the
    // 32-bit limit.
    const uint64_t ullLimit = kMatchLimitBase + static_cast<uint64_t>(kMatchLimitPerByte) * cbText;
    const uint32_t ulLimit = static_cast<uint32_t>(std::min<uint64_t>(ullLimit, 0xFFFFFFFFu));
    if (ulLimit != p->ulLimitSet) {
        pcre2_set_match_limit(p->pMatchContext, ulLimit);
        p->ulLimitSet = ulLimit;
    }
    // The caller hands valid UTF-8 (the search decodes every row it tests).
    const uint32_t flMatch = PCRE2_NO_UTF_CHECK | ((flOptions & REG_NOT_EOL) ? PCRE2_NOTEOL : 0);
    const int rc = pcre2_match(p->pCode, reinterpret_cast<PCRE2_SPTR>(pchText), cbText, ibFrom,
                               flMatch, p->pMatchData, p->pMatchContext);
    if (rc < 0) {
        tlsLimit = IsLimit(rc);
        return 0;
    }
    tlsLimit = false;
    const PCRE2_SIZE* pOv = pcre2_get_ovector_pointer(p->pMatchData);
    p->pchMatch = pchText + pOv[0];
    // \K inside a lookahead, where the library accepts it, can put the start after the end; the
    // length is then 0 instead of a wrapped-around number.
    p->cbMatch = static_cast<ULONG>(pOv[1] >= pOv[0] ? pOv[1] - pOv[0] : 0);
    return 1;
}

void RegRelease(PREGEXP pre) {
    delete static_cast<RegexpRecord*>(pre);
}

BOOL RegQueryError(PSZ pszReason, ULONG cbReason, PULONG pulOffset) {
    if (!tlsError.fFailed)
        return FALSE;
    // One byte is kept for the NUL: with cbReason 10, at most 9 bytes of the reason are copied.
    if (pszReason && cbReason) {
        const size_t cb = std::min<size_t>(tlsError.strReason.size(), cbReason - 1);
        std::memcpy(pszReason, tlsError.strReason.data(), cb);
        pszReason[cb] = '\0';
    }
    if (pulOffset)
        *pulOffset = tlsError.ulOffset;
    return TRUE;
}

BOOL RegLimitReached() {
    return tlsLimit ? TRUE : FALSE;
}
