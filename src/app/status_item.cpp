// The tray icon and its menu.
#include "app/status_item.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include "app/login_item.h"
#include "app_info.h"
#include "log/log.h"

namespace pivora {

bool StatusItem::queryDiagnosticsKeyHeld() {
    return (QGuiApplication::queryKeyboardModifiers() & (Qt::AltModifier | Qt::ShiftModifier)) != Qt::NoModifier;
}

StatusItem::StatusItem(const QIcon& icon, LoginItem& loginItem, Log& log, Rows rows, TrayAvailable trayAvailable,
                       DiagnosticsKeyHeld diagnosticsKeyHeld)
    : loginItem_(loginItem),
      log_(log),
      rows_(std::move(rows)),
      trayAvailable_(std::move(trayAvailable)),
      diagnosticsKeyHeld_(std::move(diagnosticsKeyHeld)),
      tray_(icon) {
    tray_.setToolTip(QString::fromUtf8(AppInfo::displayName));
    tray_.setContextMenu(&menu_);
    QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] { rebuild(); });
    // Trays open the context menu on the secondary button; the primary one opens it too, also
    // when a click soon after the menu closed reaches us as the second of a double click.
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) menu_.popup(QCursor::pos());
    });

    trayCheck_.setInterval(trayCheckMs);
    QObject::connect(&trayCheck_, &QTimer::timeout, &trayCheck_, [this] { showWhenTrayAvailable(); });
    if (!trayAvailable_()) {
        log_.write("STATUS ITEM: no system tray yet — the icon appears once one runs; the shortcuts work meanwhile");
        trayCheck_.start();
        return;
    }
    showWhenTrayAvailable();
}

void StatusItem::showWhenTrayAvailable() {
    if (!trayAvailable_()) return;
    trayCheck_.stop();
    tray_.show();
    log_.write("STATUS ITEM: shown in the system tray");
}

void StatusItem::rebuild() {
    menu_.clear();
    submenus_.clear();
    fill(menu_, rows_(diagnosticsKeyHeld_()));
}

void StatusItem::fill(QMenu& menu, const std::vector<MenuRow>& rows) {
    for (const MenuRow& row : rows) {
        if (row.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        // Rows show their texts as they are: window titles and log lines hold '&', which
        // Qt would take as the mark of a mnemonic.
        const QString title = QString::fromStdString(row.title).replace(QChar('&'), QStringLiteral("&&"));
        QAction* action = nullptr;
        if (row.submenu) {
            QMenu& nested = *submenus_.emplace_back(std::make_unique<QMenu>(title));
            fill(nested, row.children);
            action = menu.addMenu(&nested);
        } else {
            action = menu.addAction(title);
        }
        action->setEnabled(row.enabled);
        if (row.check != MenuRow::Check::none) {
            action->setCheckable(true);
            action->setChecked(row.check == MenuRow::Check::on);
        }
        if (row.action) QObject::connect(action, &QAction::triggered, &menu, row.action);
    }
}

void StatusItem::toggleLoginItem() {
    loginItem_.refresh();
    loginItem_.setEnabled(loginItem_.state() == LoginItem::State::off);
    const auto& error = loginItem_.lastError();
    if (!error) return;
    QMessageBox alert(QMessageBox::Warning, QString::fromUtf8(AppInfo::displayName),
                      QString::fromUtf8("ログイン時の自動起動を変更できませんでした"), QMessageBox::Ok);
    alert.setInformativeText(QString::fromStdString(*error));
    alert.exec();
}

}  // namespace pivora
