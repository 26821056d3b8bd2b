#pragma once

#include "attachments/AttachmentRowsWindow.h"
#include "core/runtime/Clock.h"
#include "tests/attachments/AttachmentsFixture.h"

#include <QColor>
#include <QImage>

#include <memory>

// A window of attachment rows against the reference server, with files of a folder of its
// own: the clock stands still, and the window's rows are added and saved as a user does.
template <class Window> class AttachmentRowsFixture : public AttachmentsFixture
{
protected:
    void SetUp() override
    {
        AttachmentsFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        Clock::setFixed(QDateTime(QDate(2023, 8, 21), QTime(9, 30, 5)));
    }
    void TearDown() override
    {
        window.reset();
        AttachmentRowsWindow::setFileChooser({});
        Clock::clearFixed();
        AttachmentsFixture::TearDown();
    }

    // A small picture in the folder: BMP by a ".bmp" name, else PNG.
    QString picture(const QString &name, QColor colour = Qt::red)
    {
        QImage image(48, 32, QImage::Format_RGB888);
        image.fill(colour);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, name.endsWith(QLatin1String(".bmp")) ? "BMP" : "PNG"));
        return path;
    }
    // 选择图文 with these files chosen.
    void add(const QStringList &paths)
    {
        AttachmentRowsWindow::setFileChooser([paths](QWidget *) { return paths; });
        QTest::mouseClick(window->SpBtAdd, Qt::LeftButton);
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    }
    void save()
    {
        QTest::mouseClick(window->BitBtn4, Qt::LeftButton);
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
    }
    // The upstatus of every row.
    QList<int> states() const
    {
        QList<int> out;
        for (int r = 0; r < window->FDM_Master1.rowCount(); ++r)
            out << window->rowInt(r, QStringLiteral("upstatus"));
        return out;
    }
    static QString member(const JsonValue &body, const char *key)
    {
        const JsonValue *v = body.find(QLatin1String(key));
        return v ? v->text() : QStringLiteral("<missing>");
    }

    QTemporaryDir files;
    std::unique_ptr<Window> window;
};
