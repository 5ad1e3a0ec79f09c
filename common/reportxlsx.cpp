// The .xlsx writer of a report value, shared by the windows' export and the
// command line, so that both give the same cells.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <xlsxwriter.h>

#include "common/errors.h"
#include "common/reportvalue.h"
#include "common/xlsxnumbers.h"

namespace {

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

void writeBook(const ReportSource& s, const QString& fileName)
{
    const QList<ReportColumn>& cols = s.columns;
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
    for (const ReportColumn& c : cols) {
        lxw_format* f = nullptr;
        const QByteArray spelling = SpreadsheetFormat(c);
        if (!spelling.isEmpty()) {
            f = workbook_add_format(book.wb);
            format_set_num_format(f, spelling.constData());
        }
        numberFormats << f;
    }

    for (int i = 0; i < cols.size(); ++i)
        check(worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), qMax(4.0, cols[i].width / 7.0), nullptr));

    // The report's title and its head lines over the table's width, as printed.
    lxw_row_t row = 0;
    const lxw_col_t lastColumn = lxw_col_t(qMax<qsizetype>(cols.size(), 1) - 1);
    auto wideRow = [&](const QString& text, lxw_format* format) {
        const QByteArray t = text.toUtf8();
        if (lastColumn > 0)
            check(worksheet_merge_range(ws, row, 0, row, lastColumn, t.constData(), format));
        else
            check(worksheet_write_string(ws, row, 0, t.constData(), format));
        ++row;
    };
    if (!s.title.isEmpty()) {
        lxw_format* big = workbook_add_format(book.wb);
        format_set_bold(big);
        format_set_font_size(big, 14);
        format_set_align(big, LXW_ALIGN_CENTER);
        check(worksheet_set_row(ws, row, 22, nullptr));
        wideRow(s.title, big);
    }
    if (!s.headLines.isEmpty()) {
        lxw_format* head = workbook_add_format(book.wb);
        format_set_align(head, LXW_ALIGN_LEFT);
        for (const QString& line : s.headLines)
            wideRow(line, head);
    }
    const lxw_row_t top = row;

    // Titles: one row, or two with each group merged over its columns.
    bool twoLevels = false;
    for (const ReportColumn& c : cols)
        twoLevels = twoLevels || c.caption.contains('|');
    if (twoLevels) {
        QList<int> singleLevel;
        for (int i = 0; i < cols.size();) {
            const QString group = cols[i].groupTitle();
            int j = i;
            while (!group.isEmpty() && j + 1 < cols.size() && cols[j + 1].groupTitle() == group)
                ++j;
            const QByteArray text = (group.isEmpty() ? cols[i].leafTitle() : group).toUtf8();
            if (j > i)
                check(worksheet_merge_range(ws, top, lxw_col_t(i), top, lxw_col_t(j), text.constData(), title));
            else
                check(worksheet_write_string(ws, top, lxw_col_t(i), text.constData(), title));
            if (group.isEmpty())
                singleLevel << i;
            i = j + 1;
        }
        for (int i = 0; i < cols.size(); ++i) {
            if (singleLevel.contains(i))
                check(worksheet_write_blank(ws, top + 1, lxw_col_t(i), title));
            else
                check(worksheet_write_string(ws, top + 1, lxw_col_t(i), cols[i].leafTitle().toUtf8().constData(), title));
        }
        row = top + 2;
    } else {
        for (int i = 0; i < cols.size(); ++i)
            check(worksheet_write_string(ws, top, lxw_col_t(i), cols[i].leafTitle().toUtf8().constData(), title));
        row = top + 1;
    }

    for (int r = 0; r < s.rowCount; ++r, ++row) {
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = s.cell(r, i);
            double d = 0;
            if (CellNumber(cols[i], v, d)) {
                check(worksheet_write_number(ws, row, lxw_col_t(i), d, numberFormats[i]));
            } else {
                const QString t = FormatCell(cols[i], v);
                if (!t.isEmpty())
                    check(worksheet_write_string(ws, row, lxw_col_t(i), t.toUtf8().constData(), nullptr));
            }
        }
    }

    if (s.footer) {
        for (int i = 0; i < cols.size(); ++i) {
            if (s.footerIsSum.value(i))
                check(worksheet_write_number(ws, row, lxw_col_t(i), s.footerSums.value(i), numberFormats[i]));
            else if (!s.footerTexts.value(i).isEmpty())
                check(worksheet_write_string(ws, row, lxw_col_t(i), s.footerTexts.value(i).toUtf8().constData(), title));
        }
    }

    lxw_workbook* wb = book.wb;
    book.wb = nullptr;
    check(workbook_close(wb));
    TidyXlsxNumbers(fileName);
}

} // namespace

void WriteReportXlsx(const ReportSource& source, const QString& fileName)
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
        writeBook(source, partial);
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
