// Pieces shared by the view's own sources only.
#pragma once

#include "document/document.h"
#include "platform/pmdef.h"
#include "view/view.h"

#include <string>
#include <vector>

// TRUE while the font selected by SelectViewFont has put up the wait pointer
// (font.cpp, for the painter).
BOOL SelectViewFontWaitPointer();

// Lines beyond the wanted top row that an open reads before it returns.
#define LINE_BUDGET 50

// The character box of the view's font (font.cpp).
void SetCharBox(HPS hps, SHORT sWidth10, SHORT sHeight10);

// Painting. prclUpdate gives the rows the rectangle touches; when it is
// null, only row ullRow is drawn.
BOOL PaintRows(HPS hps, SHORT cyClient, const RECTL* prclUpdate, ULONGLONG ullRow, BOOL fExtraRow);

// Scroll bars. The limit is (total - visible) x unit, at least 0; a limit
// past SCROLL_BAR_MAX is mapped onto the bar's range, its ends exactly.
// Limits take 64 bits (a limit past 2^64 - 1 stops there).
void SetScrollBar(HWND hwndBar, ULONGLONG ullTotal, ULONG ulUnit, ULONG ulVisible,
                  ULONGLONG* pullPosition, ULONGLONG* pullLimit);
// The bar's position for a view position within 0 to ulLimit, and back: the
// smallest position that shows at that bar position, so that a position
// taken from the bar goes back to the same bar position.
USHORT ScrollBarPos(ULONGLONG ullPosition, ULONGLONG ullLimit);
ULONGLONG ScrollPosFromBar(USHORT usBarPos, ULONGLONG ullLimit);
// Set up the vertical or the horizontal scroll bar from vs (SetScrollBar
// with the view's fixed arguments); every paint calls them.
void SetUpVertBar();
void SetUpHorzBar();
// The row pitch for divisions: never 0, whatever the font reported.
SHORT ViewRowPitch();

// Following the shown file (follow.cpp): LoadFile watches the file it
// loaded.
void WatchShownFile(HWND hwnd);
BOOL WatchingShownFile();
// The view moved (fKey: by the user): the title says whether it follows
// the file's growth, which it does while its bottom row is the last.
void NoteViewPlace(BOOL fKey);
// The loading timer's look at the shown file (where the kernel does not
// tell of changes, the only one) and at rows indexed since.
void CheckShownFile(HWND hwnd);
// IDM_RELOAD: the shown file read again from disk at the same place and in
// the same mode; TRUE when usCmd is it.
BOOL ReloadCommand(HWND hwnd, USHORT usCmd);

// The pipe shown (pipe.cpp). TRUE for the path of its spool (or of the one
// being loaded).
BOOL IsPipePath(PCSZ pszName);
// pszName has been loaded: the pipe being loaded becomes the one shown; a
// pipe shown before is let go unless pszName is its spool.
void NoteLoadedPath(PCSZ pszName);
// TRUE while the pipe shown has its writer open.
BOOL PipeGrowing();
// The loading timer's look at the pipe shown: bytes not told of yet, and the
// box of a spool that stopped.
void CheckShownPipe(HWND hwnd);
struct SourceFacts;
// The box of a spool that stopped at its limit or failed to be written
// (sf.ulState SOURCE_FULL or SOURCE_FAILED), naming pszName.
void TellSpoolStopped(HWND hwnd, PCSZ pszName, const SourceFacts& sf);

// A compressed file or a rotated set shown through its spool (packed.cpp).
// The path the document reads for pszName: the spool of its rotated set
// (OpenAsRotatedSet asked for it, or pszName is the set shown) or of the
// compressed file it is, started here, else pszName itself. The spool of
// the source shown is read again for its own name, unless fFresh asks for
// the file to be decoded again (Reload). Null, with *prc, when no source
// could be started.
PCSZ SpooledInputPath(PCSZ pszName, BOOL fFresh, APIRET* prc);
// The open of that path is over: loaded, its source becomes the one shown
// (the one before is let go, also for a plain file); else a new source is
// dropped and the one shown stays. Sets szShownName for the title.
void NoteSpooledLoad(BOOL fLoaded);
// The path the shown document reads (a spool's, else szCurrentFile).
PCSZ ShownReadPath();
// FALSE for a compressed file, and for a rotated set while its older parts
// come in: that growth is taken in, never followed.
BOOL ShownGrowthFollowed();
// TRUE while the source shown still decodes what the document is to hold
// (a compressed file, a rotated set before its newest part): loading is
// not over then.
BOOL SpoolStillComing();
// The bytes the spool has gained since the document last looked taken in
// (the document extended): TRUE when there were some.
BOOL TakeSpoolGrowth();
// The title names the rotated set's part under the top row (a paint and
// a move call it; it looks up the part only when the top row changed).
void NoteTopPart();
// The loading timer's look at the spool shown: bytes not told of yet, the
// part under the top row, and the boxes of damage and of a stopped spool.
void CheckShownSpool(HWND hwnd);

// The selection (select.cpp). Nothing selected any more (a new file,
// another view mode).
void ClearSelection();
// The selected text as shown, in UTF-8, rows ended by "\n"; at most
// cbLimit bytes of whole rows: *pcRows the rows taken, *pfCut when rows
// were left out.
std::string SelectedText(ULONG cbLimit, PULONG pcRows, PBOOL pfCut);
// Copy's limit, stated in the help.
#define COPY_LIMIT (64ul * 1024 * 1024)

// What the scroll bars, the keys and the opening of a file share
// (scroll.cpp).
// Whole rows the client area holds.
ULONG RowsPerWindow();
// Reads the document's extent into vs.
void RefreshExtent();
void InvalidateAll(HWND hwnd);
// The rows the vertical bar maps: while the file is read, the estimate of
// its whole row count (the rows read so far when nothing better is known),
// else vs.ullRows (estimate.cpp).
ULONGLONG EstimatedRows();
// The largest top row the rows read so far fill a window from.
ULONGLONG ReadTopMax();
// Tells the user once per file that its index could not hold every line.
void ShowIndexFull(HWND hwnd);
void ShowRecordBreak(HWND hwnd);

// The shown file opened again by its name, at ullTopRow (NO_ROW: the start)
// and ulHorzOffset in the current mode (load.cpp); FALSE, with the document
// shown before kept, when it cannot be opened. An empty file is shown empty.
BOOL ReloadFile(HWND hwnd, ULONGLONG ullTopRow, ULONG ulHorzOffset);
// The view at the end of the document, waiting for the reader to finish
// (keys.cpp); FALSE when the wait was given up (the view stays).
BOOL ShowEnd(HWND hwnd);
// The notes of the title are dropped (another file is shown).
void ForgetFileNotes();

// A shown row (row_draw.cpp), for the painter, the selection and the copy.
// Characters of row ullRow as the view shows them (tabs expanded), in the
// painter's buffer: valid until the next fetch. A row the painter fetches
// whole is given whole; of a longer one the part from ichFrom on, at most
// cchWant characters (and at most 65536), begun and ended at characters.
struct ShownPart {
    PCCH pch;
    ULONG cch;
    ULONG ichFirst;  // the row's character pch[0] is
    ULONG cchRow;    // the row's length as far as it is known
    LONG ichText;    // where the file's text starts in the part, -1: look
};
// How the view expands tabs now: the settings' width and mode, and the
// code page's way of counting characters (tab_rule_view.cpp).
TabRule ShownTabRule();
BOOL FetchShownPart(ULONGLONG ullRow, ULONG ichFrom, ULONG cchWant, ShownPart* pPart);
// The part of row ullRow that the window shows, as the painter draws it;
// its first character lies *pllX0 pels from the row's left edge. hps has
// the view's font selected.
BOOL FetchShownPartAtWindow(HPS hps, ULONGLONG ullRow, ShownPart* pPart, long long* pllX0);
// One character of a shown row: its bytes, the character, its code page.
struct ShownChar {
    ULONG ib;
    ULONG cb;
    ULONG ulChar;  // Unicode
    USHORT usCp;
};
// The characters of a shown row, as the painter draws them: a byte drawn
// as a graphic (a control byte's PC glyph) is that graphic.
void ShownChars(PCCH pch, ULONG cch, std::vector<ShownChar>& vChars, LONG ichText = -1);
// The length of the character at pch (at most cb bytes) as the painter
// splits the row: under UTF-8 a whole valid sequence, otherwise one byte.
ULONG CharLength(const CHAR* pch, ULONG cb, USHORT usCp);
// The rows a line or page command of the vertical bar moves (SB_LINEUP to
// SB_PAGEDOWN, a page being llPage rows); 0 for any other (scroll.cpp).
long long ScrollStep(USHORT usCmd, long long llPage);
// A character (Unicode) appended to str as UTF-8, NUL as a blank (row_draw.cpp).
void AppendUtf8(std::string& str, ULONG c);
// The byte position of the character boundary nearest llX pels from the
// row's left edge, measured in hps (with the view's font selected).
ULONG ShownByteAtX(HPS hps, PCCH pch, ULONG cch, long long llX, LONG ichText = -1);
// The row buffer the fetches fill: FetchExpandedRow's row starts there.
PCCH RowBuffer();
// Lets go of a row buffer the painter grew for a very long row (a new file
// is shown).
void ReleaseLongRowBuffer();
// Rows of the text views up to CCH_WHOLE_ROW bytes, and characters with
// their tabs expanded, are fetched and drawn whole. Fetches row ullRow whole
// into the row buffer with its tabs expanded, growing the buffer as the
// row needs: the row's length in *pcch, and in *pcchWhole its length with
// every tab expanded (more than the buffer holds only when memory ran out:
// the row is then cut). FALSE, without the row, for a longer text row.
BOOL FetchExpandedRow(ULONGLONG ullRow, PULONG pcch, PULONG pcchWhole);
// How a long row is placed: a fixed-pitch font in a single-byte page puts
// character i at i cells, exactly where the whole row would have it; in
// other fonts and under UTF-8 the part starts where the average character
// width puts the offset, as near as can be known without measuring the row
// up to there.
struct LongRowPitch {
    LONG cxPitch;    // pels a character is taken to take
    BOOL fCells;     // exact: one cell a character
    ULONG cchSpare;  // characters fetched beyond the window on either side
};

LongRowPitch PitchOfLongRows(HPS hps, SHORT cxEmInc, SHORT cxAveChar);
// The part of a row too long to fetch whole around the window: the
// characters from a little left of the window's left edge to a little past
// its right one, its first one *pllX0 pels from the row's left edge. FALSE
// when there is none.
BOOL FetchWindowPart(ULONGLONG ullRow, const LongRowPitch& lrp, ShownPart* pPart, long long* pllX0);
// Draws one row's characters with its left edge ulOffset pels left of the
// window, in runs of their code pages and in pieces; what lies left of the
// window is only measured, what lies right of it (beyond cxMargin) not
// drawn. ichText: where the file's text starts in pch, -1: look. xLeft:
// where in the window the row's left edge is before the shift (0 in the
// main view, the text area's start in a filter window).
void DrawRow(HPS hps, LONG y, const CHAR* pch, ULONG cch, ULONG ulOffset, LONG cxClient,
             LONG cxMargin, LONG ichText = -1, LONG xLeft = 0);
// The part of a row from ichFrom to ichTo (byte positions at characters)
// drawn where the whole row puts it: the characters before it are only
// measured. xLeft as for DrawRow.
void DrawRowPart(HPS hps, LONG y, const CHAR* pch, ULONG cch, ULONG ulOffset, ULONG ichFrom,
                 ULONG ichTo, LONG ichText, LONG xLeft = 0);

// A stretch of a row drawn on a background of its own: the bytes ichFrom
// to ichTo (at characters) on lBack.
struct ColorSpan {
    ULONG ichFrom;
    ULONG ichTo;
    LONG lBack;
};
// Draws a row as DrawRow does, from xLeft, over the backgrounds of the
// cSpans spans (in order, not overlapping) in a cell cyRow high from y up:
// the edges are measured in one pass, the text is drawn once.
void DrawRowSpans(HPS hps, LONG y, LONG cyRow, const CHAR* pch, ULONG cch, ULONG ulOffset,
                  LONG ichText, LONG xLeft, LONG cxRight, LONG cxMargin, const ColorSpan* aSpans,
                  ULONG cSpans);

// Another document is shown: ShownDocumentSerial counts on (shown_row.cpp).
void NoteNewDocument();

// The selection drawn over the painted rows (select.cpp).
void PaintSelection(HPS hps);

// Wrapped lines (wrap.cpp). A screen row of a wrapped line: the shown
// row's positions ichFrom to ichTo (tabs expanded), cIndent cells from the
// window's left edge (the numbered view's continuation rows sit under the
// text, not under the number).
struct WrapRow {
    ULONGLONG ichFrom;
    ULONGLONG ichTo;
};
// A row too long to fetch whole is laid out in pieces of this many
// positions, each on its own.
#define WRAP_PIECE 0x8000u
// Cuts the characters of a shown row (or of one piece of a longer one),
// cch bytes, into screen rows of cCells cells: a character of two cells
// that would overrun goes to the next row, a combining mark stays with the
// character before it, and a row ends after its last blank when that
// leaves it at least half full (else it is cut anywhere); a blank that
// does not fit ends its row past the edge. In the first piece the first
// row begins with the number's cchPrefix cells (never cut at its blanks);
// every other row has cCells - cchPrefix cells (at least one).
void WrapShownChars(const std::vector<ShownChar>& vChars, ULONG cch, ULONG cchPrefix, ULONG cCells,
                    BOOL fFirstPiece, std::vector<WrapRow>& vRows);
// The same from the characters as ShownChars finds them.
void WrapChars(PCCH pch, ULONG cch, LONG ichText, ULONG cchPrefix, ULONG cCells, BOOL fFirstPiece,
               std::vector<WrapRow>& vRows);
// TRUE when the view wraps its lines (the setting, in the text views).
BOOL WrapActive();
// The window's width in cells, at least 1; the cells of the number in
// front of row ullRow (0 in the plain text view).
ULONG WrapCells();
ULONG WrapPrefixCells(ULONGLONG ullRow);
// One screen row as the view's walk hands it out.
struct ScreenRow {
    ULONGLONG ullRow;    // the document's row (line)
    ULONGLONG ullPiece;  // the piece of it the screen row lies in
    ULONG iRow;          // the screen row's index in the piece
    ULONGLONG ichFrom;
    ULONGLONG ichTo;
    ULONG cIndent;  // cells before its first character
    BOOL fFirst;    // the line's first screen row
    BOOL fLast;     // the line's last screen row
};
// The layouts kept are dropped (another document is shown, or it was
// read again); RefreshWrapLayout drops them while the rows may still grow.
// A layout holds for its cell width, code page, tab width and view mode.
void ForgetWrapLayout();
void RefreshWrapLayout();
// TRUE when the document's last screen row is in the window.
BOOL WrapAtEnd();
// The screen row of row ullRow that holds position ich (past the row's
// end: its last one); FALSE when the row cannot be fetched.
BOOL WrapRowAt(ULONGLONG ullRow, ULONGLONG ich, ScreenRow* pRow);
// The screen row after and before *pRow; FALSE at the document's ends.
BOOL NextScreenRow(ScreenRow* pRow);
BOOL PrevScreenRow(ScreenRow* pRow);
// The screen rows from the view's place down, at most cMax of them.
void WrapScreenRows(ULONG cMax, std::vector<ScreenRow>& vRows);
// The place at the start of the screen row that holds it (the window's
// width or the font changed).
void WrapSnapTop();
// Moves the place by d screen rows (up when negative), kept within the
// document and off its end; the rows moved.
long long WrapMove(long long d);
// The wrapped view's scroll messages: the line and page steps by screen
// rows, the slider by lines.
MRESULT WrapVScroll(HWND hwnd, MPARAM mp2);
// Ctrl+Down: the next line at the top; Ctrl+Up: the start of the top line,
// or the line before when the top is at its start.
void WrapLineStep(HWND hwnd, BOOL fDown);
// Options > View > Wrap long lines: the setting turned over, the view at
// the start of its top line.
void WrapCommand(HWND hwnd);
// The place that shows the document's last screen row at the bottom.
void WrapShowEnd();
// The place that shows character ullColumn of row ullRow (a search hit's
// column, counted in the row as fetched) half a window down, or as near
// as the ends allow.
void WrapCenterOn(ULONGLONG ullRow, ULONGLONG ullColumn);

// Drawing for the wrapped rows (row_draw.cpp): characters of a shown row from
// x pels at baseline y, and of them only ichFrom to ichTo where the whole
// piece puts them (the selection's colours). ichText as for ShownChars.
void DrawShownText(HPS hps, LONG x, LONG y, PCCH pch, ULONG cch, LONG ichText, LONG cxMargin);
void DrawShownTextPart(HPS hps, LONG x, LONG y, PCCH pch, ULONG cch, ULONG ichFrom, ULONG ichTo,
                       LONG ichText);
// The wrapped view's painting, selection and hit test (wrap_paint.cpp).
// prclUpdate gives the screen rows to draw; when it is null, only the
// screen rows of row ullOnly. h is the row pitch; the view's font is
// selected in hps.
void PaintWrappedRows(HPS hps, SHORT cyClient, LONG h, const RECTL* prclUpdate, ULONGLONG ullOnly,
                      LONG cxMargin);
struct SelPoint;
void PaintWrappedSelection(HPS hps, const SelPoint& spFrom, const SelPoint& spTo, LONG h);
// The row and character boundary under a point of the client window, as
// the wrapped rows show them.
SelPoint WrapPointAt(HPS hps, SHORT x, SHORT y);
