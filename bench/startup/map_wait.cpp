// map_wait PROGRAM [ARGS...]: starts PROGRAM and prints the microseconds
// from its start until the X server maps its first top-level window, then
// ends it (SIGTERM, SIGKILL after 5 s). The program's own output goes to
// /dev/null. The server reports the map itself,
// so the figure carries no polling interval. Exits 1 when the program ends
// or 20 s pass before a window is mapped.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long NowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

void End(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_wait PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "map_wait: cannot connect to the display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t ck =
        xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* e = xcb_request_check(c, ck)) {
        std::fprintf(stderr, "map_wait: cannot watch the root window (error %d)\n", e->error_code);
        return 2;
    }

    const long long t0 = NowUs();
    pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        close(xcb_get_file_descriptor(c));
        int fdNull = open("/dev/null", O_WRONLY);
        if (fdNull >= 0) {
            dup2(fdNull, 1);
            dup2(fdNull, 2);
            close(fdNull);
        }
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (NowUs() - t0 < 20000000LL) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const bool fMap = (ev->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                              !reinterpret_cast<xcb_map_notify_event_t*>(ev)->override_redirect;
            std::free(ev);
            if (fMap) {
                const long long t1 = NowUs();
                std::printf("%lld\n", t1 - t0);
                std::fflush(stdout);
                End(pid);
                return 0;
            }
        }
        if (xcb_connection_has_error(c))
            break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "map_wait: %s ended before it mapped a window\n", argv[1]);
            return 1;
        }
        poll(&pfd, 1, 10);
    }
    std::fprintf(stderr, "map_wait: no window mapped\n");
    End(pid);
    return 1;
}
