/*
 * xpress: the few X requests that the end-to-end tests need and that no
 * standard command-line tool offers.
 *
 *   xpress press X Y [--master ID] [--button N]
 *       Moves the pointer to desktop pixel (X, Y) and clicks (press, release).
 *       With --master the click goes through that master pointer's XTEST
 *       slave: the helper makes the master its client pointer first, and
 *       XTest then uses the client pointer's XTEST device.
 *   xpress close WINDOW
 *       Asks a client to close its top-level window the way a window manager
 *       does: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
 *   xpress move WINDOW X Y
 *       Moves a top-level window to desktop pixel (X, Y): where no window
 *       manager runs, it goes there as asked.
 *   xpress windows
 *       Lists the top-level client windows, one line each:
 *       ID PID VIEWABLE X Y WIDTH HEIGHT
 *       ID is hexadecimal, PID is _NET_WM_PID (0 when absent), VIEWABLE is
 *       0 or 1, and the geometry is in desktop pixels (frame excluded).
 *   xpress devices
 *       Lists the input devices, one line each: ID USE NAME, USE being the
 *       XInput 2 use number (1 master pointer, 2 master keyboard, 3 slave
 *       pointer, 4 slave keyboard, 5 floating slave) and NAME the name's
 *       bytes in hexadecimal (a name may hold any byte but NUL).
 *   xpress presses
 *       Reads presses from standard input, one a line: X Y MASTER, MASTER
 *       being the id of a master pointer (2 for the core pointer), and
 *       clicks each as `press --master MASTER` does, all in one connection,
 *       until the end of the input. Prints "done N" at the end.
 *   xpress touches N
 *       Watches where touches land: selects the XI 2.2 touch events and the
 *       button presses (a pen's tip) of every master device on the root
 *       window, prints "ready" once the server has the selection, then one
 *       line per touch that begins or button pressed, SOURCE_ID X Y in
 *       desktop pixels (the event's root position, with its fraction), and
 *       exits after N of them. A client that selects touches gets no
 *       presses emulated from them. No other client may take touches or
 *       presses on the root window meanwhile (and none below it may select
 *       them).
 *   xpress device-node ID PATH
 *       Gives input device ID the string property "Device Node" with PATH,
 *       as the X.Org libinput driver gives each of its devices the kernel
 *       node it drives (xinput sets no string properties).
 *
 * Every command ends with XSync, so when xpress exits the server has
 * processed all its requests. Exit status 0 on success, 1 on an X error
 * or a refused request, 2 on wrong usage.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "parse_long.h"

static int x_errors;

static int count_x_error(Display* dpy, XErrorEvent* event) {
    char text[256];
    XGetErrorText(dpy, event->error_code, text, sizeof text);
    fprintf(stderr, "xpress: X error: %s (request %d.%d)\n", text, event->request_code, event->minor_code);
    ++x_errors;
    return 0;
}

static int usage(void) {
    fputs(
        "usage: xpress press X Y [--master ID] [--button N]\n"
        "       xpress close WINDOW\n"
        "       xpress move WINDOW X Y\n"
        "       xpress windows\n"
        "       xpress devices\n"
        "       xpress presses < LINES\n"
        "       xpress touches N\n"
        "       xpress device-node ID PATH\n",
        stderr);
    return 2;
}

static int finish(Display* dpy) {
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return x_errors ? 1 : 0;
}

/* Makes `master` the client pointer (unless it is negative) and clicks
 * through it. Returns 0, or 1 when the server refused. */
static int click(Display* dpy, long x, long y, long master, long button) {
    if (master >= 0) {
        /* A device that is no master pointer raises an X error: then
         * nothing is sent at all. */
        XISetClientPointer(dpy, None, (int)master);
        XSync(dpy, False);
        if (x_errors) {
            fprintf(stderr, "xpress: device %ld is not a master pointer\n", master);
            return 1;
        }
    }
    XTestFakeMotionEvent(dpy, -1, (int)x, (int)y, CurrentTime);
    XTestFakeButtonEvent(dpy, (unsigned)button, True, CurrentTime);
    XTestFakeButtonEvent(dpy, (unsigned)button, False, CurrentTime);
    return 0;
}

static int check_extensions(Display* dpy, int need_xi2) {
    int event_base, error_base, major = 2, minor = 0, opcode;
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
        fputs("xpress: the server has no XTEST extension\n", stderr);
        return 1;
    }
    major = 2;
    minor = 0;
    if (need_xi2 && (!XQueryExtension(dpy, "XInputExtension", &opcode, &event_base, &error_base) ||
                     XIQueryVersion(dpy, &major, &minor) != Success)) {
        fputs("xpress: the server has no XInput 2\n", stderr);
        return 1;
    }
    return 0;
}

static int press(Display* dpy, int argc, char** argv) {
    long x, y, master = -1, button = 1;
    if (argc < 2 || !parse_long(argv[0], &x) || !parse_long(argv[1], &y))
        return usage();
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc)
            return usage();
        if (strcmp(argv[i], "--master") == 0 && parse_long(argv[i + 1], &master))
            continue;
        if (strcmp(argv[i], "--button") == 0 && parse_long(argv[i + 1], &button))
            continue;
        return usage();
    }
    if (check_extensions(dpy, master >= 0) || click(dpy, x, y, master, button))
        return 1;
    return finish(dpy);
}

static int presses(Display* dpy, int argc) {
    if (argc != 0)
        return usage();
    if (check_extensions(dpy, 1))
        return 1;
    long count = 0, x, y, master;
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        /* The client pointer stays as the last press set it: every press
         * names its own. */
        if (sscanf(line, "%ld %ld %ld", &x, &y, &master) != 3 || master < 0) {
            fprintf(stderr, "xpress: not a press: %s", line);
            return 2;
        }
        if (click(dpy, x, y, master, 1))
            return 1;
        /* Each press reaches the server before the next line is read. */
        XSync(dpy, False);
        ++count;
    }
    printf("done %ld\n", count);
    fflush(stdout);
    return finish(dpy);
}

static int devices(Display* dpy, int argc) {
    if (argc != 0)
        return usage();
    if (check_extensions(dpy, 1))
        return 1;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(dpy, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        printf("%d %d ", info[i].deviceid, info[i].use);
        for (const unsigned char* c = (const unsigned char*)info[i].name; *c; ++c)
            printf("%02x", *c);
        /* An empty name still gets its field. */
        printf("%s\n", info[i].name[0] ? "" : "-");
    }
    if (info)
        XIFreeDeviceInfo(info);
    fflush(stdout);
    return finish(dpy);
}

static int device_node(Display* dpy, int argc, char** argv) {
    long id;
    if (argc != 2 || !parse_long(argv[0], &id))
        return usage();
    if (check_extensions(dpy, 1))
        return 1;
    const Atom property = XInternAtom(dpy, "Device Node", False);
    XIChangeProperty(dpy, (int)id, property, XA_STRING, 8, PropModeReplace, (unsigned char*)argv[1],
                     (int)strlen(argv[1]));
    return finish(dpy);
}

static int touches(Display* dpy, int argc, char** argv) {
    long count;
    if (argc != 1 || !parse_long(argv[0], &count) || count < 0)
        return usage();
    int opcode, event_base, error_base, major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event_base, &error_base) ||
        XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        fputs("xpress: the server has no XInput 2.2 (touch events)\n", stderr);
        return 1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    /* XI 2.2 takes touch selections only as the whole triple. */
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
    XISetMask(bits, XI_ButtonPress);
    XIEventMask mask = {XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XSync(dpy, False);
    if (x_errors)
        return 1;
    puts("ready");
    fflush(stdout);
    for (long seen = 0; seen < count;) {
        XEvent event;
        XNextEvent(dpy, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(dpy, cookie))
            continue;
        if (cookie->evtype == XI_TouchBegin || cookie->evtype == XI_ButtonPress) {
            const XIDeviceEvent* landing = cookie->data;
            printf("%d %.17g %.17g\n", landing->sourceid, landing->root_x, landing->root_y);
            fflush(stdout);
            ++seen;
        }
        XFreeEventData(dpy, cookie);
    }
    return finish(dpy);
}

static int close_window(Display* dpy, int argc, char** argv) {
    long window;
    if (argc != 1 || !parse_long(argv[0], &window))
        return usage();
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    /* An empty event mask delivers the message to the window's own client. */
    XSendEvent(dpy, (Window)window, False, NoEventMask, &event);
    return finish(dpy);
}

static int move_window(Display* dpy, int argc, char** argv) {
    long window, x, y;
    if (argc != 3 || !parse_long(argv[0], &window) || !parse_long(argv[1], &x) || !parse_long(argv[2], &y))
        return usage();
    XMoveWindow(dpy, (Window)window, (int)x, (int)y);
    return finish(dpy);
}

static int has_property(Display* dpy, Window window, Atom property) {
    int count = 0;
    Atom* atoms = XListProperties(dpy, window, &count);
    int found = 0;
    for (int i = 0; i < count; ++i)
        found |= atoms[i] == property;
    if (atoms)
        XFree(atoms);
    return found;
}

static unsigned long window_pid(Display* dpy, Window window, Atom net_wm_pid) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    unsigned long pid = 0;
    if (XGetWindowProperty(dpy, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_CARDINAL && format == 32 && count == 1)
        pid = *(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

/* A client window is one that the window manager marked with WM_STATE; it
 * sits somewhere below the root, inside the manager's frame. Unmanaged
 * top-level windows (override-redirect, not yet mapped) count as well, so
 * that a test sees a client's window before the manager has taken it. */
static void list_clients(Display* dpy, Window root, Window window, int depth, Atom wm_state, Atom net_wm_pid) {
    Window parent, *children = NULL;
    unsigned count = 0;
    if (!XQueryTree(dpy, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        Window child = children[i];
        int managed = has_property(dpy, child, wm_state);
        unsigned long pid = window_pid(dpy, child, net_wm_pid);
        if (managed || (depth == 0 && pid != 0)) {
            XWindowAttributes attributes;
            int x, y;
            Window ignored;
            if (XGetWindowAttributes(dpy, child, &attributes) &&
                XTranslateCoordinates(dpy, child, root, 0, 0, &x, &y, &ignored))
                printf("0x%lx %lu %d %d %d %d %d\n", child, pid, attributes.map_state == IsViewable, x, y,
                       attributes.width, attributes.height);
        } else if (depth < 3) {
            list_clients(dpy, root, child, depth + 1, wm_state, net_wm_pid);
        }
    }
    if (children)
        XFree(children);
}

static int windows(Display* dpy, int argc) {
    if (argc != 0)
        return usage();
    Window root = DefaultRootWindow(dpy);
    /* Keeps the tree still while it is walked. */
    XGrabServer(dpy);
    list_clients(dpy, root, root, 0, XInternAtom(dpy, "WM_STATE", False), XInternAtom(dpy, "_NET_WM_PID", False));
    XUngrabServer(dpy);
    fflush(stdout);
    return finish(dpy);
}

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xpress: cannot open display %s\n", XDisplayName(NULL));
        return 1;
    }
    XSetErrorHandler(count_x_error);
    const char* command = argv[1];
    if (strcmp(command, "press") == 0)
        return press(dpy, argc - 2, argv + 2);
    if (strcmp(command, "close") == 0)
        return close_window(dpy, argc - 2, argv + 2);
    if (strcmp(command, "move") == 0)
        return move_window(dpy, argc - 2, argv + 2);
    if (strcmp(command, "windows") == 0)
        return windows(dpy, argc - 2);
    if (strcmp(command, "devices") == 0)
        return devices(dpy, argc - 2);
    if (strcmp(command, "presses") == 0)
        return presses(dpy, argc - 2);
    if (strcmp(command, "touches") == 0)
        return touches(dpy, argc - 2, argv + 2);
    if (strcmp(command, "device-node") == 0)
        return device_node(dpy, argc - 2, argv + 2);
    XCloseDisplay(dpy);
    return usage();
}
