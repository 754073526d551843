// Icon 1: a page of text under a magnifying glass; the window's and the
// desktop's icon and the picture of the product information box.
#include "resources/res_internal.h"
#include "resources/ids.h"

// Holds the icon as an XPM picture and lists it under its resource id. The first string is the
// header: 32 columns, 32 rows, 7 colours, 1 character a pixel. Seven colour lines follow, then the
// 32 rows, 40 strings in all. A new colour or row must be counted in the header, since nothing
// else here states the size; "None" makes the space transparent.
static const char* const apszIcon[] = {
    "32 32 7 1",
    "  c None",
    "k c #000000",
    "w c #FFFFFF",
    "g c #8C8C8C",
    "b c #1E3C96",
    "c c #A0E6F0",
    "y c #8C5A1E",
    "                                ",
    "                                ",
    "    kkkkkkkkkkkkkk              ",
    "    kwwwwwwwwwwwwkk             ",
    "    kwwwwwwwwwwwwkgk            ",
    "    kwwwwwwwwwwwwkggk           ",
    "    kwwggggggggwwkgggk          ",
    "    kwwwwwwwwwwwwkggggk         ",
    "    kwwwwwwwwwwwwwwwwwk         ",
    "    kwwgggggggggggggwwk         ",
    "    kwwwwwwwwwwwwwbbbwk         ",
    "    kwwwwwwwwwwwbbbbbbb         ",
    "    kwwgggggggbbbbbcbbbbb       ",
    "    kwwwwwwwwwbbcccccccbb       ",
    "    kwwwwwwwwbbcccwcccccbb      ",
    "    kwwggggggbbccwccccccbb      ",
    "    kwwwwwwwbbbcwcccccccbbb     ",
    "    kwwwwwwwbbcccccccccccbb     ",
    "    kwwgggggbbbcccccccccbbb     ",
    "    kwwwwwwwwbbcccccccccbb      ",
    "    kwwwwwwwwbbcccccccccbb      ",
    "    kwwgggggggbbcccccccby       ",
    "    kwwwwwwwwwbbbbbcbbbbyy      ",
    "    kwwwwwwwwwwwbbbbbbb yyy     ",
    "    kwwgggggggggggbbbwk kyyy    ",
    "    kwwwwwwwwwwwwwwwwwk  kyyy   ",
    "    kwwwwwwwwwwwwwwwwwk   kyyy  ",
    "    kwwgggggggggggggwwk    kyyy ",
    "    kwwwwwwwwwwwwwwwwwk     kyyy",
    "    kkkkkkkkkkkkkkkkkkk      kyy",
    "                              ky",
    "                               k",
};

// The product information box names this icon by number, as "#1" in its SS_ICON item, so a new id
// has to be changed there as well.
const ICONRES aresIcons[] = {
    {ID_RESOURCE, apszIcon},
};
const ULONG cresIcons = RES_COUNT(aresIcons);
