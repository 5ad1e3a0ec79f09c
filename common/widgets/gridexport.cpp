#include "common/widgets/gridexport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <xlsxwriter.h>

#include "common/config.h"
#include "common/errors.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"

QString XlsxFileName(const QString& chosen)
{
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    // Someone used to the older format types ".xls"; the file is written as
    // .xlsx, and a spreadsheet program refuses a name that says otherwise.
    if (chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen + 'x';
    return chosen + QStringLiteral(".xlsx");
}

namespace {

// The grid's display format in the spreadsheet's spelling: an empty negative
// section means "minus and the positive one" here but "hide" there, and a
// zero section of "#" alone shows nothing in both.
QByteArray excelFormat(const QString& format)
{
    if (format.isEmpty())
        return QByteArray("General");
    QStringList s = format.split(';');
    if (s.size() > 1 && s[1].isEmpty())
        s[1] = '-' + s[0];
    if (s.size() > 2 && s[2].count('#') == s[2].size())
        s[2].clear();
    return s.join(';').toUtf8();
}

bool numberOf(const QVariant& v, double& out)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

struct Workbook {
    lxw_workbook* wb = nullptr;
    ~Workbook()
    {
        // Closing is the only way to free it; a failed write leaves a file to remove.
        if (wb)
            workbook_close(wb);
    }
};

void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw VelmarError(QStringLiteral("导出失败(") + QString::fromUtf8(lxw_strerror(err)) + ')');
}

} // namespace

namespace {
void writeGrid(const VGrid* grid, const QString& fileName);
}

void WriteGridXlsx(const VGrid* grid, const QString& fileName)
{
    // The workbook is written beside the chosen name and takes that name only
    // when it is whole: a failed export leaves the earlier file as it was.
    const QFileInfo target(fileName);
    QTemporaryFile reserved(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!reserved.open())
        throw VelmarError(QStringLiteral("导出失败(无法写入目录 ") + target.absolutePath() + ')');
    const QString partial = reserved.fileName();
    reserved.close();
    try {
        writeGrid(grid, partial);
    } catch (const VelmarError&) {
        QFile::remove(partial);
        throw;
    }
    reserved.setAutoRemove(false);
    // A temporary file is its owner's alone; the export is read like any file written here.
    QFile::setPermissions(partial, target.exists() ? QFile::permissions(fileName)
                                                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    std::error_code err;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(fileName).toStdString(), err);
    if (err) {
        QFile::remove(partial);
        throw VelmarError(QStringLiteral("导出失败(无法替换文件 ") + fileName + ')');
    }
}

namespace {
void writeGrid(const VGrid* grid, const QString& fileName)
{
    const QList<int> cols = grid->visibleColumns();
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(fileName));
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // Rows go to a temporary file as they are written, so a long book does not
    // have to fit in memory twice.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    Workbook book;
    book.wb = workbook_new_opt(path.constData(), &options);
    if (!book.wb)
        throw VelmarError(QStringLiteral("导出失败(无法创建文件 ") + fileName + ')');
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, nullptr);

    lxw_format* title = workbook_add_format(book.wb);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(title, LXW_BORDER_THIN);
    QList<lxw_format*> numberFormats;
    QList<QByteArray> formatTexts; // libxlsxwriter keeps its own copy; these only live for the call
    for (int c : cols) {
        lxw_format* f = nullptr;
        if (grid->column(c).Numeric) {
            f = workbook_add_format(book.wb);
            formatTexts << excelFormat(grid->column(c).Format);
            format_set_num_format(f, formatTexts.last().constData());
        }
        numberFormats << f;
    }

    for (int i = 0; i < cols.size(); ++i)
        check(worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), qMax(4.0, grid->column(cols[i]).Width / 7.0), nullptr));

    // Titles: one row, or two with each group merged over its columns.
    lxw_row_t row = 0;
    const bool twoLevels = grid->hasTwoLevelTitles();
    if (twoLevels) {
        QList<int> singleLevel;
        for (int i = 0; i < cols.size();) {
            const QString group = grid->groupTitle(cols[i]);
            int j = i;
            while (!group.isEmpty() && j + 1 < cols.size() && grid->groupTitle(cols[j + 1]) == group)
                ++j;
            const QByteArray text = (group.isEmpty() ? grid->leafTitle(cols[i]) : group).toUtf8();
            if (j > i)
                check(worksheet_merge_range(ws, 0, lxw_col_t(i), 0, lxw_col_t(j), text.constData(), title));
            else
                check(worksheet_write_string(ws, 0, lxw_col_t(i), text.constData(), title));
            if (group.isEmpty())
                singleLevel << i;
            i = j + 1;
        }
        for (int i = 0; i < cols.size(); ++i) {
            if (singleLevel.contains(i))
                check(worksheet_write_blank(ws, 1, lxw_col_t(i), title));
            else
                check(worksheet_write_string(ws, 1, lxw_col_t(i), grid->leafTitle(cols[i]).toUtf8().constData(), title));
        }
        row = 2;
    } else {
        for (int i = 0; i < cols.size(); ++i)
            check(worksheet_write_string(ws, 0, lxw_col_t(i), grid->leafTitle(cols[i]).toUtf8().constData(), title));
        row = 1;
    }

    const int rows = grid->rowCount();
    for (int r = 0; r < rows; ++r, ++row) {
        for (int i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const QVariant v = grid->value(r, c);
            double d = 0;
            if (grid->column(c).Numeric && numberOf(v, d)) {
                check(worksheet_write_number(ws, row, lxw_col_t(i), d, numberFormats[i]));
            } else {
                const QString t = grid->displayText(r, c);
                if (!t.isEmpty())
                    check(worksheet_write_string(ws, row, lxw_col_t(i), t.toUtf8().constData(), nullptr));
            }
        }
    }

    if (grid->isFooterVisible()) {
        for (int i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const QString t = grid->footerText(c);
            if (grid->column(c).Sum && t == FormatFloat(grid->column(c).Format, grid->footerSum(c)))
                check(worksheet_write_number(ws, row, lxw_col_t(i), grid->footerSum(c), numberFormats[i]));
            else if (!t.isEmpty())
                check(worksheet_write_string(ws, row, lxw_col_t(i), t.toUtf8().constData(), title));
        }
    }

    lxw_workbook* wb = book.wb;
    book.wb = nullptr;
    check(workbook_close(wb));
}
} // namespace

void ExportGridToXls(VGrid* grid, QWidget* parent)
{
    if (!grid || !grid->model())
        return;
    const QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), VelmarHome::path(),
                                                        QStringLiteral("Excel Files(*.xlsx)"));
    if (chosen.isEmpty())
        return;
    try {
        WriteGridXlsx(grid, XlsxFileName(chosen));
    } catch (const VelmarError& e) {
        Messages::Error(parent, e.message());
    }
}
