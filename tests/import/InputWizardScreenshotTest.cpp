#include "tests/import/ImportFixture.h"

#include <QDir>
#include <QPixmap>

namespace {

// Not a check: with DELIVERY_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) it saves
// a picture of each page of the wizard, at its own size and at 1024×768, into that folder.
class InputWizardScreenshot : public ImportFixture
{
protected:
    void save(const QString &name)
    {
        QCoreApplication::processEvents();
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    QString folder;
};

TEST_F(InputWizardScreenshot, SavesEachPage)
{
    folder = qEnvironmentVariable("DELIVERY_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set DELIVERY_SCREENSHOT_DIR to save the pages";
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
