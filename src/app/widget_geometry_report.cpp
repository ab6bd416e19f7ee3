// The named widgets' places on screen, for the tests.
#include "app/widget_geometry_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include <QApplication>
#include <QWidget>

#include "overlay/overlay_geometry.h"

namespace pivora {
namespace {

// On the screen that holds it in Qt's coordinates: a tray icon's window, embedded into the
// tray host's, keeps the primary screen as its own whatever screen it shows on.
QRect rootRect(const QWidget& widget, const QRect& local) {
    const Rect root = rootGeometry(QRectF(QRect(widget.mapToGlobal(local.topLeft()), local.size())));
    return QRectF(root.x, root.y, root.width, root.height).toRect();
}

// The part of the widget its ancestors do not clip away, as a scroll area's viewport does,
// in its own coordinates.
QRect unclipped(const QWidget& widget) {
    QRect shown = widget.rect();
    for (const QWidget* ancestor = widget.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        shown &= QRect(widget.mapFrom(ancestor, QPoint()), ancestor->size());
        if (ancestor->isWindow()) break;
    }
    return shown;
}

void describe(const QWidget& widget, std::ostringstream& out) {
    if (!widget.isVisible()) return;
    const QRect shown = unclipped(widget);
    if (!widget.objectName().isEmpty() && !shown.isEmpty()) {
        const QRect root = rootRect(widget, shown);
        out << widget.objectName().toStdString() << ' ' << root.x() << ' ' << root.y() << ' ' << root.width() << ' '
            << root.height() << '\n';
    }
    for (const QObject* child : widget.children()) {
        if (const auto* childWidget = qobject_cast<const QWidget*>(child); childWidget && !childWidget->isWindow()) {
            describe(*childWidget, out);
        }
    }
}

}  // namespace

std::unique_ptr<WidgetGeometryReport> WidgetGeometryReport::fromEnvironment() {
    const char* file = std::getenv(variable);
    if (!file || !*file) return nullptr;
    return std::make_unique<WidgetGeometryReport>(file);
}

WidgetGeometryReport::WidgetGeometryReport(std::filesystem::path file) : file_(std::move(file)) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { write(); });
    timer_.start();
}

void WidgetGeometryReport::write() {
    std::ostringstream out;
    for (const QWidget* window : QApplication::topLevelWidgets()) describe(*window, out);
    const std::string text = out.str();
    if (text == written_) return;
    // Renamed into place, so that a reader never sees half a report; made anew, so that
    // nothing already at its name, a link least of all, is written through.
    const std::filesystem::path partial = file_.string() + ".partial";
    ::unlink(partial.c_str());
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    std::error_code error;
    if (whole) std::filesystem::rename(partial, file_, error);
    if (!whole || error) {
        ::unlink(partial.c_str());
        return;
    }
    written_ = text;
}

}  // namespace pivora
