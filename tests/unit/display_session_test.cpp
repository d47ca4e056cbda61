// What the calibrator says about the display it got or could not get: an Xwayland server and a
// Wayland display are told apart from X11 and named, and a failed start names what GTK was
// asked for, not an X server that was never tried.
#include "calibrator/display_session.hpp"

#include <gtest/gtest.h>

#include "calibrator/display_open_failure.hpp"

namespace ostrevan {
namespace {

// Either sign is enough: the extension with no outputs at all, or one telling output name without
// the extension. With neither, the server counts as plain X11, and so does an empty output list.
TEST(DisplaySession, XwaylandIsToldByItsExtensionOrItsOutputNames) {
    struct Case {
        bool extension;
        std::vector<std::string> outputs;
        bool xwayland;
    };
    // The name rows show how exact the match is. {"HDMI-1", "XWAYLAND3"} is true although the
    // first name says nothing, so the whole list counts; "XWAYLAN" is one letter short and
    // "xwayland0" has the wrong case, so both are false.
    const Case cases[] = {
        {false, {"DUMMY0", "DUMMY1"}, false},
        {false, {"eDP-1", "HDMI-1"}, false},
        {false, {}, false},
        {true, {}, true},  // Xwayland 23.1 and later
        {true, {"DUMMY0"}, true},
        {false, {"XWAYLAND0", "XWAYLAND1"}, true},  // the releases before
        {false, {"HDMI-1", "XWAYLAND3"}, true},
        {false, {"XWAYLAN"}, false},
        {false, {"xwayland0"}, false},
    };
    for (const Case& c : cases) {
        // The names are joined for the failure message, since the rows have no label of their own.
        std::string outputs;
        for (const std::string& name : c.outputs) {
            outputs += name + " ";
        }
        EXPECT_EQ(is_xwayland(c.extension, c.outputs), c.xwayland)
            << "extension " << c.extension << ", outputs " << outputs;
    }
}

// An empty optional means there is nothing to say: on X11 there is no notice and presses are
// taken. The two Wayland kinds must give both a notice and a refusal.
TEST(DisplaySession, OnlyX11TakesPressesAndEachWaylandKindSaysWhy) {
    EXPECT_EQ(session_notice(DisplaySession::x11), std::nullopt);
    EXPECT_EQ(press_refusal(DisplaySession::x11), std::nullopt);
    for (const DisplaySession session : {DisplaySession::xwayland, DisplaySession::wayland}) {
        const std::optional<std::string> notice = session_notice(session);
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(notice);
        for (const char* words : {"Wayland", "xinput", "udev rule", "Log in to an X11 session"}) {
            EXPECT_NE(notice->find(words), std::string::npos) << *notice << "\nlacks: " << words;
        }
        // The notice has to stay on one line.
        EXPECT_EQ(notice->find('\n'), std::string::npos) << *notice;
        const std::optional<std::string> refusal = press_refusal(session);
        ASSERT_TRUE(refusal);
        // Searching backwards from position 0 can match only at the start, so this checks a
        // prefix, not just that the words occur.
        EXPECT_EQ(refusal->rfind("press ignored: ", 0), 0u) << *refusal;
        EXPECT_NE(refusal->find("Wayland"), std::string::npos) << *refusal;
    }
    // Both kinds pass the same word checks above, so this is what keeps their notices from being
    // one shared text.
    EXPECT_NE(*session_notice(DisplaySession::xwayland), *session_notice(DisplaySession::wayland));
}

// Whole messages are compared, so a changed word or line break in them has to be changed here too.
// The backends decide first: if they allow X11, the message is about the X display, otherwise
// about what was tried instead.
TEST(DisplayOpenFailure, NamesWhatGtkWasAskedFor) {
    const std::string no_display =
        "no display: DISPLAY is not set and no --display was given.\n"
        "Start ostrevan on an X11 desktop, or try it without one: 'make demo' in its source tree\n"
        "runs a calibration on a private X server.";
    const std::string advice = ".\nostrevan needs X11: start it with GDK_BACKEND unset or set to x11.";
    struct Case {
        DisplayRequest request;
        std::string message;
    };
    // Unset and empty are different inputs. For GDK_BACKEND they give different messages, while an
    // empty --display, DISPLAY or WAYLAND_DISPLAY is treated like an unset one.
    const std::optional<std::string> unset;
    const std::string no_x11 = "GDK_BACKEND=wayland asks GTK for no X11 display, and it opened none of those";
    // With "wayland,x11" the list still allows X11, so the message names :1 and not wayland-0.
    // When both :9 from --display and :0 from DISPLAY are given, :9 is named. Under "wayland"
    // alone DISPLAY has no effect on the text, and a missing socket name falls back to wayland-0.
    const Case cases[] = {
        // GDK_BACKEND, --display, DISPLAY, WAYLAND_DISPLAY
        {{unset, unset, unset, unset}, no_display},
        {{unset, unset, "", unset}, no_display},
        {{unset, "", unset, unset}, no_display},
        {{unset, unset, ":0", unset}, "no X server answers on :0"},
        {{unset, unset, ":0", "wayland-0"}, "no X server answers on :0"},
        {{unset, ":9", ":0", unset}, "no X server answers on :9"},
        {{unset, ":9", unset, unset}, "no X server answers on :9"},
        {{"x11", unset, ":1", unset}, "no X server answers on :1"},
        {{"wayland,x11", unset, ":1", "wayland-0"}, "no X server answers on :1"},
        {{"*", unset, unset, unset}, no_display},
        {{"wayland", unset, ":0", "wayland-1"}, no_x11 + ": no Wayland compositor answers on wayland-1" + advice},
        {{"wayland", unset, unset, unset},
         no_x11 + ": WAYLAND_DISPLAY is not set, and no Wayland compositor answers on wayland-0" + advice},
        {{"wayland", unset, ":0", ""},
         no_x11 + ": WAYLAND_DISPLAY is not set, and no Wayland compositor answers on wayland-0" + advice},
        // --display names the compositor's socket to GDK's Wayland backend.
        {{"wayland", "wayland-7", ":0", "wayland-1"}, no_x11 + ": no Wayland compositor answers on wayland-7" + advice},
        {{"broadway", unset, ":0", unset},
         "GDK_BACKEND=broadway asks GTK for no X11 display, and it opened none of those" + advice},
        {{"broadway,wayland", unset, ":0", "/run/user/1000/wayland-0"},
         "GDK_BACKEND=broadway,wayland asks GTK for no X11 display, and it opened none of those: no Wayland "
         "compositor answers on /run/user/1000/wayland-0" +
             advice},
        {{"", unset, ":0", unset}, "GDK_BACKEND is set but empty, so GTK tried no display at all" + advice},
    };
    for (const Case& c : cases) {
        // The fallback words in brackets let a failure show whether a value was unset or empty.
        EXPECT_EQ(display_open_failure(c.request), c.message)
            << "GDK_BACKEND " << c.request.backends.value_or("(unset)") << ", --display "
            << c.request.display_option.value_or("(none)") << ", DISPLAY " << c.request.display.value_or("(unset)")
            << ", WAYLAND_DISPLAY " << c.request.wayland_display.value_or("(unset)");
    }
}

}  // namespace
}  // namespace ostrevan
