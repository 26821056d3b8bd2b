// delivery-templates DIR: writes the import templates into DIR/Template/.
#include "import/ImportTemplates.h"

#include <QCoreApplication>
#include <QTextStream>

// Returns 2 for a wrong argument count, 1 when a template cannot be written, with the reason on
// stderr, and 0 on success.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name is args[0], so size 2 means one folder.
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: delivery-templates PROGRAM-FOLDER\n";
        return 2;
    }
    QString error;
    if (!ImportTemplates::writeAll(args.at(1) + QStringLiteral("/Template"), &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
