#include "Bundle.h"
#include "Platform.h"
#include "Qavo_Video_Repair_AppDelegate.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#ifdef VR_HAVE_SUPPORT
#include <curl/curl.h>
#endif

int main(int argc, char** argv) {
#ifdef VR_HAVE_SUPPORT
    curl_global_init(CURL_GLOBAL_DEFAULT);  // before any thread starts
#endif
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Qavo"));
    QCoreApplication::setApplicationName(QStringLiteral("Qavo Video Repair"));
    // The splash closes before the main window shows; the main window's close quits.
    QApplication::setQuitOnLastWindowClosed(false);

    vr::Platform& platform = vr::qtPlatform();
    if (auto* bundle = dynamic_cast<vr::AppBundle*>(&platform.bundle); bundle && !bundle->install())
        std::fprintf(stderr, "videorepair: cannot prepare the folder %s\n", qPrintable(bundle->workingFolder()));

    Qavo_Video_Repair_AppDelegate delegate(platform);
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
