// The named widgets' places on screen, for the tests.
#include "app/widget_geometry_report.h"

#include <fstream>
#include <sstream>

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace pivora {
namespace {

// Qt keeps a screen's top-left corner in device pixels and divides distances from it by the
// screen's device pixel ratio.
QRect rootRect(const QWidget& widget, const QRect& local) {
    const QRect global(widget.mapToGlobal(local.topLeft()), local.size());
    const QScreen* screen = widget.screen();
    if (!screen) return global;
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    return QRectF(origin + QPointF(global.topLeft() - origin) * ratio, QSizeF(global.size()) * ratio).toRect();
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

WidgetGeometryReport::WidgetGeometryReport(std::filesystem::path file) : file_(std::move(file)) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { write(); });
    timer_.start();
}

void WidgetGeometryReport::write() {
    std::ostringstream out;
    for (const QWidget* window : QApplication::topLevelWidgets()) describe(*window, out);
    if (out.str() == written_) return;
    written_ = out.str();
    // Renamed into place, so that a reader never sees half a report.
    const std::filesystem::path partial = file_.string() + ".partial";
    std::ofstream(partial) << written_;
    std::error_code error;
    std::filesystem::rename(partial, file_, error);
}

}  // namespace pivora
