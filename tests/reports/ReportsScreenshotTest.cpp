#include "tests/reports/ReportsFixture.h"

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "shell/LoadAccountSettings.h"
#include "tests/support/ScreenshotFolder.h"

#include <QCheckBox>

// The four statistics windows open with the demo month and draw at 1500×900 and 1024×768.
// With DELIVERY_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) their pictures are kept
// there.
namespace {

class ReportsScreenshot : public ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        // As at a login: the account set's settings give the amounts their decimals.
        HttpClient client;
        MemTable settings;
        ASSERT_TRUE(LoadAccountSettings(client, settings));
    }
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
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
            shots.take(&r, QStringLiteral("%1-%2").arg(QLatin1String(w.name)).arg(size.width()));
            window.reset();
        }
    }
}

} // namespace
