#pragma once

#include "core/sales/GoodsPriceReader.h"
#include "core/lookup/LookupPanelBase.h"

class QLineEdit;

// The drop-down picker of the three big lists: goods (aa_goods), customers (aa_company) and
// staff (v_aa_stafflist or aa_staff). As the one-level panel, but its columns follow the
// kind of list, its search looks at several fields, a customer pick sets the price level
// and discount of the host's bill (BillPricing) and fills the host's contact fields, and a
// goods pick into a bill's line grid fills a whole line, priced by that level.
class TFrm_AA_TwoQuery : public LookupPanelBase
{
    Q_OBJECT
public:
    enum class Kind
    {
        Goods,
        Customers,
        Staff,
        Other
    };

    explicit TFrm_AA_TwoQuery(QWidget *parent = nullptr);

    QPointer<PopupEdit> DeptBox;
    QPointer<QLineEdit> PhoneEdit;
    QPointer<QLineEdit> LinkmanEdit;
    QPointer<QLineEdit> AddressEdit;

    // The price reads of levels 6 to 8 (the frame's own table and client).
    GoodsPriceReader Prices;

    Kind kind() const { return KindOf(QueryTable); }
    static Kind KindOf(const QString &table);
    // The editor that "新增" opens for an editor table; empty for none.
    static QString EditorClassFor(const QString &editorTable);

    void AddQueryColumn(const QString &field, const QString &caption, int width);
    void PickTwoQueryRow();
    void PickRow() override { PickTwoQueryRow(); }
    void SpBtAddClick() override;

protected:
    QString searchCondition(const QString &t) const override;
    QString fetchCondition() const override;

private:
    bool fillGoodsLine();
};

// Sets the frame up for the next opening (arguments in the order of the hosts' calls),
// builds the columns of the kind and starts the search of all rows in use.
void SetupTwoQuery(TFrm_AA_TwoQuery *frame, int gridMode, MemTable *hostDataSet, DataGrid *hostGrid,
                   DataGrid *hostView, const QString &hostField, QWidget *popupPanel, PopupEdit *targetEdit,
                   QLineEdit *linkmanEdit, QLineEdit *phoneEdit, QLineEdit *addressEdit, QWidget *unused1,
                   QWidget *unused2, QWidget *unused3, QWidget *unused4, PopupEdit *deptBox,
                   const QString &table, const QString &keyField, const QString &fields,
                   const QString &keyFieldAgain, const QString &extraCondition);
