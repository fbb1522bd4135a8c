// The error report, opened from the could-not-repair window; its e-mail and
// description are emptied with the main screen. Each chosen damaged file gets a
// ticked row in the report's file list.
#include "Qavo_Video_Repair_AppDelegate.h"

#if __has_include("FileClass.h") && __has_include("CheckBtn.h")
#include "CheckBtn.h"  // FileClass.h needs the complete check box type
#include "FileClass.h"
#define VR_HAVE_FILE_ROWS 1
#endif
#if __has_include("ErrorReport.h")
#include "ErrorReport.h"
#include "Settings.h"

#include <QLabel>
#define VR_HAVE_ERROR_REPORT 1
#endif

void Qavo_Video_Repair_AppDelegate::openErrorReportWindow(QObject*) {
#ifdef VR_HAVE_ERROR_REPORT
    if (!errorReport_) {
        ErrorReportHooks hooks;
        hooks.endCouldntRepairSheet = [this] { endModalWindow(couldntRepair); };
        hooks.couldntRepairOk = [this] { couldntRepairOk(nullptr); };
        errorReport_ = std::make_shared<ErrorReport>(window(), fileClassArray, platform_, vr::Settings::shared(),
                                                     std::move(hooks));
        resetErrorReportFields();  // a report made after the start begins in the first state too
    }
    errorReport_->openErrorReportWindow();
#endif
}

void Qavo_Video_Repair_AppDelegate::resetErrorReportFields() {
#ifdef VR_HAVE_ERROR_REPORT
    if (!errorReport_) return;
    errorReport_->setupInitialUI();
    QWidget* upload = errorReport_->errorUploadWindow();
    if (auto* percentage = upload->findChild<QLabel*>(QStringLiteral("errorUploadingPercentage"))) percentage->clear();
    if (auto* name = upload->findChild<QLabel*>(QStringLiteral("uploadingFileName")))
        name->setText(QStringLiteral("Uploading : "));
#endif
}

void Qavo_Video_Repair_AppDelegate::appendFileRowForPath(const QString& path) {
#ifdef VR_HAVE_FILE_ROWS
    std::shared_ptr<FileClass> row = FileClass::initWithFilePath(path.toStdString());
    row->setSelected(true);
    fileClassArray.push_back(std::move(row));
#else
    (void)path;
#endif
}
