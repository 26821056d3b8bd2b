/*
 * Asks for one value to write into many records and hands it back in public fields; nothing is
 * saved here. FormShow reads PatchMode on the first show, so it must be set before that. Negative
 * modes fill the combo from fixed entries; the others take a dictionary from kPatchModes, which
 * LoadDictionary reads in a worker and FillDictionary puts into the combo. BitBtn2Click copies the
 * chosen entry to PatchValueID and PatchValueName and sets PatchOK; a cancel leaves all three as
 * they were.
 */
#include "masterdata/TFrm_AA_PatchEdit1.h"

#include "core/runtime/BusyWorker.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Rows are found by mode number through ModeOf, not by position. A row with a table also needs
// both column names, since FormShow turns all three into strings. Mode 3, for instance, reads name
// and brandid from aa_brand and hands back brand_name as the field to fill.
const TFrm_AA_PatchEdit1::Mode kPatchModes[] = {
    {0, u"更新产品材质为：", "aa_texture", "textureid", "texture_name"},
    {1, u"更新产品产地为：", "aa_parea", "pareaid", "parea_name"},
    {2, u"更新产品单位为：", "aa_unit", "unitid", "unit_name"},
    {3, u"更新产品品牌为：", "aa_brand", "brandid", "brand_name"},
    {4, u"更新产品颜色为：", "aa_color", "colorid", "color_name"},
    {5, u"更新存放仓库为：", "aa_store", "storeid", "store_name"},
    {6, u"更新包装方式为：", "aa_packingtype", "packingtypeid", "packingtype_name"},
    {7, u"更新批准文号为：", "aa_approvalno", "approvalnoid", "approvalno_name"},
    {100, u"更新客户区域为：", "aa_carea", "careaid", "carea_name"},
    {-10, u"更新产品停用标志为：", nullptr, nullptr, nullptr},
    {-11, u"更新客户停用标志为：", nullptr, nullptr, nullptr},
    {-12, u"更新客户使用价格为：", nullptr, nullptr, nullptr},
};

// The index is the value handed back, so the order matters: 单价1 gives 0 and 客户最新历史价 gives 8. The
// loop in FormShow counts to 9 and has to change with this list.
const char16_t *const kPatchPriceLevels[] = {u"单价1",      u"单价2",        u"单价3",
                                             u"单价4",      u"单价5",        u"单价6",
                                             u"最新历史价", u"客户产品价格", u"客户最新历史价"};
} // namespace

TFrm_AA_PatchEdit1::TFrm_AA_PatchEdit1(QWidget *parent) : WorkerDialog(parent)
{
    setObjectName(QStringLiteral("Frm_AA_PatchEdit1"));
    setWindowTitle(QStringLiteral("批量更新"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);
    Label4 = new QLabel(QStringLiteral("名称："), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    BoxGoodsFlag = new QComboBox(Panel1);
    BoxGoodsFlag->setObjectName(QStringLiteral("BoxGoodsFlag"));
    BoxGoodsFlag->setEditable(false);
    BoxGoodsFlag->setMaxVisibleItems(20);
    BoxGoodsFlag->installEventFilter(this);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Label4);
    panelLayout->addWidget(BoxGoodsFlag);
    panelLayout->addStretch();

    BitBtn2 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_AA_PatchEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_AA_PatchEdit1::BitBtn3Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
    setFixedSize(347, 165);
}

const TFrm_AA_PatchEdit1::Mode *TFrm_AA_PatchEdit1::ModeOf(int mode)
{
    for (const Mode &m : kPatchModes)
        if (m.mode == mode)
            return &m;
    return nullptr;
}

void TFrm_AA_PatchEdit1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // Qt can send more than one show event; filling the combo on the first alone keeps the user's
    // choice on a later one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_AA_PatchEdit1::FormShow()
{
    const Mode *mode = ModeOf(PatchMode);
    // Fixed choices need no worker, and PatchNameField stays empty because no name column goes
    // with them. The value is the entry's data: 启用 gives 0, and the preselected 停用 gives 1.
    if (PatchMode < 0) {
        BoxGoodsFlag->clear();
        PatchNameField.clear();
        if (PatchMode == -10 || PatchMode == -11) {
            BoxGoodsFlag->addItem(QStringLiteral("启用"), 0);
            BoxGoodsFlag->addItem(QStringLiteral("停用"), 1);
            BoxGoodsFlag->setCurrentIndex(1);
        } else if (PatchMode == -12) {
            for (int level = 0; level < 9; ++level)
                BoxGoodsFlag->addItem(QString::fromUtf16(kPatchPriceLevels[level]), level);
            BoxGoodsFlag->setCurrentIndex(0);
        }
        if (mode)
            Label4->setText(QString::fromUtf16(mode->label));
        return;
    }
    // A mode without a row leaves the combo empty, so its index is -1 and BitBtn2Click does
    // nothing.
    if (!mode || !mode->table)
        return;
    m_table = QLatin1String(mode->table);
    m_keyField = QLatin1String(mode->keyField);
    PatchNameField = QLatin1String(mode->nameField);
    Label4->setText(QString::fromUtf16(mode->label));
    m_condition = QStringLiteral("useflag=0");
    LoadDictionary();
}

void TFrm_AA_PatchEdit1::LoadDictionary()
{
    // The worker gets copies instead of reading the members while it runs. For mode 0 it asks
    // aa_texture for name,textureid with useflag=0.
    const QString table = m_table;
    const QString fields = QStringLiteral("name,") + m_keyField;
    const QString condition = m_condition;
    RunWorker(this, {[this] { ShowSharedWait(session().WaitTextLoad, this); },
                     [this, table, fields, condition] {
                         SrvGetPackData(FDM_Master1, NHP_Master1, 0, table, fields,
                                        QStringLiteral(" name asc"), 1, condition);
                         Synchronize([this] { FillDictionary(); });
                     },
                     [this] { HideSharedWait(this); },
                     {}});
}

void TFrm_AA_PatchEdit1::FillDictionary()
{
    BoxGoodsFlag->clear();
    // The blank entry carries 0 and an empty name, so a field can be cleared on purpose. Qt makes
    // the first item added current, which is why the failed branch must set -1 itself.
    BoxGoodsFlag->addItem(QString(), 0);
    const int nameCol = FDM_Master1.fieldIndex(QStringLiteral("name"));
    const int keyCol = FDM_Master1.fieldIndex(m_keyField);
    if (FDM_Master1.isActive() && nameCol >= 0 && keyCol >= 0) {
        for (int r = 0; r < FDM_Master1.rowCount(); ++r)
            BoxGoodsFlag->addItem(FDM_Master1.value(r, nameCol).toString(),
                                  FDM_Master1.value(r, keyCol).toInt());
        FDM_Master1.close();
        BoxGoodsFlag->setCurrentIndex(0);
        BitBtn2->setEnabled(true);
    } else {
        // A failed read offers nothing to choose: an empty value handed back would blank the
        // field on every selected row.
        BoxGoodsFlag->setCurrentIndex(-1);
        BitBtn2->setEnabled(false);
    }
}

void TFrm_AA_PatchEdit1::BitBtn2Click()
{
    // Until FillDictionary has run the index is -1 and a click is ignored.
    const int index = BoxGoodsFlag->currentIndex();
    if (!BitBtn2->isEnabled() || index < 0)
        return;
    PatchValueID = BoxGoodsFlag->itemData(index).toInt();
    PatchValueName = BoxGoodsFlag->currentText();
    PatchOK = true;
    accept();
}

void TFrm_AA_PatchEdit1::BitBtn3Click()
{
    reject();
}

bool TFrm_AA_PatchEdit1::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the combo moves the focus to BitBtn2 instead of confirming. Returning true keeps
    // the key from the dialog, where it could press the default button.
    if (watched == BoxGoodsFlag && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn2->setFocus();
            return true;
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}
