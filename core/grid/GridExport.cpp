/*
 * Runs the export command from the check for rows to the result message. ExportGridToFile proposes
 * a name, gets a file name and filter entry from the chooser function or, when none is set, from
 * the save dialog, settles format and extension, asks before overwriting and then hands over to
 * GridExporter. Two function-level statics carry state from one call to the next: the chooser and
 * the folder last used in the dialog.
 */
#include "core/grid/GridExport.h"

#include "core/runtime/Clock.h"
#include "core/runtime/MessageSink.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridExporter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>

namespace {

GridExportFileChooser &chooser()
{
    static GridExportFileChooser c;
    return c;
}

QString &lastFolder()
{
    static QString folder;
    return folder;
}

std::optional<GridExportChoice> askWithDialog(QWidget *parent, const QString &proposedName,
                                              const QString &filter)
{
    // The folder of the last confirmed dialog, kept while the program runs; the documents folder
    // stands in until there is one.
    QString folder = lastFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QStringList filters = filter.split(QStringLiteral(";;"));
    QString selected = filters.value(0);
    // The overwrite question is the command's own.
    const QString name =
        QFileDialog::getSaveFileName(parent, QString(), folder + QLatin1Char('/') + proposedName, filter,
                                     &selected, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return std::nullopt;
    lastFolder() = QFileInfo(name).absolutePath();
    // The dialog reports the picked filter as text, so its entry number is its place in the split
    // list plus one: "文本文件(*.txt)" is at 2 and gives 3.
    return GridExportChoice{name, int(filters.indexOf(selected)) + 1};
}

QString cleanPart(QString text)
{
    text.remove(QLatin1Char('/'));
    text.remove(QLatin1Char('\\'));
    // One pass can leave a new pair, hence the loop: "...." becomes ".." and then ".".
    while (text.contains(QLatin1String("..")))
        text.replace(QLatin1String(".."), QLatin1String("."));
    return text;
}

// The caption of the tab page the grid lies on directly, if it does.
std::optional<QString> tabCaption(const DataGrid *grid)
{
    QWidget *page = grid ? grid->parentWidget() : nullptr;
    if (!page)
        return std::nullopt;
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent. A grid nested deeper in the page finds no stack here and gets no tab caption.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return std::nullopt;
    const int index = tabs->indexOf(page);
    if (index < 0)
        return std::nullopt;
    return tabs->tabText(index);
}

// The destructor restores the cursor even when the export throws. Override cursors stack up, so
// one set needs exactly one restore, and a copy would restore twice.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

QString GridExportFilter()
{
    return QStringLiteral("Excel2007 文件(*.xlsx);;Excel2003 文件(*.xls);;文本文件(*.txt);;HTML文件(*.html);;"
                          "XML文件(*.xml)");
}

void SetGridExportFileChooser(GridExportFileChooser c)
{
    chooser() = std::move(c);
}

QString ProposedExportName(QWidget *window, DataGrid *grid)
{
    // A window titled "A/B" with the grid on tab "C" gives "AB_C_" and the time; without a window
    // the name starts with "_".
    QString name = window ? cleanPart(window->windowTitle()) : QString();
    if (const std::optional<QString> tab = tabCaption(grid))
        name += QLatin1Char('_') + cleanPart(*tab);
    name += QLatin1Char('_') + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    return name;
}

bool ExportGridToFile(QWidget *window, DataGrid *grid)
{
    if (!grid || grid->recordCount() == 0) {
        ShowInfo(QStringLiteral("当前无数据！"));
        return false;
    }
    const QString proposed = ProposedExportName(window, grid);
    const bool checkedOnly = grid->rowCheckBoxesVisible();
    QWidget *parent = window ? window : grid->window();
    const std::optional<GridExportChoice> choice = chooser()
                                                       ? chooser()(parent, proposed, GridExportFilter())
                                                       : askWithDialog(parent, proposed, GridExportFilter());
    if (!choice)
        return false;
    GridExportFormat format = GridExportFormat::Xlsx;
    // An entry number that stands for no format falls back to xlsx.
    if (!GridExporter::formatFromIndex(choice->filterIndex, format))
        format = GridExportFormat::Xlsx;
    QString fileName = choice->fileName.trimmed();
    if (fileName.isEmpty())
        return false;
    // A name without an extension takes the one of the chosen file type.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + GridExporter::extension(format);
    // Asked once the extension is in place, so the question is about the file that will really be
    // written.
    if (QFileInfo::exists(fileName) &&
        !MessageSink::instance().question(QStringLiteral("文件名已存在，是否覆盖？"), parent))
        return false;

    QString error;
    bool written = false;
    {
        // The hourglass ends with this block, before a message box opens.
        WaitCursor wait;
        GridExporter::Options options;
        options.checkedRowsOnly = checkedOnly;
        options.title = proposed;
        written = GridExporter::exportGrid(grid, fileName, format, options, &error);
    }
    if (!written) {
        ShowInfo(QStringLiteral("导出失败！\r\n原因：") + error);
        return false;
    }
    ShowInfo(QStringLiteral("导出成功！已保存到本机电脑上：") + fileName);
    return true;
}
