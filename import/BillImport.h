#pragma once

#include "import/ImportMapping.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class HttpClient;
class MemTable;
struct SheetRows;

// The delivery-note import of one run: consecutive sheet rows make a bill. A bill's first
// row gives its row count ("*明细行数", the first key) and its header; every row of it
// adds lines, from goods columns (type 3) or from up to eight item columns whose names
// are goods names and whose cells are prices (type 4). Each line finds its goods by code
// or name, creates them when missing, and is computed by the line table's before-post
// handler, the delivery-note line calculation. When the bill's
// last row is in, the bill is checked, its customer found or created and the bill sent as
// one new delivery note (AA_EditBill/); one result line per bill, by its ordinal.
class BillImport
{
public:
    struct Clients
    {
        HttpClient &edit;   // writes: goods, customers, the bill
        HttpClient &query;  // the goods and customer look-ups
        HttpClient &detail; // the empty line table at each bill
        MemTable &queryTable;
        MemTable &editTable;
        MemTable &lines;
    };
    using Report = std::function<void(bool failed, int ordinal, const QString &message)>;

    BillImport(int inputFlag, QList<ImportMapping::Row> mapping, Clients clients, Report report);

    // One sheet row (row 1 is the first data row).
    void step(const SheetRows &sheet, int row);
    // The end of the sheet: a bill still waiting for rows fails.
    void finish();

    static QString unfinishedText();
    // A row with line values but neither goods code nor name, by its spreadsheet row.
    static QString skippedRowText(int sheetRow);

private:
    struct Line
    {
        QString tablecode;
        QString name;
        QHash<QString, QString> texts; // line field → text, only those given
        double qty = 1;
        double disc = 1;
        double taxrate = 0;
        double price = 0;
        double costprice = 0;
        double d_weight = 0;
        std::array<double, 6> fuserdef{};
        int barcodecnt = 1;
        std::array<QString, 8> itemNames;
        std::array<double, 8> itemValues{};
        QString remark; // 说明, also the remark of the item lines
    };

    void startBill(const SheetRows &sheet, int row);
    void readHeader(const QString &key, const QString &cell);
    void readLine(Line &line, const ImportMapping::Row &map, const QString &cell);
    void AddImportLine(const Line &line);
    int FindOrCreateCustomer();
    void closeBill();
    void sendBill();

    int m_inputFlag;
    QList<ImportMapping::Row> m_mapping;
    QStringList m_columns; // the sheet's column names: the goods of the item columns
    Clients m_clients;
    Report m_report;
    QString m_today;
    QString m_opName;
    double m_defaultTaxRate = 0;

    int m_lineCounter = 0;
    bool m_firstRow = false;
    int m_ordinal = 0;
    QString m_message;
    QString m_fields;
    QString m_values;
    QString m_billNo;
    QString m_customer;
    QString m_contact;
    QString m_phone;
    QString m_address;
    bool m_opNameGiven = false;   // the bill's first row had an operator's column
    bool m_billDateGiven = false; // and one of the delivery date
    QList<int> m_skippedRows;     // of line values without goods, by their spreadsheet rows
    int m_companyId = 0;
};
