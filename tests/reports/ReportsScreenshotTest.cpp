#include "tests/reports/ReportsFixture.h"

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "shell/LoadAccountSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QPixmap>

// Not a check: with DELIVERY_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) the four
// statistics windows are shown with the demo month and saved there as pictures.
namespace {

class ReportsScreenshot : public ReportsFixture
{
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("DELIVERY_SCREENSHOT_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "set DELIVERY_SCREENSHOT_DIR to take the pictures";
        ReportsFixture::SetUp();
        // As at a login: the account set's settings give the amounts their decimals.
        HttpClient client;
        MemTable settings;
        ASSERT_TRUE(LoadAccountSettings(client, settings));
        QDir().mkpath(folder);
    }
    void shoot(QWidget *w, const QString &name)
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        w->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }
    QString folder;
};

TEST_F(ReportsScreenshot, TheFourWindows)
{
    const struct
    {
        const char *className;
        const char *name;
        bool tickBox;
    } windows[] = {{"TFrm_RE_SS_SaleDetail1", "sale-detail", false},
                   {"TFrm_RE_SS_SaleTotal1", "sale-total", true},
                   {"TFrm_RE_SS_ChargeDetail1", "charge-detail", false},
                   {"TFrm_RE_SS_ChargeTotal1", "charge-total", true}};
    for (const auto &w : windows) {
        for (const QSize size : {QSize(1500, 900), QSize(1024, 768)}) {
            ReportWindow &r = open(w.className);
            r.resize(size);
            if (w.tickBox) {
                r.setRadioIndex(2);
                click(r.CheckBox23);
            }
            shoot(&r, QStringLiteral("%1-%2").arg(QLatin1String(w.name)).arg(size.width()));
            window.reset();
        }
    }
}

} // namespace
