#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// "批量更新": picks the one value a batch update of the goods or customer list writes into
// every selected row: a dictionary entry, a stop flag or a customer's price level. Set
// PatchMode, show it modally, then read PatchOK and the value.
class TFrm_AA_PatchEdit1 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_AA_PatchEdit1(QWidget *parent = nullptr);

    // What each mode picks.
    struct Mode
    {
        int mode;
        const char16_t *label;
        const char *table;     // dictionary table; null in the negative modes
        const char *keyField;  // its key
        const char *nameField; // the record column that takes the entry's name
    };
    // The mode's row; null for a mode the dialog does not know.
    static const Mode *ModeOf(int mode);

    int PatchMode = 0;
    bool PatchOK = false;
    int PatchValueID = 0;
    QString PatchValueName;
    QString PatchNameField;

    QFrame *Panel1;
    QLabel *Label4;
    QComboBox *BoxGoodsFlag;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;

    void FormShow();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadDictionary();
    void FillDictionary();

    QString m_table;
    QString m_keyField;
    QString m_condition;
    bool m_shown = false;
};
