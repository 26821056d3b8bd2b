#pragma once

#include "platform/report/BarcodeRenderer.h"
#include "platform/report/MemoLayout.h"
#include "platform/report/PreparedPage.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportFunctionRegistry.h"
#include "platform/report/ReportMemoText.h"
#include "platform/report/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>

#include <functional>
#include <memory>
#include <unordered_map>

class MemTable;

// Lays a template out over its datasets into pages, in two passes: the first counts the
// pages, the second draws them with TotalPages# known. Reads the template and the tables
// and writes nothing but its pages, so it may run on a worker while nobody changes them.
class ReportPreparer : private ReportEvalContext
{
public:
    struct Inputs
    {
        const ReportTemplate *report = nullptr;
        QHash<QString, const MemTable *> datasets; // lower-case user name → table
        const ReportFunctionRegistry *functions = nullptr;
        std::function<QDateTime()> clock;
        std::function<void(const QString &)> log;
    };

    explicit ReportPreparer(Inputs inputs);
    ~ReportPreparer() override;

    // false when the template has nothing to prepare.
    bool run(QVector<PreparedPage> &pages);

    static constexpr int kMaxCopies = 9999;  // of one row, against a wild count field
    static constexpr int kMaxPages = 100000; // of one preparation

private:
    struct BandLayout;
    struct GroupState
    {
        const ReportBand *header = nullptr;
        const ReportBand *footer = nullptr;
        std::shared_ptr<ReportMemoText> condition;
        QVariant key;
        int start = 0;
        int end = 0;
        int line = 0;
    };
    struct Scope
    {
        const ReportBand *band = nullptr; // the data band whose rows are summed
        int from = 0;
        int to = 0; // exclusive
    };

    // ReportEvalContext
    QVariant field(const QString &dataset, const QString &field) override;
    QVariant variable(const QString &name) override;
    QVariant aggregate(ReportExpression::Aggregate kind, const ReportExpression &arg,
                       const QString &band) override;
    bool callFunction(const QString &name, const QVariantList &args, QVariant *result) override;
    QDateTime now() override;

    void compileTemplate();
    const ReportMemoText &textOf(const ReportObject *o, const QString &text, bool allowExpressions = true);
    void log(const QString &line);

    void preparePass(QVector<PreparedPage> *out);
    void preparePage(const ReportPage &page);
    void printDataBand(const ReportPage &page, const ReportBand &data);
    QVector<const ReportBand *> bandsOf(const ReportPage &page, ReportBand::Kind kind,
                                        const ReportBand *data) const;
    const ReportBand *firstDataBand(const ReportPage &page) const;
    int rowCountOf(const ReportBand &data) const;
    const MemTable *tableOf(const QString &dataset) const;

    void startPage();
    void endPage(bool last);
    void printBand(const ReportBand &band, const Scope &scope);
    void printPageFooter();
    void flushColumns();
    BandLayout layoutBand(const ReportBand &band, bool draw);
    void emitLayout(BandLayout &layout, double x, double y);
    QImage pictureFor(const class ReportPicture &picture);
    const BarcodeRenderer::Symbol &symbolFor(int symbology, const QString &data, bool showText,
                                             double aspect);
    const MemoLayout &layoutFor(const QFont &font);

    Inputs m_in;
    std::function<void(const QString &)> m_log;
    QSet<QString> m_logged;
    std::unordered_map<const void *, ReportMemoText> m_texts;
    QHash<QString, QImage> m_images;
    QHash<QString, BarcodeRenderer::Symbol> m_symbols;
    std::vector<std::pair<QFont, std::unique_ptr<MemoLayout>>> m_layouts;
    QHash<QPair<const MemTable *, QString>, int> m_fieldIndex; // (table, field) → column

    // Pass state
    bool m_draw = false;
    QVector<PreparedPage> *m_out = nullptr;
    int m_pageNo = 0;
    int m_totalPages = 0;
    bool m_pageOpen = false;
    bool m_stopped = false;
    bool m_startingPage = false; // headers of a new page never break it again
    const ReportPage *m_page = nullptr;
    QSizeF m_pagePx;
    double m_contentTop = 0, m_contentLeft = 0, m_contentWidth = 0, m_bottomLimit = 0;
    double m_y = 0;
    int m_bandsOnPage = 0;
    QHash<QString, int> m_rows; // lower-case dataset → current row
    int m_line = 0;
    const ReportBand *m_activeData = nullptr; // whose column header repeats
    Scope m_pageScope;                        // rows of the active data band on this page
    Scope m_scope;                            // what aggregates of the band being printed sum
    QVector<GroupState> m_groups;
    // Bands side by side
    int m_column = 0;
    int m_columns = 1;
    double m_columnTop = 0;
    double m_columnRowHeight = 0;
};
