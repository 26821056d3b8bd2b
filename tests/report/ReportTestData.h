#pragma once

#include "platform/data/MemTable.h"

#include <QDateTime>
#include <QString>

#include <memory>

class ReportEngine;

// Print datasets as the server sends them for the samples, and an engine set up as the
// client's data module sets up its own.
class ReportTestData
{
public:
    struct Line
    {
        QString code;
        QString name;
        QString modal;
        double qty = 1;
        double price = 1;
        QString barcode;
        int barcodeCount = 1;
        QString remark;
    };

    // Dataset 0 of a delivery note: one row.
    static std::unique_ptr<MemTable> saleHeader(const QString &billCode, const QString &customer,
                                                double factamt, int billState = 1);
    // Dataset 1 of a delivery note: its lines.
    static std::unique_ptr<MemTable> saleLines(const QVector<Line> &lines);
    static QVector<Line> numberedLines(int count, double price = 10);
    // Dataset 1 of a statement: lines with their note's number and date.
    static std::unique_ptr<MemTable> statementLines(const QVector<std::pair<QString, Line>> &lines);

    // AmtToCN, NumToCN and AmtToNum with the declarations the designer lists.
    static void registerAmountFunctions(ReportEngine &engine);
    static void bindDatasets(ReportEngine &engine, const MemTable *header, const MemTable *lines);

    static QString sampleFile(const QString &name); // resources/Print_bak/
    static QString goldenFile(const QString &name); // tests/report/golden/
    static QDateTime fixedNow() { return QDateTime(QDate(2024, 3, 15), QTime(9, 30, 0)); }
};
