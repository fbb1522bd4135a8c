// Error report hooks. To be connected to the error-report window and file rows of the support
// library: opening the report from the could-not-repair window, emptying its fields on the main
// screen, and adding a ticked file row for each chosen damaged file.
#include "Qavo_Video_Repair_AppDelegate.h"

void Qavo_Video_Repair_AppDelegate::openErrorReportWindow(QObject*) {}
void Qavo_Video_Repair_AppDelegate::resetErrorReportFields() {}
void Qavo_Video_Repair_AppDelegate::appendFileRowForPath(const QString&) {}
