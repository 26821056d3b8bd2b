/*
 * Gives receipt tests a fixed clock, a session filled with bill defaults and an open main window,
 * then lets them open editors, change lines, save, and compare what was posted with what the
 * database holds. Saving goes through a real button click, and the posted bodies are read back
 * from the server's journal. Each helper that shows or clicks a window calls settle before it
 * returns, so a test can read results straight away.
 */
#pragma once

#include "core/numbers/NumberText.h"
#include "core/protocol/BillRequests.h"
#include "documents/TFrm_SS_ChargeEdit1.h"
#include "platform/json/JsonReader.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "server/sql/ServerClock.h"
#include "tests/documents/SaleEditorFixture.h"

#include <QCheckBox>
#include <QList>
#include <QPushButton>

// The receipt windows against the reference server: the main window with the windows of
// delivery notes and receipts registered, the session's bill defaults set, and helpers to
// open a receipt and read the saves the server received.
class ChargeFixture : public SaleEditorFixture
{
protected:
    void SetUp() override
    {
        SaleEditorFixture::SetUp();
        // Fixed before openMain, so whatever asks ServerClock while the windows open already gets
        // this time.
        ServerClock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        openMain();
        Session &s = session();
        s.DefSupervisor = QStringLiteral("王建国");
        s.DefAccountant = QStringLiteral("刘芳");
        s.DefCollector = QStringLiteral("陈晨");
        s.DefChargeType = QStringLiteral("现金");
        s.DefInvoice = QStringLiteral("不开票");
        s.CompanyName = QStringLiteral("示例商贸有限公司");
        s.CompanyTel = QStringLiteral("010-12345678");
        s.CompanyAddr = QStringLiteral("北京市示例路1号");
    }
    void TearDown() override
    {
        settle();
        // The editors were built with main as parent but are owned here. They go while main still
        // exists; a parent destroyed first would delete them too, and the unique_ptrs would then
        // delete them again.
        charges.clear();
        for (const QString &name : {DocumentsWindowNames::ChargeEdit1, DocumentsWindowNames::ChargeQuery2})
            WindowFactoryRegistry::instance().remove(name);
        WindowFactoryRegistry::instance().removeChild(DocumentsWindowNames::ChargeQuery1);
        WindowFactoryRegistry::instance().removeChild(DocumentsWindowNames::ChargeQuery2);
        SaleEditorFixture::TearDown();
        ServerClock::reset();
    }

    // A receipt editor shown (not modally, so that the test can drive it), its workers ended.
    TFrm_SS_ChargeEdit1 *openReceipt(int editFlag, int chargeId, const QString &saleCondition)
    {
        auto w = std::make_unique<TFrm_SS_ChargeEdit1>(main.get());
        w->ChargeID = chargeId;
        w->EditFlag = editFlag;
        w->ReadOnlyFlag = 0;
        w->SaleCondition = saleCondition;
        w->show();
        settle();
        // A later push_back may move the unique_ptrs but not the editors, so pointers returned
        // earlier stay good until TearDown.
        charges.push_back(std::move(w));
        return charges.back().get();
    }
    TFrm_SS_ChargeEdit1 *newReceipt(const QList<int> &saleIds)
    {
        // Walks the ids from the last to the first: {4, 13} gives " saleid=13 or saleid=4",
        // leading space included. An empty list gives an empty condition.
        QString condition;
        for (qsizetype i = saleIds.size() - 1; i >= 0; --i)
            condition += (condition.isEmpty() ? QStringLiteral(" saleid=") : QStringLiteral(" or saleid=")) +
                         QString::number(saleIds[i]);
        return openReceipt(0, 0, condition);
    }

    void saveReceipt(TFrm_SS_ChargeEdit1 *f, MessageSink::Answer audit = MessageSink::Answer::No)
    {
        // Queued before the click, because the question comes up while the save is running.
        messages.answerNext(audit);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        settle();
    }

    QList<JsonValue> receiptSaves()
    {
        QList<JsonValue> out;
        // Bodies that do not parse as JSON are skipped, so the list can be shorter than the number
        // of requests.
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QStringLiteral("AA_EditBill")))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                out.append(*v);
        return out;
    }
    static QString member(const JsonValue &v, const char *key)
    {
        const JsonValue *m = v.find(QLatin1String(key));
        return m ? m->text() : QStringLiteral("<missing>");
    }
    static QStringList memberNames(const JsonValue &v)
    {
        QStringList out;
        for (const auto &m : v.members())
            out << m.key;
        return out;
    }

    static double lineAmount(const TFrm_SS_ChargeEdit1 *f, int row, const char *field = "amt")
    {
        return f->FDM_Detail1.value(row, f->FDM_Detail1.fieldIndex(QLatin1String(field))).toDouble();
    }
    // Stores a value in a line as a grid edit does.
    static void setLine(TFrm_SS_ChargeEdit1 *f, int row, const char *field, const QVariant &value)
    {
        MemTable &t = f->FDM_Detail1;
        // Rows count from 0 here but record numbers from 1, so row 0 is record 1.
        t.setRecNo(row + 1);
        t.edit();
        t.setFieldValue(QLatin1String(field), value);
        t.post();
    }

    QString owedText(int saleId) const
    {
        return scalar(QStringLiteral("select d_rveamt from v_ss_sale where saleid=%1").arg(saleId))
            .toString();
    }

    std::vector<std::unique_ptr<TFrm_SS_ChargeEdit1>> charges;
};
