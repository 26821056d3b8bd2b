#pragma once

#include "core/runtime/WorkerRegistry.h"
#include "platform/data/MemTable.h"
#include "printing/PrintCfgTable.h"
#include "tests/printing/PrintingFixture.h"

#include <QFile>

// The printing fixture for the style windows and the export: an administrator by default,
// helpers to add styles with a given number and to wait for the windows' workers.
class StyleWindowsFixture : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        session().RightName = QStringLiteral("系统管理员权限");
        session().RightDetail.clear();
    }
    void TearDown() override
    {
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
        session().RightName.clear();
        session().RightDetail.clear();
        PrintingFixture::TearDown();
    }

    static void waitWorkers() { ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000)); }

    // A style of a kind with its own number, name and template (the kind's sample).
    int addNumbered(int kind, int curno, const QString &name, bool isDefault = false)
    {
        const QString file = PrintCfgTable::templateFileName(kind, curno);
        QFile::remove(PrintCfgTable::templatePath(file));
        QFile::copy(PrintCfgTable::samplePath(kind), PrintCfgTable::templatePath(file));
        PrintStyle s;
        s.stylename = name;
        s.DefaultName = PrintCfgTable::kindName(kind);
        s.MydefineName = PrintCfgTable::kindName(kind);
        s.PrintFile = file;
        s.curno = curno;
        s.flag2 = kind;
        s.defaultstyle = isDefault;
        return PrintCfgTable().append(s);
    }

    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Operator without the administrator's role, holding only these codes.
    static void actWithRights(const QString &codes)
    {
        session().RightName = QStringLiteral("业务员");
        session().RightDetail = codes;
    }
};
