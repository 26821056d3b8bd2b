#include "core/grid/GridCfgSeed.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// Builds the local default column settings, cltgridcfg.mdb, from a seed:
//   delivery-gridcfg OUTPUT [SEED.json]
// Without a seed file the seed built into the program is used.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: delivery-gridcfg OUTPUT [SEED.json]\n";
        return 2;
    }
    QByteArray seed;
    if (args.size() == 3) {
        QFile f(args[2]);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "cannot read " << args[2] << "\n";
            return 1;
        }
        seed = f.readAll();
    } else {
        seed = GridCfgSeed::builtIn();
    }
    QString error;
    if (!GridCfgSeed::build(args[1], seed, &error)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
