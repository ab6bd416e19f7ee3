// Draws the tray icon once more a while after the tray host has shown it. A compositor that
// reads the tray host's window on one connection and clears its damage record later on
// another (Mutter) misses a drawing that lands in between, inside the area it was told of:
// our first drawing right after the host maps our icon, whose background the server has just
// painted, is lost that way until something else draws there. A drawing after that frame is
// reported anew. Main thread, with a QApplication.
#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

class QEvent;

namespace pivora {

class TrayRedraw : public QObject {
public:
    // How long after the host showed the icon it is drawn again: past the compositor's frame
    // that read the host's window, also on a loaded machine.
    static constexpr int delayMs = 500;

    // `redraw` draws the icon again; it is called on the main thread.
    explicit TrayRedraw(std::function<void()> redraw);
    ~TrayRedraw() override;
    TrayRedraw(const TrayRedraw&) = delete;
    TrayRedraw& operator=(const TrayRedraw&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const std::function<void()> redraw_;
    QTimer timer_;
};

}  // namespace pivora
