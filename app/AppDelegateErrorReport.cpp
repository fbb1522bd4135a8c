// Error report hooks: opening the report from the could-not-repair window and emptying its
// fields on the main screen are to be connected to the support library's report window.
// Each chosen damaged file gets a ticked row in the report's file list.
#include "Qavo_Video_Repair_AppDelegate.h"

#if __has_include("FileClass.h") && __has_include("CheckBtn.h")
#include "CheckBtn.h"  // FileClass.h needs the complete check box type
#include "FileClass.h"
#define VR_HAVE_FILE_ROWS 1
#endif

void Qavo_Video_Repair_AppDelegate::openErrorReportWindow(QObject*) {}
void Qavo_Video_Repair_AppDelegate::resetErrorReportFields() {}

void Qavo_Video_Repair_AppDelegate::appendFileRowForPath(const QString& path) {
#ifdef VR_HAVE_FILE_ROWS
    std::shared_ptr<FileClass> row = FileClass::initWithFilePath(path.toStdString());
    row->setSelected(true);
    fileClassArray.push_back(std::move(row));
#else
    (void)path;
#endif
}
