#pragma once

#include "masterdata/MasterRecordForm.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>

class DataGrid;
class QCheckBox;
class QLabel;
class QLineEdit;

// One entry of a dictionary: its name, name code, default and stop flags. The dictionary
// window and the one-level lookup panels open it; every save puts the saved row into the
// opener's grid.
class TFrm_AA_BaseEdit1 : public MasterRecordForm
{
    Q_OBJECT
public:
    explicit TFrm_AA_BaseEdit1(QWidget *parent = nullptr);
    ~TFrm_AA_BaseEdit1() override;

    // Set by the opener
    QString DictTable;
    QString DictNameField = QStringLiteral("name");
    QString DictKeyField;
    QString DictFieldCaption;
    QString DictKindCaption; // "单据备注" and "单据说明" pick the remark kind (typeflag 0 and 1)
    int EditFlag = 0;
    QPointer<DataGrid> HostView;
    QString InitialName;

    int SaveMode = 0;
    qint64 RecordID = 0;

    QLabel *Label4;
    QLineEdit *Edit1;
    QLabel *Label1;
    QLineEdit *Edit2;
    QCheckBox *CheckBox2; // 默认标志
    QCheckBox *CheckBox1; // 停用标志

    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void Edit1Exit();
    void Edit2Exit();
    void ValidateDictEntry();

    // The remark kind of a kind caption: 0 "单据备注", 1 "单据说明", -1 any other.
    static int RemarkKind(const QString &kindCaption);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LoadDictEntry(qint64 id);
    void ShowDictEntry(int loaded);
    QString SaveDictEntry(int saveMode, const QString &name, const QString &code, bool isDefault,
                          bool stopped);
    void SaveFinished(const QString &result, int saveMode);
    void FocusName();

    bool m_shown = false;
};
