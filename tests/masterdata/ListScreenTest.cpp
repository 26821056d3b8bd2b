#include "masterdata/TFrm_AA_CompanyList.h"
#include "masterdata/TFrm_AA_GoodsList.h"
#include "platform/net/HttpClient.h"
#include "shell/LoadAccountSettings.h"
#include "tests/masterdata/MasterListFixture.h"
#include "tests/support/GridTextCheck.h"
#include "tests/support/QStringPrinter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// The goods and the customer list in the work area a maximised main window leaves on a
// 1024×768 screen (1024×606), the account set's settings loaded as at a login: the search
// bar's 条件 box has room for a name as typed, the bar's buttons and the status choices are
// whole, and the list's columns show their values whole.
namespace {

template <typename List> class ListScreen : public masterdatatest::MasterListFixture<List>
{
protected:
    void check()
    {
        HttpClient client;
        MemTable settings;
        ASSERT_TRUE(LoadAccountSettings(client, settings));
        this->list = std::make_unique<List>();
        List &w = *this->list;
        w.resize(1024, 606);
        w.show();
        this->settle();
        ASSERT_GT(w.cxGDBTV_M->recordCount(), 0);
        EXPECT_EQ(w.width(), 1024); // nothing asks for more than the work area
        const int name = w.Edit1->fontMetrics().horizontalAdvance(QStringLiteral("北京华商配送有限公司"));
        EXPECT_GE(w.Edit1->width(), name);
        for (QWidget *b : w.template findChildren<QPushButton *>())
            EXPECT_TRUE(!b->isVisibleTo(&w) || ShownWholeIn(b, &w)) << b->objectName().toStdString();
        for (QRadioButton *b : {w.RadioButton1, w.RadioButton2, w.RadioButton3})
            EXPECT_TRUE(ShownWholeIn(b, &w)) << b->text().toStdString();
        EXPECT_EQ(CutGridTexts(*w.cxGDBTV_M), QStringList());
    }
};

using GoodsListScreen = ListScreen<TFrm_AA_GoodsList>;
using CustomerListScreen = ListScreen<TFrm_AA_CompanyList>;

TEST_F(GoodsListScreen, TheSearchBoxHasRoomAndTheGoodsShowWholeAt1024x768)
{
    check();
}

TEST_F(CustomerListScreen, TheSearchBoxHasRoomAndTheCustomersShowWholeAt1024x768)
{
    check();
}

} // namespace
