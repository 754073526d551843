// Record formats: how the bytes of a file fall into the rows of the text
// views. The framer is fed the file block by block, in order, and hands
// every record to a sink as soon as its end is known; its state carries
// across blocks, so descriptors and line ends split by a block edge frame
// as if the file were one run. Nothing here allocates per block or touches
// the document: the index is built by the caller's sink.
#pragma once

#include <vector>

#include "platform/doscalls/doscalls.h"

// ---------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------
#define RECFM_LINES  0  // CR, LF and CR LF end a line
#define RECFM_EBCDIC 1  // NL (0x15) and LF (0x25) end a line; CR and LF do not
#define RECFM_FIXED  2  // a record every ulLrecl bytes
#define RECFM_VAR    3  // each record behind a 4-byte RDW
#define RECFM_VARBLK 4  // blocks behind a 4-byte BDW, each holding RDW records

#define EBCDIC_NL 0x15  // the line ends of RECFM_EBCDIC
#define EBCDIC_LF 0x25

// RecordFormat.flVariant, for RECFM_VAR and RECFM_VARBLK.
#define RECV_LITTLE  0x0001  // descriptors stored as little-endian words (bytes 3..0)
#define RECV_EXCLUDE 0x0002  // a length counts the bytes after its descriptor only

#define LRECL_MIN     1
#define LRECL_MAX     32760
#define LRECL_DEFAULT 80

#define RDW_BYTES    4             // an RDW and a BDW are both this long
#define RDW_MIN      4             // a record's length with its RDW: an empty record
#define RDW_MAX      32760         // ... and the longest
#define BDW_MIN      8             // a block's length with its BDW: one empty record
#define BDW_MAX      32760         // ... and the longest without the extended form
#define BDW_EXTENDED 0x80000000UL  // bit 0 of a BDW: bits 1-31 hold the length

// The bytes Automatic looks at: for descriptors and line ends, and for a
// fixed length (room for four records of the longest).
#define DETECT_SAMPLE       65536
#define DETECT_FIXED_SAMPLE 131072

struct RecordFormat {
    ULONG ulFormat = RECFM_LINES;
    ULONG ulLrecl = LRECL_DEFAULT;  // RECFM_FIXED
    ULONG flVariant = 0;            // RECV_*
};

// RecordSpan.ulSegment: the low two bits of the RDW's third byte. A spanned
// record is shown as one row per segment, each marked with its place: a
// row is one run of the file's bytes, found by one offset in the index,
// and a record's segments are parted by RDWs and BDWs; joining them would
// cost every row a list of pieces. Segments are not checked for order.
#define SEG_WHOLE  0
#define SEG_FIRST  1
#define SEG_LAST   2
#define SEG_MIDDLE 3

// One record: its text (descriptors and line ends excluded) is the cbText
// bytes from ullText; the next record's header (its BDW, RDW, or first byte
// for the formats without one) starts at ullNext. ullText + cbText <=
// ullNext, and ullNext of one record is where the next one's bytes begin.
struct RecordSpan {
    ULONGLONG ullText;
    ULONGLONG cbText;  // a line of a file without line ends may pass 4 GiB
    ULONGLONG ullNext;
    ULONG ulSegment;  // SEG_*; SEG_WHOLE for every format without RDWs
};

using PFNRECORD = void (*)(const RecordSpan* prs, PVOID pv);

// Results of FrameRecords and FinishRecords.
#define FRAME_OK      0
#define FRAME_BROKE   1  // the record structure broke in this call: see ullBreak
#define FRAME_REFUSED 2  // the block does not follow the last one: nothing framed

// The framer's state between blocks. Only the fields marked as results are
// for the caller to read.
struct RecordFramer {
    RecordFormat rf;
    PFNRECORD pfnRecord = nullptr;
    PVOID pvSink = nullptr;

    ULONGLONG ullPos = 0;          // the offset the next block must start at
    ULONG ulFormat = RECFM_LINES;  // the format in force: RECFM_LINES after a break
    ULONG ulStep = 0;              // RDW formats: what the bytes at ullUnit hold
    ULONGLONG ullUnit = 0;         // the first byte not in a record handed on yet
    ULONGLONG ullRecEnd = 0;       // RDW formats: where the record being read ends
    ULONGLONG ullBlockEnd = 0;     // RECFM_VARBLK: where the current block ends
    ULONG ulSegment = SEG_WHOLE;   // of the record being read
    BOOL fPendingCR = FALSE;       // RECFM_LINES: the last byte fed was a CR
    // RDW formats: the bytes of the unread unit from ullCarry to ullPos,
    // kept while it crosses block edges (it never exceeds a record).
    std::vector<BYTE> vbCarry;
    ULONGLONG ullCarry = 0;

    // Results.
    ULONGLONG cRecords = 0;  // records handed to the sink so far
    BOOL fBroken = FALSE;    // the structure broke ...
    ULONGLONG ullBreak = 0;  // ... at this offset: from there on lines are framed
    BOOL fFinished = FALSE;
};

// Starts framing a file in format *prf from offset ullStart (0 for a whole
// file), handing each record to pfnRecord(prs, pv). An out-of-range fixed
// length is taken as LRECL_DEFAULT, an unknown format as RECFM_LINES.
void InitRecordFramer(RecordFramer* pfr, const RecordFormat* prf, PFNRECORD pfnRecord, PVOID pv,
                      ULONGLONG ullStart = 0);

// Frames the cb bytes at pb, which are the file's bytes from ullOffset; a
// block must start where the previous one ended (FRAME_REFUSED otherwise,
// and after FinishRecords). Records whose end lies beyond the block wait
// for the next one. FRAME_BROKE once, in the call where a descriptor did
// not hold: the records before it stand, and the rest of the file, from
// pfr->ullBreak, is framed by the CR/LF rule.
ULONG FrameRecords(RecordFramer* pfr, const BYTE* pb, ULONG cb, ULONGLONG ullOffset);

// The file ends where the last block ended: hands on the last record, which
// has no end of its own (a line without a line end, a short fixed record),
// and reports a record the file cut short as a break (FRAME_BROKE) at its
// descriptor, framing what is left of it by the CR/LF rule. A file without
// a record (an empty file) gets one empty record at its start.
ULONG FinishRecords(RecordFramer* pfr);

// The format Automatic chooses for a file of cbFile bytes whose first cb
// bytes are at pb. It looks at the first DETECT_SAMPLE bytes (the whole
// file when shorter) for descriptors and line ends, at the first
// DETECT_FIXED_SAMPLE for a fixed length, and takes the first of these
// that holds:
//  1. Variable records: tried as RECFM_VARBLK, then RECFM_VAR, each with
//     big-endian descriptors including their own length, then little-
//     endian, then lengths excluding the descriptor, then both. A trial
//     holds when every descriptor in the sample holds (lengths in range,
//     the zero bytes zero, each record inside its block) and either the
//     sample is the whole file and its last record ends with it, or at
//     least two whole records lie in the sample (the one it cuts is not
//     held against it). Blocked goes first because a BDW also reads as an
//     RDW of its whole block.
//  2. RECFM_FIXED with the length DetectFixedLength finds.
//  3. RECFM_EBCDIC: the sample holds no ASCII CR (0x0D) or LF (0x0A), at
//     least 95 % of its bytes are EBCDIC text (0x40 to 0xFE, HT 0x05, NL
//     0x15, LF 0x25), and NL and LF together make at least one byte in
//     1024 (at least one in a shorter sample).
//  4. RECFM_LINES.
// The caller applies it when an EBCDIC code page is chosen and the file
// holds no CR or LF in its first DETECT_SAMPLE bytes; an empty file is
// RECFM_LINES.
RecordFormat DetectRecordFormat(const BYTE* pb, ULONG cb, ULONGLONG cbFile);

// The fixed record length of a file of cbFile bytes whose first cb bytes
// (at most DETECT_FIXED_SAMPLE are looked at) are at pb, or 0 when none
// stands out. Each byte is classed (EBCDIC blank, letter, digit, packed
// decimal, zero, other); a length L from LRECL_MIN to LRECL_MAX, with at
// least four whole records in the sample, is scored by how much more
// often than chance two records hold bytes of one class in the same
// column (Cohen's kappa over the columns). L must divide cbFile; where
// the sample is the whole file and no such L stands out, an L with room
// for eight records may leave a short last record whose bytes keep to the
// classes of their columns. The smallest L scoring
// within 0.05 of the best is taken if it scores at least 0.5 and 0.25
// above every length that is not its multiple, unless half its records
// end in a line end byte (lines of one length), L is 4 or less and LF
// bytes make one in 1024 (UTF-16 or UTF-32 text), or the sample is nearly
// all of one class (blanks, zeros) or opens with a byte-order mark.
ULONG DetectFixedLength(const BYTE* pb, ULONG cb, ULONGLONG cbFile);

// The first of the two bytes b1 and b2 in [pb, pbEnd), or pbEnd.
const BYTE* FindEitherByte(const BYTE* pb, const BYTE* pbEnd, BYTE b1, BYTE b2);

// The text bytes of the record behind the RDW at pbRdw (its 4 bytes), read
// as flVariant says; 0 when the RDW does not hold.
ULONG RecordTextLength(const BYTE* pbRdw, ULONG flVariant);
