#pragma once

#include "core/WorkerRegistry.h"
#include "import/TFrm_Clt_InputData1.h"
#include "platform/json/JsonReader.h"
#include "platform/xls/XlsWriter.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/MessageRecorder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The reference server with its demo data, a fresh program folder, the import window's
// file dialog answered by the test and the desktop's opening of files recorded.
class ImportFixture : public EndpointFixture
{
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        ASSERT_TRUE(appDir.isValid());
        session().AppDir = appDir.path();
        session().RightName = QStringLiteral("系统管理员权限");
        TFrm_Clt_InputData1::setFileChooser([this](QWidget *) { return chosenFile; });
        TFrm_Clt_InputData1::setFileOpener([this](const QString &path) {
            opened << path;
            return true;
        });
        server.journal().clear();
    }
    void TearDown() override
    {
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
        window.reset();
        TFrm_Clt_InputData1::setFileChooser({});
        TFrm_Clt_InputData1::setFileOpener({});
        session().RightName.clear();
        EndpointFixture::TearDown();
    }

    QString path(const QString &name) const { return appDir.path() + u'/' + name; }

    // A workbook of one sheet: the first row the column names, then the rows.
    QString writeSheet(const QString &name, const QStringList &header, const QList<QStringList> &rows,
                       const QString &sheetName = QStringLiteral("Sheet1"))
    {
        XlsWriter writer; // its first sheet is "Sheet1"; another name is a second sheet
        if (sheetName != QLatin1String("Sheet1"))
            writer.addSheet(sheetName);
        for (int c = 0; c < header.size(); ++c)
            writer.writeText(0, c, header.at(c));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                writer.writeText(r + 1, c, rows.at(r).at(c));
        QString error;
        const QString file = path(name);
        EXPECT_TRUE(writer.save(file, &error)) << error.toStdString();
        return file;
    }

    // The window opened as the main window opens it, shown.
    TFrm_Clt_InputData1 &open(int inputFlag)
    {
        window = std::make_unique<TFrm_Clt_InputData1>();
        window->InputFlag = inputFlag;
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }

    // Chooses the file through "选择文件" and waits for its reading.
    void choose(const QString &file)
    {
        chosenFile = file;
        QTest::mouseClick(window->Btn_File, Qt::LeftButton);
        waitReading();
    }
    // "下一步(&N)", and the reading of the sheet it starts on the first page.
    void next()
    {
        QTest::mouseClick(window->Btn_Next, Qt::LeftButton);
        waitReading();
    }
    void waitReading()
    {
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(120000));
        QCoreApplication::processEvents();
    }
    void prior() { QTest::mouseClick(window->Btn_Prior, Qt::LeftButton); }
    int page() const { return window->PageControl1->currentIndex(); }

    // The mapping as the editor shows it: key → column name.
    QStringList mapping() const
    {
        QStringList out;
        for (int r = 0; r < window->ValueListEditor1->rowCount(); ++r)
            out << window->ValueListEditor1->item(r, 0)->text() + u'=' +
                       window->ValueListEditor1->item(r, 1)->text();
        return out;
    }
    QString mapped(const QString &key) const
    {
        for (int r = 0; r < window->ValueListEditor1->rowCount(); ++r)
            if (window->ValueListEditor1->item(r, 0)->text() == key)
                return window->ValueListEditor1->item(r, 1)->text();
        return QStringLiteral("<no key>");
    }

    // Picks a sheet column for a key in the mapping editor, as the drop-down does.
    void pick(const QString &key, const QString &column)
    {
        for (int r = 0; r < window->ValueListEditor1->rowCount(); ++r) {
            if (window->ValueListEditor1->item(r, 0)->text() != key)
                continue;
            window->ValueListEditor1->setCurrentCell(r, 1);
            window->ValueListEditor1->setFocus();
            QTest::keyClick(window->ValueListEditor1, Qt::Key_F2);
            auto *box = window->ValueListEditor1->findChild<QComboBox *>(QStringLiteral("MappingValueBox"));
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(window->ValueListEditor1->findChildren<QComboBox *>().size(),
                      1); // the last pick's is gone
            const int i = box->findText(column);
            ASSERT_GE(i, 0) << column.toStdString();
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
        FAIL() << "no key " << key.toStdString();
    }

    // Runs the import from page 2 and waits for its worker.
    void runImport()
    {
        next();
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(120000));
        QCoreApplication::processEvents();
    }

    QList<JsonValue> requests(const char *endpoint)
    {
        QList<JsonValue> out;
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QLatin1String(endpoint)))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                out.append(*v);
        return out;
    }
    static QStringList memberNames(const JsonValue &v)
    {
        QStringList out;
        for (const auto &m : v.members())
            out << m.key;
        return out;
    }

    QTemporaryDir appDir;
    MessageRecorder messages;
    QString chosenFile;
    QStringList opened;
    std::unique_ptr<TFrm_Clt_InputData1> window;
};
