#pragma once

#include "attachments/AttachmentRowsWindow.h"

#include <QString>

#include <atomic>

// "编辑图文": the upload editor of the attachments of one goods or staff record. In add
// mode (EditFlag 0) the operator picks files or takes pictures with the camera; each
// becomes a pending row that 保存 sends to AA_PostFile/ with its file. In edit mode (1)
// the attachments ticked in the gallery are loaded and 保存 sends their flags, names and
// remarks. Every row keeps its state: 0 pending, 1 uploaded, 2 refused.
class TFrm_Clt_PicFile3 : public AttachmentRowsWindow
{
    Q_OBJECT
    Q_PROPERTY(bool Saved READ saved)
public:
    explicit TFrm_Clt_PicFile3(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile3() override;

    // Set by the gallery before the window is shown.
    int ReferMasterID = 0;
    int ReferDetailID = 0;
    int EditFlag = 0;
    QString EditCondition;

    // Set once a row has been stored on the server; the gallery then reloads.
    bool saved() const { return m_saved.load(); }

    QToolButton *SpeedButton1; // 图像采集
    QToolButton *SpeedButton3; // 复制图文

    // The column list of add and edit requests.
    static QString postFieldNames();

    void SpeedButton1Click();
    void SpeedButton3Click();
    void BitBtn4Click();

protected:
    void FormShow() override;
    RowReply postRow(int row) override;
    void rowAnswered(int row, RowReply reply) override;
    bool rowsLocked() const override { return EditFlag != 0; }

private:
    QString addValues(int row) const;
    QString editSetList(int row) const;

    std::atomic<bool> m_saved{false};
};
