#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

// The peer of the client's start: a plain dialog in a program linked to the same libraries.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("连接服务器"), &dialog));
    dialog.resize(420, 300);
    dialog.show();
    return app.exec();
}
