#pragma once

#include "core/runtime/WorkerRegistry.h"
#include "core/session/AccountSettings.h"
#include "import/TFrm_Clt_InputData1.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonReader.h"
#include "platform/xls/XlsWriter.h"
#include "shell/LoadAccountSettings.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/MessageRecorder.h"

#include <QComboBox>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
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

    // The account set's "amtminus" as an installation sets it: in the server's settings,
    // which the client reads as at its login. The fixture's other settings stay its own.
    void allowNegativeAmounts(bool allowed)
    {
        QSqlQuery q(db->database());
        ASSERT_TRUE(
            q.exec(QStringLiteral("update xt_accountset set cfgvalues = '%1' where cfgkey = 'amtminus'")
                       .arg(int(allowed))));
        const AccountSettings own = accountSettings();
        MemTable read;
        ASSERT_TRUE(LoadAccountSettings(client, read));
        const bool readFlag = accountSettings().amtminus;
        accountSettings() = own;
        accountSettings().amtminus = readFlag;
        ASSERT_EQ(readFlag, allowed);
    }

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

    // A workbook as a spreadsheet program writes it (openpyxl for .xlsx, xlwt for .xls): a
    // double is a number cell, a QDate a date cell, an invalid QVariant no cell, anything else
    // a text cell.
    QString writeTypedSheet(const QString &name, const QStringList &header, const QList<QVariantList> &rows)
    {
        static const char *const script = R"PY(
import datetime, json, sys
spec = json.load(open(sys.argv[1], encoding="utf-8"))
out = sys.argv[2]
def value(c):
    if c["t"] == "e":
        return None
    if c["t"] == "n":
        return float(c["v"])
    if c["t"] == "d":
        return datetime.datetime.strptime(c["v"], "%Y-%m-%d")
    return c["v"]
if out.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws.append(spec["header"])
    for r, row in enumerate(spec["rows"], start=2):
        for c, cell in enumerate(row, start=1):
            x = ws.cell(row=r, column=c, value=value(cell))
            if cell["t"] == "d":
                x.number_format = "yyyy-mm-dd"
    wb.save(out)
else:
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    day = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for c, h in enumerate(spec["header"]):
        ws.write(0, c, h)
    for r, row in enumerate(spec["rows"], start=1):
        for c, cell in enumerate(row):
            if cell["t"] == "e":
                continue
            if cell["t"] == "d":
                ws.write(r, c, value(cell), day)
            else:
                ws.write(r, c, value(cell))
    wb.save(out)
)PY";
        QJsonArray jsonRows;
        for (const QVariantList &row : rows) {
            QJsonArray cells;
            for (const QVariant &v : row) {
                if (!v.isValid())
                    cells.append(QJsonObject{{"t", "e"}});
                else if (v.typeId() == QMetaType::Double)
                    cells.append(QJsonObject{{"t", "n"}, {"v", v.toDouble()}});
                else if (v.typeId() == QMetaType::QDate)
                    cells.append(QJsonObject{{"t", "d"}, {"v", v.toDate().toString(Qt::ISODate)}});
                else
                    cells.append(QJsonObject{{"t", "s"}, {"v", v.toString()}});
            }
            jsonRows.append(cells);
        }
        const QString specFile = path(name + QStringLiteral(".json"));
        const QString scriptFile = path(QStringLiteral("write_sheet.py"));
        QFile spec(specFile);
        EXPECT_TRUE(spec.open(QIODevice::WriteOnly));
        spec.write(
            QJsonDocument(QJsonObject{{"header", QJsonArray::fromStringList(header)}, {"rows", jsonRows}})
                .toJson());
        spec.close();
        QFile code(scriptFile);
        EXPECT_TRUE(code.open(QIODevice::WriteOnly));
        code.write(script);
        code.close();
        const QString file = path(name);
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {scriptFile, specFile, file});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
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
