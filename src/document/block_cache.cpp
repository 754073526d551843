// The file's bytes for every reader of the document: blocks read with
// DosReadAt into a bounded cache, the least recently used one out, so that
// memory does not grow with the file. No mapping of the file: a file cut
// short under a mapping would fault.
#include "document/doc_internal.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

constexpr ULONGLONG NO_BLOCK = ~0ull;
// A copy this long goes straight from the file into the caller's buffer:
// going through the cache would only push everything else out of it.
constexpr ULONG CB_DIRECT = 4UL << 20;
// A small copy that misses reads only the pages it needs and those of a
// screen after them, not the whole block: a jump to a random row costs one
// short read. A later use beyond those pages reads the whole block.
constexpr ULONG CB_PAGE = 4096;
constexpr ULONG CB_PARTIAL = 8192;
// Slots looked at for the one to reuse.
constexpr ULONG VICTIM_LOOK = 16;

struct CacheSlot {
    ULONGLONG ibBlock = NO_BLOCK;  // offset of the block held
    PBYTE pb = nullptr;            // CACHE_BLOCK bytes, allocated at first use
    ULONG ibValid = 0;             // where in the block the bytes read begin
    ULONG cbValid = 0;             // bytes the read delivered from there
    bool fWhole = false;           // the whole block was asked for
    ULONG cPins = 0;               // callers using pb
    ULONGLONG ullUsed = 0;         // when last pinned
    bool fLoading = false;         // being read: others wait for it
};

struct BlockCache {
    std::mutex mtx;
    std::condition_variable cvLoaded;
    CacheSlot aSlot[CACHE_BLOCKS];
    std::unordered_map<ULONGLONG, ULONG> mapSlot;  // block offset -> slot
    ULONGLONG ullClock = 0;
    ULONG iHand = 0;  // where the next choice of a slot to reuse starts
    HFILE hf = HFILE_NONE;
    std::atomic<ULONGLONG> cbFile{0};  // grows while the file is followed
    std::atomic<ULONGLONG> ibCut{0};
};

BlockCache& Cache() {
    static BlockCache* p = new BlockCache;  // lives with the process
    return *p;
}

void NoteCut(BlockCache& c, ULONGLONG ib) {
    ULONGLONG ibOld = c.ibCut.load();
    while (ib < ibOld && !c.ibCut.compare_exchange_weak(ibOld, ib)) {
    }
}

}  // namespace

void OpenBlockCache(HFILE hf, ULONGLONG cbFile) {
    BlockCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mtx);
    c.hf = hf;
    c.cbFile = cbFile;
    c.ibCut.store(cbFile);
}

void CloseBlockCache() {
    BlockCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mtx);
    for (CacheSlot& s : c.aSlot) {
        DosFreeMem(s.pb);
        s = CacheSlot{};
    }
    c.mapSlot.clear();
    c.hf = HFILE_NONE;
    c.cbFile = 0;
    c.ibCut.store(0);
}

void GrowBlockCache(ULONGLONG cbFile) {
    BlockCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mtx);
    const ULONGLONG cbOld = c.cbFile.load();
    c.cbFile.store(cbFile);
    // A cut noted at the old end was that end: the new bytes are there.
    if (c.ibCut.load() == cbOld)
        c.ibCut.store(cbFile);
    // The block the old end cut short is forgotten; a caller still using it
    // keeps its bytes until it unpins, and the slot then serves another.
    const ULONGLONG ibBlock = cbOld & ~static_cast<ULONGLONG>(CACHE_BLOCK - 1);
    auto it = c.mapSlot.find(ibBlock);
    if (it != c.mapSlot.end()) {
        c.aSlot[it->second].ibBlock = NO_BLOCK;
        c.mapSlot.erase(it);
    }
}

ULONGLONG CacheCutAt() {
    return Cache().ibCut.load(std::memory_order_acquire);
}

namespace {

// The bytes the slot holds from ibIn on (0 when ibIn lies before them).
ULONG HeldFrom(const CacheSlot& s, ULONG ibIn) {
    return ibIn >= s.ibValid && s.ibValid + s.cbValid > ibIn ? s.ibValid + s.cbValid - ibIn : 0;
}

// PinBlockAt's work: cbNeed bytes from ib on are wanted (0: the rest of the
// block); a slot that was read only in part and does not hold them is read
// again whole.
const BYTE* PinRange(ULONGLONG ib, ULONG cbNeed, PULONG pcb, PULONG piSlot) {
    BlockCache& c = Cache();
    *pcb = 0;
    const ULONGLONG ibBlock = ib & ~static_cast<ULONGLONG>(CACHE_BLOCK - 1);
    const ULONG ibIn = static_cast<ULONG>(ib - ibBlock);
    std::unique_lock<std::mutex> lock(c.mtx);
    for (;;) {
        ULONG iSlot = CACHE_BLOCKS;
        auto it = c.mapSlot.find(ibBlock);
        if (it != c.mapSlot.end()) {
            CacheSlot& s = c.aSlot[it->second];
            if (s.fLoading) {
                c.cvLoaded.wait(lock);
                continue;
            }
            if (s.fWhole || (cbNeed != 0 && HeldFrom(s, ibIn) >= cbNeed)) {
                ++s.cPins;
                s.ullUsed = ++c.ullClock;
                *piSlot = it->second;
                *pcb = HeldFrom(s, ibIn);
                return s.pb ? s.pb + ibIn : nullptr;
            }
            // Read in part: read again whole once nobody uses it.
            if (s.cPins != 0) {
                c.cvLoaded.wait(lock);
                continue;
            }
            iSlot = it->second;
        } else {
            // The least recently used of the next few slots that nobody
            // is using, from a hand that goes round: the choice stays short
            // under the lock that every reader takes, and a slot just
            // filled is the last the hand comes back to.
            for (ULONG k = 0; k < CACHE_BLOCKS && (k < VICTIM_LOOK || iSlot == CACHE_BLOCKS); ++k) {
                const ULONG i = (c.iHand + k) % CACHE_BLOCKS;
                const CacheSlot& s = c.aSlot[i];
                if (s.cPins == 0 && !s.fLoading &&
                    (iSlot == CACHE_BLOCKS || s.ullUsed < c.aSlot[iSlot].ullUsed))
                    iSlot = i;
            }
            if (iSlot == CACHE_BLOCKS) {
                c.cvLoaded.wait(lock);
                continue;
            }
            c.iHand = (iSlot + 1) % CACHE_BLOCKS;
        }
        CacheSlot& s = c.aSlot[iSlot];
        if (s.ibBlock != NO_BLOCK && s.ibBlock != ibBlock)
            c.mapSlot.erase(s.ibBlock);
        if (!s.pb) {
            PVOID pv = nullptr;
            if (DosAllocMem(&pv, CACHE_BLOCK, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
                s.ibBlock = NO_BLOCK;
                return nullptr;
            }
            s.pb = static_cast<PBYTE>(pv);
        }
        // A small want that is the block's first: its pages and a screen's
        // worth after them.
        const bool fPart = cbNeed != 0 && cbNeed <= CB_PARTIAL && s.ibBlock != ibBlock;
        const ULONG ibFrom = fPart ? ibIn & ~(CB_PAGE - 1) : 0;
        const ULONG ibTo =
            fPart ? std::min<ULONG>(CACHE_BLOCK,
                                    (ibIn + cbNeed + CB_PARTIAL + CB_PAGE - 1) & ~(CB_PAGE - 1))
                  : CACHE_BLOCK;
        s.ibBlock = ibBlock;
        s.ibValid = ibFrom;
        s.cbValid = 0;
        s.fWhole = !fPart;
        s.fLoading = true;
        s.cPins = 1;
        s.ullUsed = ++c.ullClock;
        c.mapSlot[ibBlock] = iSlot;
        const HFILE hf = c.hf;
        const ULONGLONG cbFile = c.cbFile;
        // The read runs without the lock: other blocks stay available
        // while a slow device answers.
        lock.unlock();
        const ULONGLONG ibRead = ibBlock + ibFrom;
        const ULONG cbWant =
            ibRead < cbFile
                ? static_cast<ULONG>(std::min<ULONGLONG>(ibTo - ibFrom, cbFile - ibRead))
                : 0;
        ULONG cbGot = 0;
        if (cbWant != 0 && hf != HFILE_NONE)
            DosReadAt(hf, ibRead, s.pb + ibFrom, cbWant, &cbGot);
        if (cbGot < cbWant)
            NoteCut(c, ibRead + cbGot);
        lock.lock();
        s.cbValid = cbGot;
        // Read from the block's start up to where the file ends: all there is.
        if (ibFrom == 0 && (cbGot < cbWant || ibRead + cbGot >= cbFile))
            s.fWhole = true;
        s.fLoading = false;
        c.cvLoaded.notify_all();
        *piSlot = iSlot;
        *pcb = HeldFrom(s, ibIn);
        return s.pb + ibIn;
    }
}

}  // namespace

const BYTE* PinBlockAt(ULONGLONG ib, PULONG pcb, PULONG piSlot) {
    return PinRange(ib, 0, pcb, piSlot);
}

void UnpinBlock(ULONG iSlot) {
    BlockCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mtx);
    if (iSlot < CACHE_BLOCKS && c.aSlot[iSlot].cPins > 0 && --c.aSlot[iSlot].cPins == 0)
        c.cvLoaded.notify_all();
}

ULONG ReadDocBytes(ULONGLONG ib, PBYTE pb, ULONG cb) {
    if (cb >= CB_DIRECT) {
        BlockCache& c = Cache();
        const ULONGLONG cbFile = c.cbFile;
        const ULONG cbWant =
            ib < cbFile ? static_cast<ULONG>(std::min<ULONGLONG>(cb, cbFile - ib)) : 0;
        ULONG cbGot = 0;
        if (cbWant != 0)
            DosReadAt(c.hf, ib, pb, cbWant, &cbGot);
        if (cbGot < cbWant)
            NoteCut(c, ib + cbGot);
        return cbGot;
    }
    ULONG cbDone = 0;
    while (cbDone < cb) {
        ULONG cbHave = 0;
        ULONG iSlot = 0;
        const ULONGLONG ibAt = ib + cbDone;
        const ULONG cbToBlockEnd = CACHE_BLOCK - static_cast<ULONG>(ibAt & (CACHE_BLOCK - 1));
        const BYTE* pbFrom = PinRange(ibAt, std::min(cb - cbDone, cbToBlockEnd), &cbHave, &iSlot);
        if (!pbFrom)
            break;
        const ULONG cbCopy = std::min(cbHave, cb - cbDone);
        if (cbCopy)
            std::memcpy(pb + cbDone, pbFrom, cbCopy);
        UnpinBlock(iSlot);
        cbDone += cbCopy;
        if (cbHave == 0)
            break;
    }
    return cbDone;
}
