// An X client with many windows, driven by one-line commands, for end-to-end tests. The
// executable pivora_test_client runs one on stdin/stdout; a test can also run one inside
// its own process, to own windows itself.
//
// Commands (sizes are client sizes, positions the frame's top-left; NAME is the caller's):
//   open NAME x y w h [dialog|utility|dock] [skip-taskbar] [transient-for NAME] [min WxH]
//        [max WxH] [base WxH] [inc WxH] [aspect W:H] [shadow L,R,T,B] [maximised]
//        [net-wm-pid N] [class CLASS] [title TEXT...]
//        answers once the window is mapped and managed (WM_STATE Normal, listed); a dock
//        reserves the screen's top rows down to its bottom edge (_NET_WM_STRUT_PARTIAL);
//        min, max, base, inc and aspect (a fixed ratio) go into WM_NORMAL_HINTS, maximised
//        into _NET_WM_STATE before the map; shadow makes a window that draws its own frame:
//        undecorated, on an ARGB visual, with transparent margins named in _GTK_FRAME_EXTENTS
//        around an opaque content;
//        net-wm-pid sets another _NET_WM_PID than our own (0: none); class sets the class
//        half of WM_CLASS (PivoraTestClient unless given)
//   title NAME TEXT...          _NET_WM_NAME (UTF-8) and WM_NAME (Latin-1)
//   legacy-title NAME TEXT...   WM_NAME only (Latin-1), _NET_WM_NAME removed
//   class NAME CLASS            WM_CLASS: the instance pivora_test_client and CLASS
//   move NAME x y | resize NAME w h | minimise NAME | maximise NAME | opacity NAME FRACTION
//   fullscreen NAME | unfullscreen NAME   _NET_WM_STATE add / remove of full screen
//   icon NAME WxH...            _NET_WM_ICON with icons of those sizes; pixel i of a W-wide
//                               icon is 0xff000000 | W << 16 | (i & 0xffff)
//   min NAME WxH                WM_NORMAL_HINTS with only that minimum size
//   shadow NAME L R T B         new _GTK_FRAME_EXTENTS of a window opened with a shadow
//   withdraw NAME               ICCCM 4.1.4 withdrawal (unmap)
//   show NAME                   maps a withdrawn window again; answers once it is managed
//   close NAME                  destroys the window
//   menu NAME x y               maps an override-redirect pop-up menu window there
//   presses NAME BUTTON         "ok <n>": the button presses the window has received so far
//   keys NAME KEYCODE           "ok <n>": likewise for key presses
//   edid HEX|-                  sets (or removes) the EDID property of the first output
//   quit
// Each answer is one line: "ok <xid>" ("ok" for edid and quit, a count for presses and keys)
// or "error <why>".
#pragma once

#include <memory>
#include <string>

namespace pivora {

class TestClient {
public:
    // nullptr and the reason when the display cannot be opened.
    static std::unique_ptr<TestClient> connect(const std::string& displayName, std::string& error);
    ~TestClient();

    std::string execute(const std::string& line);
    bool quitRequested() const;

private:
    struct State;
    explicit TestClient(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pivora
