#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "printing/PrintCfgTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// Lays out the print styles of a program folder: cltprintcfg.mdb with one default style per
// bill kind and their templates under Print/, copied from the samples under Print_bak/.
//   delivery-printcfg APPDIR
// An existing table with styles is left as it is.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: delivery-printcfg APPDIR\n";
        return 2;
    }
    Session &s = session();
    s.AppDir = QDir(args[1]).absolutePath();
    const QString file = s.AppDir + QStringLiteral("/cltprintcfg.mdb");
    QString error;
    if (!PrintCfgTable::createDatabase(file, &error)) {
        err << error << "\n";
        return 1;
    }
    s.ConDefPrintCfg = QStringLiteral("delivery-printcfg");
    LocalDatabase::define(s.ConDefPrintCfg, file);
    PrintCfgTable table;
    if (table.seedDefaultStyles() < 0) {
        err << table.lastError() << "\n";
        return 1;
    }
    return 0;
}
