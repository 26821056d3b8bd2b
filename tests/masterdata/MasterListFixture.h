#pragma once

#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "tests/masterdata/MasterDataFixture.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace masterdatatest {

// A master list window shown against the reference server, with what its reads sent.
template <typename List> class MasterListFixture : public Fixture
{
protected:
    void TearDown() override
    {
        list.reset();
        Fixture::TearDown();
    }
    List &openList(int height)
    {
        list = std::make_unique<List>();
        list->resize(1024, height);
        list->show();
        settle();
        return *list;
    }
    // The bodies of the reads of a table or view ("v_aa_goodslist a"), oldest first.
    QList<QByteArray> readsOf(const QString &table)
    {
        QList<QByteArray> out;
        for (const RequestJournal::Entry &e : sent(QStringLiteral("AA_GetPackData")))
            if (member(e.body, QStringLiteral("tablename")) == table)
                out.append(e.body);
        return out;
    }
    // The condition of the last read of the table, "<none>" before any.
    QString lastConditionOf(const QString &table)
    {
        const QList<QByteArray> reads = readsOf(table);
        return reads.isEmpty() ? QStringLiteral("<none>") : member(reads.last(), QStringLiteral("condition"));
    }
    QTreeWidgetItem *node(const QString &name)
    {
        const QList<QTreeWidgetItem *> found =
            list->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QVariant cell(int row, const char *field) const
    {
        return list->FDM_Master1.value(row, list->FDM_Master1.fieldIndex(QLatin1String(field)));
    }
    // Runs a batch update: `choose` picks the entry of the value picker the action opens.
    void pickValueWith(QAction *action, const std::function<void(QComboBox *)> &choose)
    {
        throughModal<TFrm_AA_PatchEdit1>(
            [choose](TFrm_AA_PatchEdit1 *p) {
                settle();
                choose(p->BoxGoodsFlag);
                p->BitBtn2->click();
            },
            [action] { action->trigger(); });
    }

    std::unique_ptr<List> list;
};

} // namespace masterdatatest
