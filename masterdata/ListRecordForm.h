#pragma once

#include "masterdata/MasterRecordForm.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class DataGrid;
class QLabel;
class QLineEdit;

// The form of one record of a list (goods, customers, dictionary entries): opened to add a
// record or to change the list grid's current row, read into FDM_Edit1 by its key, saved
// by 保存新增 (insert and stay for the next record) or 保存退出 (insert or update, then
// close), every saved row put into the opener's grid.
class ListRecordForm : public MasterRecordForm
{
    Q_OBJECT
public:
    explicit ListRecordForm(QWidget *parent = nullptr);
    ~ListRecordForm() override;

    // Set by the opener
    int EditFlag = 0;            // 0 add, 1 change HostView's current row
    QPointer<DataGrid> HostView; // its table takes the saved rows
    QString InitialName;         // the next new record's name; used once

    // Read by the opener: 1 when a save succeeded but its row could not be read back, so
    // that the opener reads its list again.
    int ReadBackFailed = 0;

    int SaveMode = 0; // 0 保存新增, 1 insert and close, 2 update and close
    qint64 RecordID = 0;

    // The name and its name code, which every record has.
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;

    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;

    void BitBtn1Click(); // 保存新增
    void BitBtn2Click(); // 保存退出
    void BitBtn3Click(); // 取消退出
    // Leaving the name or the name code: the code from the initials of the name while it is
    // empty.
    virtual void Edit1Exit();
    void Edit2Exit();

    // The value of row 0 of a table as text (dates and times in their fixed forms) and as
    // a number; "" and 0 for a missing column, a null or an empty table.
    static QString CellText(const MemTable &table, const QString &column);
    static double CellNumber(const MemTable &table, const QString &column);

    // The id in `keyField` of the host grid's current row when the form edits it (editFlag
    // not 0); 0 for an add, without a grid or without a current row.
    static qint64 HostRecordID(int editFlag, const DataGrid *host, const QString &keyField);

    // Something was typed or picked since the record was shown, and 保存退出 can save it.
    bool hasUnsavedChanges() const;

public Q_SLOTS:
    // Esc, 取消退出 and the close box: with unsaved changes the operator is asked; Yes saves
    // as 保存退出 (the form closes once the save succeeded), No closes, Cancel stays.
    void reject() override;

protected:
    // What the form shows now is the record as read or emptied.
    void markClean();

    // The form's checks and its save, for SaveMode.
    virtual void validateRecord() = 0;

    // Once the save buttons, Edit1 and Edit2 are made: their handlers.
    void connectRecordHandlers();
    // The name field focused, the cursor after its text.
    void FocusName();
    // At show: the save buttons by the add (03) and change (04) rights of the module, and
    // the record the form edits (RecordID, by its key field in the host grid).
    void startRecordForm(const QString &rightModule, const QString &keyField);
    // The load of RecordID from `view` by `keyField` into FDM_Edit1 on a worker, with the
    // wait window; `show` runs in a UI step, the name is focused after the wait window went.
    void loadRecord(const QString &view, const QString &keyField, std::function<void()> show);
    // Before a save: false while a save runs; a number still being typed counts as typed.
    bool saveMayStart();
    // The name must not be empty, nor the code for an update (saveMode 2): false with the
    // caption's message and the field focused.
    static bool NameAndCodeGiven(QLineEdit *name, const QLabel *nameCaption, QLineEdit *code,
                                 const QLabel *codeCaption, int saveMode);
    // The save on a worker with the wait window: save gives the reply, "保存失败！" until it
    // returns; `finished` gets it in a UI step.
    void runRecordSave(std::function<QString()> save, std::function<void(const QString &result)> finished);
    // After an insert without a message: RecordID from the row it read back.
    void takeInsertedID(const QString &keyField);
    // After a save (UI thread): the saved row into the host grid, a new row when the save
    // inserted, the columns in `kept` left as they are; ReadBackFailed when it could not be
    // read back.
    void putSavedRowInHost(int saveMode, const QString &keyField, const QStringList &kept = {});
    // After a save's reply: a failure shown, the name focused; a save that closes ends the
    // form; otherwise `showEmpty` empties the form for the next record and the name is focused.
    void endSave(bool saved, const QString &result, int saveMode, const std::function<void()> &showEmpty);

    // What a save sends back when it cannot start or has failed.
    static QString saveFailedText();

private:
    QStringList m_cleanValues;
    bool m_cleanKnown = false;
};
