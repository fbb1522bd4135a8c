#include "QtPlatform.h"

#include "Platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

namespace vr {

// ---- alerts

void QtAlertPanel::showAlert(const AlertRequest& request, QWidget* parent, AlertDone done) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(request.title);
    box->setInformativeText(request.message);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QList<QAbstractButton*> buttons;
    const QStringList titles = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                             : i == 1 ? QMessageBox::RejectRole
                                                      : QMessageBox::ActionRole;
        QPushButton* button = box->addButton(titles[i], role);
        if (titles[i].isEmpty()) button->hide();
        buttons.append(button);
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, done](int) {
        if (done) done(static_cast<int>(buttons.indexOf(box->clickedButton())));
    });
    box->open();
}

// ---- file panels

QString QtFilePanels::caseInsensitiveFilter(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& ext : extensions) {
        QString pattern = QStringLiteral("*.");
        for (const QChar c : ext) {
            if (c.isLetter())
                pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                pattern += c;
        }
        patterns << pattern;
    }
    return patterns.join(QLatin1Char(' '));
}

void QtFilePanels::runOpenPanel(const OpenPanelOptions& options, QWidget* parent, OpenPanelDone done) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (options.canChooseDirectories && !options.canChooseFiles)
        dialog->setFileMode(QFileDialog::Directory);
    else
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!options.allowedFileTypes.isEmpty())
        dialog->setNameFilter(caseInsensitiveFilter(options.allowedFileTypes));
    if (!options.directory.isEmpty() && QFileInfo(options.directory).isDir())
        dialog->setDirectory(options.directory);
    if (!options.prompt.isEmpty()) dialog->setLabelText(QFileDialog::Accept, options.prompt);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const bool ok = result == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
        if (done) done(ok, ok ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}

void QtFilePanels::runSavePanel(const SavePanelOptions& options, QWidget* parent, SavePanelDone done) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.prompt.isEmpty()) dialog->setLabelText(QFileDialog::Accept, options.prompt);
    if (!options.directory.isEmpty() && QFileInfo(options.directory).isDir())
        dialog->setDirectory(options.directory);
    if (!options.nameFieldStringValue.isEmpty()) dialog->selectFile(options.nameFieldStringValue);
    QDir::Filters filters = dialog->filter();
    if (options.showsHiddenFiles) filters |= QDir::Hidden;
    dialog->setFilter(filters);
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const bool ok = result == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
        if (done) done(ok, ok ? dialog->selectedFiles().first() : QString());
    });
    dialog->open();
}

// ---- workspace

bool QtWorkspace::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

bool QtWorkspace::openFile(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }

bool QtWorkspace::revealInFileManager(const QString& path) {
    // The freedesktop file-manager interface selects the item; without it, open its folder.
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (!dbusSend.isEmpty() &&
        QProcess::startDetached(dbusSend, {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                                           QStringLiteral("--dest=org.freedesktop.FileManager1"),
                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                           QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                           QStringLiteral("array:string:") + QUrl::fromLocalFile(path).toString(),
                                           QStringLiteral("string:")}))
        return true;
    return openFile(QFileInfo(path).absolutePath());
}

QString QtWorkspace::fullPathForApplication(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    for (const QString& candidate : {name, name.toLower()}) {
        const QString found = QStandardPaths::findExecutable(candidate);
        if (!found.isEmpty()) return found;
    }
    return {};
}

QString QtWorkspace::executableForApplication(const QString& applicationPath) {
    const QFileInfo info(applicationPath);
    if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
    if (!info.isDir()) return {};
    QDir macos(info.absoluteFilePath() + QStringLiteral("/Contents/MacOS"));
    const QFileInfoList entries = macos.entryInfoList(QDir::Files | QDir::Executable | QDir::Hidden, QDir::Name);
    return entries.isEmpty() ? QString() : entries.first().absoluteFilePath();
}

bool QtWorkspace::openFileWithApplication(const QString& filePath, const QString& applicationPath) {
    return launchApplication(applicationPath, {filePath});
}

bool QtWorkspace::launchApplication(const QString& applicationPath, const QStringList& arguments) {
    // A desktop entry names the program and how it takes files; GLib's launcher reads it.
    if (applicationPath.endsWith(QLatin1String(".desktop")) && QFileInfo(applicationPath).isFile()) {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        return !gio.isEmpty() &&
               QProcess::startDetached(gio, QStringList{QStringLiteral("launch"), applicationPath} + arguments);
    }
    const QString program = executableForApplication(applicationPath);
    return !program.isEmpty() && QProcess::startDetached(program, arguments);
}

// ---- online state

bool QtOnlineState::hasUpNonLoopbackInterface() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (!entry.ip().isLoopback() && !entry.ip().isNull()) return true;
    }
    return false;
}

bool QtOnlineState::isOnline() {
    // The system's network information lives on the main thread; elsewhere the interfaces answer.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return hasUpNonLoopbackInterface();
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        const auto reach = QNetworkInformation::instance()->reachability();
        if (reach == QNetworkInformation::Reachability::Online) return true;
        if (reach == QNetworkInformation::Reachability::Disconnected) return false;
    }
    return hasUpNonLoopbackInterface();
}

// ---- the running program's services

Platform& qtPlatform() {
    static QtAlertPanel alerts;
    static QtFilePanels panels;
    static QtWorkspace workspace;
    static QtOnlineState online;
    static AppBundle bundle;
    static SteadyClock clock;
    static Platform platform{alerts, panels, workspace, online, bundle, clock};
    return platform;
}

}  // namespace vr
