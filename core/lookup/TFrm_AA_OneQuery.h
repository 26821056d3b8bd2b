#pragma once

#include "core/lookup/LookupPanelBase.h"

// The drop-down picker of the one-level lists: the fifteen dictionaries and the department
// list. A host embeds it once in a hidden panel and calls SetupOneQuery before every
// opening of one of its popup edits or grid columns.
class TFrm_AA_OneQuery : public LookupPanelBase
{
    Q_OBJECT
public:
    explicit TFrm_AA_OneQuery(QWidget *parent = nullptr);

    QString EditorNameField;
    QString EditorFieldCaption;
    QString EditorKindCaption;

    void PickOneQueryRow();
    void PickRow() override { PickOneQueryRow(); }
    void SpBtAddClick() override;

    // The editor that "新增" opens for a table: "TFrm_Clt_DepartmentEdit1" for the
    // departments, none for aa_house, else "TFrm_AA_BaseEdit1".
    static QString EditorClassFor(const QString &table);

protected:
    QString searchCondition(const QString &t) const override;
    QString fetchCondition() const override;
};

// Sets the frame up for the next opening (arguments in the order of the hosts' calls) and
// starts the search of all entries in use.
void SetupOneQuery(TFrm_AA_OneQuery *frame, int gridMode, MemTable *hostDataSet, DataGrid *hostGrid,
                   DataGrid *hostView, const QString &hostField, QWidget *popupPanel, PopupEdit *targetEdit,
                   const QString &table, const QString &keyField, const QString &fields,
                   const QString &keyFieldAgain, const QString &extraCondition);
