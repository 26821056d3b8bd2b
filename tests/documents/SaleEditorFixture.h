#pragma once

#include "core/grid/GridCfgSeed.h"
#include "documents/DocumentsWindowFactories.h"
#include "documents/TFrm_AA_ModalEdit1.h"
#include "documents/TFrm_SS_SaleInfo1.h"
#include "platform/data/LocalDatabase.h"
#include "platform/grid/DataGrid.h"
#include "printing/PrintCfgTable.h"
#include "shell/TClt_DM1.h"
#include "tests/shell/MainWindowFixture.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QTest>

#include "tests/support/QStringPrinter.h"
#include <memory>
#include <ostream>

// Readable failure output for texts.

// The real main window against the reference server with the windows of delivery notes
// registered, a program folder holding the default column settings and a print-style
// table, and the data module.
class SaleEditorFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(appDir.path() + QStringLiteral("/cltgridcfg.mdb"),
                                       GridCfgSeed::builtIn(), &error))
            << error.toStdString();
        ASSERT_TRUE(PrintCfgTable::createDatabase(appDir.path() + QStringLiteral("/cltprintcfg.mdb"), &error))
            << error.toStdString();
        session().ConDefConCfg.clear();
        session().ConDefGridCfg.clear();
        session().ConDefPrintCfg.clear();
        dm = std::make_unique<TClt_DM1>();
        ASSERT_TRUE(dm->startupError().isEmpty()) << dm->startupError().toStdString();
        // The operator's department as the login gives it.
        session().DeptName =
            scalar(QStringLiteral("select name from aa_department order by departmentid limit 1")).toString();
        RegisterDocumentsWindows(WindowFactoryRegistry::instance());
        session().CopyHeadSaleID = 0;
        session().CopyLineSaleID = 0;
    }

    // The main window maximised at DELIVERY_SCREENSHOT_SIZE (1600x1000 unless set), with the
    // session's client area as it then is: the screenshot runs open their windows in it.
    void showMainAtScreenshotSize()
    {
        const QStringList size =
            qEnvironmentVariable("DELIVERY_SCREENSHOT_SIZE", QStringLiteral("1600x1000")).split(u'x');
        main->resize(size.value(0).toInt(), size.value(1).toInt());
        main->showMaximized();
        QCoreApplication::processEvents();
        session().MainClientWidth = main->mdiArea()->width();
        session().MainClientHeight = main->mdiArea()->height();
    }

    void TearDown() override
    {
        settle();
        edits.clear();
        MainWindowFixture::TearDown();
        WindowFactoryRegistry::instance().remove(DocumentsWindowNames::ModalEdit1);
        WindowFactoryRegistry::instance().removeChild(DocumentsWindowNames::ModalAdd1);
        dm.reset();
        LocalDatabase::disconnectThread();
    }

    static void settle()
    {
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(20000));
        QCoreApplication::processEvents();
    }

    QVariant scalar(const QString &sql) const { return db->scalar(sql, {}); }

    // "送货开单" from the ribbon, its editor once its workers have ended.
    TFrm_SS_SaleInfo1 *openNewNote()
    {
        EXPECT_TRUE(main->runMainCommand(QStringLiteral("B_S_NewShd")));
        settle();
        QWidget *tab = main->findChildWindow(QStringLiteral("送货开单"));
        return tab ? tab->findChild<TFrm_SS_SaleInfo1 *>() : nullptr;
    }

    // A saved note in the edit host, shown (not modally, so the test can drive it).
    TFrm_AA_ModalEdit1 *openSaved(int saleId, int readOnly = 0)
    {
        auto w = std::make_unique<TFrm_AA_ModalEdit1>(main.get());
        w->BillID = saleId;
        w->BillKind = 0;
        w->ReadOnlyFlag = readOnly;
        w->show();
        settle();
        edits.push_back(std::move(w));
        return edits.back().get();
    }

    int saleWhere(const QString &condition) const
    {
        return scalar(QStringLiteral("select saleid from ss_sale where ") + condition +
                      QStringLiteral(" order by saleid limit 1"))
            .toInt();
    }

    // Types a text of any script into the widget, key by key (QTest types ASCII only).
    static void typeText(QWidget *w, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &release);
        }
    }

    static double lineValue(const TFrm_SS_SaleInfo1 *f, int row, const char *field)
    {
        return f->FDM_Detail1.value(row, f->FDM_Detail1.fieldIndex(QLatin1String(field))).toDouble();
    }

    static QStringList columnFields(const DataGrid *grid)
    {
        QStringList out;
        for (int c : grid->visibleColumnsInOrder())
            out << grid->gridColumn(c).fieldName;
        return out;
    }

    std::unique_ptr<TClt_DM1> dm;
    std::vector<std::unique_ptr<TFrm_AA_ModalEdit1>> edits;
};
