/*
 * xwatch: the X client that times the programs under benchmark. It watches
 * the server's events (window creation, mapping, configuration, and XDamage
 * reports of drawing into a window) instead of polling screenshots, and
 * reads single pixels or small bands back only to confirm what an event
 * announced.
 *
 *   xwatch start [--colour RRGGBB] [--pixel X Y RRGGBB]... [--stdout FILE]
 *                --window W H X Y [--window W H X Y]... -- PROGRAM [ARG...]
 *       Starts PROGRAM (its standard output goes to FILE, default
 *       /dev/null) and waits until, for every --window, one of the
 *       program's windows is viewable at exactly that geometry (desktop
 *       pixels, frame excluded) and has been painted: its four corner pixels
 *       show the --colour (default f6f5f4, GTK's default window background)
 *       and each --pixel (window pixels of the first window) shows its
 *       colour. Then prints one line
 *           ready MS MAPPED_MS PID WINDOW... CHECKS POLLS
 *       MS being the milliseconds from just before the exec to the event
 *       after which the check first held, MAPPED_MS the same up to the
 *       event after which the windows were viewable at their geometries,
 *       painted or not, WINDOW the ids of the matching
 *       windows in --window order, CHECKS the number of checks made and
 *       POLLS how many of them no event had prompted (a 5 ms fallback).
 *       The program keeps running until standard input reaches its end;
 *       then xwatch ends it (SIGTERM) and exits.
 *
 *   xwatch press WINDOW COUNT --at X Y [--at X Y]... [--overlay]
 *                [--gap MS] [--pace N]
 *       Clicks button 1 (XTest, core pointer) COUNT times, at the --at
 *       desktop positions in turn. For each click it prints the
 *       microseconds from the press (sent once the pointer has reached
 *       its position) to the first XDamage report on WINDOW
 *       after which the window shows the click's effect, then waits --gap
 *       milliseconds (default 50). Without --overlay any report counts; with
 *       it, the effect is the new line of the calibrator's overlay (its
 *       lines are 15 pixels apart from x = 15; a set of five touches from
 *       one device adds a green line per touch and a blue result line at
 *       the fifth), as it must appear on a calibrator started fresh.
 *       With --pace N it times nothing: after every N clicks it waits for
 *       one damage report (at most 5 s), so that the program keeps up, and
 *       at the end prints "done COUNT".
 *
 * With XWATCH_DEBUG set in the environment, start reports every event and
 * every corner that fails its check on standard error.
 *
 * Exit status 0 on success, 1 on a failure (time-out, a program that ended
 * early, a missing extension), 2 on wrong usage.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h> /* the connection's resource id mask */
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <glib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include "parse_long.h"

#define MAX_WINDOWS 16
#define MAX_CANDIDATES 64
#define MAX_PIXELS 16
#define MAX_POINTS 16
#define START_TIMEOUT_S 60.0
#define PRESS_TIMEOUT_S 5.0

static int damage_event_base;
static int debug; /* XWATCH_DEBUG set: every event and check on standard error */
static double debug_origin;

static int ignore_x_error(Display* dpy, XErrorEvent* event) {
    /* Windows come and go while they are examined: a request about one that
     * is gone fails, and the next check simply does not find it. */
    (void)dpy;
    (void)event;
    return 0;
}

/* Seconds on the monotonic clock, to the microsecond. */
static double now_s(void) {
    return (double)g_get_monotonic_time() * 1e-6;
}

static int usage(void) {
    fputs(
        "usage: xwatch start [--colour RRGGBB] [--pixel X Y RRGGBB]... [--stdout FILE]\n"
        "                    --window W H X Y [--window W H X Y]... -- PROGRAM [ARG...]\n"
        "       xwatch press WINDOW COUNT --at X Y [--at X Y]... [--overlay] [--gap MS] [--pace N]\n",
        stderr);
    return 2;
}

static int parse_colour(const char* text, unsigned long* rgb) {
    char* end;
    if (strlen(text) != 6)
        return 0;
    *rgb = strtoul(text, &end, 16);
    return *end == '\0';
}

/* Waits until the X connection has input or `seconds` pass; returns 1 when it has input. */
static int wait_readable(Display* dpy, double seconds) {
    if (XPending(dpy))
        return 1;
    if (seconds < 0)
        seconds = 0;
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(ConnectionNumber(dpy), &read_set);
    struct timeval tv = {(time_t)seconds, (suseconds_t)((seconds - (double)(time_t)seconds) * 1e6)};
    return select(ConnectionNumber(dpy) + 1, &read_set, NULL, NULL, &tv) > 0 || XPending(dpy);
}

/* Pixel values as 8-bit components, whatever the visual's masks. */
static unsigned component(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    unsigned long value = (pixel >> shift) & mask;
    return (unsigned)(value * 255 / mask);
}

static unsigned long to_rgb(unsigned long pixel, const Visual* visual) {
    return ((unsigned long)component(pixel, visual->red_mask) << 16) |
           ((unsigned long)component(pixel, visual->green_mask) << 8) | component(pixel, visual->blue_mask);
}

/* The colour of window pixel (x, y), or -1 when it cannot be read. */
static long read_pixel(Display* dpy, Window window, const Visual* visual, int x, int y) {
    XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    long rgb = (long)to_rgb(XGetPixel(image, 0, 0), visual);
    XDestroyImage(image);
    return rgb;
}

/* ---- start ---- */

struct Geometry {
    long width, height, x, y;
};

struct PixelCheck {
    long x, y;
    unsigned long rgb;
};

struct Candidate {
    Window window;
    Damage damage;
    int alive;
};

struct StartWatch {
    Display* dpy;
    Window root;
    struct Geometry wanted[MAX_WINDOWS];
    int wanted_count;
    struct PixelCheck pixels[MAX_PIXELS];
    int pixel_count;
    unsigned long colour;
    struct Candidate candidates[MAX_CANDIDATES];
    int candidate_count;
    Window found[MAX_WINDOWS];
};

/* Whether `window` is viewable at `g` and shows its colours. */
static int window_matches(struct StartWatch* w, Window window, const struct Geometry* g, int painted,
                          int with_pixels) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(w->dpy, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width != g->width || attributes.height != g->height)
        return 0;
    int x, y;
    Window child;
    if (!XTranslateCoordinates(w->dpy, window, w->root, 0, 0, &x, &y, &child) || x != g->x || y != g->y)
        return 0;
    if (!painted)
        return 1;
    const int right = attributes.width - 1, bottom = attributes.height - 1;
    const int corners[4][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        const long rgb = read_pixel(w->dpy, window, attributes.visual, corners[i][0], corners[i][1]);
        if (rgb != (long)w->colour) {
            if (debug)
                fprintf(stderr, "xwatch: %8.3f ms window 0x%lx corner %d shows %06lx\n",
                        (now_s() - debug_origin) * 1e3, window, i, rgb);
            return 0;
        }
    }
    if (with_pixels)
        for (int i = 0; i < w->pixel_count; ++i)
            if (read_pixel(w->dpy, window, attributes.visual, (int)w->pixels[i].x, (int)w->pixels[i].y) !=
                (long)w->pixels[i].rgb)
                return 0;
    return 1;
}

/* Whether every wanted window is up (viewable at its geometry) and, with `painted`, painted. */
static int all_windows_ready(struct StartWatch* w, int painted) {
    int used[MAX_CANDIDATES] = {0};
    for (int i = 0; i < w->wanted_count; ++i) {
        int match = -1;
        for (int c = 0; c < w->candidate_count && match < 0; ++c)
            if (w->candidates[c].alive && !used[c] &&
                window_matches(w, w->candidates[c].window, &w->wanted[i], painted, i == 0))
                match = c;
        if (match < 0)
            return 0;
        used[match] = 1;
        w->found[i] = w->candidates[match].window;
    }
    return 1;
}

/* The window manager's resource base: windows it creates (frames) are not the program's. */
static XID manager_base(Display* dpy, Window root, XID mask) {
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    XID base = 0;
    if (XGetWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        base = *(Window*)data & ~mask;
    if (data)
        XFree(data);
    return base;
}

static void handle_start_event(struct StartWatch* w, XEvent* event, XID wm_base, XID mask) {
    if (debug)
        fprintf(stderr, "xwatch: %8.3f ms event %d window 0x%lx\n", (now_s() - debug_origin) * 1e3, event->type,
                event->xany.window);
    if (event->type == CreateNotify && event->xcreatewindow.parent == w->root) {
        Window window = event->xcreatewindow.window;
        if ((window & ~mask) == wm_base || w->candidate_count == MAX_CANDIDATES)
            return;
        XSelectInput(w->dpy, window, StructureNotifyMask);
        struct Candidate* c = &w->candidates[w->candidate_count++];
        c->window = window;
        c->damage = XDamageCreate(w->dpy, window, XDamageReportNonEmpty);
        c->alive = 1;
    } else if (event->type == damage_event_base + XDamageNotify) {
        XDamageSubtract(w->dpy, ((XDamageNotifyEvent*)event)->damage, None, None);
    } else if (event->type == DestroyNotify) {
        for (int c = 0; c < w->candidate_count; ++c)
            if (w->candidates[c].window == event->xdestroywindow.window)
                w->candidates[c].alive = 0;
    }
}

static int start(Display* dpy, int argc, char** argv) {
    struct StartWatch w;
    memset(&w, 0, sizeof w);
    w.dpy = dpy;
    w.root = DefaultRootWindow(dpy);
    w.colour = 0xf6f5f4;
    const char* stdout_path = "/dev/null";
    int i = 0;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--window") == 0 && i + 4 < argc && w.wanted_count < MAX_WINDOWS) {
            struct Geometry* g = &w.wanted[w.wanted_count++];
            if (!parse_long(argv[i + 1], &g->width) || !parse_long(argv[i + 2], &g->height) ||
                !parse_long(argv[i + 3], &g->x) || !parse_long(argv[i + 4], &g->y))
                return usage();
            i += 4;
        } else if (strcmp(argv[i], "--pixel") == 0 && i + 3 < argc && w.pixel_count < MAX_PIXELS) {
            struct PixelCheck* p = &w.pixels[w.pixel_count++];
            if (!parse_long(argv[i + 1], &p->x) || !parse_long(argv[i + 2], &p->y) ||
                !parse_colour(argv[i + 3], &p->rgb))
                return usage();
            i += 3;
        } else if (strcmp(argv[i], "--colour") == 0 && i + 1 < argc) {
            if (!parse_colour(argv[++i], &w.colour))
                return usage();
        } else if (strcmp(argv[i], "--stdout") == 0 && i + 1 < argc) {
            stdout_path = argv[++i];
        } else {
            return usage();
        }
    }
    if (i + 1 >= argc || w.wanted_count == 0)
        return usage();
    char** program = argv + i + 1;

    const XID mask = dpy->resource_mask;
    const XID wm_base = manager_base(dpy, w.root, mask);
    XSelectInput(dpy, w.root, SubstructureNotifyMask);
    XSync(dpy, False);
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);

    /* The child takes the time just before its exec, so that nothing of the
     * fork counts; it shares the page with the parent. */
    double* exec_time = mmap(NULL, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (exec_time == MAP_FAILED) {
        perror("xwatch: mmap");
        return 1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("xwatch: fork");
        return 1;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        int out = open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0) {
            perror("xwatch: open");
            _exit(127);
        }
        dup2(out, STDOUT_FILENO);
        dup2(in, STDIN_FILENO);
        close(out);
        close(in);
        *exec_time = now_s();
        debug_origin = *exec_time;
        execvp(program[0], program);
        fprintf(stderr, "xwatch: cannot run %s: %s\n", program[0], strerror(errno));
        _exit(127);
    }

    int checks = 0, polls = 0;
    debug_origin = now_s();
    double ready_time = 0, mapped_time = 0;
    const double deadline = now_s() + START_TIMEOUT_S;
    for (;;) {
        /* The time of a check is when the events that prompted it arrived. */
        const int prompted = wait_readable(dpy, 0.005);
        const double event_time = now_s();
        if (prompted) {
            while (XPending(dpy)) {
                XEvent event;
                XNextEvent(dpy, &event);
                handle_start_event(&w, &event, wm_base, mask);
            }
        } else {
            ++polls;
        }
        ++checks;
        if (mapped_time == 0 && all_windows_ready(&w, 0))
            mapped_time = event_time;
        if (mapped_time != 0 && all_windows_ready(&w, 1)) {
            ready_time = event_time;
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "xwatch: %s ended (status 0x%x) before its windows were up\n", program[0], status);
            return 1;
        }
        if (now_s() > deadline) {
            fprintf(stderr, "xwatch: %s: windows not up after %gs\n", program[0], START_TIMEOUT_S);
            kill(pid, SIGKILL);
            waitpid(pid, NULL, 0);
            return 1;
        }
    }

    /* Nothing more to watch: stop the reports so that they do not pile up. */
    for (int c = 0; c < w.candidate_count; ++c) {
        if (w.candidates[c].alive)
            XSelectInput(dpy, w.candidates[c].window, NoEventMask);
        XDamageDestroy(dpy, w.candidates[c].damage);
    }
    XSelectInput(dpy, w.root, NoEventMask);
    XSync(dpy, False);

    printf("ready %.3f %.3f %d", (ready_time - *exec_time) * 1e3, (mapped_time - *exec_time) * 1e3, (int)pid);
    for (int k = 0; k < w.wanted_count; ++k)
        printf(" 0x%lx", w.found[k]);
    printf(" %d %d\n", checks, polls);
    fflush(stdout);

    char buffer[256];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0)
        ;
    kill(pid, SIGTERM);
    for (int tries = 0; tries < 500; ++tries) {
        if (waitpid(pid, NULL, WNOHANG) == pid)
            return 0;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    return 0;
}

/* ---- press ---- */

struct Band {
    int x, y, width, height;
    unsigned long rgb;
};

/* The overlay line that click k (from 0) of a fresh calibrator adds, with its colour. */
static struct Band overlay_band(long k) {
    const long results = k / 5, touch = k % 5 + 1;
    long index;
    unsigned long rgb;
    if (touch < 5) {
        const long before = results > 0 ? 1 + results : 0; /* header and result lines */
        index = before + 1 + touch;                          /* after the device line */
        rgb = 0x008000;
    } else {
        index = 1 + results + 1; /* the header, then the results: this one is the last */
        rgb = 0x000080;
    }
    const int baseline = (int)(15 * index);
    struct Band band = {15, baseline - 10, 300, 13, rgb};
    return band;
}

/* Whether any pixel of the band has exactly its colour; -1 when it cannot be read. */
static int band_shows(Display* dpy, Window window, const Visual* visual, const struct Band* band) {
    XImage* image = XGetImage(dpy, window, band->x, band->y, (unsigned)band->width, (unsigned)band->height,
                              AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int found = 0;
    for (int y = 0; y < band->height && !found; ++y)
        for (int x = 0; x < band->width && !found; ++x)
            found = to_rgb(XGetPixel(image, x, y), visual) == band->rgb;
    XDestroyImage(image);
    return found;
}

/* Handles the queued events; returns 1 when one was a damage report on `damage`. */
static int take_damage(Display* dpy, Damage damage) {
    int seen = 0;
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == damage_event_base + XDamageNotify) {
            XDamageNotifyEvent* report = (XDamageNotifyEvent*)&event;
            XDamageSubtract(dpy, report->damage, None, None);
            seen |= report->damage == damage;
        }
    }
    return seen;
}

/* Moves the pointer and waits until the server has processed the motion:
 * X.Org takes XTest input through its input queue, and a button event sent
 * right behind the motion can otherwise reach the client at the position of
 * a later motion. Returns 0 when the pointer does not get there. */
static int move_pointer(Display* dpy, long x, long y) {
    XTestFakeMotionEvent(dpy, -1, (int)x, (int)y, CurrentTime);
    for (int tries = 0; tries < 10000; ++tries) {
        Window root, child;
        int root_x, root_y, window_x, window_y;
        unsigned mask;
        if (XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &root_x, &root_y, &window_x, &window_y, &mask) &&
            root_x == x && root_y == y)
            return 1;
    }
    fprintf(stderr, "xwatch: the pointer does not reach (%ld, %ld)\n", x, y);
    return 0;
}

static void click(Display* dpy) {
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

static int press(Display* dpy, int argc, char** argv) {
    long window, count, gap_ms = 50, pace = 0;
    long points[MAX_POINTS][2];
    int point_count = 0, overlay = 0;
    if (argc < 2 || !parse_long(argv[0], &window) || !parse_long(argv[1], &count) || count < 1)
        return usage();
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--at") == 0 && i + 2 < argc && point_count < MAX_POINTS) {
            if (!parse_long(argv[i + 1], &points[point_count][0]) || !parse_long(argv[i + 2], &points[point_count][1]))
                return usage();
            ++point_count;
            i += 2;
        } else if (strcmp(argv[i], "--overlay") == 0) {
            overlay = 1;
        } else if (strcmp(argv[i], "--gap") == 0 && i + 1 < argc) {
            if (!parse_long(argv[++i], &gap_ms) || gap_ms < 0)
                return usage();
        } else if (strcmp(argv[i], "--pace") == 0 && i + 1 < argc) {
            if (!parse_long(argv[++i], &pace) || pace < 1)
                return usage();
        } else {
            return usage();
        }
    }
    if (point_count == 0)
        return usage();
    int event_base, error_base, major = 2, minor = 2;
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
        fputs("xwatch: the server has no XTEST extension\n", stderr);
        return 1;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, (Window)window, &attributes)) {
        fprintf(stderr, "xwatch: no window 0x%lx\n", window);
        return 1;
    }
    const Damage damage = XDamageCreate(dpy, (Window)window, XDamageReportNonEmpty);
    XSync(dpy, False);
    take_damage(dpy, damage);

    for (long k = 0; k < count; ++k) {
        const long* at = points[k % point_count];
        if (!move_pointer(dpy, at[0], at[1]))
            return 1;
        if (pace) {
            click(dpy);
            if ((k + 1) % pace == 0 || k + 1 == count) {
                const double deadline = now_s() + PRESS_TIMEOUT_S;
                while (now_s() < deadline)
                    if (wait_readable(dpy, deadline - now_s()) && take_damage(dpy, damage))
                        break;
            }
            continue;
        }
        const struct Band band = overlay_band(k);
        if (overlay) {
            if (band.y + band.height > attributes.height) {
                fprintf(stderr, "xwatch: click %ld: its overlay line would lie below the window\n", k + 1);
                return 1;
            }
            XSync(dpy, False);
            take_damage(dpy, damage);
            if (band_shows(dpy, (Window)window, attributes.visual, &band) != 0) {
                fprintf(stderr, "xwatch: click %ld: the overlay already shows its line (or cannot be read)\n", k + 1);
                return 1;
            }
        }
        XSync(dpy, False);
        take_damage(dpy, damage);

        const double start_time = now_s();
        click(dpy);
        const double deadline = start_time + PRESS_TIMEOUT_S;
        double shown_time = -1;
        while (shown_time < 0 && now_s() < deadline) {
            if (!wait_readable(dpy, deadline - now_s()))
                continue;
            const double event_time = now_s();
            if (take_damage(dpy, damage) &&
                (!overlay || band_shows(dpy, (Window)window, attributes.visual, &band) == 1))
                shown_time = event_time;
        }
        if (shown_time < 0) {
            fprintf(stderr, "xwatch: click %ld: no repaint with its effect after %gs\n", k + 1, PRESS_TIMEOUT_S);
            return 1;
        }
        printf("%.1f\n", (shown_time - start_time) * 1e6);
        fflush(stdout);
        if (gap_ms)
            usleep((useconds_t)(gap_ms * 1000));
    }
    XDamageDestroy(dpy, damage);
    XSync(dpy, False);
    if (pace)
        printf("done %ld\n", count);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xwatch: cannot open display %s\n", XDisplayName(NULL));
        return 1;
    }
    XSetErrorHandler(ignore_x_error);
    debug = getenv("XWATCH_DEBUG") != NULL;
    int damage_error_base;
    if (!XDamageQueryExtension(dpy, &damage_event_base, &damage_error_base)) {
        fputs("xwatch: the server has no DAMAGE extension\n", stderr);
        return 1;
    }
    int damage_major = 1, damage_minor = 1;
    XDamageQueryVersion(dpy, &damage_major, &damage_minor);
    if (strcmp(argv[1], "start") == 0)
        return start(dpy, argc - 2, argv + 2);
    if (strcmp(argv[1], "press") == 0)
        return press(dpy, argc - 2, argv + 2);
    return usage();
}
