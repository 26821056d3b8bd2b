#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// One row of printcfg: a print style. defaultstyle is stored as Access's yes/no (-1 yes,
// 0 no), so that an ascending sort on it lists the default styles first.
struct PrintStyle
{
    int RecID = 0;
    QString stylename;
    QString DefaultName;
    QString MydefineName;
    QString PrintFile;
    int curno = 0;
    int flag1 = 0; // style family, 0 for every style of this client
    int flag2 = 0; // bill kind: 0 送货单, 1 对账单, 2 送货标签, 3 收款单
    int qty = 2;   // print datasets the template reads
    bool defaultstyle = false;
    QString remark;
    QString postop;
    int postaccountid = 0;
    QDateTime postdatetime; // invalid: never uploaded nor synchronised
};

// An item of a style box or menu: stylename shown, RecID carried, flag2 where asked for.
struct PrintStyleItem
{
    int RecID = 0;
    QString stylename;
    int flag2 = 0;
};

// The local print-style table printcfg in cltprintcfg.mdb, the template files of the
// styles under Print/ and the samples under Print_bak/. Works on the calling thread's
// connection of the print-style database (one connection per thread), so a worker may use
// it too; only one user of the print objects at a time (see TClt_DM1::PrintUse).
class PrintCfgTable
{
public:
    // Bill kinds (flag2)
    enum Kind
    {
        Sale = 0,
        Account = 1,
        Barcode = 2,
        Receipt = 3,
    };

    // The texts of the style boxes and menus, as the windows run them.
    static const QString SaleEditorBoxSql;                   // delivery-note editor (kinds 0 and 2)
    static const QString ReceiptEditorBoxSql;                // receipt editor (kind 3)
    static const QString SaleQueryMenuSql;                   // delivery-note query's print menu
    static const QString ReceiptQueryMenuSql;                // receipt query's print menu
    static const QString StatementMenuSql;                   // sales-detail report's print menu (kind 1)
    static const QString ExportStyleBoxSql;                  // print-image export (kind 0)
    static QString StyleListSql(int family, int kind);       // the print-style list's grid
    static QString StyleRowSql(int recId);                   // "select * from printcfg where RecID=" + id
    static QString ByPrintFileSql(const QString &printFile); // the name quoted, quotes doubled

    // Creates a database file holding an empty printcfg (an existing file is kept as it
    // is when it already has the table).
    static bool createDatabase(const QString &file, QString *error = nullptr);

    // On this thread's connection of session().ConDefPrintCfg, or on the one given.
    PrintCfgTable();
    explicit PrintCfgTable(QSqlDatabase db);

    bool isOpen() const { return m_db.isValid() && m_db.isOpen(); }
    QSqlDatabase database() const { return m_db; }
    QString lastError() const { return m_error; }

    // Rows. Nothing (and lastError) when the query fails; a missing row is no error.
    std::optional<PrintStyle> style(int recId);
    std::optional<PrintStyle> styleByFile(const QString &printFile); // the first with that file
    QList<PrintStyle> styles(int family, int kind);                  // the list window's order
    // Items of one of the box texts above (columns RecID, stylename, optional flag2).
    QList<PrintStyleItem> boxItems(const QString &sql);

    // Writes. append returns the new RecID, 0 on failure.
    int append(const PrintStyle &style);
    bool update(const PrintStyle &style); // every column, by RecID
    bool remove(int recId);
    bool clearAll(); // "delete from printcfg"
    // After an upload: the operator and the server's time, so the style counts as current.
    bool markUploaded(int recId, const QString &postop, const QDateTime &postdatetime);
    // Makes the style the only default of its family and kind.
    bool setDefault(int recId);

    // A fresh program folder's styles: when the table is empty, one default style per bill
    // kind (curno 1, its template copied from the kind's sample unless one is there).
    // Returns how many were added; -1 on failure.
    int seedDefaultStyles();

    // The largest curno of a family and kind, 0 when it has none.
    int maxCurno(int family, int kind);
    // A style of that name in the family and kind other than exceptRecId.
    bool nameTaken(const QString &stylename, int family, int kind, int exceptRecId = 0);

    // A server row needs the sync when no local row has its PrintFile, or the local row's
    // postdatetime is empty or earlier than the server's (PrintStyleOutdated).
    static bool isOutdated(const std::optional<PrintStyle> &local, const QDateTime &serverPost);

    // Template paths under the program folder.
    static QString templateFolder(); // AppDir/Print
    static QString templatePath(const QString &printFile);
    static QString sampleFolder();       // AppDir/Print_bak
    static QString samplePath(int kind); // Sample_Sale.fr3 ... ; empty for other kinds
    static QString kindName(int kind);   // "送货单", "对账单", "送货标签", "收款单"
    static QString templateFileName(int kind, int curno); // "ss_sale" + curno + ".fr3", ...

    // Date-times as stored and as the server sends them ("yyyy-mm-dd hh:mm:ss").
    static QDateTime parseDateTime(const QVariant &value);
    static QString dateTimeText(const QDateTime &value);

private:
    bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values = {});
    static PrintStyle fromRecord(const QSqlQuery &q);

    QSqlDatabase m_db;
    QString m_error;
};
