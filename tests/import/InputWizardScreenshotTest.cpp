#include "tests/import/ImportFixture.h"
#include "tests/support/ScreenshotFolder.h"

namespace {

// Each page of the wizard opens on a customer sheet and draws at its own size and at
// 1024×768. With DELIVERY_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) their
// pictures are kept in that folder.
class InputWizardScreenshot : public ImportFixture
{
protected:
    void save(const QString &name) { shots.take(window.get(), name); }
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
};

TEST_F(InputWizardScreenshot, SavesEachPage)
{
    for (const QSize size : {QSize(1000, 640), QSize(1024, 768)}) {
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        open(2);
        window->resize(size);
        choose(writeSheet(QStringLiteral("customers.xls"), {"客户编号", "*客户名称", "联系人", "地址"},
                          {{"C-1", "华东五金", "王五", "上海"}, {"C-2", "", "", ""}},
                          QStringLiteral("客户`清单")));
        window->Box_Sheet->setCurrentIndex(1);
        save(QStringLiteral("wizard-page1") + suffix);
        next();
        save(QStringLiteral("wizard-page2") + suffix);
        next();
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
        save(QStringLiteral("wizard-page3") + suffix);
    }
}

} // namespace
