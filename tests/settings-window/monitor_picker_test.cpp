// The display picker: its texts and shapes, and offscreen its chips and controls over two or
// three displays (the last ON display, the keyboard-target entries), the wheel over the strip
// and the chips' spring-loading on the virtual clock.
#include "settings-window/monitor_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "desktop/sim/virtual_clock.h"
#include "persistence/uuid.h"
#include "settings-window/monitor_chip.h"
#include "settings-window/monitor_picker_model.h"
#include "settings-window/slot_card.h"
#include "settings-window/wheel_to_horizontal_scroll.h"
#include "settings_window_fixture.h"

namespace pivora {
namespace {

MonitorInfo display(const std::string& name, Size size, bool isMain) {
    MonitorInfo monitor;
    monitor.id = "display-" + name;
    monitor.name = name;
    monitor.size = size;
    monitor.pixelSize = {size.width * 2, size.height * 2};
    monitor.isMain = isMain;
    monitor.visibleFrame = Rect{0, 0, size.width, size.height};
    return monitor;
}

const MonitorInfo studio = display("Studio", {1512, 982}, true);
const MonitorInfo portrait = display("Portrait", {1080, 1920}, false);
const MonitorInfo spare = display("Spare", {2560, 1440}, false);

TEST(MonitorPickerModelTest, ShapeSizes) {
    struct Case {
        const char* name;
        Size display;
        Size drawn;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"landscape",              {1920, 1080}, {32, 18}},
        {"portrait",               {1080, 1920}, {18, 32}},
        {"very wide: 8 at least",  {6000, 1000}, {32, 8}},
        {"empty",                  {0, 0},       {8, 8}},
        {"below one point",        {0.5, 0.25},  {16, 8}},
        {"negative width",         {-100, 50},   {8, 32}},
        {"not a number",           {NAN, 1080},  {8, 32}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonitorPickerModel::shapeSize(c.display, 32), c.drawn);
    }
}

TEST(MonitorPickerModelTest, DetailsAndTooltip) {
    struct Case {
        MonitorInfo monitor;
        double pixelsPerPoint;
        std::string detail;
    };
    const std::vector<Case> cases{
        {studio, 1, "1512×982・メイン"},
        {portrait, 1, "1080×1920・縦"},
        {display("Tall", {1080.9, 1920.7}, true), 1, "1080×1920・縦・メイン"},
        {display("Square", {1000, 1000}, false), 1, "1000×1000"},
        {display("Scaled", {3840, 2160}, false), 2, "1920×1080"},
    };
    for (const Case& c : cases) EXPECT_EQ(MonitorPickerModel::detail(c.monitor, c.pixelsPerPoint), c.detail);
    EXPECT_EQ(MonitorPickerModel::tooltip(studio), "Studio 1512×982（3024×1964 px）");
    MonitorInfo scaled = display("Scaled", {3840, 2160}, false);
    scaled.pixelSize = scaled.size;
    EXPECT_EQ(MonitorPickerModel::tooltip(scaled, 2), "Scaled 1920×1080（3840×2160 px）");
}

TEST(MonitorPickerModelTest, StatusMessages) {
    const std::string standIn = "ONのモニターが接続されていないため、";
    struct Case {
        const char* name;
        std::vector<MonitorInfo> monitors;
        std::optional<std::string> edited;
        std::optional<std::string> temporaryMain;
        bool lastOn;
        std::optional<std::string> message;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"the stand-in is edited",        {studio, portrait}, studio.id, studio.id,          false, standIn + "このモニターを一時的に使用しています"},
        {"another display is edited",     {studio, portrait}, portrait.id,  studio.id,          true,  standIn + "Studio（メイン）を一時的に使用しています"},
        {"the stand-in is not listed",    {portrait},        portrait.id,  studio.id,          false, standIn + "メインディスプレイ（メイン）を一時的に使用しています"},
        {"no display, a stand-in marked", {},            {},       std::string("main"), false, standIn + "メインディスプレイ（メイン）を一時的に使用しています"},
        {"no display",                    {},            {},       {},                false, {}},
        {"last ON",                       {studio, portrait}, studio.id, {},                true,  "最後の1台のためOFFにできません"},
        {"nothing to say",                {studio, portrait}, studio.id, {},                false, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonitorPickerModel::statusMessage(c.monitors, c.edited, c.temporaryMain, c.lastOn), c.message);
    }
}

// Studio (main), Portrait (upright) and Spare connected, the settings hooks wired as the shell
// wires them, and the picker with its spring-load on a virtual clock.
class MonitorPickerTest : public SettingsWindowFixture {
protected:
    MonitorPickerTest() {
        settings.connectedMonitorIDs = [this] {
            std::vector<std::string> ids;
            for (const MonitorInfo& monitor : ui.monitors()) ids.push_back(monitor.id);
            return ids;
        };
        settings.onDisplaysChanged = [this] { configureRegistry(); };
        settings.onKeyboardTargetChosen = [this] { ++keyboardTargetChosen; };
        settings.onChanged = [this] { ui.noteSettingsChanged(); };
    }

    // Switches exactly these displays ON and lists `monitors`.
    void connect(const std::vector<MonitorInfo>& monitors, const std::set<std::string>& on) {
        ui.setMonitors(monitors);
        for (const MonitorInfo& monitor : monitors) {
            if (on.contains(monitor.id)) settings.setEnabled(true, monitor);
        }
        for (const MonitorInfo& monitor : monitors) {
            if (!on.contains(monitor.id)) settings.setEnabled(false, monitor);
        }
        configureRegistry();
    }

    void configureRegistry() {
        registry.configure(ui.monitors(), {.enabled = settings.enabledMonitors(),
                                           .layoutFor = [](const std::string&) { return LayoutPreset::leftRight; },
                                           .settingsSelection = settings.settingsMonitorID(),
                                           .keyboardSelection = settings.keyboardTargetID()});
    }

    MonitorPicker& picker(int width = 600) {
        if (!picker_) {
            picker_ = std::make_unique<MonitorPicker>(MonitorPicker::Services{
                ui, settings, registry,
                [this](Duration delay, std::function<void()> check) { clock.schedule(delay, std::move(check)); },
                hovering, drags});
            picker_->resize(width, 300);
            picker_->show();
        }
        QApplication::processEvents();
        return *picker_;
    }

    MonitorChip& chip(const MonitorInfo& monitor) {
        for (MonitorChip* each : picker().chips()) {
            if (each->monitor().id == monitor.id) return *each;
        }
        throw std::runtime_error("no chip for " + monitor.id);
    }

    std::string status() {
        const QLabel* line = picker().statusLine();
        return line->isHidden() ? "" : line->text().toStdString();
    }

    std::vector<std::string> keyboardEntries() {
        std::vector<std::string> entries;
        const QComboBox& box = *picker().keyboardTargetPicker();
        for (int i = 0; i < box.count(); ++i) entries.push_back(box.itemText(i).toStdString());
        return entries;
    }

    std::string keyboardSelection() {
        const QComboBox& box = *picker().keyboardTargetPicker();
        return box.currentIndex() < 0 ? "none" : box.currentText().toStdString();
    }

    VirtualClock clock;
    std::optional<std::string> hovering;
    int keyboardTargetChosen = 0;
    std::unique_ptr<MonitorPicker> picker_;
};

TEST_F(MonitorPickerTest, TheLastOnDisplayCannotBeSwitchedOffUntilAnotherIsEdited) {
    connect({studio, portrait}, {studio.id});
    QCheckBox& toggle = *picker().enabledToggle();
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_FALSE(toggle.isEnabled());
    EXPECT_TRUE(toggle.toolTip().endsWith(QString::fromUtf8("\n他のモニターをONにするとOFFにできます")));
    EXPECT_EQ(status(), "最後の1台のためOFFにできません");
    EXPECT_TRUE(chip(studio).selected());

    // The chips stay: a drag resting on one keeps its target.
    MonitorChip* const before = &chip(portrait);
    chip(portrait).click();
    picker();
    EXPECT_EQ(settings.settingsMonitorID(), portrait.id);
    EXPECT_EQ(&chip(portrait), before);
    EXPECT_TRUE(chip(portrait).selected());
    EXPECT_FALSE(chip(studio).selected());
    EXPECT_TRUE(toggle.isEnabled());
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_FALSE(toggle.toolTip().contains('\n'));
    EXPECT_EQ(status(), "");

    toggle.click();
    picker();
    EXPECT_TRUE(settings.enabledMonitors().contains(portrait.id));
    EXPECT_TRUE(toggle.isChecked());

    // The display being edited: its chip does nothing.
    const std::size_t lines = logs.messages().size();
    chip(portrait).click();
    picker();
    EXPECT_EQ(logs.messages().size(), lines);
}

TEST_F(MonitorPickerTest, AStandInMainDisplayCarriesTheBadge) {
    connect({studio, portrait}, {});
    ui.setTemporaryMainID(studio.id);
    const auto badged = [&](const MonitorInfo& monitor) {
        return !chip(monitor).findChild<QWidget*>("temporaryMainBadge")->isHidden();
    };
    EXPECT_TRUE(badged(studio));
    EXPECT_FALSE(badged(portrait));
    EXPECT_EQ(status(), "ONのモニターが接続されていないため、このモニターを一時的に使用しています");
    ui.setTemporaryMainID(std::nullopt);
    EXPECT_FALSE(badged(studio));
}

TEST_F(MonitorPickerTest, TheKeyboardTargetPickerListsActiveDisplaysAndFallsBack) {
    connect({studio, portrait, spare}, {studio.id, portrait.id});
    settings.chooseKeyboardTarget(portrait.id);
    EXPECT_EQ(keyboardEntries(), (std::vector<std::string>{"Studio（左右）", "Portrait（左右）"}));
    EXPECT_EQ(keyboardSelection(), "Portrait（左右）");

    // Portrait switched off: the main display shows as the target.
    settings.setEnabled(false, portrait);
    EXPECT_EQ(keyboardEntries(), (std::vector<std::string>{"Studio（左右）"}));
    EXPECT_EQ(keyboardSelection(), "Studio（左右）");

    // Choosing the entry already shown still reports the choice.
    keyboardTargetChosen = 0;
    Q_EMIT picker().keyboardTargetPicker()->activated(0);
    EXPECT_EQ(settings.keyboardTargetID(), studio.id);
    EXPECT_EQ(keyboardTargetChosen, 1);
    Q_EMIT picker().keyboardTargetPicker()->activated(0);
    EXPECT_EQ(keyboardTargetChosen, 2);

    // With the main display OFF as well, the fallback is no entry: nothing is selected.
    settings.setEnabled(true, spare);
    settings.setEnabled(false, studio);
    EXPECT_EQ(keyboardEntries(), (std::vector<std::string>{"Spare（左右）"}));
    EXPECT_EQ(keyboardSelection(), "none");
}

TEST_F(MonitorPickerTest, WithoutADisplayOnlyThePickerWithoutEntriesAndThePaletteCheckbox) {
    connect({}, {});
    EXPECT_TRUE(picker().chips().empty());
    EXPECT_TRUE(picker().enabledToggle()->isHidden());
    EXPECT_EQ(keyboardEntries(), std::vector<std::string>{});
    EXPECT_EQ(status(), "");
    picker().paletteToggle()->click();
    EXPECT_EQ(settings.paletteMode(), PaletteMode::shown);
}

TEST_F(MonitorPickerTest, TheStripKeepsTheChipsHeightWhenTheDisplaysChange) {
    connect({studio, portrait}, {studio.id, portrait.id});
    const int height = picker().strip()->height();
    EXPECT_GT(height, MonitorChip::shapeBox + 20);
    connect({studio, portrait, spare}, {studio.id, portrait.id});
    ASSERT_EQ(picker().chips().size(), 3u);
    EXPECT_EQ(picker().strip()->height(), height);
}

TEST_F(MonitorPickerTest, TheControlsShareOneRowOnlyWhenItFits) {
    connect({studio, portrait}, {studio.id, portrait.id});
    picker(2000);
    EXPECT_TRUE(picker().controlsInOneRow());
    picker().resize(300, 300);
    EXPECT_FALSE(picker().controlsInOneRow());
    EXPECT_GT(picker().keyboardTargetPicker()->mapTo(&picker(), QPoint()).y(),
              picker().paletteToggle()->mapTo(&picker(), QPoint()).y());
}

// Six chips in a 400 wide picker: the strip overflows.
class MonitorStripWheelTest : public MonitorPickerTest {
protected:
    void connectMany(int count) {
        std::vector<MonitorInfo> monitors;
        for (int i = 0; i < count; ++i) monitors.push_back(display("D" + std::to_string(i), {1920, 1080}, i == 0));
        connect(monitors, {monitors.front().id});
    }

    QScrollBar& bar() { return *picker(400).strip()->horizontalScrollBar(); }
};

TEST_F(MonitorStripWheelTest, APlainLineWheelMovesTheStripSideways) {
    connectMany(6);
    ASSERT_GT(bar().maximum(), 200);
    WheelToHorizontalScroll* wheel = picker().strip()->findChild<WheelToHorizontalScroll*>();
    ASSERT_NE(wheel, nullptr);
    const QPointF over(50, 20);
    struct Case {
        const char* name;
        int startAt;  // -1: the end of the range
        QPointF position;
        QPoint pixelDelta;
        QPoint angleDelta;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        Qt::ScrollPhase phase;
        bool inverted;
        bool handled;
        int endAt;  // -1: the end of the range
    };
    const QPoint down(0, -120);
    // clang-format off
    const std::vector<Case> cases{
        {"one line down",             0,  over, {},      down,         Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  false, true,  24},
        {"two lines down",            24, over, {},      {0, -240},    Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  false, true,  72},
        {"up, stopped at the start",  10, over, {},      {0, 120},     Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  false, true,  0},
        {"down, stopped at the end",  -1, over, {},      down,         Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  false, true,  -1},
        {"inverted device",           0,  over, {},      {0, 120},     Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  true,  true,  24},
        {"shift held",                0,  over, {},      down,         Qt::NoButton,   Qt::ShiftModifier,   Qt::NoScrollPhase,  false, false, 0},
        {"control held",              0,  over, {},      down,         Qt::NoButton,   Qt::ControlModifier, Qt::NoScrollPhase,  false, false, 0},
        {"a button pressed",          0,  over, {},      down,         Qt::LeftButton, Qt::NoModifier,      Qt::NoScrollPhase,  false, false, 0},
        {"trackpad pixels",           0,  over, {0, -8}, down,         Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  false, false, 0},
        {"trackpad phase",            0,  over, {},      down,         Qt::NoButton,   Qt::NoModifier,      Qt::ScrollUpdate,   false, false, 0},
        {"mostly horizontal",         0,  over, {},      {-120, -60},  Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  false, false, 0},
        {"outside the strip",         0,  {50, 900}, {}, down,         Qt::NoButton,   Qt::NoModifier,      Qt::NoScrollPhase,  false, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar().setValue(c.startAt < 0 ? bar().maximum() : c.startAt);
        const QWheelEvent event(c.position, c.position, c.pixelDelta, c.angleDelta, c.buttons, c.modifiers, c.phase,
                                c.inverted);
        EXPECT_EQ(wheel->handle(event), c.handled);
        EXPECT_EQ(bar().value(), c.endAt < 0 ? bar().maximum() : c.endAt);
    }

    // The strip's viewport takes the wheel on its way up from a chip, and keeps it.
    bar().setValue(0);
    QWidget& viewport = *picker().strip()->viewport();
    QWheelEvent arriving(over, viewport.mapToGlobal(over), {}, down, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                         false);
    QApplication::sendEvent(&viewport, &arriving);
    EXPECT_TRUE(arriving.isAccepted());
    EXPECT_EQ(bar().value(), 24);
}

TEST_F(MonitorStripWheelTest, WhenEveryChipFitsTheWheelIsStillSwallowed) {
    connectMany(2);
    EXPECT_EQ(bar().maximum(), 0);
    const QPointF over(50, 20);
    const QWheelEvent event(over, over, {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_TRUE(picker().strip()->findChild<WheelToHorizontalScroll*>()->handle(event));
    EXPECT_EQ(bar().value(), 0);
}

// Straight to the chip: through the application, a drag event makes the chip the drag's
// target, which would outlive the chip in the tests that follow.
void deliver(QWidget& chip, QEvent& event) { static_cast<QObject&>(chip).event(&event); }

// Each script step: "enter <name>", "leave", "drop", "wait <seconds>" or "expect <edited
// name>".
class MonitorSpringLoadTest : public MonitorPickerTest {
protected:
    void run(const std::vector<std::string>& script) {
        const std::map<std::string, MonitorInfo> byName{{"studio", studio}, {"portrait", portrait}, {"spare", spare}};
        std::unique_ptr<QMimeData> data(SlotCard::payload(QString::fromStdString(Uuid::generate().text())));
        std::string entered;
        for (const std::string& step : script) {
            SCOPED_TRACE(step);
            std::istringstream words(step);
            std::string verb, argument;
            words >> verb >> argument;
            if (verb == "enter") {
                entered = argument;
                MonitorChip& target = chip(byName.at(argument));
                QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                deliver(target, enter);
                accepted.push_back(enter.isAccepted());
            } else if (verb == "leave") {
                QDragLeaveEvent leave;
                deliver(chip(byName.at(entered)), leave);
            } else if (verb == "drop") {
                QDropEvent drop(QPointF(20, 20), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                deliver(chip(byName.at(entered)), drop);
                EXPECT_FALSE(drop.isAccepted());
            } else if (verb == "wait") {
                clock.advance(seconds(std::stod(argument)));
            } else {
                EXPECT_EQ(settings.effectiveMonitor(ui.monitors())->id, byName.at(argument).id);
            }
            picker();
        }
    }

    std::vector<bool> accepted;
};

TEST_F(MonitorSpringLoadTest, ADragRestingHalfASecondOnAnActiveDisplaysChipMakesItTheEditedOne) {
    struct Case {
        const char* name;
        std::vector<std::string> script;
    };
    const std::vector<Case> cases{
        {"rest", {"enter portrait", "wait 0.49", "expect studio", "wait 0.01", "expect portrait"}},
        {"leave before the rest", {"enter portrait", "wait 0.3", "leave", "wait 1", "expect studio"}},
        {"let go before the rest", {"enter portrait", "wait 0.3", "drop", "wait 1", "expect studio"}},
        {"leave and come back: the first check switches",
         {"enter portrait", "wait 0.2", "leave", "wait 0.1", "enter portrait", "wait 0.19", "expect studio",
          "wait 0.01", "expect portrait"}},
        {"another chip entered meanwhile",
         {"enter portrait", "wait 0.2", "leave", "enter studio", "wait 0.3", "expect studio", "wait 1",
          "expect studio"}},
        {"an OFF display refuses", {"enter spare", "wait 1", "expect studio"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect({studio, portrait, spare}, {studio.id, portrait.id});
        settings.setSettingsMonitorID(std::nullopt);
        hovering.reset();
        run(c.script);
        clock.advance(seconds(1));
    }
}

TEST_F(MonitorSpringLoadTest, OnlyTextOverAnActiveDisplayIsTaken) {
    connect({studio, portrait, spare}, {studio.id, portrait.id});
    run({"enter spare", "leave", "enter portrait"});
    EXPECT_EQ(accepted, (std::vector<bool>{false, true}));
    QMimeData noText;
    noText.setData("application/octet-stream", "x");
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &noText, Qt::LeftButton, Qt::NoModifier);
    deliver(chip(studio), enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(hovering, portrait.id);
}

}  // namespace
}  // namespace pivora
