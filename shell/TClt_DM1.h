#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "platform/report/ReportEngine.h"
#include "platform/widgets/IniTranslator.h"

#include <QAbstractItemView>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

// The non-visual container of what many windows share: HTTP clients with their memory
// tables, the local database definitions and the print-style connection, the grid styles
// and the state image lists. One instance, Clt_DM1, made by the start-up before any window
// and kept until the process ends.
//
// Each client-and-table pair serves one user at a time; the busy steps and modal dialogs of
// the windows ensure it. The local databases are reached through one connection per thread
// (LocalDatabase) on the definitions this module registers.
class TClt_DM1 : public QObject
{
    Q_OBJECT
public:
    // A grid style of the style repository; an invalid background colour is "not set".
    struct GridStyle
    {
        QFont font;
        QColor background;
        QColor text;
    };

    // The texts file of the grid and editor controls, used when it exists.
    struct Localizer
    {
        QString FileName;
        bool Active = false;
        int Locale = 0;
    };

    // The functions the report engine offers to templates.
    struct ReportFunction
    {
        QString declaration;
        QString category;
        QString description;
    };

    // Makes the module; the first one becomes Clt_DM1 and hands its column-settings tables
    // to the loaders. A failure to connect to the print-style database leaves the module
    // unusable: startupError() then tells why, for the start-up's failure message.
    explicit TClt_DM1(QObject *owner = nullptr);
    ~TClt_DM1() override;

    QString startupError() const { return m_startupError; }
    // The texts of Res_DevChs.ini in force, or none.
    IniTranslator *localizerTexts() const { return m_localizerTexts; }

    // (Re)defines the three local database definitions named in the session (made when the
    // session has no names yet) on the files in the program folder.
    void RegisterConnectionDefs();
    // The create handler: the report functions go to the report engine once it exists.
    void DataModuleCreate();
    static const QList<ReportFunction> &reportFunctions();

    // The stop: disconnects the print-style connection and closes the calling thread's
    // connections on the module's definitions (workers' connections close with their
    // threads).
    void CloseLocalDatabases();

    // HTTP clients and memory tables
    HttpClient NHP_GridCfg;
    MemTable FDM_GridCfg;
    HttpClient NHP_LabelCfg;
    MemTable FDM_LabelCfg;
    HttpClient NHP_Treeview;
    MemTable FDM_Treeview;
    HttpClient NHP_GoodsPrice;
    MemTable FDM_GoodsPrice;
    HttpClient NHP_Print;
    MemTable FDM_Print1;
    MemTable FDM_Print2;
    MemTable FDM_Print3;
    MemTable FDM_Print4;
    MemTable FDM_Print5;

    // Report engine: reads FDM_Print1 .. FDM_Print5 under the user names "frxDBDataset1" ..
    // "frxDBDataset5"; bar codes, rich text, check boxes and the export filters come with it.
    // DataModuleCreate registers reportFunctions() with it.
    ReportEngine frxReport1;
    // The report functions of templates, by name without regard to case; an unknown name
    // gives an invalid value.
    static QVariant frxReport1UserFunction(const QString &name, const QVariantList &params);

    // The print objects (frxReport1, FDM_Print1 .. FDM_Print5, NHP_Print, the print-style
    // table) serve one print, export, style sync or style count at a time: a second user is
    // refused while one holds them; the holding thread may ask again (nested uses). Any
    // thread.
    static bool tryBeginPrintUse();
    static void endPrintUse();
    static bool printInUse();

    // Print-style database: the UI thread's connection and its query.
    QSqlDatabase Con_Print;
    QSqlQuery Query_Print;

    // Grid styles (Tahoma, 15-pixel characters)
    GridStyle Style_Content;
    GridStyle Style_ContentEven;
    GridStyle Style_ContentOdd;
    GridStyle Style_Selection;
    GridStyle Style_Header;
    GridStyle Style_Footer;
    GridStyle Style_Group;
    GridStyle Style_GroupSummary;
    GridStyle Style_Background;

    // State images, 24 x 24: bill states (0 待审核, 1 已审核, 2 已作废, then the states of the
    // logs), print states (0 待打印, 1 printed), bill sources (0 电脑端, 1 手机端).
    QList<QPixmap> cxImgs_BillStatus;
    QList<QPixmap> cxImgs_PrintStatus;
    QList<QPixmap> cxImgs_BillSource;

    Localizer cxLocalizer1;

    // Set by the caller of the print-image export before it starts.
    QPointer<QWidget> ExportGrid;
    QPointer<QAbstractItemView> ExportView;
    MemTable *ExportDataSet = nullptr;
    QString ExportKeyField;
    int ExportPageNo = 0;

private:
    void makeStyles();
    void makeImageLists();

    QStringList m_definitions; // the names RegisterConnectionDefs defined
    QString m_startupError;
    QPointer<IniTranslator> m_localizerTexts;
};

// The one instance; null before the start-up made it.
extern TClt_DM1 *Clt_DM1;
