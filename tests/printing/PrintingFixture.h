/*
 * Lets tests drive printing through the data module while recorders stand in for the printer, the
 * preview and the designer. SetUp fills a temporary folder with the style database and templates
 * before it builds the data module, then installs the print sink and the two hooks. A test adds
 * styles, prints, and reads the outcome from the sink, the counters and the server's request
 * journal. The hooks belong to one shared instance and capture the fixture, so TearDown has to
 * reset them before the fixture is gone.
 */
#pragma once

#include "core/session/AccountSettings.h"
#include "core/protocol/Endpoints.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/json/JsonReader.h"
#include "platform/report/ReportEngine.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintOutputHooks.h"
#include "shell/TClt_DM1.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/MessageRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// Pages that would have gone to the printer, and whether a print dialog was asked for.
class RecordingPrintSink : public ReportPrintSink
{
public:
    // Answers true and leaves the options as they came, so the caller goes on with its own
    // settings.
    bool setup(QWidget *, ReportPrintOptions &, int) override
    {
        ++dialogs;
        return true;
    }
    // Keeps the reports in call order and drops the options, so a test can check pages but not
    // print settings.
    bool print(const PreparedReport &report, const ReportPrintOptions &) override
    {
        printed.append(report);
        return true;
    }
    int dialogs = 0;
    QList<PreparedReport> printed;
};

// The reference server with its demo data, a fresh program folder holding cltprintcfg.mdb,
// Print/ and the sample templates, the data module with a recording printer, and the
// preview and designer replaced by counters.
class PrintingFixture : public EndpointFixture
{
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        ASSERT_TRUE(appDir.isValid());
        Session &s = session();
        s.AppDir = appDir.path();
        s.ConDefConCfg.clear();
        s.ConDefGridCfg.clear();
        s.ConDefPrintCfg.clear();
        s.AccountName = QStringLiteral("A");
        s.CompanyName = QString::fromUtf16(u"北京华商配送有限公司");
        accountSettings().printpreview = false;
        accountSettings().useaccountname = false;
        QString error;
        ASSERT_TRUE(PrintCfgTable::createDatabase(path("cltprintcfg.mdb"), &error)) << error.toStdString();
        QDir().mkpath(path("Print"));
        QDir().mkpath(path("Print_bak"));
        for (const char *sample :
             {"Sample_Sale.fr3", "Sample_Account.fr3", "Sample_Barcode.fr3", "Sample_Receipt.fr3"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak/") +
                                        QLatin1String(sample),
                                    path("Print_bak/") + QLatin1String(sample)));
        dm = std::make_unique<TClt_DM1>();
        ASSERT_TRUE(dm->startupError().isEmpty()) << dm->startupError().toStdString();
        sink = std::make_shared<RecordingPrintSink>();
        dm->frxReport1.setPrintSink(sink);
        PrintOutputHooks &hooks = PrintOutputHooks::instance();
        hooks.showPreview = [this](ReportEngine &engine, QWidget *) {
            ++previews;
            // The count is copied at call time, so it describes the latest preview even if the
            // engine prepares another report afterwards.
            previewPages = engine.preparedReport().pageCount();
        };
        hooks.openDesigner = [this](ReportEngine &engine, QWidget *) {
            ++designs;
            designedFile = engine.fileName();
        };
        // Drops what the server logged during set-up, so printRequests starts from an empty
        // journal.
        server.journal().clear();
    }

    // Runs even when an assertion in SetUp failed, so dm may still be null here; reset accepts
    // that.
    void TearDown() override
    {
        PrintOutputHooks::instance().reset();
        dm.reset();
        LocalDatabase::disconnectThread();
        // The settings are shared between tests; assigning a default object undoes whatever this
        // test changed.
        accountSettings() = AccountSettings();
        EndpointFixture::TearDown();
    }

    QString path(const QString &name) const { return appDir.path() + QLatin1Char('/') + name; }

    // A style of a kind whose template is that kind's sample.
    int addStyle(int kind, int qty, const QString &file, const QString &heading, int family = 0)
    {
        // QFile::copy does not overwrite, so a second style with the same file name keeps the
        // template already there.
        QFile::copy(PrintCfgTable::samplePath(kind), PrintCfgTable::templatePath(file));
        PrintStyle s;
        s.stylename = file;
        s.DefaultName = PrintCfgTable::kindName(kind);
        s.MydefineName = heading;
        s.PrintFile = file;
        s.curno = 1;
        s.flag1 = family;
        s.flag2 = kind;
        s.qty = qty;
        return PrintCfgTable().append(s);
    }

    // The PR_Print/ requests the server received, oldest first.
    QList<JsonValue> printRequests()
    {
        QList<JsonValue> out;
        // Bodies that do not parse as JSON are left out, so the list can be shorter than the
        // journal.
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QStringLiteral("PR_Print")))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                out.append(*v);
        return out;
    }
    static qint64 whole(const JsonValue &request, const char *key)
    {
        const JsonValue *v = request.find(QLatin1String(key));
        // -999 marks a missing key or a value that is not a number, which keeps it apart from a
        // real 0.
        return v && v->isNumber() ? v->text().toLongLong() : -999;
    }

    // A list like the delivery-note query's: saleid and printqty.
    static void makeList(MemTable &list, const QList<int> &ids)
    {
        list.setColumns({MemColumn::make(QStringLiteral("saleid"), FieldDataType::Int32),
                         MemColumn::make(QStringLiteral("printqty"), FieldDataType::Int32)});
        list.open();
        for (int id : ids) {
            list.append();
            list.setFieldValue(QStringLiteral("saleid"), id);
            // The first id gets a null printqty and the others 3: for ids 5 and 6, row 5 is null
            // and row 6 holds 3.
            list.setFieldValue(QStringLiteral("printqty"), id == ids.value(0) ? QVariant() : QVariant(3));
            list.post();
        }
        list.first();
    }

    QString billCode(int saleid) const
    {
        return scalar(QStringLiteral("select billcode from ss_sale where saleid = ?"), {saleid}).toString();
    }

    // A server base URL where nothing listens.
    static QString deadServerUrl()
    {
        return QStringLiteral("http://127.0.0.1:9/ZQVSrv/9.2/TServerMethods1/");
    }

    // Declared before dm and so destroyed after it; the folder is removed at that point.
    QTemporaryDir appDir;
    std::unique_ptr<TClt_DM1> dm;
    std::shared_ptr<RecordingPrintSink> sink;
    MessageRecorder messages;
    int previews = 0;
    int previewPages = 0;
    int designs = 0;
    QString designedFile;
};
