#include "documents/BillEditorSetup.h"

#include "core/BusyWorker.h"
#include "core/ColumnSettings.h"
#include "core/SyncProcedure.h"
#include "core/TFrm_AA_OneQuery.h"
#include "core/TFrm_AA_TwoQuery.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

QWidget *billEditorLookupPanel(QWidget *editor, const char *name)
{
    auto *p = new QWidget(editor);
    p->setObjectName(QLatin1String(name));
    p->resize(300, 260);
    auto *pl = new QVBoxLayout(p);
    pl->setContentsMargins(0, 0, 0, 0);
    p->hide();
    return p;
}

} // namespace

void BuildBillLookupPanels(QWidget *editor, QWidget *&onePanel, TFrm_AA_OneQuery *&oneQuery,
                           QWidget *&twoPanel, TFrm_AA_TwoQuery *&twoQuery)
{
    onePanel = billEditorLookupPanel(editor, "PL_OneQuery");
    oneQuery = new TFrm_AA_OneQuery(onePanel);
    onePanel->layout()->addWidget(oneQuery);
    twoPanel = billEditorLookupPanel(editor, "PL_TwoQuery");
    twoQuery = new TFrm_AA_TwoQuery(twoPanel);
    twoPanel->layout()->addWidget(twoQuery);
}

void StartBillLabelWorker(QWidget *editor, ActivityIndicator *indicator, MemTable &labels, HttpClient &client,
                          const QString &setName, std::initializer_list<const char *> panels)
{
    // The editor owns the table, the client and the indicator; it never closes while its
    // worker runs.
    QPointer<QWidget> self(editor);
    auto read = std::make_shared<MemTable>();
    const std::vector<const char *> names(panels);
    WorkerPlan plan;
    plan.busyOn = [self, indicator] {
        if (self)
            ShowActivity(indicator, true);
    };
    plan.work = [self, read, names, &labels, &client, setName] {
        LoadLabelCaptions(*read, client, setName);
        Synchronize([self, read, names, &labels] {
            if (!self)
                return;
            labels.takeRows(std::move(*read));
            for (const char *panel : names)
                ApplyLabelCaptions(labels, self->findChild<QWidget *>(QLatin1String(panel)));
        });
    };
    plan.busyOff = [self, indicator] {
        if (self)
            ShowActivity(indicator, false);
    };
    RunWorker(editor, std::move(plan));
}
