// The tray icon and its menu.
#include "app/status_item.h"

#include <QAction>
#include <QCursor>
#include <QMessageBox>
#include <QString>

#include "app/login_item.h"
#include "app_info.h"
#include "log/log.h"

namespace pivora {

StatusItem::StatusItem(const QIcon& icon, LoginItem& loginItem, Log& log, Actions actions, TrayAvailable trayAvailable)
    : loginItem_(loginItem),
      log_(log),
      actions_(std::move(actions)),
      trayAvailable_(std::move(trayAvailable)),
      tray_(icon) {
    tray_.setToolTip(QString::fromUtf8(AppInfo::displayName));
    tray_.setContextMenu(&menu_);
    QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] { rebuild(); });
    // Trays open the context menu on the secondary button; the primary one opens it too.
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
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
    const auto addInfo = [this](const char* text) { menu_.addAction(QString::fromUtf8(text))->setEnabled(false); };
    if (!actions_.trusted()) {
        addInfo("\u26A0\uFE0E アクセシビリティの許可が必要です");
        addInfo("ウインドウの切り替えと登録に使います");
        // The guide to the permission is offered here once it exists.
        menu_.addSeparator();
    }
    QAction* settings = menu_.addAction(QString::fromUtf8("設定…"));
    QObject::connect(settings, &QAction::triggered, &menu_, [this] {
        if (actions_.openSettings) actions_.openSettings();
    });
    // While candidates are stored; the status menu's own item takes its place later.
    const std::size_t count = actions_.restoreCandidateCount ? actions_.restoreCandidateCount() : 0;
    if (count >= 1) {
        QAction* restore = menu_.addAction(QString::fromUtf8("前回の登録を復元…（%1件）").arg(count));
        QObject::connect(restore, &QAction::triggered, &menu_, [this] { actions_.openRestoreCandidates(); });
    }

    loginItem_.refresh();
    QAction* login = menu_.addAction(QString::fromUtf8("ログイン時に自動起動"));
    login->setCheckable(true);
    login->setChecked(loginItem_.state() == LoginItem::State::on);
    QObject::connect(login, &QAction::triggered, &menu_, [this] { toggleLoginItem(); });

    // The display palette's switch goes here once the palette exists.
    QAction* realign = menu_.addAction(QString::fromUtf8("登録ウインドウを再配置"));
    realign->setEnabled(actions_.anyRegistered());
    QObject::connect(realign, &QAction::triggered, &menu_, [this] { actions_.realignAll(); });

    // The diagnostics submenu (with the Alt key held) goes here.
    menu_.addSeparator();
    QAction* quit = menu_.addAction(QString::fromUtf8("オストレルを終了"));
    QObject::connect(quit, &QAction::triggered, &menu_, [this] { actions_.quit(); });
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
