// For the end-to-end tests, and off unless they ask for it: where the program's named widgets
// show on screen, so that a test clicks what the window shows whatever the fonts make of its
// layout. Main thread, with a QApplication.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QTimer>

namespace pivora {

class WidgetGeometryReport {
public:
    // The variable that names the report's file; without it there is no report.
    static constexpr const char* variable = "OSTREL_TEST_GEOMETRY";
    static constexpr int intervalMs = 100;

    // The report the environment asks for; none while the variable is unset or empty.
    static std::unique_ptr<WidgetGeometryReport> fromEnvironment();

    // Writes `file` anew whenever it would change: one line per widget with an object name
    // that is at least partly in view, in the order of the widget tree, as
    // "<objectName> <x> <y> <width> <height>", the part in view in root pixels.
    explicit WidgetGeometryReport(std::filesystem::path file);
    WidgetGeometryReport(const WidgetGeometryReport&) = delete;
    WidgetGeometryReport& operator=(const WidgetGeometryReport&) = delete;

private:
    void write();

    const std::filesystem::path file_;
    std::string written_;
    QTimer timer_;
};

}  // namespace pivora
