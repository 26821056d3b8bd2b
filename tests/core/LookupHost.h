#pragma once

#include "core/sales/BillPricing.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/PopupEdit.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

// A host window as the bill and edit windows have one: a box with a drop-down, contact
// fields, a line grid over its own table, and the hidden panel that carries a picker frame.
template <typename Frame> struct LookupHost
{
    LookupHost()
    {
        window.resize(800, 500);
        auto *layout = new QVBoxLayout(&window);
        box = new PopupEdit(&window);
        box->setObjectName(QStringLiteral("BoxTarget"));
        linkman = new QLineEdit(&window);
        phone = new QLineEdit(&window);
        address = new QLineEdit(&window);
        grid = new DataGrid(&window);
        grid->setObjectName(QStringLiteral("HostGrid"));
        layout->addWidget(box);
        layout->addWidget(linkman);
        layout->addWidget(phone);
        layout->addWidget(address);
        layout->addWidget(grid);
        panel = new QWidget(&window);
        panel->setObjectName(QStringLiteral("PopupPanel"));
        panel->resize(300, 260);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        frame = new Frame(panel);
        panelLayout->addWidget(frame);
        panel->hide();
        box->setPopupControl(panel);
        pricing = BillPricing::attach(&window);
        window.show();
    }
    ~LookupHost() { grid->setTable(nullptr); }

    // The line table: every column a grid-mode pick may write.
    void makeLines(const QVector<MemColumn> &columns, const QVector<GridColumn> &shown)
    {
        lines.setColumns(columns);
        lines.open();
        grid->setTable(&lines);
        grid->setColumns(shown);
    }

    QWidget window;
    PopupEdit *box;
    QLineEdit *linkman;
    QLineEdit *phone;
    QLineEdit *address;
    DataGrid *grid;
    QWidget *panel;
    Frame *frame;
    BillPricing *pricing;
    MemTable lines;
};
