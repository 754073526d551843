// The window layer's private door into the presentation spaces: pmwin makes
// a presentation space around the painter of a paint event (WinBeginPaint)
// or around a widget for measuring only (WinGetPS). Nothing in the viewer
// includes this header.
#pragma once

#include "platform/pmdef.h"

#include <QRect>

class QColor;
class QPainter;

class QWidget;

// A presentation space drawing with pPainter on pWidget. The painter stays
// owned by the caller and must outlive the presentation space. rcBounds, in
// the widget's coordinates, holds everything the paint can change (its
// update region); text wholly outside it is measured but not drawn. An
// empty rectangle: no bounds.
HPS GpiInternalCreatePaintPS(QWidget* pWidget, QPainter* pPainter, const QRect& rcBounds = QRect());

// A presentation space for fonts, metrics and code pages only: drawing on it
// does nothing. pWidget may be null (the screen).
HPS GpiInternalCreateMeasurePS(QWidget* pWidget);

void GpiInternalDestroyPS(HPS hps);

// Begins reading the system's font configuration on a thread of its own, at
// most once a process: called before the window system is connected, so
// that the reading overlaps the connection instead of delaying the first
// measured text.
void GpiInternalStartFontConfiguration();

// The painter of a paint presentation space, null for a measuring one.
QPainter* GpiInternalPainter(HPS hps);

// The widget a presentation space belongs to (null for the screen).
QWidget* GpiInternalWidget(HPS hps);

// The RGB colour of a colour index of the default colour table
// (CLR_DEFAULT and CLR_BACKGROUND resolve to the window's defaults).
QColor GpiInternalColor(LONG lColorIndex);

class QFont;
struct FATTRS;

// The font a FATTRS with a size in tenths of a point (0: an image font, its
// own size) gives on the screen of pWidget: what the font dialog shows and
// what the view will draw with.
QFont GpiInternalFontFromAttrs(const FATTRS& fat, USHORT usSize10, QWidget* pWidget);

// The FATTRS of a font (face, selection flags, outline or image size); the
// code page is left 0 for the caller.
void GpiInternalAttrsFromFont(const QFont& font, FATTRS* pfat);
