#pragma once

#include "core/protocol/RecordRequests.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonReader.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/MessageRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

// The reference server with its demo attachments (all on goods 1), a fresh program folder,
// the message-box recorder, and helpers to store further attachments straight into the
// server's database and to read the gallery's list as the gallery reads it.
class AttachmentsFixture : public EndpointFixture
{
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        ASSERT_TRUE(appDir.isValid());
        session().AppDir = appDir.path();
        session().RightName = QStringLiteral("系统管理员权限");
        session().RightDetail.clear();
        session().MainClientWidth = 1200;
        session().MainClientHeight = 800;
        server.journal().clear();
    }
    void TearDown() override
    {
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
        session().RightName.clear();
        session().RightDetail.clear();
        EndpointFixture::TearDown();
    }

    static QByteArray demoFile(const char *name)
    {
        QFile f(QStringLiteral(DELIVERY_SOURCE_DIR "/server/store/demo/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray randomBytes(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator gen(42);
        gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        return bytes;
    }

    // A stored file and its attachment row on goods 1; returns the row's picfileid.
    int addAttachment(const QString &storedName, const QByteArray &bytes, const QString &userName,
                      int showflag)
    {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) "
                                 "values (1, ?, ?, '2023-08-20 10:00:00')"));
        q.addBindValue(storedName);
        q.addBindValue(bytes);
        EXPECT_TRUE(q.exec());
        q.prepare(QStringLiteral(
            "insert into aa_picfile (opid, opdate, referbilltype, refermasterid, referdetailid, defaultflag, "
            "bm, username, filename, remark, filetype, filesize, filepath, upstatus, showflag) values "
            "(1, '2023-08-20 10:00:00', 0, 1, 1, 0, 0, ?, ?, '', ?, ?, '', 0, ?)"));
        q.addBindValue(userName);
        q.addBindValue(storedName);
        q.addBindValue(storedName.mid(storedName.lastIndexOf(u'.')));
        q.addBindValue(QStringLiteral("%1K").arg(bytes.size() / 1024));
        q.addBindValue(showflag);
        EXPECT_TRUE(q.exec());
        return q.lastInsertId().toInt();
    }

    // The gallery's list of goods 1.
    void loadList(MemTable &table)
    {
        SrvGetPackData(table, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                       QStringLiteral("defaultflag desc,picfileid asc"), 1,
                       QStringLiteral("referbilltype=0 and refermasterid=1 and referdetailid=1"));
    }
    static int idOf(MemTable &table, const QString &userName)
    {
        const int name = table.fieldIndex(QStringLiteral("username"));
        const int id = table.fieldIndex(QStringLiteral("picfileid"));
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.value(r, name).toString() == userName)
                return table.value(r, id).toInt();
        return 0;
    }
    static QString storedNameOf(MemTable &table, int picfileid)
    {
        const int name = table.fieldIndex(QStringLiteral("filename"));
        const int id = table.fieldIndex(QStringLiteral("picfileid"));
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.value(r, id).toInt() == picfileid)
                return table.value(r, name).toString();
        return {};
    }

    // A viewer of the attachment of that name on the list, set up as the gallery sets it up
    // and modal as the gallery shows it; not yet shown.
    template <typename Viewer>
    static std::unique_ptr<Viewer> viewerOf(MemTable &table, const QString &userName)
    {
        auto w = std::make_unique<Viewer>();
        w->PicFileID = idOf(table, userName);
        w->FileUid = storedNameOf(table, w->PicFileID);
        w->FDM_Master1 = &table;
        w->setWindowModality(Qt::ApplicationModal);
        return w;
    }

    // Parsed bodies of the requests to one endpoint, oldest first.
    QList<JsonValue> requests(const QString &endpoint)
    {
        QList<JsonValue> out;
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(endpoint))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                out.append(*v);
        return out;
    }

    QStringList tmpFiles() const
    {
        return QDir(appDir.path() + QStringLiteral("/Tmp")).entryList(QDir::Files | QDir::Hidden);
    }

    // With ATTACHMENTS_SCREENSHOT_DIR set (a run under Xvfb), the window as it is drawn is
    // saved there for a person to look at; nothing is compared.
    static void screenshot(QWidget *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("ATTACHMENTS_SCREENSHOT_DIR");
        if (folder.isEmpty() || !window)
            return;
        QTest::qWait(1500); // the PDF view draws its pages on threads of its own
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }

    QTemporaryDir appDir;
    MessageRecorder messages;
};
