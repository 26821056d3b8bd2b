#include "core/Endpoints.h"
#include "core/RecordRequests.h"
#include "core/ServerRequest.h"
#include "core/Session.h"
#include "core/SharedUtils.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"
#include "platform/net/HttpClient.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHeaderView>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableView>

// For now the client tests the link to the server and shows the first page of the goods
// list; the connection and login dialogs and the main window replace this.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption appDir(QStringLiteral("appdir"), QStringLiteral("Program folder."), QStringLiteral("DIR"));
    QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Server address."), QStringLiteral("HOST"),
                              QStringLiteral("127.0.0.1"));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("PORT"),
                            QStringLiteral("6092"));
    QCommandLineOption code(QStringLiteral("access-code"), QStringLiteral("Server access code."),
                            QStringLiteral("TEXT"));
    parser.addOptions({appDir, server, port, code});
    parser.process(app);

    Session &s = session();
    s.AppDir = parser.isSet(appDir) ? QDir(parser.value(appDir)).absolutePath() : QCoreApplication::applicationDirPath();
    s.SrvHost = parser.value(server);
    s.SrvPort = parser.value(port).toInt();
    s.SrvPwd = parser.value(code);

    QMainWindow window;
    window.setWindowTitle(s.ProductTitle + FormatVersion(s.ClientVersion));
    auto *view = new QTableView(&window);
    window.setCentralWidget(view);
    window.resize(1000, 640);

    HttpClient client;
    const QString baseUrl = ComposeSrvBaseUrl(s.SrvHost, parser.value(port), s.ClientVersion);
    ServerReply link = ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv)
                           .text(QStringLiteral("cltpwd"), s.SrvPwd)
                           .postTo(client, baseUrl);
    QString status;
    MemTable goods;
    if (link.readText(QStringLiteral("linkstatus"), status) && status == QStringLiteral("ok")) {
        s.SrvBaseUrl = baseUrl;
        s.Connected = true;
        SrvGetPackData(goods, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"),
                       QStringLiteral("goodsid asc"), 1, QStringLiteral("1=1"));
        window.statusBar()->showMessage(QStringLiteral("总记录：%1  总页数：%2  当前页：1")
                                            .arg(s.DataCount.load())
                                            .arg(s.DataPage.load()));
    } else {
        window.statusBar()->showMessage(QStringLiteral("连接服务器失败！"));
    }
    auto *model = new MemTableModel(&goods, &window);
    view->setModel(model);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    window.show();
    return app.exec();
}
