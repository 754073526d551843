// Drawing: presentation spaces, logical fonts, font metrics, code pages,
// colours and text output. Coordinates are in pels with the origin at the
// lower-left corner of the window and y growing upwards.
#pragma once

#include "platform/codepage/codepage.h"
#include "platform/pmdef.h"

// ---------------------------------------------------------------- results
#define GPI_ERROR 0L
#define GPI_OK    1L

// GpiCreateLogFont results
#define FONT_DEFAULT 1L  // created, but the face was not found: a substitute is used
#define FONT_MATCH   2L  // created with the face asked for

// --------------------------------------------------------- local font ids
#define LCID_DEFAULT 0L
#define LCID_ALL     (-1L)

// ------------------------------------------------------------- FATTRS
#define FACESIZE 32

// fsSelection
#define FATTR_SEL_ITALIC     0x0001
#define FATTR_SEL_UNDERSCORE 0x0002
#define FATTR_SEL_OUTLINE    0x0008
#define FATTR_SEL_STRIKEOUT  0x0010
#define FATTR_SEL_BOLD       0x0020

// fsType
#define FATTR_TYPE_KERNING     0x0004
#define FATTR_TYPE_MBCS        0x0008
#define FATTR_TYPE_DBCS        0x0010
#define FATTR_TYPE_ANTIALIASED 0x0020

// fsFontUse
#define FATTR_FONTUSE_NOMIX         0x0002
#define FATTR_FONTUSE_OUTLINE       0x0004
#define FATTR_FONTUSE_TRANSFORMABLE 0x0008

// Font attributes: what a logical font is created from. Stored in the
// profile as these 56 bytes.
struct FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;  // image font: wanted cell height in pels; 0 = any
    LONG lAveCharWidth;    // image font: wanted average width; 0 = any
    USHORT fsType;
    USHORT fsFontUse;
};
using PFATTRS = FATTRS*;
static_assert(sizeof(FATTRS) == 56, "FATTRS is a stored record of 56 bytes");

// --------------------------------------------------------- FONTMETRICS
// fsType
#define FM_TYPE_FIXED    0x0001
#define FM_TYPE_LICENSED 0x0002
#define FM_TYPE_KERNING  0x0004
// fsDefn
#define FM_DEFN_OUTLINE 0x0001
#define FM_DEFN_GENERIC 0x8000
// fsSelection
#define FM_SEL_ITALIC     0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE   0x0004
#define FM_SEL_OUTLINE    0x0008
#define FM_SEL_STRIKEOUT  0x0010
#define FM_SEL_BOLD       0x0020
// fsCapabilities
#define FM_CAP_NOMIX 0x0001

struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
};

// Metrics of the current font of a presentation space, in pels.
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;  // fixed pitch: the cell; else the widest advance of the page's 256 bytes
    LONG lEmInc;
    LONG lMaxBaselineExt;  // ascender + descender: the row pitch
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;  // pels per inch
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;  // tenths of a point
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
};
using PFONTMETRICS = FONTMETRICS*;
static_assert(sizeof(FONTMETRICS) == 228, "FONTMETRICS is the 228-byte record");

// ------------------------------------------------------ device capabilities
#define CAPS_FAMILY                0L
#define CAPS_IO_CAPS               1L
#define CAPS_TECHNOLOGY            2L
#define CAPS_DRIVER_VERSION        3L
#define CAPS_WIDTH                 4L  // pels
#define CAPS_HEIGHT                5L
#define CAPS_WIDTH_IN_CHARS        6L
#define CAPS_HEIGHT_IN_CHARS       7L
#define CAPS_HORIZONTAL_RESOLUTION 8L  // pels per metre
#define CAPS_VERTICAL_RESOLUTION   9L
#define CAPS_COLORS                10L  // kept out of DevQueryCaps' range check
#define CAPS_LAST                  CAPS_COLORS

// ---------------------------------------------------- coordinate spaces
#define CVTC_WORLD       1L
#define CVTC_MODEL       2L
#define CVTC_DEFAULTPAGE 3L
#define CVTC_PAGE        4L
#define CVTC_DEVICE      5L

// ------------------------------------------------------------- mixes
#define FM_DEFAULT    0L
#define FM_OR         1L
#define FM_OVERPAINT  2L
#define FM_LEAVEALONE 5L

#define BM_DEFAULT    0L
#define BM_OR         1L
#define BM_OVERPAINT  2L
#define BM_LEAVEALONE 5L

// ----------------------------------------------------- colour indexes
#define CLR_DEFAULT    (-3L)  // foreground: CLR_NEUTRAL; background: CLR_BACKGROUND
#define CLR_WHITE      (-2L)
#define CLR_BLACK      (-1L)
#define CLR_BACKGROUND 0L  // the window background
#define CLR_BLUE       1L
#define CLR_RED        2L
#define CLR_PINK       3L
#define CLR_GREEN      4L
#define CLR_CYAN       5L
#define CLR_YELLOW     6L
#define CLR_NEUTRAL    7L  // the window text colour
#define CLR_DARKGRAY   8L
#define CLR_DARKBLUE   9L
#define CLR_DARKRED    10L
#define CLR_DARKPINK   11L
#define CLR_DARKGREEN  12L
#define CLR_DARKCYAN   13L
#define CLR_BROWN      14L
#define CLR_PALEGRAY   15L

// The longest string one GpiCharString/GpiCharStringAt call draws.
#define GPI_MAXCHARSTRING 512L

// ------------------------------------------------------------- functions
HDC GpiQueryDevice(HPS hps);
// Fills alArray[0 .. lCount-1] with capabilities lStart .. lStart+lCount-1.
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);
BOOL GpiConvert(HPS hps, LONG lSrc, LONG lTarg, LONG lCount, PPOINTL aptlPoints);

// The character box of outline logical fonts: cy is the em height in pels
// (16.16 fixed point), cx the em width.
BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox);
BOOL GpiQueryCharBox(HPS hps, PSIZEF psizfxBox);

// pName may be null; lLcid 1..254. Returns FONT_MATCH, FONT_DEFAULT or GPI_ERROR.
LONG GpiCreateLogFont(HPS hps, const CHAR* pName, LONG lLcid, const FATTRS* pfat);
BOOL GpiSetCharSet(HPS hps, LONG lLcid);  // LCID_DEFAULT: the default font
LONG GpiQueryCharSet(HPS hps);
BOOL GpiDeleteSetId(HPS hps, LONG lLcid);  // not the selected one
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);

ULONG GpiQueryCp(HPS hps);
// FALSE, leaving the page unchanged, for a page without a table.
BOOL GpiSetCp(HPS hps, ULONG ulCodePage);

BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);
BOOL GpiSetMix(HPS hps, LONG lMixMode);
BOOL GpiSetBackMix(HPS hps, LONG lMixMode);

// Draws lCount bytes (0..GPI_MAXCHARSTRING) at the point / at the current
// position; the baseline is at the point's y. The current position moves to
// where the string ends. Returns GPI_OK or GPI_ERROR (nothing drawn).
// Under code page 1208 a character cut short at the end of one string is
// completed by the next GpiCharString; anything else in between shows its
// bytes one by one, as invalid UTF-8 always is.
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, const CHAR* pchString);
LONG GpiCharString(HPS hps, LONG lCount, const CHAR* pchString);
BOOL GpiMove(HPS hps, const POINTL* pptlPoint);
BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);

// ------------------------------------------------ characters of a code page
// (platform/codepage/codepage.h: the decoding and case folding the search uses)

// The cells a character (Unicode) takes in a row of a fixed-pitch font: 2
// for an East Asian wide or full-width one, otherwise 1, as the text
// output lays it out.
LONG GpiQueryCharCells(ULONG ulChar);
