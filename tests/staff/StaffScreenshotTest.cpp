/*
 * Opens the staff windows one after another on the fixture's demo data and hands each to the
 * ScreenshotFolder. The path is the same for every window: build it, show it, settle so that
 * pending work is done, take the picture, close it. No test body states an expectation of its own,
 * so the look of the windows is left to a person.
 */
#include "core/protocol/RecordRequests.h"
#include "platform/grid/DataGrid.h"
#include "staff/RightsMatrix.h"
#include "staff/TFrm_AA_StaffEdit1.h"
#include "staff/TFrm_Clt_CallboardList.h"
#include "staff/TFrm_Clt_CallboardQuery1.h"
#include "staff/TFrm_Clt_DepartmentList.h"
#include "staff/TFrm_Clt_NoteList.h"
#include "staff/TFrm_Clt_StaffList.h"
#include "staff/TFrm_Clt_SysLog.h"
#include "tests/staff/StaffFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include <QRadioButton>
#include <QTabWidget>

// The staff windows open with demo data and draw at their size. With DELIVERY_SCREENSHOT_DIR
// set (under Xvfb, QT_QPA_PLATFORM=xcb) their pictures are kept there, to be looked at.
namespace {

class StaffScreenshot : public StaffFixture
{
protected:
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
};

TEST_F(StaffScreenshot, StaffEditorWithItsRightsMatrix)
{
    grant(2, {"0100302", "0100303", "0100304", "0102803"});
    MemTable rows;
    HttpClient c;
    SrvGetPackData(rows, c, 0, QStringLiteral("v_aa_stafflist a"), QStringLiteral("*"),
                   QStringLiteral("staffid asc"), 1, QStringLiteral("staffid=2"));
    DataGrid grid;
    grid.setTable(&rows);
    // The query asked for staffid=2 alone, so row 0 is that member, the same one who was granted
    // the codes above, and the editor gets this grid as its HostView.
    grid.setCurrentTableRow(0);
    TFrm_AA_StaffEdit1 form;
    form.EditFlag = 1;
    form.HostView = &grid;
    form.show();
    settle();
    shots.take(&form, QStringLiteral("staff-editor-basic"));
    form.cxPageControl1->setCurrentWidget(form.cxTabSheet2);
    shots.take(&form, QStringLiteral("staff-editor-rights"));
    form.reject();
    // The grid only points at rows, so the link is cut before the two locals are destroyed.
    grid.setTable(nullptr);
}

TEST_F(StaffScreenshot, OfficeLists)
{
    TFrm_Clt_DepartmentList departments;
    departments.show();
    settle();
    shots.take(&departments, QStringLiteral("department-list"));
    departments.reject();
    TFrm_Clt_CallboardList notices;
    notices.show();
    settle();
    shots.take(&notices, QStringLiteral("notice-list"));
    notices.reject();
    TFrm_Clt_NoteList notes;
    notes.show();
    settle();
    shots.take(&notes, QStringLiteral("note-list"));
    notes.reject();
    TFrm_Clt_CallboardQuery1 viewer;
    viewer.CallboardID = 1;
    viewer.show();
    settle();
    shots.take(&viewer, QStringLiteral("notice-viewer"));
    viewer.reject();
}

TEST_F(StaffScreenshot, SystemLog)
{
    // There is no where clause: every log row moves to the current local time, so all of them
    // count as today's when the window opens.
    execSql(QStringLiteral("update xt_log set opdate=datetime('now', 'localtime')"));
    TFrm_Clt_SysLog log;
    log.resize(1100, 650);
    log.show();
    settle();
    shots.take(&log, QStringLiteral("system-log"));
    log.close();
}

TEST_F(StaffScreenshot, StaffList)
{
    // Each size gets a new window. The width goes into the picture's name (staff-list-1100,
    // staff-list-1000), so two sizes of equal width would share one name.
    for (const QSize size : {QSize(1100, 650), QSize(1000, 700)}) {
        TFrm_Clt_StaffList list;
        list.resize(size);
        list.show();
        settle();
        list.RadioButton1->click();
        settle();
        shots.take(&list, QStringLiteral("staff-list-%1").arg(size.width()));
        list.close();
    }
}

} // namespace
