// The could-not-repair window's report button opens the error report with the
// chosen damaged file as its first, ticked row.
#include "CheckBtn.h"
#include "ErrorReport.h"
#include "FakePlatform.h"
#include "FileClass.h"
#include "Qavo_Video_Repair_AppDelegate.h"
#include "QtTestEnvironment.h"

#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(ErrorReportWiring, ReportButtonOpensTheReportWithTheDamagedFile) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    vr::FakePlatform fake;
    fake.bundle.path = tmp.path() + "/install/app/bundle/Qavo Video Repair.app";
    vr::Platform platform = fake.platform();
    Qavo_Video_Repair_AppDelegate delegate(platform);

    const QString damaged = tmp.path() + "/broken clip.mp4";
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    fake.panels.openResults.push_back({true, {damaged}});
    delegate.openFinderWindow(nullptr);

    EXPECT_EQ(delegate.errorReport(), nullptr);
    delegate.couldntRepairUi.shareBtn->click();
    ASSERT_NE(delegate.errorReport(), nullptr);
    ErrorReport* report = delegate.errorReport();
    EXPECT_TRUE(report->errorReportWindow()->isVisible());
    ASSERT_EQ(report->numberOfRowsInTableView(), 1);
    EXPECT_EQ(report->getselectFile(), 1);

    // Opening again reuses the same report.
    report->closeErrorReportWindow();
    delegate.couldntRepairUi.shareBtn->click();
    EXPECT_EQ(delegate.errorReport(), report);
}
