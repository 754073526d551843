// Waits on the X server for a top-level window with the given title to be
// mapped and prints the wall-clock time (ns since the epoch) it was seen:
// the end of a figure "Enter to the result dialog", whose start the caller
// takes just before it sends the key.
//   kv_mapwait TITLE TIMEOUT_S    (prints "ready" once it listens)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <ctime>

static int Named(Display* pd, Window w, const char* pszTitle) {
    char* psz = nullptr;
    int f = 0;
    if (XFetchName(pd, w, &psz) && psz) {
        f = strcmp(psz, pszTitle) == 0;
        XFree(psz);
    }
    return f;
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    Display* pd = XOpenDisplay(nullptr);
    if (!pd)
        return 2;
    const Window root = DefaultRootWindow(pd);
    XSelectInput(pd, root, SubstructureNotifyMask);
    XSync(pd, False);
    printf("ready\n");
    fflush(stdout);
    const time_t tEnd = time(NULL) + atoi(argv[2]);
    for (;;) {
        while (XPending(pd)) {
            XEvent ev;
            XNextEvent(pd, &ev);
            if (ev.type != MapNotify)
                continue;
            // The title is on the window itself (no window manager).
            if (Named(pd, ev.xmap.window, argv[1])) {
                struct timespec ts;
                clock_gettime(CLOCK_REALTIME, &ts);
                printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
                return 0;
            }
        }
        if (time(NULL) > tEnd)
            return 1;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(pd), &fds);
        struct timeval tv = {0, 100000};
        select(ConnectionNumber(pd) + 1, &fds, nullptr, nullptr, &tv);
    }
}
