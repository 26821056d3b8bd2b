#pragma once

#include "platform/grid/DataGrid.h"
#include "tests/masterdata/MasterDataFixture.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace masterdatatest {

// A record edit form opened from a grid of rows read from the reference server, as a list
// window opens it: the rows it puts back land in hostRows.
template <typename Form> class RecordFormFixture : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        hostGrid = new DataGrid(&host);
        host.resize(600, 400);
        host.show();
    }
    void TearDown() override
    {
        form.reset();
        hostGrid->setTable(nullptr);
        Fixture::TearDown();
    }
    // The opener's rows of a view.
    void readHost(const QString &view, const QString &sort, const QString &condition)
    {
        readRows(hostRows, view, sort, condition);
        hostGrid->setTable(&hostRows);
    }
    // Shows the form for an add (0) or an edit (1) of the host's current row; `prepare` sets
    // what else the opener sets first. What its reading sent is cleared from the journal.
    Form &openForm(int editFlag, const std::function<void(Form &)> &prepare = {})
    {
        form = std::make_unique<Form>(&host);
        form->EditFlag = editFlag;
        form->HostView = hostGrid;
        if (prepare)
            prepare(*form);
        form->show();
        settle();
        server.journal().clear();
        return *form;
    }
    void click(QPushButton *button)
    {
        button->click();
        settle();
    }
    QString hostText(int row, const char *column) const
    {
        return hostRows.value(row, hostRows.fieldIndex(QLatin1String(column))).toString();
    }

    QWidget host;
    DataGrid *hostGrid = nullptr;
    MemTable hostRows;
    std::unique_ptr<Form> form;
};

} // namespace masterdatatest
