// The drag registrar on the virtual desktop, in one Qt program: the register key pressed
// during a drag until the slot outlines are mapped and painted, against a bare
// override-redirect window of the same size mapped and painted by the same program in the
// same run; and the main thread's cost of one drag step while the outlines follow.
//
// Counters: outlines_us and bare_us, medians from the event (or the show) until the window
// has painted and the X server has handled its requests (a round trip on Qt's connection);
// outlines_ratio = outlines_us / bare_us; step_us, the median of one drag step's handling.
//
// Run under scripts/xsession run -- (Qt's xcb platform).
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include "bench_x_client.h"
#include "desktop/x11/x11_desktop.h"
#include "engine/decorative_panels.h"
#include "input/drag_registrar.h"
#include "input/drag_resolution.h"
#include "overlay/click_through.h"
#include "overlay/pointer_card_panel.h"
#include "overlay/slot_outline_panels.h"
#include "settings/settings_store.h"
#include "support/memory_defaults.h"
#include "support/slot_engine_rig.h"
#include "support/temp_folder.h"
#include "support/test_client_process.h"

namespace pivora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 30;

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Every request Qt sent so far has been handled by the server.
void roundTrip() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// A translucent override-redirect window that fills itself: the baseline.
class BareWindow final : public QWidget {
public:
    BareWindow() : QWidget(nullptr, clickThroughFlags) { setAttribute(Qt::WA_TranslucentBackground); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(127, 162, 230, 20));
    }
};

// Runs the event loop until `done`; false when it was not within two seconds.
template <typename Done>
bool until(Done done) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void outlinesAgainstBareWindow(benchmark::State& state) {
    const TempFolder folder;
    std::string error;
    const std::unique_ptr<Desktop> desktop = connectX11Desktop({"", folder.path()}, error);
    if (!desktop || QGuiApplication::platformName() != "xcb") {
        state.SkipWithError(("no X display: run under scripts/xsession run -- (" + error + ")").c_str());
        return;
    }
    LogRedactor redactor;
    SlotEngineRig rig(*desktop, redactor, folder.path() / "bench.log", [](std::function<void()>) {});
    MemoryDefaults defaults;
    SettingsStore settings(defaults, *rig.log, rig.registry);
    // The manager found by the mirror (none on a bare server after the wait); the register
    // key in effect, the program's default.
    until([&] { return desktop->windowList().windowManager().has_value(); });
    const EventFlags registerKey = settings.dragKey().flags().value_or(0);
    SlotOutlinePanels outlines(rig.registry, [&] { return desktop->ownWindows().compositorRunning(); });
    PointerCardPanel card(
        rig.registry, [](std::int32_t) { return QImage(); }, [] { return true; });
    const auto resolution =
        DragResolution::create({*rig.worker, *desktop, rig.manager, rig.registry, *rig.log, redactor});
    const auto registrar = DragRegistrar::create(
        {*rig.worker, *desktop, rig.registry, settings, *rig.log, resolution, outlines, card, [](auto) {}});
    // As the program wires it: the outlines stay mapped between drags, and a press sees
    // through them.
    registrar->decorativePanels = [] { return DecorativePanels::stored(); };

    TestClientProcess client;
    const auto window = client.window("open w 400 300 400 300 title Dragged");
    if (client.pid() == 0 || !window) {
        state.SkipWithError("the test client opened no window");
        return;
    }
    const Element element = Element::forWindow(client.pid(), *window);
    AX ax(desktop->accessibility(), redactor);
    const Rect start = *ax.frame(element);
    const SlotKey left = rig.left;
    const Rect leftFrame = rig.frames[left];

    BareWindow bare;
    bare.setGeometry(0, 0, int(leftFrame.width * 2), int(leftFrame.height));
    std::vector<double> outlineTimes, bareTimes, stepTimes;
    const SlotOutlineView* view = nullptr;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            // A drag under way, the window moved with the pointer, no key held yet.
            Point pointer{start.x + 100, start.y + 10};
            registrar->handle(MouseKind::down, pointer, 0);
            desktop->accessibility().setAttribute(element, Attribute::position, Point{start.x - 60, start.y + 20});
            pointer = {pointer.x - 60, pointer.y + 20};
            registrar->handle(MouseKind::dragged, pointer, 0);
            if (!view) view = outlines.panel(left.display);

            // Shown once, the panel stays mapped and is cut to nothing between drags: showing
            // it again is the cut undone, which exposes what Qt keeps painted.
            const bool firstShowing = view == nullptr;
            Clock::time_point t0 = Clock::now();
            registrar->handle(MouseKind::flags, pointer, registerKey);
            view = outlines.panel(left.display);
            if (!view || !view->isShowing()) {
                state.SkipWithError("the register key showed no outlines");
                return;
            }
            roundTrip();
            if (firstShowing && !until([&] { return view->paintCount() > 0; })) {
                state.SkipWithError("the outlines did not paint");
                return;
            }
            QCoreApplication::processEvents();
            roundTrip();
            outlineTimes.push_back(microsecondsSince(t0));

            // Drag steps within the slot while the outlines follow.
            for (int step = 0; step < 10; ++step) {
                pointer = {pointer.x - 3, pointer.y};
                t0 = Clock::now();
                registrar->handle(MouseKind::dragged, pointer, registerKey);
                stepTimes.push_back(microsecondsSince(t0));
            }
            registrar->handle(MouseKind::cancel, {}, 0);
            desktop->accessibility().setAttribute(element, Attribute::position, start.origin());

            const int barePaints = bare.paints;
            t0 = Clock::now();
            bare.show();
            roundTrip();
            if (!until([&] { return bare.paints > barePaints; })) {
                state.SkipWithError("the bare window did not paint");
                return;
            }
            roundTrip();
            bareTimes.push_back(microsecondsSince(t0));
            bare.hide();
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(median(outlineTimes) / 1e6);
    }
    if (outlineTimes.empty()) return;
    state.counters["outlines_us"] = median(outlineTimes);
    state.counters["bare_us"] = median(bareTimes);
    state.counters["outlines_ratio"] = median(outlineTimes) / median(bareTimes);
    state.counters["step_us"] = median(stepTimes);
    state.SetLabel("register key " + settings.dragKey().rawValue());
}

BENCHMARK(outlinesAgainstBareWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivora

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
