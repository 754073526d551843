// The tab rule of the view: the Set Tabs settings and the code page in
// force, handed to the document wherever the view fetches rows expanded.
#include "view/view_internal.h"

#include "state/state.h"

TabRule ShownTabRule() {
    return TabRule(usTabWidth, fTabStops, usCodePage == CP_UTF8);
}
